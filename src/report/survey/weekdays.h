#pragma once

// Weekdays and weekends: the average weekday (Monday to Friday) and the average weekend day, each
// over the survey's complete days of its kind, those within gaps counted as days of none as the
// average day counts them; and the names of the days.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dump/values.h"
#include "report/survey/report.h"
#include "report/survey/report_figures.h"

namespace quarvo {

// weekday_of (study_period.h) counts from Monday, as --days lists the days.
bool is_weekend(int weekday);
bool is_weekend_day(const Date& date);
// "Sat".
std::string_view weekday_name(const Date& date);
// "Sat 06/09/2001": a day as the day tables show it.
std::string day_label(const Date& date);
// The Saturdays and Sundays from day number `first` to `last`, both included.
std::int64_t weekend_days_between(std::int64_t first, std::int64_t last);

// Fills report.daily.weekdays and report.daily.weekend_days from its hours, days and gaps.
void average_week_parts(SurveyReport& report, const std::vector<std::size_t>& day_of_hour);

// The complete weekdays and weekend days and the average daily traffic of each.
std::vector<LabelledText> week_part_lines(const SurveyReport& report,
                                          DayFigures figures = DayFigures::Shown);

// One clock hour of the average weekday and the average weekend day; empty without such a day.
struct WeekPartHour {
    std::string label;  // "08:00 AM"
    std::string weekday;
    std::string weekend_day;
};
// The 24 clock hours; none when the survey has neither a complete weekday nor weekend day. An
// hour outside the study period's windows is said to be so where `figures` is Shown.
std::vector<WeekPartHour> week_part_hour_lines(const SurveyReport& report,
                                               DayFigures figures = DayFigures::Shown);

}  // namespace quarvo
