#pragma once

// Every table that holds rows of a stored survey, each row carrying the survey's batch number:
// the Parts' Header, Veh_Data and Summary, and the tables of our own beside them (its vehicle
// count, raw dump, header corrections and kept figures), with their fields as this version makes
// them. A survey moves between databases as the rows of these tables (survey_copy.h), and its
// digest covers them (survey_digest.h). Radar belongs to no survey; the digests kept of each
// survey (kept_digests.h) are worked out from these rows and are not among them.

#include <array>
#include <span>
#include <string_view>

#include "database/header_corrections.h"
#include "database/kept_figures.h"
#include "database/schema.h"
#include "database/survey_counts.h"
#include "database/survey_dumps.h"

namespace quarvo {

// What a field holds, as both engines keep it.
enum class FieldKind {
    Text,
    Number,  // NUMERIC: a whole or decimal number, kept as given
    Whole,   // BIGINT
    Real,    // DOUBLE PRECISION, SQLite's REAL
    Bytes,   // SQLite's BLOB, PostgreSQL's BYTEA
};

struct SurveyField {
    const char* name;
    FieldKind kind;
};

struct SurveyTable {
    const char* name;
    std::span<const SurveyField> fields;
};

namespace survey_fields {

using K = FieldKind;

inline constexpr std::array<SurveyField, 11> header = {{
    {"Batch_Number", K::Text},
    {"Location_Code", K::Text},
    {"Location", K::Text},
    {"Date", K::Text},
    {"Time", K::Text},
    {"Violation_Alert", K::Text},
    {"Blank_Speed", K::Text},
    {"Alarm_Speed", K::Text},
    {"Radar_Mode", K::Text},
    {"Direction", K::Text},
    {"Zone", K::Text},
}};

// In the order of veh_data_fields, which the vehicle row readers and writers follow.
inline constexpr std::array<SurveyField, 6> veh_data = {{
    {"Batch_Number", K::Text},
    {"Offset", K::Number},
    {"Veh_Direction", K::Text},
    {"Speed", K::Number},
    {"Time", K::Text},
    {"Date", K::Text},
}};

inline constexpr std::array<SurveyField, 28> summary = {{
    {"Batch_Number", K::Text},    {"Posted_Limit", K::Text},    {"Number_Under", K::Text},
    {"Number_Over", K::Text},     {"Averge_Over", K::Text},     {"Min_Speed", K::Text},
    {"Max_Speed", K::Text},       {"Average_Speed", K::Text},   {"Pace_Low", K::Text},
    {"Pace_High", K::Text},       {"Pace_Total", K::Text},      {"Total_Vehicles", K::Text},
    {"Pace_Percent", K::Text},    {"85th_Percentile", K::Text}, {"Total_Approach", K::Text},
    {"Total_Receeding", K::Text}, {"Total_Unknown", K::Text},   {"Total_Time", K::Text},
    {"Start_Time", K::Text},      {"Stop_Time", K::Text},       {"Start_Date", K::Text},
    {"Stop_Date", K::Text},       {"Over_5", K::Text},          {"Over_10", K::Text},
    {"Over_15", K::Text},         {"Over_20", K::Text},         {"Over_25", K::Text},
    {"Over_26", K::Text},
}};

inline constexpr std::array<SurveyField, 2> vehicle_counts = {{
    {"Batch_Number", K::Text},
    {"Vehicles", K::Whole},
}};

inline constexpr std::array<SurveyField, 7> dumps = {{
    {"Batch_Number", K::Text},
    {"Dump", K::Bytes},
    {"Characters", K::Whole},
    {"Received_At", K::Text},
    {"Source", K::Text},
    {"Early_End", K::Text},
    {"Digest", K::Text},
}};

inline constexpr std::array<SurveyField, 6> corrections = {{
    {"Batch_Number", K::Text},
    {"Correction", K::Whole},
    {"Corrected_At", K::Text},
    {"Field", K::Text},
    {"Old_Value", K::Text},
    {"New_Value", K::Text},
}};

inline constexpr std::array<SurveyField, 29> figures = {{
    {"Batch_Number", K::Text},
    {"Direction", K::Text},
    {"Figures_Version", K::Whole},
    {"Radar_Mode", K::Text},
    {"Violation_Alert", K::Text},
    {"Date", K::Text},
    {"Time", K::Text},
    {"Start_Minute", K::Whole},
    {"End_Minute", K::Whole},
    {"First_Day", K::Text},
    {"Last_Day", K::Text},
    {"Calendar_Days", K::Whole},
    {"Average_Daily_Traffic", K::Real},
    {"Unit", K::Text},
    {"Posted_Limit", K::Whole},
    {"Vehicles", K::Whole},
    {"Measured", K::Whole},
    {"Mean", K::Real},
    {"P50", K::Real},
    {"P85", K::Real},
    {"Over_Limit", K::Whole},
    {"Over_Limit_Percent", K::Real},
    {"Free_Flowing", K::Whole},
    {"Free_Flowing_Measured", K::Whole},
    {"Free_Flowing_Mean", K::Real},
    {"Free_Flowing_P50", K::Real},
    {"Free_Flowing_P85", K::Real},
    {"Free_Flowing_Over_Limit", K::Whole},
    {"Free_Flowing_Over_Limit_Percent", K::Real},
}};

}  // namespace survey_fields

// The Header first: on an office's server the other rows of a survey are added only in the
// transaction that stores its Header row (survey_guard.h). The vehicle rows second, the one
// table of many rows.
inline constexpr std::array<SurveyTable, 7> survey_row_tables = {{
    {"Header", survey_fields::header},
    {"Veh_Data", survey_fields::veh_data},
    {"Summary", survey_fields::summary},
    {vehicle_counts_table, survey_fields::vehicle_counts},
    {survey_dumps_table, survey_fields::dumps},
    {header_corrections_table, survey_fields::corrections},
    {kept_figures_table, survey_fields::figures},
}};

// The Parts' fields as schema.h names them, in the same order.
constexpr bool same_fields(std::span<const SurveyField> fields,
                           std::span<const char* const> names) {
    if (fields.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (std::string_view(fields[i].name) != std::string_view(names[i])) return false;
    return true;
}
static_assert(same_fields(survey_fields::header, header_fields));
static_assert(same_fields(survey_fields::veh_data, veh_data_fields));
static_assert(same_fields(survey_fields::summary, summary_fields));

// Places in survey_row_tables.
inline constexpr std::size_t header_table = 0;
inline constexpr std::size_t vehicle_table = 1;
inline constexpr std::size_t counts_table = 3;
inline constexpr std::size_t dumps_table = 4;

}  // namespace quarvo
