#include "report/report_intervals.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>

#include "dump/values.h"

namespace quarvo {
namespace {

// The figures of an interval's speeds, by the rules the figures of a whole group follow.
HourSpeeds interval_speeds(const std::vector<double>& sorted, std::optional<int32_t> limit) {
    HourSpeeds speeds;
    speeds.measured = sorted.size();
    if (sorted.empty()) return speeds;
    const GroupFigures figures = group_figures(sorted.size(), sorted, limit, std::nullopt);
    speeds.mean = figures.speeds->mean;
    speeds.p50 = figures.speeds->percentiles[1];
    speeds.p85 = figures.speeds->percentiles[2];
    speeds.over_limit = figures.over_limit;
    return speeds;
}

std::size_t group_of(const std::optional<std::string>& direction) {
    if (!direction) return 0;
    for (ReportDirection d : report_directions)
        if (d != ReportDirection::All && *direction == direction_sign(d))
            return static_cast<std::size_t>(d);
    return 0;
}

int minute_of_day(const SurveyMoment& moment) {
    return moment.hour * 60 + moment.minute;
}

}  // namespace

bool divides_the_day(int minutes) {
    return minutes >= 1 && minutes <= minutes_a_day && minutes_a_day % minutes == 0;
}

IntervalBuilder::IntervalBuilder(int minutes, std::string batch, StoredRow header)
    : minutes_(minutes),
      start_year_(header_year(header)),
      report_(std::move(batch), std::move(header)) {}

IntervalBuilder::Key IntervalBuilder::key_of(const SurveyMoment& moment) const {
    return {moment.date.year, moment.date.month, moment.date.day, minute_of_day(moment) / minutes_};
}

void IntervalBuilder::add(const std::optional<std::string>& direction,
                          const std::optional<std::string>& speed,
                          const std::optional<std::string>& time,
                          const std::optional<std::string>& date) {
    report_.add(direction, speed, time, date);
    if (!time || !date) return;
    const std::optional<SurveyMoment> moment = record_moment(*time, *date, start_year_);
    if (!moment) return;
    Rows& rows = rows_[key_of(*moment)];
    const std::size_t group = group_of(direction);
    std::optional<double> measured;
    if (speed)
        if (auto value = parse_number(*speed); value && std::isfinite(*value)) measured = *value;
    ++rows.vehicles[0];
    if (measured) rows.speeds[0].push_back(*measured);
    if (group == 0) return;
    ++rows.vehicles[group];
    if (measured) rows.speeds[group].push_back(*measured);
}

ClockInterval IntervalBuilder::interval_of(const Key& key, std::optional<int32_t> limit) {
    const auto& [year, month, day, place] = key;
    ClockInterval interval;
    interval.start =
        SurveyMoment{Date{year, month, day}, place * minutes_ / 60, place * minutes_ % 60};
    auto found = rows_.find(key);
    if (found == rows_.end()) {
        for (HourSpeeds& speeds : interval.speeds) speeds = interval_speeds({}, limit);
        return interval;
    }
    interval.vehicles = found->second.vehicles;
    for (std::size_t g = 0; g < report_groups; ++g) {
        std::vector<double>& speeds = found->second.speeds[g];
        std::sort(speeds.begin(), speeds.end());
        interval.speeds[g] = interval_speeds(speeds, limit);
    }
    return interval;
}

// The intervals of one listed day: from the start on the survey's first day, to the last
// vehicle's interval on its last.
void IntervalBuilder::list_day(const Date& day, IntervalTable& table) {
    const HourlyVolume& hourly = table.report.hourly;
    const int from = day == hourly.start.date ? std::get<3>(key_of(hourly.start)) : 0;
    const int to = day == hourly.last_vehicle.date ? std::get<3>(key_of(hourly.last_vehicle))
                                                   : minutes_a_day / minutes_ - 1;
    for (int place = from; place <= to; ++place)
        table.intervals.push_back(
            interval_of(Key{day.year, day.month, day.day, place}, table.report.limit));
}

IntervalTable IntervalBuilder::finish() && {
    IntervalTable table;
    table.minutes = minutes_;
    table.report = std::move(report_).finish();
    const HourlyVolume& hourly = table.report.hourly;
    if (hourly.hours.empty()) return table;
    std::set<std::tuple<int, int, int>> busy_days;
    for (const auto& [key, rows] : rows_)
        busy_days.insert({std::get<0>(key), std::get<1>(key), std::get<2>(key)});
    // Day by day from the survey's start to its last vehicle: every day that holds a vehicle,
    // and one day without a vehicle between two that do; two or more days in a row without one
    // give no rows, so that a garbled offset that puts a vehicle years on gives no years of
    // empty rows.
    std::optional<Date> lone_quiet_day;
    std::size_t quiet_days = 0;
    for (Date day = hourly.start.date;; day = add_days(day, 1)) {
        if (busy_days.count({day.year, day.month, day.day}) == 0) {
            if (quiet_days++ == 0) lone_quiet_day = day;
        } else {
            if (quiet_days == 1) list_day(*lone_quiet_day, table);
            quiet_days = 0;
            list_day(day, table);
        }
        if (day == hourly.last_vehicle.date) break;
    }
    // The survey runs from its start minute to the end of its last vehicle's minute.
    ClockInterval& first = table.intervals.front();
    if (key_of(first.start) == key_of(hourly.start))
        first.partial = !hourly.starts_at_header || minute_of_day(hourly.start) % minutes_ != 0;
    if ((minute_of_day(hourly.last_vehicle) + 1) % minutes_ != 0)
        table.intervals.back().partial = true;
    return table;
}

}  // namespace quarvo
