// How the report lists the survey's clock: its days with a vehicle, a day without one between
// two of them, the clock hours of those days, and the runs without a vehicle that stand as one
// gap. The work follows the days that hold a vehicle, never the clock, so that a survey whose
// clock runs over years is listed in the time and memory its vehicles take.

#include <algorithm>
#include <bit>

#include "report/survey/report.h"

namespace quarvo {

ReportBuilder::FirstVehicle ReportBuilder::VehicleDay::first_of(int hour) const {
    if (first.empty()) return FirstVehicle{hour, 0, std::nullopt};
    return first[static_cast<std::size_t>(hour)];
}

bool ReportBuilder::take_survey_span(SurveyReport& report) {
    HourlyVolume& hourly = report.hourly;
    if (!first_minute_) return false;
    // A start after the first vehicle cannot be the survey's: the vehicles tell it then.
    start_known_ = header_start_ && *header_start_ <= *first_minute_;
    start_ = start_known_ ? header_start_ : first_minute_;
    hourly.starts_at_header = start_known_;
    auto moment = [](const MinuteKey& key) {
        return SurveyMoment{key.hour.date(), key.hour.hour, key.minute};
    };
    hourly.start = moment(*start_);
    hourly.last_vehicle = moment(*last_minute_);
    auto clock_minute_at = [](const MinuteKey& key) {
        return key.day * minutes_a_day + ClockMinute{key.hour.hour} * 60 + key.minute;
    };
    start_minute_ = clock_minute_at(*start_);
    last_vehicle_minute_ = clock_minute_at(*last_minute_);
    report.daily.calendar_days = last_minute_->day - start_->day + 1;
    // The survey's minutes within --from and --to.
    const ClockMinute from = std::max(start_minute_, period_.from.value_or(start_minute_));
    const ClockMinute to =
        std::min(last_vehicle_minute_ + 1, period_.to.value_or(last_vehicle_minute_ + 1));
    hourly.covered_minutes = std::max<ClockMinute>(0, to - from);
    return true;
}

// Each partial unless the survey and the period hold all of its minutes.
void ReportBuilder::list_hour(const Date& day, int hour, HourlyVolume& hourly) {
    const std::int64_t number = day_number(day);
    std::optional<int> first;
    std::optional<int> last;
    const int minutes = period_minutes(number, hour, first, last);
    if (minutes == 0) return;
    hourly.hours.push_back(clock_hour_of(HourKey{day.year, day.month, day.day, hour}));
    ClockHour& listed = hourly.hours.back();
    listed.partial =
        minutes < 60 || (!start_known_ && number == start_->day && hour == start_->hour.hour);
    // Its quarters from the first to the last that the survey and the period reach.
    listed.first_quarter = (*first % 60) / quarter_minutes;
    listed.last_quarter = (*last % 60) / quarter_minutes;
    listed.whole_quarters = whole_quarters_of(number, hour);
    hour_days_.push_back(period_.day_of(number, *first));
}

void ReportBuilder::note_quiet_hour(const Date& day, int hour) {
    QuietRun& run = quiet_;
    if (run.hours == 0) {
        run.first = day;
        run.first_hour = hour;
    }
    run.last = day;
    run.last_hour = hour;
    ++run.hours;
    // A run that is a gap lists none of its hours: they need not be kept.
    if (run.hours < gap_hours_at_least)
        run.pending.emplace_back(day, hour);
    else
        run.pending.clear();
    std::optional<int> first;
    std::optional<int> last;
    if (period_minutes(day_number(day), hour, first, last) == 0) return;
    run.in_period = true;
    const std::int64_t on = period_.day_of(day_number(day), *first);
    if (run.days.empty() || run.days.back() != on) run.days.push_back(on);
}

void ReportBuilder::end_quiet_run(const VehicleDay* next_day, int next_hour, SurveyReport& report) {
    QuietRun run = std::exchange(quiet_, QuietRun{});
    if (run.hours == 0) return;
    if (run.hours < gap_hours_at_least) {
        for (const auto& [day, hour] : run.pending) list_hour(day, hour, report.hourly);
        return;
    }
    if (!run.in_period) return;
    VehicleGap gap;
    gap.whole_days = false;
    gap.first = run.first;
    gap.first_hour = run.first_hour;
    gap.last = run.last;
    gap.last_hour = run.last_hour;
    gap.hours = run.hours;
    const std::int64_t first_whole = day_number(run.first) + (run.first_hour == 0 ? 0 : 1);
    const std::int64_t last_whole = day_number(run.last) - (run.last_hour == 23 ? 0 : 1);
    gap.days = std::max<std::int64_t>(0, last_whole - first_whole + 1);
    gap.hour = report.hourly.hours.size();
    if (next_day != nullptr) {
        const FirstVehicle next = next_day->first_of(next_hour);
        gap.next.at = SurveyMoment{next_day->date, next_hour, next.minute};
        gap.next.offset = next.least_offset;
    }
    gap_days_[report.gaps.size()] = std::move(run.days);
    report.gaps.push_back(gap);
}

// From the start on the survey's first day to the last vehicle's hour on its last; a vehicle's
// hour ends the quiet run before it.
void ReportBuilder::list_day(const Date& day, const VehicleDay* vehicles, SurveyReport& report) {
    const int from = day == start_->hour.date() ? start_->hour.hour : 0;
    const int to = day == last_minute_->hour.date() ? last_minute_->hour.hour : 23;
    for (int hour = from; hour <= to; ++hour) {
        if (vehicles != nullptr && vehicles->holds(hour)) {
            end_quiet_run(vehicles, hour, report);
            list_hour(day, hour, report.hourly);
        } else {
            note_quiet_hour(day, hour);
        }
    }
}

// The days first_day up to next_day, without next_day, which holds the next vehicle.
VehicleGap ReportBuilder::gap_before(std::int64_t first_day, std::int64_t next_day,
                                     const HourlyVolume& hourly) const {
    const Date start_day = start_->hour.date();
    const std::int64_t start_number = start_->day;
    auto date_at = [&](std::int64_t number) {
        return add_days(start_day, static_cast<int32_t>(number - start_number));
    };
    VehicleGap gap;
    gap.first = date_at(first_day);
    gap.last = date_at(next_day - 1);
    gap.days = next_day - first_day;
    gap.hours = gap.days * 24;
    gap.hour = hourly.hours.size();
    // The days of the gap that the period holds whole, each a day of no vehicle.
    const MinuteSpan span{first_day * minutes_a_day, next_day * minutes_a_day};
    for (std::int64_t day = first_day; day < next_day; ++day)
        gap.complete_days += complete_day(day, span) ? 1 : 0;
    const VehicleDay& next = vehicle_days_.at(next_day);
    const int hour = std::countr_zero(next.hours);
    gap.next.at = SurveyMoment{next.date, hour, next.first_of(hour).minute};
    gap.next.offset = next.first_of(hour).least_offset;
    return gap;
}

// Whether the days of the gap hold a minute of the period within the survey.
bool ReportBuilder::gap_in_period(const VehicleGap& gap) const {
    if (!period_.restricted()) return true;
    const std::int64_t first = day_number(gap.first);
    const ClockMinute from = std::max(first * minutes_a_day, start_minute_);
    const ClockMinute to = (first + gap.days) * minutes_a_day;
    for (std::int64_t day = first - 1; day < first + gap.days; ++day)
        for (const MinuteSpan& w : period_.windows_of(day)) {
            const ClockMinute low = std::max({w.from, from, period_.from.value_or(w.from)});
            const ClockMinute high = std::min({w.to, to, period_.to.value_or(w.to)});
            if (low < high) return true;
        }
    return false;
}

// Each gap's next record by its place among the offsets, and the offset before it.
void ReportBuilder::place_gap_records(std::vector<VehicleGap>& gaps) {
    if (gaps.empty() || figures_only_) return;
    offsets_.sort();
    for (VehicleGap& gap : gaps) {
        if (!gap.next.offset) continue;
        auto [place, previous] = offsets_.place_of(*gap.next.offset);
        gap.next.place = place;
        if (previous) gap.next.previous_offset = previous;
    }
}

void ReportBuilder::finish_hourly(SurveyReport& report) {
    HourlyVolume& hourly = report.hourly;
    if (hours_.empty() || !take_survey_span(report)) return;
    // Day by day through the days that hold a vehicle of the survey, so that the work follows
    // the vehicles, not the clock: the days between are listed one by one only when there is one
    // of them.
    std::int64_t next_day = start_->day;  // the first day not yet listed
    for (const auto& [number, day] : vehicle_days_) {
        if (number - next_day >= 2) {
            end_quiet_run(nullptr, 0, report);
            VehicleGap gap = gap_before(next_day, number, hourly);
            if (gap_in_period(gap)) report.gaps.push_back(gap);
        } else if (number - next_day == 1) {
            list_day(add_days(day.date, -1), nullptr, report);
        }
        list_day(day.date, &day, report);
        next_day = number + 1;
    }
    end_quiet_run(nullptr, 0, report);
    place_gap_records(report.gaps);
    offsets_ = RecordOffsets();
    hours_.clear();
    last_rows_ = nullptr;

    for (std::size_t group = 0; group < report_groups; ++group) {
        for (std::size_t i = 0; i < hourly.hours.size(); ++i) {
            const std::size_t count = hourly.hours[i].vehicles[group];
            if (count == 0) continue;
            const auto& peak = hourly.peak[group];
            if (!peak || count > hourly.hours[*peak].vehicles[group]) hourly.peak[group] = i;
        }
    }
}

// The whole survey's days covered whole run from its first whole day to its last: their count
// and their vehicles, as the listed hours of those days would give them.
void ReportBuilder::finish_figures_only(SurveyReport& report) {
    if (!take_survey_span(report)) return;
    DailyVolume& daily = report.daily;
    const std::int64_t first_day = start_->day;
    const std::int64_t last_day = last_minute_->day;
    const std::int64_t first_whole =
        start_known_ && start_minute_ == first_day * minutes_a_day ? first_day : first_day + 1;
    const std::int64_t last_whole =
        last_vehicle_minute_ == last_day * minutes_a_day + minutes_a_day - 1 ? last_day
                                                                             : last_day - 1;
    if (last_whole < first_whole) return;
    // A whole day without a vehicle lies in a gap (24 quiet hours or more), which is no complete
    // day: the complete days are those whole days that hold a vehicle.
    std::array<double, report_groups> vehicles{};
    for (auto day = vehicle_days_.lower_bound(first_whole);
         day != vehicle_days_.end() && day->first <= last_whole; ++day) {
        vehicles[0] += static_cast<double>(day->second.vehicles);
        for (std::size_t g = 1; g < report_groups; ++g)
            vehicles[g] += static_cast<double>(day->second.of_group[g]);
        ++daily.complete_days;
    }
    if (daily.complete_days == 0) return;
    for (std::size_t g = 0; g < report_groups; ++g)
        daily.group_average_daily_traffic[g] =
            vehicles[g] / static_cast<double>(daily.complete_days);
    daily.average_daily_traffic = daily.group_average_daily_traffic[0];
}

std::vector<QuietHours> ReportBuilder::quiet_runs() const {
    std::vector<QuietHours> runs;
    std::optional<std::int64_t> last;  // the last clock hour with a vehicle so far
    for (const auto& [number, day] : vehicle_days_)
        for (std::uint32_t hours = day.hours; hours != 0; hours &= hours - 1) {
            const std::int64_t hour = number * 24 + std::countr_zero(hours);
            if (last && hour - *last - 1 >= gap_hours_at_least)
                runs.push_back({*last + 1, hour - 1});
            last = hour;
        }
    return runs;
}

std::vector<std::size_t> ReportBuilder::finish_daily(SurveyReport& report) const {
    const std::vector<ClockHour>& hours = report.hourly.hours;
    DailyVolume& daily = report.daily;
    // The day of each hour, by its place in days: the hours of a day run without a gap. A day is
    // the period's: a window across midnight counts on the day it starts.
    std::vector<std::size_t> day_of(hours.size());
    std::vector<std::int64_t> numbers;
    auto list = [&](std::int64_t number, const Date& near, std::optional<MinuteSpan> gap) {
        if (!numbers.empty() && numbers.back() == number) return;
        numbers.push_back(number);
        const Date date = add_days(near, static_cast<int32_t>(number - day_number(near)));
        const bool whole = complete_day(number);
        daily.days.push_back(
            SurveyDay{date, {}, !whole, whole && gap && complete_day(number, gap)});
    };
    // The days that a gap of hours holds are days of no vehicle, listed in their place; those
    // it holds whole are no complete days.
    std::size_t listed_gap = 0;
    auto list_gap_days = [&](std::size_t up_to) {
        for (; listed_gap < report.gaps.size() && report.gaps[listed_gap].hour <= up_to;
             ++listed_gap) {
            const auto found = gap_days_.find(listed_gap);
            if (found == gap_days_.end()) continue;
            const VehicleGap& g = report.gaps[listed_gap];
            const MinuteSpan span{clock_minute_of(g.first, g.first_hour * 60),
                                  clock_minute_of(g.last, g.last_hour * 60 + 60)};
            for (std::int64_t number : found->second) list(number, g.first, span);
        }
    };
    std::size_t gap = 0;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        list_gap_days(i);
        list(hour_days_[i], hours[i].date, std::nullopt);
        for (; gap < report.gaps.size() && report.gaps[gap].hour <= i; ++gap)
            report.gaps[gap].day = daily.days.size() - 1;
        for (std::size_t g = 0; g < report_groups; ++g)
            daily.days.back().vehicles[g] += hours[i].vehicles[g];
        day_of[i] = daily.days.size() - 1;
    }
    list_gap_days(hours.size());
    for (; gap < report.gaps.size(); ++gap) report.gaps[gap].day = daily.days.size();
    if (daily.days.empty()) return day_of;

    std::array<double, 24> per_hour{};
    std::array<double, report_groups> vehicles{};
    for (std::size_t i = 0; i < hours.size(); ++i) {
        if (daily.days[day_of[i]].partial) continue;
        per_hour[static_cast<std::size_t>(hours[i].hour)] +=
            static_cast<double>(hours[i].vehicles[0]);
        for (std::size_t g = 0; g < report_groups; ++g)
            vehicles[g] += static_cast<double>(hours[i].vehicles[g]);
    }
    for (const SurveyDay& day : daily.days)
        daily.complete_days += day.partial || day.in_gap ? 0 : 1;
    if (daily.complete_days == 0) return day_of;
    const auto days = static_cast<double>(daily.complete_days);
    for (std::size_t g = 0; g < report_groups; ++g)
        daily.group_average_daily_traffic[g] = vehicles[g] / days;
    daily.average_daily_traffic = daily.group_average_daily_traffic[0];
    for (double& hour : per_hour) hour /= days;
    daily.average_day = per_hour;
    return day_of;
}

}  // namespace quarvo
