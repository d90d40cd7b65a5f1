/*
 * Turns a survey report into tables of strings for a page to print. The wording comes from the
 * report code's line functions, and the code here arranges labels, cells and remarks into rows.
 * Cells are matched by position alone: where the groups are columns, group g stands in column g +
 * 1, so headings, rows and the list of word columns must agree in order and width. Nothing is kept
 * here between calls, so the tables can be made in any order.
 */
#include "web/report_tables.h"

#include <utility>

#include "report/survey/quarter_hours.h"
#include "report/survey/report_figures.h"
#include "report/survey/speed_classes.h"
#include "report/survey/survey_figure_table.h"
#include "report/survey/weekdays.h"

namespace quarvo::web {
namespace {

// A row is the label, one cell for each group and, if asked for, the remark. The caller's headings
// must follow the same choice: with remarks set they need with_remarks, or the last cell has no
// heading.
std::vector<std::vector<std::string>> figure_rows(const std::vector<FigureLine>& lines,
                                                  bool remarks) {
    std::vector<std::vector<std::string>> rows;
    for (const FigureLine& line : lines) {
        std::vector<std::string> row{line_label(line)};
        for (std::size_t g = 0; g < report_groups; ++g) row.push_back(line_cell(line, g));
        if (remarks) row.push_back(line.remark);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Takes the headings by value, so that a temporary list is extended and handed on without touching
// anything of the caller's.
std::vector<std::string> with_remarks(std::vector<std::string> headings) {
    headings.emplace_back("Remarks");
    return headings;
}

}  // namespace

// The headings follow report_directions, while the cells below them are filled by group index from
// 0 up: the two orders must stay the same, or figures appear under the wrong group.
std::vector<std::string> group_headings(const SurveyReport& report, const std::string& first) {
    std::vector<std::string> headings{first};
    for (ReportDirection d : report_directions) headings.push_back(report.group_words(d));
    return headings;
}

// Both columns hold words, hence 0 and 1 as left columns instead of the default 0 alone.
TextTable survey_table(const SurveyReport& report) {
    TextTable table{"survey", {"Field", "Value"}, {}, {0, 1}};
    for (const auto& [label, value] : header_lines(report)) table.rows.push_back({label, value});
    return table;
}

TextTable figures_table(const SurveyReport& report) {
    TextTable table{"figures", group_headings(report, "Figure"), {}};
    for (const FigureRow& row : survey_figure_table(report).rows) {
        // A skipped row gets neither cells nor a key, which keeps keys[i] the key of rows[i].
        if (!row.applies) continue;
        // A row labelled "Mean" with the unit "km/h" reads "Mean (km/h)"; without a unit the label
        // stands alone, with no empty parentheses.
        std::vector<std::string> cells{row.unit.empty() ? row.label
                                                        : row.label + " (" + row.unit + ")"};
        // A figure may have fewer cells than there are groups; the rest are filled with empty text
        // so that the row keeps its full width.
        for (std::size_t g = 0; g < report_groups; ++g)
            cells.push_back(g < row.cells.size() ? figure_text(row.cells[g]).joined()
                                                 : std::string());
        table.rows.push_back(std::move(cells));
        table.keys.push_back(row.key);
    }
    return table;
}

std::array<TextTable, report_groups> hourly_speed_tables(const SurveyReport& report) {
    const std::vector<HourLines> hours = hourly_speed_lines(report);
    const std::vector<std::string> headings = hourly_speed_headings(report);
    // Indexed by group, so the order of the ids must be that of the groups in line_cell and
    // hour_remarks.
    static constexpr std::array<const char*, report_groups> ids{
        "hourly-speeds-all", "hourly-speeds-approaching", "hourly-speeds-receding",
        "hourly-speeds-unknown"};
    std::array<TextTable, report_groups> tables;
    for (std::size_t g = 0; g < report_groups; ++g) {
        // The first and the last column are words, the hour and its remarks: with 8 headings,
        // columns 0 and 7. The headings must therefore end with the one for the remarks.
        tables[g] = TextTable{ids[g], headings, {}, {0, headings.size() - 1}};
        for (const HourLines& hour : hours) {
            std::vector<std::string> row{hour.label};
            for (const FigureLine& figure : hour.figures) row.push_back(line_cell(figure, g));
            row.push_back(hour_remarks(hour, g));
            tables[g].rows.push_back(std::move(row));
        }
    }
    return tables;
}

std::array<TextTable, report_groups> speed_class_tables(const SurveyReport& report) {
    std::vector<std::string> headings{"Hour", "Measured"};
    for (std::size_t c = 0; c < report.speed_classes; ++c)
        headings.push_back(speed_class_label(speed_class(report, c)));
    static constexpr std::array<const char*, report_groups> ids{
        "speed-classes-all", "speed-classes-approaching", "speed-classes-receding",
        "speed-classes-unknown"};
    std::array<TextTable, report_groups> tables;
    // The tables are set up before any row is placed, because the rows come as one list for all
    // directions and are dealt out by their direction below.
    for (std::size_t g = 0; g < report_groups; ++g) tables[g] = TextTable{ids[g], headings, {}};
    for (const SpeedClassRow& row : speed_class_rows(report)) {
        std::vector<std::string> cells{hour_label(report.hourly.hours[row.hour]),
                                       std::to_string(row.total)};
        for (const SpeedClassCell& cell : row.classes)
            cells.push_back(std::to_string(cell.vehicles) + " (" + cumulative_text(cell) + ")");
        // Hour and measured count take two cells, the classes the others. With 10 classes a row
        // has 12 cells, and one that came without classes gets 10 empty ones.
        cells.resize(report.speed_classes + 2);
        // The direction's numeric value is the table's index, so it must stay below report_groups
        // and match the order of the ids.
        tables[static_cast<std::size_t>(row.direction)].rows.push_back(std::move(cells));
    }
    return tables;
}

// The remarks come after the hour and the groups: with four groups the hour is column 0, the
// groups are 1 to 4 and the remarks 5, which is report_groups + 1.
TextTable hourly_volume_table(const SurveyReport& report) {
    return TextTable{"hourly-volume",
                     with_remarks(group_headings(report, "Hour")),
                     figure_rows(hourly_lines(report), true),
                     {0, report_groups + 1}};
}

// The busiest hours come first, then the peak hours, in one table. It has no remarks column, so
// the headings go without with_remarks and figure_rows is told false.
TextTable peak_hours_table(const SurveyReport& report) {
    std::vector<FigureLine> lines = busiest_hour_lines(report);
    for (FigureLine& peak : peak_hour_lines(report)) lines.push_back(std::move(peak));
    return TextTable{"peak-hours", group_headings(report, "Hour"), figure_rows(lines, false)};
}

TextTable quarter_hours_table(const SurveyReport& report) {
    TextTable table{"quarter-hours",
                    with_remarks(group_headings(report, "Quarter hour from")),
                    {},
                    {0, report_groups + 1}};
    for (const FigureLine& line : quarter_hour_lines(report)) {
        std::vector<std::string> row{line.label};
        // The values are taken as they are, not through line_cell, so a line must bring one for
        // each group: with fewer, the remark would slip into a group's column.
        for (const std::string& value : line.values) row.push_back(value);
        row.push_back(line.remark);
        table.rows.push_back(std::move(row));
    }
    return table;
}

TextTable days_table(const SurveyReport& report) {
    return TextTable{"days",
                     with_remarks(group_headings(report, "Date")),
                     figure_rows(daily_lines(report), true),
                     {0, report_groups + 1}};
}

TextTable average_day_table(const SurveyReport& report) {
    TextTable table{
        "average-day",
        {"Clock hour", "Mean vehicles over the complete days", "Weekdays", "Weekend days"},
        {}};
    const std::vector<FigureLine> every_day = average_day_lines(report);
    const std::vector<WeekPartHour> week_parts = week_part_hour_lines(report);
    // The two lists are paired by index, so both must run through the clock hours in the same
    // order. An hour past the end of week_parts keeps only its label and the mean.
    for (std::size_t h = 0; h < every_day.size(); ++h) {
        std::vector<std::string> row{every_day[h].label, every_day[h].values[0]};
        if (h < week_parts.size()) {
            row.push_back(week_parts[h].weekday);
            row.push_back(week_parts[h].weekend_day);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

TextTable histogram_table(const SurveyReport& report) {
    TextTable table{
        "histogram",
        {report.unit.empty() ? std::string("Speed") : "Speed (" + report.unit + ")", "Vehicles"},
        {}};
    // Only group 0, all vehicles, is shown.
    for (const FigureLine& line : histogram_lines(report))
        table.rows.push_back({line.label, line_cell(line, 0)});
    return table;
}

TextTable stored_summary_table(const SurveyReport& report) {
    TextTable table{
        "stored-summary", {stored_summary_heading, "Column", "Stored value"}, {}, {0, 1, 2}};
    for (const StoredSummaryLine& line : stored_summary_lines(report))
        table.rows.push_back({line.caption, line.column, line.value});
    return table;
}

}  // namespace quarvo::web
