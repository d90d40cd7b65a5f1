#pragma once

// The report's sections as the tables of a page: the figures from the report's figure table
// (survey_figure_table.h), each row keyed as the JSON keys it, written by its one formatting
// (figure_text); the sections of the clock (hours, quarter hours, days, speed classes) from the
// texts the window, the PDF and the figures CSV show, which are made from the same figures.

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "report/survey/report.h"

namespace quarvo::web {

struct TextTable {
    TextTable() = default;
    TextTable(const char* table_id, std::vector<std::string> table_headings,
              std::vector<std::vector<std::string>> table_rows,
              std::vector<std::size_t> word_columns = {0})
        : id(table_id),
          headings(std::move(table_headings)),
          rows(std::move(table_rows)),
          left(std::move(word_columns)) {}

    const char* id = "";
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> left{0};  // the columns of words; the others are numbers
    std::vector<std::string> keys;     // of the rows, where they have one
};

// "All vehicles", "+ approaching" (or the survey's name for it), ...: the groups in the columns'
// order.
std::vector<std::string> group_headings(const SurveyReport& report, const std::string& first);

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
