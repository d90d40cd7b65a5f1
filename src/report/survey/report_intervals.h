#pragma once

// The survey's vehicles and speeds in intervals of the clock of any length that divides a day
// (15 minutes start at :00, :15, :30 and :45), by the report's own rules: each record's minute as
// the report reads it, every interval from the survey's start to its last vehicle, quiet ones
// included, and each interval's speeds as an hour's (nearest-rank p50 and p85). The intervals
// follow the report's tables: those shorter than a day run with its clock hours, so that its gaps
// (two or more calendar days, or gap_hours_at_least clock hours, in a row without a vehicle) give
// no intervals, and intervals of a day are its days. A garbled time offset that puts one vehicle
// years after the others, or vehicles far apart, would otherwise give years of empty rows.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "report/survey/report.h"
#include "report/survey/speed_sample.h"

namespace quarvo {

// Whether intervals of `minutes` tile every day from midnight: 1 to 1440, dividing 1440.
bool divides_the_day(int minutes);

struct ClockInterval {
    SurveyMoment start;
    std::array<std::size_t, report_groups> vehicles{};
    std::array<HourSpeeds, report_groups> speeds{};
    // The survey does not cover the whole interval: it starts or ends within it.
    bool partial = false;
};

struct IntervalTable {
    int minutes = 0;
    // The report of the same rows, whose start, limit and clock the intervals follow.
    SurveyReport report;
    std::vector<ClockInterval> intervals;
};

// Takes rows one by one, as ReportBuilder does, and works the report out beside the intervals.
class IntervalBuilder {
  public:
    // `minutes` must divide the day (divides_the_day).
    IntervalBuilder(int minutes, std::string batch, StoredRow header);

    void add(const std::optional<std::string>& direction, const std::optional<std::string>& speed,
             const std::optional<std::string>& time, const std::optional<std::string>& date);

    IntervalTable finish() &&;
    // The same intervals handed to `visit` one by one, in order, none of them kept; the report.
    SurveyReport visit_intervals(const std::function<void(const ClockInterval&)>& visit) &&;

  private:
    // Year, month, day and the interval's place in its day.
    using Key = std::tuple<int, int, int, int>;
    struct Rows {
        std::array<std::size_t, report_groups> vehicles{};
        std::array<SpeedSample, report_groups> speeds;  // two bytes a speed, or counted
    };

    Key key_of(const SurveyMoment& moment) const;
    ClockInterval interval_of(const Key& key, std::optional<int32_t> limit);

    int minutes_;
    int start_year_;
    ReportBuilder report_;
    std::map<Key, Rows> rows_;
};

}  // namespace quarvo
