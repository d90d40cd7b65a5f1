/*
 * Splits a survey's traffic into weekdays and weekend days and puts the two averages into words
 * for the report. average_week_parts has to run first: it fills daily.weekdays and
 * daily.weekend_days, which the line-making functions only read. Weekdays are numbered from Monday
 * as 0, and is_weekend alone decides which part a day belongs to. An average with no complete day
 * behind it stays unset, and the text functions turn that into a reason or an empty cell.
 */
#include "report/survey/weekdays.h"

#include <cstddef>

namespace quarvo {
namespace {

// Over the complete days the averages are taken over.
struct WeekPartSums {
    std::array<double, 24> hours{};
    double vehicles = 0;
    std::size_t days = 0;
};

// Without a day both averages stay unset, which also avoids a division by zero. With 3 days, 900
// vehicles and 60 of them in one hour, the day's average is 300 and that hour's mean is 20.
WeekPartAverage average_of(const WeekPartSums& sums) {
    WeekPartAverage average;
    average.complete_days = sums.days;
    if (sums.days == 0) return average;
    const auto days = static_cast<double>(sums.days);
    average.average_daily_traffic = sums.vehicles / days;
    std::array<double, 24> hours = sums.hours;
    for (double& hour : hours) hour /= days;
    average.average_day = hours;
    return average;
}

std::string average_text(const WeekPartAverage& part, const char* none, DayFigures figures) {
    return part.average_daily_traffic ? days_average_text(*part.average_daily_traffic, figures)
                                      : std::string(none);
}

}  // namespace

// Saturday and Sunday, the last two of the week that --days lists from Monday.
bool is_weekend(int weekday) {
    return weekday >= 5;
}

bool is_weekend_day(const Date& date) {
    return is_weekend(weekday_of(day_number(date)));
}

// The view points into a static table of literals, so it stays valid after the call.
std::string_view weekday_name(const Date& date) {
    static constexpr std::array<std::string_view, 7> names = {"Mon", "Tue", "Wed", "Thu",
                                                              "Fri", "Sat", "Sun"};
    return names[static_cast<std::size_t>(weekday_of(day_number(date)))];
}

std::string day_label(const Date& date) {
    return std::string(weekday_name(date)) + " " + date_text(date);
}

// Each whole week holds two weekend days wherever it starts, so only the days left over are looked
// at one by one. Thursday to the Saturday of the next week is 10 days: one week gives 2, then
// Thursday, Friday and Saturday are tested and the result is 3.
std::int64_t weekend_days_between(std::int64_t first, std::int64_t last) {
    if (last < first) return 0;
    const std::int64_t days = last - first + 1;
    std::int64_t weekend = days / 7 * 2;
    for (std::int64_t day = first + days / 7 * 7; day <= last; ++day) {
        weekend += is_weekend(weekday_of(day)) ? 1 : 0;
    }
    return weekend;
}

// day_of_hour runs parallel to report.hourly.hours and gives, for each hour, an index into
// daily.days. Both averages are assigned afresh, so a second call does not add to the first.
void average_week_parts(SurveyReport& report, const std::vector<std::size_t>& day_of_hour) {
    DailyVolume& daily = report.daily;
    std::array<WeekPartSums, 2> sums;  // weekdays, then weekend days
    for (const SurveyDay& day : daily.days)
        if (!day.partial && !day.in_gap) ++sums[is_weekend_day(day.date) ? 1 : 0].days;
    // An hour counts on its day, which a window across midnight starts on.
    for (std::size_t i = 0; i < report.hourly.hours.size(); ++i) {
        const ClockHour& hour = report.hourly.hours[i];
        const SurveyDay& day = daily.days[day_of_hour[i]];
        // A partial day is not in the count of days, so its vehicles would push the mean up.
        if (day.partial) continue;
        WeekPartSums& part = sums[is_weekend_day(day.date) ? 1 : 0];
        const auto vehicles = static_cast<double>(hour.vehicles[0]);
        part.hours[static_cast<std::size_t>(hour.hour)] += vehicles;
        part.vehicles += vehicles;
    }
    daily.weekdays = average_of(sums[0]);
    daily.weekend_days = average_of(sums[1]);
}

namespace {

// Whether the study period's days leave out every day of that part of the week.
bool period_leaves_out(const StudyPeriod& period, bool weekend) {
    // A period without a choice of days leaves nothing out.
    if (!period.days) return false;
    for (int d = 0; d < 7; ++d)
        if (is_weekend(d) == weekend && (*period.days)[static_cast<std::size_t>(d)]) return false;
    return true;
}

}  // namespace

std::vector<LabelledText> week_part_lines(const SurveyReport& report, DayFigures figures) {
    const DailyVolume& daily = report.daily;
    // These tell apart two reasons for a missing average: days the period never asked for, and
    // days asked for but not covered whole.
    const bool no_weekdays = period_leaves_out(report.period, false);
    const bool no_weekend = period_leaves_out(report.period, true);
    return {
        {"Complete weekdays (Monday to Friday)",
         number_text(static_cast<double>(daily.weekdays.complete_days))},
        {"Average weekday traffic (vehicles a complete weekday)",
         average_text(daily.weekdays,
                      no_weekdays ? "none: the study period leaves out weekdays"
                                  : "none: no weekday is covered whole",
                      figures)},
        {"Complete weekend days (Saturday and Sunday)",
         number_text(static_cast<double>(daily.weekend_days.complete_days))},
        {"Average weekend day traffic (vehicles a complete weekend day)",
         average_text(daily.weekend_days,
                      no_weekend ? "none: the study period leaves out weekend days"
                                 : "none: no weekend day is covered whole",
                      figures)},
    };
}

std::vector<WeekPartHour> week_part_hour_lines(const SurveyReport& report, DayFigures figures) {
    const auto& weekday = report.daily.weekdays.average_day;
    const auto& weekend = report.daily.weekend_days.average_day;
    std::vector<WeekPartHour> lines;
    if (!weekday && !weekend) return lines;
    for (std::size_t h = 0; h < 24; ++h) {
        const bool outside =
            figures == DayFigures::Shown && !period_holds_hour(report.period, static_cast<int>(h));
        auto mean = [&](const std::optional<std::array<double, 24>>& hours) {
            // The missing average is tested first, so its column stays empty even for an hour
            // outside the period.
            if (!hours) return std::string();
            return outside ? std::string(outside_the_period) : one_decimal((*hours)[h]);
        };
        lines.push_back({clock_text(static_cast<int>(h), 0), mean(weekday), mean(weekend)});
    }
    return lines;
}

}  // namespace quarvo
