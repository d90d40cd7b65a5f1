/*
 * Sorts survey rows into clock intervals while a report builder takes the same rows. Adding a row
 * files its vehicle and speed under a key of date and place in the day; nothing is worked out
 * until the end. Finishing closes the report first, because its start, last vehicle, limit and
 * listed hours or days decide which intervals exist, and then builds them in turn from the filed
 * rows. Both ways of finishing use up the builder.
 */
#include "report/survey/report_intervals.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "dump/values.h"

namespace quarvo {
namespace {

// The figures of an interval's speeds, by the rules the figures of a whole group follow.
HourSpeeds interval_speeds(SpeedSample& sample, std::optional<int32_t> limit) {
    HourSpeeds speeds;
    // The size is read before take_counted takes the speeds out of the sample.
    speeds.measured = sample.size();
    if (sample.empty()) return speeds;
    const GroupFigures figures =
        counted_group_figures(sample.size(), sample.take_counted(), limit, std::nullopt);
    speeds.mean = figures.speeds->mean;
    speeds.p50 = figures.speeds->percentiles[1];
    speeds.p85 = figures.speeds->percentiles[2];
    speeds.over_limit = figures.over_limit;
    return speeds;
}

// Zero is also the group of the whole survey, so a missing or unknown direction counts in the
// total alone.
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
    // The lower bound comes first, so zero never reaches the remainder. 45 and 90 pass; 50 does
    // not.
    return minutes >= 1 && minutes <= minutes_a_day && minutes_a_day % minutes == 0;
}

IntervalBuilder::IntervalBuilder(int minutes, std::string batch, StoredRow header)
    : minutes_(minutes),
      start_year_(header_year(header)),
      report_(std::move(batch), std::move(header)) {}

IntervalBuilder::Key IntervalBuilder::key_of(const SurveyMoment& moment) const {
    // With 15 minutes, 9:50 is minute 590 and falls in place 39. Keys compare in clock order.
    return {moment.date.year, moment.date.month, moment.date.day, minute_of_day(moment) / minutes_};
}

void IntervalBuilder::add(const std::optional<std::string>& direction,
                          const std::optional<std::string>& speed,
                          const std::optional<std::string>& time,
                          const std::optional<std::string>& date) {
    // The report gets every row, even one whose time or date cannot be read and which no interval
    // counts.
    report_.add(direction, speed, time, date);
    if (!time || !date) return;
    const std::optional<SurveyMoment> moment = record_moment(*time, *date, start_year_);
    if (!moment) return;
    Rows& rows = rows_[key_of(*moment)];
    const std::size_t group = group_of(direction);
    std::optional<double> measured;
    if (speed)
        if (auto value = parse_number(*speed); value && std::isfinite(*value)) measured = *value;
    // A vehicle without a finite speed still counts here, so vehicles can exceed the speeds
    // measured.
    ++rows.vehicles[0];
    if (measured) rows.speeds[0].add(*measured);
    if (group == 0) return;
    ++rows.vehicles[group];
    if (measured) rows.speeds[group].add(*measured);
}

ClockInterval IntervalBuilder::interval_of(const Key& key, std::optional<int32_t> limit) {
    const auto& [year, month, day, place] = key;
    ClockInterval interval;
    // Place 37 of 15 minutes is minute 555, so 9:15.
    interval.start =
        SurveyMoment{Date{year, month, day}, place * minutes_ / 60, place * minutes_ % 60};
    auto found = rows_.find(key);
    if (found == rows_.end()) {
        SpeedSample none;
        for (HourSpeeds& speeds : interval.speeds) speeds = interval_speeds(none, limit);
        return interval;
    }
    interval.vehicles = found->second.vehicles;
    for (std::size_t g = 0; g < report_groups; ++g)
        interval.speeds[g] = interval_speeds(found->second.speeds[g], limit);
    return interval;
}

IntervalTable IntervalBuilder::finish() && {
    IntervalTable table;
    table.minutes = minutes_;
    table.report = std::move(*this).visit_intervals(
        [&](const ClockInterval& interval) { table.intervals.push_back(interval); });
    return table;
}

SurveyReport IntervalBuilder::visit_intervals(
    const std::function<void(const ClockInterval&)>& visit) && {
    SurveyReport report = std::move(report_).finish();
    const HourlyVolume& hourly = report.hourly;
    if (hourly.hours.empty()) return report;
    const Key first = key_of(hourly.start);
    const Key last = key_of(hourly.last_vehicle);
    // The survey runs from its start minute to the end of its last vehicle's minute.
    auto hand_on = [&](const Key& key) {
        ClockInterval interval = interval_of(key, report.limit);
        // A start known only from the first vehicle makes the first interval partial even on a
        // boundary.
        if (key == first)
            interval.partial =
                !hourly.starts_at_header || minute_of_day(hourly.start) % minutes_ != 0;
        // The last minute counts whole: with 15 minutes, a last vehicle at 9:44 fills its
        // interval, one at 9:40 does not. This only sets the flag, since first and last may be the
        // same interval.
        if (key == last && (minute_of_day(hourly.last_vehicle) + 1) % minutes_ != 0)
            interval.partial = true;
        // Frees the speeds as the visit proceeds; a key handed on twice would come out empty the
        // second time.
        rows_.erase(key);
        visit(interval);
    };
    if (minutes_ == minutes_a_day) {
        for (const SurveyDay& day : report.daily.days)
            hand_on(Key{day.date.year, day.date.month, day.date.day, 0});
        return report;
    }
    // The intervals that hold a minute of a listed hour, each once, from the one of the start to
    // the one of the last vehicle.
    std::optional<Key> previous;
    for (const ClockHour& hour : hourly.hours) {
        SurveyMoment from{hour.date, hour.hour, 0};
        SurveyMoment to{hour.date, hour.hour, 59};
        // With a start at 9:20 and 15 minutes, the first place is 37, not 36, which ended before
        // the survey began.
        if (from.date == hourly.start.date && from.hour == hourly.start.hour) from = hourly.start;
        if (to.date == hourly.last_vehicle.date && to.hour == hourly.last_vehicle.hour)
            to = hourly.last_vehicle;
        for (int place = std::get<3>(key_of(from)); place <= std::get<3>(key_of(to)); ++place) {
            const Key key{hour.date.year, hour.date.month, hour.date.day, place};
            // Neighbouring hours can share an interval: with 45 minutes, 0:45 to 1:29 is reached
            // from hour 0 and again from hour 1.
            if (previous && !(*previous < key)) continue;
            hand_on(key);
            previous = key;
        }
    }
    return report;
}

}  // namespace quarvo
