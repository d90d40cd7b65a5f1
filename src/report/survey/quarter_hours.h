#pragma once

// The vehicles of each quarter hour of the clock, and the AM and PM peak hours found in them: the
// busiest 60 minutes that start on a quarter hour, with their peak hour factors. The quarter
// hours run with the clock hours (ClockHour::quarters), through quiet hours, and not through the
// days of a gap, which stand as one row here too.

#include <cstddef>
#include <string>
#include <vector>

#include "report/survey/report.h"
#include "report/survey/report_figures.h"

namespace quarvo {

// The peak hours of the survey's quarter hours, in the hours' order: four quarter hours in a
// row of the survey make an hour, never across a gap or beyond the survey's first or last
// quarter hour; of equal hours, the earliest.
PeakHours peak_hours_of(const std::vector<ClockHour>& hours);

// Calls `hour` for each clock hour and `gap` for each gap's index, in the order they stand.
template <class Hour, class Gap>
void each_hour_and_gap(const SurveyReport& report, Hour hour, Gap gap) {
    const std::vector<ClockHour>& hours = report.hourly.hours;
    std::size_t next = 0;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        for (; next < report.gaps.size() && report.gaps[next].hour == i; ++next) gap(next);
        hour(hours[i]);
    }
}

// The start of a quarter hour of the clock hour.
SurveyMoment quarter_start(const ClockHour& hour, int quarter);

// One line for each of the survey's quarter hours, labelled with its date and time
// ("06/09/2001 02:15 PM"), its vehicles by group; a gap is one line in its place, labelled with
// gap_dates, its remark gap_remark.
std::vector<FigureLine> quarter_hour_lines(const SurveyReport& report);

// The AM and PM peak hours: their start, vehicles and peak hour factor, for each group.
std::vector<FigureLine> peak_hour_lines(const SurveyReport& report);
// What the busiest clock hour and the AM and PM peak hours are, in sentences.
std::string peak_hour_definition();
// A peak hour factor with two decimals, "0.83".
std::string peak_hour_factor_text(double factor);

}  // namespace quarvo
