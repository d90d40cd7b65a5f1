#pragma once

// Reports of small surveys worked out by hand, for the tests of what the report draws and writes.

#include <cstdio>
#include <string>

#include "report/report.h"

namespace quarvo::testing {

inline StoredRow header_row(const std::string& location) {
    return {{"Batch_Number", "060901-A"}, {"Location", location},
            {"Date", "06/09/2001"},       {"Time", "20:10"},
            {"Violation_Alert", "35"},    {"Radar_Mode", "MPH"}};
}

// The summary's worked example spread over the evening and past midnight.
inline SurveyReport worked_report(const std::string& location = "Elm Rd") {
    ReportBuilder builder("060901-A", header_row(location));
    const int speeds[] = {28, 30, 33, 35, 36, 40, 41, 45, 52, 63};
    const char* directions[] = {"+", "+", "-", "+", "?", "+", "-", "+", "-", "+"};
    const char* times[] = {"08:10 PM", "08:40 PM", "09:05 PM", "10:30 PM", "11:59 PM",
                           "12:01 AM", "12:30 AM", "02:15 AM", "02:20 AM", "02:45 AM"};
    for (int i = 0; i < 10; ++i)
        builder.add(directions[i], std::to_string(speeds[i]), times[i],
                    i < 5 ? "06/09/01" : "06/10/01");
    return std::move(builder).finish();
}

// A survey of four days from midnight (Saturday 06/09/2001): three whole days and a part of the
// fourth; or its study period.
inline SurveyReport several_days_report(const StudyPeriod& period = {}) {
    StoredRow header = header_row("Elm Rd");
    header[3].value = "00:00";
    ReportBuilder builder("060901-A", header);
    builder.restrict_to(period);
    const char* dates[] = {"06/09/01", "06/10/01", "06/11/01", "06/12/01"};
    for (int day = 0; day < 4; ++day)
        for (int hour = 0; hour < (day < 3 ? 24 : 9); ++hour)
            for (int i = 0; i <= hour % 5; ++i) {
                const int h12 = hour % 12 == 0 ? 12 : hour % 12;
                char time[16];
                std::snprintf(time, sizeof time, "%02d:%02d %s", h12, 10 + i,
                              hour < 12 ? "AM" : "PM");
                builder.add(i % 2 ? "-" : "+", std::to_string(30 + hour % 7 + i), time, dates[day]);
            }
    return std::move(builder).finish();
}

// Six vehicles as the import stores them, the fourth record's offset garbled on the line from
// 3000 into 300000000: its clock says 9.5 years after the others.
inline SurveyReport garbled_offset_report() {
    StoredRow header = header_row("Elm Rd");
    header[3].value = "14:05";
    ReportBuilder builder("060901-A", header);
    const char* offsets[] = {"0", "600", "1200", "300000000", "3600", "4200"};
    const char* times[] = {"02:05 PM", "02:15 PM", "02:25 PM", "07:25 PM", "03:05 PM", "03:15 PM"};
    const char* directions[] = {"+", "-", "+", "?", "+", "+"};
    const int speeds[] = {35, 41, 29, 33, 38, 52};
    for (int i = 0; i < 6; ++i)
        builder.add(directions[i], std::to_string(speeds[i]), times[i],
                    i == 3 ? "12/11/10" : "06/09/01", offsets[i]);
    return std::move(builder).finish();
}

}  // namespace quarvo::testing
