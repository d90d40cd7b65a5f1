#pragma once

// The report's sections as the tables of a page, from the report's own figure texts
// (report_figures.h and the sections beside it), the same texts as the window, the PDF and the
// figures CSV show: the one place where the web view reads the report's figures.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "report/report.h"

namespace quarvo::web {

struct TextTable {
    const char* id = "";
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> left{0};  // the columns of words; the others are numbers
};

// "All vehicles", "+ approaching", ...: the groups in the columns' order.
std::vector<std::string> group_headings(const std::string& first);

TextTable survey_table(const SurveyReport& report);
TextTable figures_table(const SurveyReport& report);
// The speeds of each clock hour, a table for each group.
std::array<TextTable, report_groups> hourly_speed_tables(const SurveyReport& report);
// Each hour's measured vehicles by speed class, a table for each group.
std::array<TextTable, report_groups> speed_class_tables(const SurveyReport& report);
TextTable hourly_volume_table(const SurveyReport& report);
TextTable peak_hours_table(const SurveyReport& report);
TextTable quarter_hours_table(const SurveyReport& report);
TextTable days_table(const SurveyReport& report);
TextTable average_day_table(const SurveyReport& report);
TextTable histogram_table(const SurveyReport& report);
// Empty rows when no summary is stored.
TextTable stored_summary_table(const SurveyReport& report);

}  // namespace quarvo::web
