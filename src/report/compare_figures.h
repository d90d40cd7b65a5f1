#pragma once

// A comparison's figures as the texts it shows: the same lines serve the comparison window, its
// PDF and its CSV. Texts are Latin-1, as the stored ones are.

#include <array>
#include <string>
#include <vector>

#include "report/compare_surveys.h"
#include "report/report_figures.h"

namespace quarvo {

// One figure of both surveys and, where it is compared, the difference and its interval.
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
// For all vehicles and each direction: vehicles, measured, mean, deviation, percentiles, over
// the limit.
std::vector<GroupComparisonLines> comparison_lines(const SurveyComparison& comparison);
// Both histograms as shares of each survey's measured vehicles, bin by bin.
std::vector<ComparisonLine> compared_histogram_lines(const SurveyComparison& comparison);
// "-4.00 (-8.53 to 0.53)": a difference with its interval, as a cell shows it.
std::string difference_cell(const ComparisonLine& line);
// A difference with two decimals and its sign: "+1.25", "-0.40", "0.00".
std::string signed_text(double value);

}  // namespace quarvo
