#pragma once

// The report's figures as the texts it shows: the same lines serve the window, the PDF and the
// figures CSV, so that all three say the same. Texts are Latin-1, as the stored ones are.

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "report/report.h"

namespace quarvo {

using LabelledText = std::pair<std::string, std::string>;

// One figure across the four groups; an empty value does not apply to that group.
struct FigureLine {
    std::string label;
    std::string unit;  // the speed unit, "%" or empty for a number of vehicles
    std::array<std::string, report_groups> values;
    // The share of the group's vehicles with a speed, in per cent; empty where none is given.
    std::array<std::string, report_groups> shares;
};

// The label with its unit, "Mean speed (mph)".
std::string line_label(const FigureLine& line);
// The value with its share, "6 (60.0 %)"; empty where the figure does not apply.
std::string line_cell(const FigureLine& line, std::size_t group);

// "Survey report of batch 060901-A".
std::string report_title(const SurveyReport& report);
// What the report says instead of figures for a batch without vehicle records.
std::string nothing_to_report_message(const std::string& batch);

// The survey as its Header row describes it.
std::vector<LabelledText> header_lines(const SurveyReport& report);
// Vehicles, speed figures, pace, the limit and its bands, the peak hour.
std::vector<FigureLine> figure_lines(const SurveyReport& report);
// The hourly volume: one line for each clock hour, labelled with hour_label.
std::vector<FigureLine> hourly_lines(const SurveyReport& report);
// The histogram: one line for each bin, its vehicles in the All column.
std::vector<FigureLine> histogram_lines(const SurveyReport& report);
// The stored Summary row as it is, each field with its meaning; empty when none is stored.
std::vector<LabelledText> stored_summary_lines(const SurveyReport& report);
// The rules the figures follow and what they leave out, in sentences.
std::vector<std::string> report_notes(const SurveyReport& report);

// "06/09/01 08:00 AM": the date and the start of a clock hour.
std::string hour_label(const ClockHour& hour);
// "35 to 40", "over 60": the speeds of a histogram bin.
std::string bin_label(const HistogramBin& bin);
// A measured speed as it is; a mean, a deviation or a share with one decimal.
std::string speed_text(double speed);
std::string one_decimal(double value);

}  // namespace quarvo
