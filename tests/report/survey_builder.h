#pragma once

// Surveys for the report's tests, fed to the report as its reads feed it a stored batch: the
// Header row, then each Veh_Data row in the order stored.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/survey/report.h"

namespace quarvo::testing {

// One Veh_Data row, each field as stored: null where the row holds none.
struct SurveyRow {
    std::optional<std::string> direction;
    std::optional<std::string> speed;
    std::optional<std::string> time = "08:30 AM";
    std::optional<std::string> date = "06/09/01";
    std::optional<std::string> offset = std::nullopt;
};

// The fields of a Header row; the location only where one is given.
struct HeaderFields {
    std::string batch = "060901-A";
    std::optional<std::string> location = std::nullopt;
    std::string date = "06/09/2001";
    std::string time = "08:30";
    std::string posted = "35";  // Violation_Alert
    std::string mode = "MPH";   // Radar_Mode
};

inline StoredRow stored_header(const HeaderFields& fields) {
    StoredRow row{{"Batch_Number", fields.batch}};
    if (fields.location) row.push_back({"Location", fields.location});
    row.insert(row.end(), {{"Date", fields.date},
                           {"Time", fields.time},
                           {"Violation_Alert", fields.posted},
                           {"Radar_Mode", fields.mode}});
    return row;
}

// What the report is to keep: the vehicles of the period alone; with figures_only, only the
// figures a site's history keeps.
struct SurveyScope {
    StudyPeriod period = {};
    bool figures_only = false;
};

// The report of the batch that `header` heads, with `rows` its vehicles.
inline SurveyReport survey_report(const HeaderFields& header, const std::vector<SurveyRow>& rows,
                                  const SurveyScope& scope = {}) {
    ReportBuilder builder(header.batch, stored_header(header));
    builder.restrict_to(scope.period);
    if (scope.figures_only) builder.figures_only();
    for (const SurveyRow& row : rows)
        builder.add(row.direction, row.speed, row.time, row.date, row.offset);
    return std::move(builder).finish();
}

// A vehicle of the tests of the survey's clock: when it passed and its record's offset, as
// stored; its speed is 30.
struct ClockedVehicle {
    const char* time;
    const char* date;
    std::optional<std::string> offset;
    const char* direction = "+";
};

inline std::vector<SurveyRow> clocked_rows(const std::vector<ClockedVehicle>& vehicles) {
    std::vector<SurveyRow> rows;
    for (const ClockedVehicle& v : vehicles)
        rows.push_back({v.direction, "30", v.time, v.date, v.offset});
    return rows;
}

// Approaching vehicles at these speeds, at the rows' own clock time.
inline std::vector<SurveyRow> with_speeds(const std::vector<int>& speeds,
                                          const char* direction = "+") {
    std::vector<SurveyRow> rows;
    for (int speed : speeds) rows.push_back({direction, std::to_string(speed)});
    return rows;
}

// The summary's worked example, 28 30 33 35 36 40 41 45 52 63 at a limit of 35, spread over the
// evening of Saturday 06/09/2001 and past midnight: 28 (+) 08:10 PM, 30 (+) 08:40 PM, 33 (-)
// 09:05 PM, 35 (+) 10:30 PM and 36 (?) 11:59 PM, then 40 (+) 12:01 AM, 41 (-) 12:30 AM, 45 (+)
// 02:15 AM, 52 (-) 02:20 AM and 63 (+) 02:45 AM on Sunday.
inline std::vector<SurveyRow> worked_rows() {
    const int speeds[] = {28, 30, 33, 35, 36, 40, 41, 45, 52, 63};
    const char* directions[] = {"+", "+", "-", "+", "?", "+", "-", "+", "-", "+"};
    const char* times[] = {"08:10 PM", "08:40 PM", "09:05 PM", "10:30 PM", "11:59 PM",
                           "12:01 AM", "12:30 AM", "02:15 AM", "02:20 AM", "02:45 AM"};
    std::vector<SurveyRow> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(
            {directions[i], std::to_string(speeds[i]), times[i], i < 5 ? "06/09/01" : "06/10/01"});
    return rows;
}

}  // namespace quarvo::testing
