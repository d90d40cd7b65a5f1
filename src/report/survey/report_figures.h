#pragma once

// The report's figures as the texts it shows: the same lines serve the window, the PDF and the
// figures CSV, so that all three say the same. Texts are Latin-1, as the stored ones are.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/rendering/figure_table.h"
#include "report/rendering/figure_values.h"
#include "report/survey/report.h"

namespace quarvo {

using LabelledText = std::pair<std::string, std::string>;

// One figure across the four groups; an empty value does not apply to that group.
struct FigureLine {
    std::string label;
    std::string unit;  // the speed unit, "%" or empty for a number of vehicles
    std::array<std::string, report_groups> values;
    // The share of the group's vehicles with a speed, in per cent; empty where none is given.
    std::array<std::string, report_groups> shares;
    // Said of the whole line: "partial hour", "partial day"; empty for most.
    std::string remark;
    // The line stands for the gap report.gaps[*gap] rather than an hour or a day.
    std::optional<std::size_t> gap;
};

// The figures of one clock hour across the groups: vehicles, measured, mean, p50, p85 and over
// the limit, in the order of hourly_speed_headings.
struct HourLines {
    std::string label;  // hour_label, or gap_dates for a gap
    bool partial = false;
    std::array<bool, report_groups> few_vehicles{};
    std::vector<FigureLine> figures;
    std::optional<std::size_t> gap;  // as in FigureLine
};

// A field of the stored Summary row: what it holds in plain words, its column, its stored text.
struct StoredSummaryLine {
    std::string caption;
    std::string column;
    std::string value;
};

// The label with its unit, "Mean speed (mph)".
std::string line_label(const FigureLine& line);
// The value with its share, "6 (60.0 %)"; empty where the figure does not apply.
std::string line_cell(const FigureLine& line, std::size_t group);

// "Survey report of batch 060901-A".
std::string report_title(const SurveyReport& report);
// What the report says instead of figures for a batch without vehicle records.
std::string nothing_to_report_message(const std::string& batch);
// The same for the report, or that its study period holds no vehicle.
std::string nothing_to_report_text(const SurveyReport& report);

// "Study period: weekdays (Monday to Friday); 07:00 AM to 09:00 AM", what every page of a
// report of a study period says; empty for the whole survey.
std::string period_heading(const SurveyReport& report);
// The study period and its vehicles beside the survey's; empty for the whole survey.
std::vector<LabelledText> period_lines(const SurveyReport& report);
// The groups with a measured vehicle but fewer than few_vehicles_below, whose percentiles and
// pace are not reliable, in one sentence; empty when there is none.
std::string few_vehicles_warning(const SurveyReport& report);

// The survey as its Header row describes it.
std::vector<LabelledText> header_lines(const SurveyReport& report);
// The rows of a table that apply, as the texts show them, a column a group.
std::vector<FigureLine> figure_lines_of(const FigureTable& table);
// Vehicles, speed figures, pace, the limit and its bands, the busiest clock hour: the lines of
// speed_figure_table.
std::vector<FigureLine> figure_lines(const SurveyReport& report);
// The headways and the free-flowing vehicles: the lines of headway_figure_table and of
// free_flow_figure_table.
std::vector<FigureLine> headway_lines(const SurveyReport& report);
std::vector<FigureLine> free_flow_lines(const SurveyReport& report);
// What the headways and the free-flowing vehicles are, in a sentence or two each, as every
// output prints them beside their figures and among the notes.
std::string headway_definition(const SurveyReport& report);
std::string free_flow_definition(const SurveyReport& report);
// The busiest clock hour and its vehicles: the last of figure_lines.
std::vector<FigureLine> busiest_hour_lines(const SurveyReport& report);
// The hourly volume: one line for each clock hour, labelled with hour_label, and one for each
// gap in its place, labelled with gap_dates, its remark gap_remark.
std::vector<FigureLine> hourly_lines(const SurveyReport& report);
// The speeds through the day: the figures of each clock hour, and each gap in its place.
std::vector<HourLines> hourly_speed_lines(const SurveyReport& report);
// "Hour", then a short heading for each figure of HourLines, then "Remarks".
std::vector<std::string> hourly_speed_headings(const SurveyReport& report);
// "partial hour, fewer than 50 measured": what marks the hour for the group; empty if nothing.
// A gap's remark for a gap.
std::string hour_remarks(const HourLines& hour, std::size_t group);
// One line for each calendar day, its vehicles by direction, labelled with its day's name and
// date ("Sat 06/09/2001"); a gap is one line in its place.
std::vector<FigureLine> daily_lines(const SurveyReport& report);
// How the figures of the days are written: for a person to read (the window, the PDF, a web page:
// the averages of days to whole vehicles, an hour of the average day outside the study period's
// windows said to be so), or as worked out, for a file a program reads (the figures CSV, as the
// JSON: one decimal, every hour a number).
enum class DayFigures { Shown, Kept };
// The complete days and the average daily traffic over them; the days on the survey's clock and
// those of its gaps when it has any.
std::vector<LabelledText> daily_summary_lines(const SurveyReport& report,
                                              DayFigures figures = DayFigures::Shown);
// The average day: one line for each clock hour 0 to 23, its mean vehicles in the All column;
// empty without a complete day.
std::vector<FigureLine> average_day_lines(const SurveyReport& report,
                                          DayFigures figures = DayFigures::Shown);
// "outside the period": an hour of the average day that no window of the study period holds.
inline constexpr const char* outside_the_period = "outside the period";
// Whether a minute of clock hour `hour` (0 to 23) lies within one of the period's windows; every
// hour does without windows.
bool period_holds_hour(const StudyPeriod& period, int hour);
// An average of days as `figures` writes it.
std::string days_average_text(double vehicles, DayFigures figures);
// The histogram: one line for each bin, its vehicles in the All column.
std::vector<FigureLine> histogram_lines(const SurveyReport& report);
// The heading of the stored Summary row's section in every output.
inline constexpr const char* stored_summary_heading = "Survey summary as stored";
// The stored Summary row as it is, each field with its meaning; empty when none is stored.
std::vector<StoredSummaryLine> stored_summary_lines(const SurveyReport& report);
// The rules the figures follow and what they leave out, in sentences; clock_note first.
std::vector<std::string> report_notes(const SurveyReport& report);
// For a survey with gaps, how many days its clock runs over and the record whose offset jumps
// past the longest gap, for the operator to look at in the dump; empty without a gap.
std::string clock_note(const SurveyReport& report);

// "06/10/2001 to 12/10/2010": the days of a gap.
std::string gap_dates(const VehicleGap& gap);
// "no vehicle from 06/10/2001 to 12/10/2010 (3471 days)": a gap's row says so.
std::string gap_remark(const VehicleGap& gap);

// "06/09/2001 08:00 AM": the date and the start of a clock hour.
std::string hour_label(const ClockHour& hour);
// "35 to 40", "over 60": the speeds of a histogram bin.
std::string bin_label(const HistogramBin& bin);

}  // namespace quarvo
