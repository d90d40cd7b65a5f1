#pragma once

// Reports of small surveys worked out by hand, for the tests of what the report draws and writes.

#include <cstdio>
#include <string>
#include <vector>

#include "report/survey/report.h"
#include "tests/report/survey_builder.h"

namespace quarvo::testing {

// The header of the worked example: the survey starts at 20:10 on 06/09/2001.
inline HeaderFields worked_header(const std::string& location = "Elm Rd") {
    return {.location = location, .time = "20:10"};
}

inline StoredRow header_row(const std::string& location) {
    return stored_header(worked_header(location));
}

// The summary's worked example spread over the evening and past midnight.
inline SurveyReport worked_report(const std::string& location = "Elm Rd") {
    return survey_report(worked_header(location), worked_rows());
}

// A survey of four days from midnight (Saturday 06/09/2001): three whole days and a part of the
// fourth; or its study period.
inline SurveyReport several_days_report(const StudyPeriod& period = {}) {
    HeaderFields header = worked_header();
    header.time = "00:00";
    const char* dates[] = {"06/09/01", "06/10/01", "06/11/01", "06/12/01"};
    std::vector<SurveyRow> rows;
    for (int day = 0; day < 4; ++day)
        for (int hour = 0; hour < (day < 3 ? 24 : 9); ++hour)
            for (int i = 0; i <= hour % 5; ++i) {
                const int h12 = hour % 12 == 0 ? 12 : hour % 12;
                char time[16];
                std::snprintf(time, sizeof time, "%02d:%02d %s", h12, 10 + i,
                              hour < 12 ? "AM" : "PM");
                rows.push_back(
                    {i % 2 ? "-" : "+", std::to_string(30 + hour % 7 + i), time, dates[day]});
            }
    return survey_report(header, rows, {.period = period});
}

// Six vehicles as the import stores them, the fourth record's offset garbled on the line from
// 3000 into 300000000: its clock says 9.5 years after the others.
inline SurveyReport garbled_offset_report() {
    HeaderFields header = worked_header();
    header.time = "14:05";
    const char* offsets[] = {"0", "600", "1200", "300000000", "3600", "4200"};
    const char* times[] = {"02:05 PM", "02:15 PM", "02:25 PM", "07:25 PM", "03:05 PM", "03:15 PM"};
    const char* directions[] = {"+", "-", "+", "?", "+", "+"};
    const int speeds[] = {35, 41, 29, 33, 38, 52};
    std::vector<SurveyRow> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({directions[i], std::to_string(speeds[i]), times[i],
                        i == 3 ? "12/11/10" : "06/09/01", offsets[i]});
    return survey_report(header, rows);
}

}  // namespace quarvo::testing
