#pragma once

// A comparison's figures: one table of them (comparison_table), which its JSON and workbook
// render, and its lines as the texts show them, which serve the comparison window, its PDF and
// its CSV. Texts are Latin-1, as the stored ones are.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "report/comparison/compare_surveys.h"
#include "report/rendering/figure_table.h"
#include "report/survey/report_figures.h"

namespace quarvo {

// One figure of both surveys, as each survey's report has it (survey_figure_table), and where it
// is compared the difference, after minus before, and its 95 % interval.
struct ComparedRow {
    FigureKind kind = FigureKind::Count;  // of both surveys' figures
    // The JSON's name of its difference: "mean" is "mean_difference" and "mean_difference_ci95";
    // empty for a figure not compared.
    std::string key;
    // "Mean speed"; a share's, "Over the posted limit", is of its per cent and its vehicles.
    std::string label;
    bool in_speed_unit = false;         // each survey's speed unit; else `unit`
    std::string unit;                   // "%" for a share, empty for vehicles
    std::array<FigureCell, 2> surveys;  // before, after
    FigureCell difference;
    std::array<FigureCell, 2> interval;  // its low and high ends; empty without one
    // A percentile's difference by nearest rank stands without an interval: the row after it
    // (`estimate`, of the same key, without figures of the surveys) holds the estimate of the
    // difference of the percentiles of the speeds driven, and the interval built around it.
    bool estimated = false;
    bool estimate = false;
};

struct ComparedGroup {
    ReportDirection direction = ReportDirection::All;
    std::vector<ComparedRow> rows;
};

// For all vehicles and each direction: vehicles, measured, mean, deviation, p50, p85, the share
// over the limit, and the free-flowing vehicles, their mean, p50, p85 and share over the limit;
// the comparison's figures, which every output of it renders.
std::vector<ComparedGroup> comparison_table(const SurveyComparison& comparison);

// A bin of either histogram, or of both: its vehicles in each survey, and their share of the
// survey's measured vehicles (none where nothing was measured).
struct ComparedBin {
    HistogramBin bin;  // its speeds; the vehicles are those of `vehicles`
    std::array<std::size_t, 2> vehicles{};
    std::array<FigureCell, 2> shares;
};
// Both histograms bin by bin: their bins start at multiples of the bin width, so they match.
std::vector<ComparedBin> compared_histogram(const SurveyComparison& comparison);

// One figure of both surveys as the texts show it, and where it is compared, the difference and
// its interval.
struct ComparisonLine {
    std::string label;
    std::string unit;  // the speed unit, "%" or empty; with two units each value carries its own
    std::string before;
    std::string after;
    std::string difference;    // after minus before, signed; empty where not compared
    std::string interval_low;  // the 95 % interval; empty where there is none
    std::string interval_high;
};

struct GroupComparisonLines {
    ReportDirection direction = ReportDirection::All;
    std::vector<ComparisonLine> lines;
};

// "Before and after: batch 060901-A against batch 061601-A".
std::string comparison_title(const SurveyComparison& comparison);
// Each survey as its Header row describes it, and how its download ended: a label, the before
// text and the after text.
std::vector<std::array<std::string, 3>> compared_survey_lines(const SurveyComparison& comparison);
// The lines of comparison_table, for all vehicles and each direction.
std::vector<GroupComparisonLines> comparison_lines(const SurveyComparison& comparison);
// Both histograms as shares of each survey's measured vehicles, bin by bin.
std::vector<ComparisonLine> compared_histogram_lines(const SurveyComparison& comparison);
// "-4.00 (-8.53 to 0.53)": a difference with its interval, as a cell shows it.
std::string difference_cell(const ComparisonLine& line);
// "Mean speed (mph)": the label with its unit, as the tables show it.
std::string comparison_label(const ComparisonLine& line);

}  // namespace quarvo
