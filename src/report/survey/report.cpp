#include "report/survey/report.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dump/radar_mode.h"
#include "report/survey/quarter_hours.h"
#include "report/survey/speed_classes.h"
#include "report/survey/weekdays.h"

namespace quarvo {
namespace {

std::optional<int> two_digits_at(std::string_view text, std::size_t at) {
    if (at + 2 > text.size()) return std::nullopt;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
    return (a - '0') * 10 + (b - '0');
}

struct ClockTime {
    int hour = 0;  // 0 to 23
    int minute = 0;
};

// "hh:mm AM" or "hh:mm PM", as the import writes a record's Time.
std::optional<ClockTime> clock_of_12h(std::string_view time) {
    if (time.size() != 8 || time[2] != ':' || time[5] != ' ' || time[7] != 'M') return std::nullopt;
    const auto hour = two_digits_at(time, 0);
    const auto minute = two_digits_at(time, 3);
    if (!hour || !minute || *hour < 1 || *hour > 12 || *minute > 59) return std::nullopt;
    if (time[6] == 'A') return ClockTime{*hour % 12, *minute};
    if (time[6] == 'P') return ClockTime{*hour % 12 + 12, *minute};
    return std::nullopt;
}

// "mm/dd/yy" as the import writes a record's Date; the century is the one that puts the year
// nearest the survey's start year.
std::optional<Date> record_date(std::string_view text, int start_year) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
    const auto month = two_digits_at(text, 0);
    const auto day = two_digits_at(text, 3);
    const auto yy = two_digits_at(text, 6);
    if (!month || !day || !yy) return std::nullopt;
    int year = 2000 + *yy;
    if (start_year != 0) {
        year = start_year - start_year % 100 + *yy;
        if (year < start_year - 50) year += 100;
        if (year > start_year + 50) year -= 100;
    } else if (*yy >= 70) {
        year = 1900 + *yy;
    }
    const Date date{year, *month, *day};
    // add_days normalises a day that does not exist (02/30) into another one.
    if (*month < 1 || *month > 12 || *day < 1 || add_days(date, 0) != date) return std::nullopt;
    return date;
}

VehicleShare share_of(std::size_t vehicles, std::size_t measured) {
    return {vehicles, measured == 0
                          ? 0.0
                          : 100.0 * static_cast<double>(vehicles) / static_cast<double>(measured)};
}

// Vehicles of the sorted speeds above `bound`.
std::size_t above(const std::vector<double>& sorted, double bound) {
    return static_cast<std::size_t>(sorted.end() -
                                    std::upper_bound(sorted.begin(), sorted.end(), bound));
}

// Nearest rank, ceil(p/100 * n), in whole numbers so that 85 % of 20 is rank 17 exactly.
std::size_t rank_of(int percentile, std::size_t n) {
    const auto p = static_cast<std::size_t>(percentile);
    return std::max<std::size_t>(1, (p * n + 99) / 100);
}

double nearest_rank(const std::vector<double>& sorted, int percentile) {
    return sorted[rank_of(percentile, sorted.size()) - 1];
}

// A group's figures from its whole speeds counted by value, for the figures a site's history
// keeps: the mean, the percentiles, the extremes and the share above the limit come out as from
// the sorted list (sums of whole numbers are exact either way), without making the list.
GroupFigures kept_group_figures(std::size_t vehicles, const std::vector<std::size_t>& counts,
                                std::optional<int32_t> limit) {
    GroupFigures group;
    group.vehicles = vehicles;
    double sum = 0;
    std::size_t over = 0;
    for (std::size_t speed = 0; speed < counts.size(); ++speed) {
        group.measured += counts[speed];
        sum += static_cast<double>(speed) * static_cast<double>(counts[speed]);
        if (limit && static_cast<double>(speed) > *limit) over += counts[speed];
    }
    if (limit) group.over_limit = share_of(over, group.measured);
    if (group.measured == 0) return group;
    SpeedFigures figures;
    figures.mean = sum / static_cast<double>(group.measured);
    std::size_t below = 0;  // speeds slower than `speed`
    std::size_t next = 0;   // of report_percentiles
    bool first = true;
    for (std::size_t speed = 0; speed < counts.size(); ++speed) {
        if (counts[speed] == 0) continue;
        if (first) figures.minimum = static_cast<double>(speed);
        first = false;
        figures.maximum = static_cast<double>(speed);
        below += counts[speed];
        while (next < report_percentiles.size() &&
               rank_of(report_percentiles[next], group.measured) <= below)
            figures.percentiles[next++] = static_cast<double>(speed);
    }
    group.speeds = figures;
    return group;
}

double mean_of(const std::vector<double>& speeds) {
    double sum = 0;
    for (double speed : speeds) sum += speed;
    return sum / static_cast<double>(speeds.size());
}

HourSpeeds hour_speeds(const std::vector<double>& sorted, std::optional<int32_t> limit) {
    HourSpeeds speeds;
    speeds.measured = sorted.size();
    if (sorted.empty()) return speeds;
    speeds.mean = mean_of(sorted);
    speeds.p50 = nearest_rank(sorted, 50);
    speeds.p85 = nearest_rank(sorted, 85);
    if (limit) speeds.over_limit = share_of(above(sorted, *limit), sorted.size());
    return speeds;
}

// Vehicles of the counted speeds above `bound`.
std::size_t counted_above(const std::vector<SpeedCount>& counted, double bound) {
    std::size_t over = 0;
    for (auto c = counted.rbegin(); c != counted.rend() && c->speed > bound; ++c)
        over += c->vehicles;
    return over;
}

// The speed at a percentile's nearest rank among n counted speeds.
double counted_nearest_rank(const std::vector<SpeedCount>& counted, std::size_t n, int percentile) {
    const std::size_t rank = rank_of(percentile, n);
    std::size_t upto = 0;
    for (const SpeedCount& c : counted) {
        upto += c.vehicles;
        if (upto >= rank) return c.speed;
    }
    return counted.back().speed;
}

// Candidate ranges start at the whole part of a measured speed, so a pace never begins below
// every vehicle it holds; equal counts keep the lower range.
Pace pace_of(const std::vector<SpeedCount>& counted, std::size_t n) {
    Pace best;
    std::size_t end = 0;
    std::size_t before_first = 0;  // vehicles before counted[first]
    std::size_t before_end = 0;    // and before counted[end]
    for (std::size_t first = 0; first < counted.size();) {
        const double low = std::floor(counted[first].speed);
        const double high = low + pace_width;
        if (end < first) {
            end = first;
            before_end = before_first;
        }
        for (; end < counted.size() && counted[end].speed < high; ++end)
            before_end += counted[end].vehicles;
        const std::size_t count = before_end - before_first;
        if (count > best.share.vehicles) {
            best.low = low;
            best.high = high;
            best.share.vehicles = count;
        }
        // On to the first speed of the next whole part.
        for (; first < counted.size() && std::floor(counted[first].speed) == low; ++first)
            before_first += counted[first].vehicles;
    }
    best.share = share_of(best.share.vehicles, n);
    return best;
}

// The sums are made as over the sorted list, a speed added once for each of its vehicles, so
// that each figure is the list's to the last digit.
SpeedFigures speed_figures(const std::vector<SpeedCount>& counted, std::size_t n) {
    SpeedFigures figures;
    double sum = 0;
    for (const SpeedCount& c : counted)
        for (std::size_t i = 0; i < c.vehicles; ++i) sum += c.speed;
    figures.mean = sum / static_cast<double>(n);
    if (n >= 2) {
        double squares = 0;
        for (const SpeedCount& c : counted) {
            const double square = (c.speed - figures.mean) * (c.speed - figures.mean);
            for (std::size_t i = 0; i < c.vehicles; ++i) squares += square;
        }
        figures.standard_deviation = std::sqrt(squares / static_cast<double>(n - 1));
    }
    figures.minimum = counted.front().speed;
    figures.maximum = counted.back().speed;
    for (std::size_t i = 0; i < report_percentiles.size(); ++i)
        figures.percentiles[i] = counted_nearest_rank(counted, n, report_percentiles[i]);
    figures.pace = pace_of(counted, n);
    return figures;
}

std::vector<SpeedBand> speed_bands(const std::vector<SpeedCount>& counted, std::size_t n,
                                   int32_t limit, int32_t width) {
    static constexpr const char* fields[] = {"Over_5",  "Over_10", "Over_15",
                                             "Over_20", "Over_25", "Over_26"};
    std::vector<SpeedBand> bands;
    for (int32_t band = 0; band < 6; ++band) {
        auto low = whole_sum(limit, band * width);
        if (!low) return {};
        SpeedBand b;
        b.field = fields[band];
        b.low = *low;
        std::size_t count = counted_above(counted, *low);
        if (band < 5) {
            auto high = whole_sum(limit, (band + 1) * width);
            if (!high) return {};
            b.high = *high;
            count -= counted_above(counted, *high);
        }
        b.share = share_of(count, n);
        bands.push_back(b);
    }
    return bands;
}

// Bins of histogram_bin_width with the upper edge included, so that the posted limit, when a
// multiple of the width, falls between the vehicles at or below it and those above. A speed of 0
// falls in the bin over 0, as in the speed classes: no bin lies below 0.
std::vector<HistogramBin> histogram_of(const std::vector<SpeedCount>& counted) {
    std::vector<HistogramBin> bins;
    if (counted.empty()) return bins;
    const double width = histogram_bin_width;
    const double first_low = std::max(0.0, (std::ceil(counted.front().speed / width) - 1) * width);
    for (const SpeedCount& c : counted) {
        const double place = std::clamp(std::ceil(c.speed / width) - 1 - first_low / width, 0.0,
                                        static_cast<double>(histogram_bins_at_most - 1));
        const auto index = static_cast<std::size_t>(place);
        while (bins.size() <= index) {
            const double low = first_low + static_cast<double>(bins.size()) * width;
            bins.push_back({low, low + width, false, 0});
        }
        bins[index].vehicles += c.vehicles;
    }
    if (bins.size() == histogram_bins_at_most && counted.back().speed > bins.back().high) {
        bins.back().open_ended = true;
        bins.back().high = counted.back().speed;
    }
    return bins;
}

std::string field_text(const StoredRow& row, std::string_view name) {
    for (const StoredField& field : row)
        if (field.name == name) return field.value.value_or(std::string());
    return {};
}

// The group of a stored Veh_Direction: that of "+", "-" or "?"; 0 (all vehicles only) otherwise.
std::size_t direction_group(std::optional<std::string_view> direction) {
    if (!direction) return 0;
    for (ReportDirection d : report_directions)
        if (d != ReportDirection::All && *direction == direction_sign(d))
            return static_cast<std::size_t>(d);
    return 0;
}

}  // namespace

std::string_view direction_sign(ReportDirection direction) {
    switch (direction) {
        case ReportDirection::Approaching:
            return "+";
        case ReportDirection::Receding:
            return "-";
        case ReportDirection::Unknown:
            return "?";
        case ReportDirection::All:
            break;
    }
    return {};
}

std::string_view direction_words(ReportDirection direction) {
    switch (direction) {
        case ReportDirection::Approaching:
            return "+ approaching";
        case ReportDirection::Receding:
            return "- receding";
        case ReportDirection::Unknown:
            return "? unknown";
        case ReportDirection::All:
            break;
    }
    return "All vehicles";
}

std::string direction_words(ReportDirection direction, const DirectionNames& names) {
    return direction_words(direction, std::vector<DirectionNames>{names});
}

std::string direction_words(ReportDirection direction, const std::vector<DirectionNames>& names) {
    const bool approaching = direction == ReportDirection::Approaching;
    if (!approaching && direction != ReportDirection::Receding)
        return std::string(direction_words(direction));
    const std::string_view unnamed = direction_words(direction).substr(2);
    std::vector<std::string> said;
    bool any_named = false;
    for (const DirectionNames& of : names) {
        const std::optional<std::string>& name = approaching ? of.approaching : of.receding;
        any_named = any_named || name.has_value();
        const std::string word = name.value_or(std::string(unnamed));
        if (std::find(said.begin(), said.end(), word) == said.end()) said.push_back(word);
    }
    if (!any_named) return std::string(direction_words(direction));
    std::string words = std::string(direction_sign(direction)) + " ";
    for (std::size_t i = 0; i < said.size(); ++i) words += (i == 0 ? "" : " / ") + said[i];
    return words;
}

bool SurveyReport::has_gaps_of_days() const {
    return std::any_of(gaps.begin(), gaps.end(), [](const VehicleGap& g) { return g.whole_days; });
}

std::string SurveyReport::header_text(std::string_view field) const {
    return field_text(header, field);
}

int header_year(const StoredRow& header) {
    const std::optional<Date> start = read_date(field_text(header, "Date"));
    return start ? start->year : 0;
}

std::optional<SurveyMoment> record_moment(std::string_view time, std::string_view date,
                                          int start_year) {
    const auto clock = clock_of_12h(time);
    const auto day = record_date(date, start_year);
    if (!clock || !day) return std::nullopt;
    return SurveyMoment{*day, clock->hour, clock->minute};
}

GroupFigures group_figures(std::size_t vehicles, const std::vector<double>& sorted_speeds,
                           std::optional<int32_t> limit, std::optional<int32_t> band_width) {
    return counted_group_figures(vehicles, speed_counts(sorted_speeds), limit, band_width);
}

GroupFigures counted_group_figures(std::size_t vehicles, std::vector<SpeedCount> counted,
                                   std::optional<int32_t> limit,
                                   std::optional<int32_t> band_width) {
    GroupFigures group;
    group.vehicles = vehicles;
    for (const SpeedCount& c : counted) group.measured += c.vehicles;
    const std::size_t n = group.measured;
    if (limit) {
        group.over_limit = share_of(counted_above(counted, *limit), n);
        if (band_width) group.bands = speed_bands(counted, n, *limit, *band_width);
    }
    if (!counted.empty()) {
        group.speeds = speed_figures(counted, n);
        group.speeds->distinct_speeds = std::move(counted);
    }
    return group;
}

ReportBuilder::ReportBuilder(std::string batch, StoredRow header,
                             std::optional<StoredRow> stored_summary) {
    report_.batch = std::move(batch);
    report_.header = std::move(header);
    report_.stored_summary = std::move(stored_summary);
    report_.mode = report_.header_text("Radar_Mode");
    const std::optional<RadarMode> mode = radar_mode(report_.mode);
    if (mode) report_.unit = std::string(mode->unit);
    // The speed classes of the hours are as wide as the summary's bands: 5 mph or 10 km/h.
    if (mode) report_.speed_class_width = mode->band_width;
    // As the summary reads the posted speed: the leading number, rounded to a whole number.
    if (auto limit = round_whole(to_number(report_.header_text("Violation_Alert"))))
        report_.limit = *limit;
    const std::optional<Date> start = read_date(report_.header_text("Date"));
    header_year_ = header_year(report_.header);
    const auto time = header_clock(report_.header_text("Time"));
    if (start && time)
        header_start_ = MinuteKey{
            {start->year, start->month, start->day, time->first}, time->second, day_number(*start)};
}

std::optional<ReportBuilder::MinuteKey> ReportBuilder::clock_minute(
    std::optional<std::string_view> time, std::optional<std::string_view> date) {
    if (!time || !date) return std::nullopt;
    if (last_key_ && *time == last_time_ && *date == last_date_) return last_key_;
    const auto clock = clock_of_12h(*time);
    const auto day = record_date(*date, header_year_);
    if (!clock || !day) return std::nullopt;
    last_time_ = *time;
    last_date_ = *date;
    last_key_ =
        MinuteKey{{day->year, day->month, day->day, clock->hour}, clock->minute, day_number(*day)};
    return last_key_;
}

ReportBuilder::HourRows& ReportBuilder::rows_of(const HourKey& key) {
    if (last_rows_ == nullptr || last_rows_key_ != key) {
        last_rows_ = &hours_[key];  // nodes of a map stay where they are
        last_rows_key_ = key;
    }
    return *last_rows_;
}

void ReportBuilder::restrict_to(StudyPeriod period) {
    period_ = std::move(period);
    report_.period = period_;
}

bool ReportBuilder::at_the_door(const std::optional<MinuteKey>& at, std::optional<double> seconds) {
    ++report_.survey_vehicles.in_survey;
    if (seconds && !figures_only_)
        offsets_.add(*seconds);  // places in record order count every record
    if (!at) {
        ++report_.survey_vehicles.without_clock;
        return !period_.restricted();
    }
    if (!first_minute_ || *at < *first_minute_) first_minute_ = at;
    if (!last_minute_ || *last_minute_ < *at) last_minute_ = at;
    if (last_day_ == nullptr || last_day_number_ != at->day) {
        last_day_ = &vehicle_days_[at->day];  // nodes of a map stay where they are
        last_day_->date = at->hour.date();
        last_day_number_ = at->day;
    }
    VehicleDay& day = *last_day_;
    const int hour = at->hour.hour;
    day.hours |= 1U << hour;
    ++day.vehicles;
    if (!figures_only_) {
        if (day.first.empty()) day.first.resize(24);
        FirstVehicle& first = day.first[static_cast<std::size_t>(hour)];
        first.hour = hour;
        first.minute = std::min(first.minute, at->minute);
        if (seconds && (!first.least_offset || *seconds < *first.least_offset))
            first.least_offset = seconds;
    }
    return !period_.restricted() || period_.contains(at->day, at->hour.hour * 60 + at->minute);
}

void ReportBuilder::add(const std::optional<std::string>& direction,
                        const std::optional<std::string>& speed,
                        const std::optional<std::string>& time,
                        const std::optional<std::string>& date,
                        const std::optional<std::string>& offset) {
    const auto finite = [](const std::optional<std::string>& text) -> std::optional<double> {
        if (text)
            if (auto value = parse_number(*text); value && std::isfinite(*value)) return *value;
        return std::nullopt;
    };
    const auto view = [](const std::optional<std::string>& text) {
        return text ? std::optional<std::string_view>(*text) : std::nullopt;
    };
    add_read(view(direction), finite(speed), view(time), view(date), finite(offset));
}

void ReportBuilder::add_read(std::optional<std::string_view> direction,
                             std::optional<double> measured, std::optional<std::string_view> time,
                             std::optional<std::string_view> date, std::optional<double> seconds) {
    const std::optional<MinuteKey> at = clock_minute(time, date);
    const bool in_period = at_the_door(at, seconds);
    const std::size_t group = direction_group(direction);
    // A lane's vehicle without a clock time is no vehicle ahead of the next one, in the period
    // or not.
    if (!in_period) {
        if (!at) hand_to_headways(group, seconds, std::nullopt, std::nullopt);
        return;
    }
    ++report_.groups[0].vehicles;
    if (group != 0) ++report_.groups[group].vehicles;

    if (measured) {
        speeds_[0].add(*measured);
        if (group != 0) speeds_[group].add(*measured);
    }
    hand_to_headways(group, seconds, at, measured);

    if (!at) {
        ++report_.hourly.without_clock;
        return;
    }
    // The figures a history keeps come from the days; the hours are not listed.
    if (figures_only_ && !period_.restricted()) {
        if (group != 0) ++last_day_->of_group[group];
        return;
    }
    HourRows& rows = rows_of(at->hour);
    ++rows.vehicles[0];
    if (group != 0) ++rows.vehicles[group];
    auto& quarter = rows.quarters[static_cast<std::size_t>(at->minute / quarter_minutes)];
    ++quarter[0];
    if (group != 0) ++quarter[group];
    if (measured && !figures_only_) {
        rows.speeds[0].add(*measured);
        if (group != 0) rows.speeds[group].add(*measured);
    }
}

void ReportBuilder::hand_to_headways(std::size_t group, std::optional<double> seconds,
                                     const std::optional<MinuteKey>& at,
                                     std::optional<double> measured) {
    const auto direction = static_cast<ReportDirection>(group);
    if (direction != ReportDirection::Approaching && direction != ReportDirection::Receding) return;
    // As the survey's clock reads an offset: a whole number of seconds.
    std::optional<std::int32_t> whole;
    if (seconds)
        if (auto rounded = round_whole(*seconds)) whole = *rounded;
    std::optional<ClockMinute> minute;
    if (at) minute = at->day * minutes_a_day + ClockMinute{at->hour.hour} * 60 + at->minute;
    headways_.add(direction == ReportDirection::Approaching ? 0 : 1, whole, minute, measured);
}

ClockHour ReportBuilder::clock_hour_of(const HourKey& key) {
    ClockHour hour;
    hour.date = Date{key.year, key.month, key.day};
    hour.hour = key.hour;
    auto found = hours_.find(key);
    if (found == hours_.end()) {
        for (HourSpeeds& speeds : hour.speeds) speeds = hour_speeds({}, report_.limit);
        return hour;
    }
    hour.vehicles = found->second.vehicles;
    hour.quarters = found->second.quarters;
    for (std::size_t group = 0; group < report_groups; ++group) {
        const std::vector<double> speeds = found->second.speeds[group].take_sorted();
        hour.speeds[group] = hour_speeds(speeds, report_.limit);
        hour.speed_classes[group] = speed_class_counts(speeds, report_.speed_class_width);
    }
    // Each hour is listed once: its rows go as the list grows.
    hours_.erase(found);
    return hour;
}

bool ReportBuilder::within_survey(ClockMinute minute) const {
    return minute >= start_minute_ && minute <= last_vehicle_minute_;
}

std::array<bool, quarters_per_hour> ReportBuilder::whole_quarters_of(std::int64_t day,
                                                                     int hour) const {
    std::array<bool, quarters_per_hour> whole{};
    for (int q = 0; q < quarters_per_hour; ++q) {
        const int first = hour * 60 + q * quarter_minutes;
        bool all = true;
        for (int m = first; all && m < first + quarter_minutes; ++m)
            all = within_survey(day * minutes_a_day + m) &&
                  (!period_.restricted() || period_.contains(day, m));
        whole[static_cast<std::size_t>(q)] = all;
    }
    // A survey that starts with its first vehicle may have started after that quarter's start.
    if (!start_known_ && day == start_->day && hour == start_->hour.hour)
        whole[static_cast<std::size_t>(start_->minute / quarter_minutes)] = false;
    return whole;
}

int ReportBuilder::period_minutes(std::int64_t day, int hour, std::optional<int>& first,
                                  std::optional<int>& last) const {
    if (!period_.restricted()) {
        // The survey's minutes of the hour, without walking them.
        const ClockMinute begin = day * minutes_a_day + ClockMinute{hour} * 60;
        const ClockMinute low = std::max(begin, start_minute_);
        const ClockMinute high = std::min(begin + 59, last_vehicle_minute_);
        if (low > high) return 0;
        first = static_cast<int>(low - day * minutes_a_day);
        last = static_cast<int>(high - day * minutes_a_day);
        return static_cast<int>(high - low + 1);
    }
    int minutes = 0;
    for (int m = hour * 60; m < hour * 60 + 60; ++m) {
        if (!within_survey(day * minutes_a_day + m) || !period_.contains(day, m)) continue;
        if (!first) first = m;
        last = m;
        ++minutes;
    }
    return minutes;
}

bool ReportBuilder::complete_day(std::int64_t day, std::optional<MinuteSpan> inside) const {
    // A survey that starts with its first vehicle may have started before it: its first day is
    // not known whole.
    if (!start_known_ && day == start_->day) return false;
    const std::vector<MinuteSpan> windows = period_.windows_of(day);
    if (windows.empty()) return false;
    return std::all_of(windows.begin(), windows.end(), [&](const MinuteSpan& w) {
        return within_survey(w.from) && within_survey(w.to - 1) &&
               (!period_.from || w.from >= *period_.from) && (!period_.to || w.to <= *period_.to) &&
               (!inside || (w.from >= inside->from && w.to <= inside->to));
    });
}

void ReportBuilder::finish_headways() {
    HeadwayRecorder::Finished found = std::move(headways_).finish(quiet_runs(), period_);
    // Where each group's figures stand among the recorder's: both lanes, then each; none of
    // unknown direction.
    const std::array<std::optional<std::size_t>, report_groups> from = {headway_lanes, 0, 1,
                                                                        std::nullopt};
    for (std::size_t g = 0; g < report_groups; ++g) {
        if (!from[g]) {
            report_.free_flowing[g] = counted_group_figures(0, {}, report_.limit, std::nullopt);
            continue;
        }
        report_.headways[g] = found.groups[*from[g]];
        const std::size_t vehicles = found.free_flowing[*from[g]];
        SpeedSample& speeds = found.free_speeds[*from[g]];
        report_.free_flowing[g] =
            figures_only_ && speeds.all_whole()
                ? kept_group_figures(vehicles, speeds.whole_counts(), report_.limit)
                : counted_group_figures(vehicles, speeds.take_counted(), report_.limit,
                                        std::nullopt);
    }
}

void ReportBuilder::finish_groups() {
    const std::optional<RadarMode> mode = radar_mode(report_.mode);
    const std::optional<int32_t> band_width =
        mode ? std::optional<int32_t>(mode->band_width) : std::nullopt;
    // One group's speeds at a time, so that a large survey holds a single list of them.
    for (std::size_t group = 0; group < report_groups; ++group) {
        if (figures_only_ && speeds_[group].all_whole()) {
            report_.groups[group] = kept_group_figures(
                report_.groups[group].vehicles, speeds_[group].whole_counts(), report_.limit);
            continue;
        }
        std::vector<SpeedCount> speeds = speeds_[group].take_counted();
        if (group == 0) {
            report_.histogram = histogram_of(speeds);
            if (!speeds.empty())
                report_.speed_classes =
                    speed_class_of(speeds.back().speed, report_.speed_class_width) + 1;
        }
        report_.groups[group] = counted_group_figures(report_.groups[group].vehicles,
                                                      std::move(speeds), report_.limit, band_width);
    }
}

SurveyReport ReportBuilder::finish() && {
    // Other directions count among all vehicles only, not as a group of their own.
    const std::size_t directed =
        report_.groups[1].vehicles + report_.groups[2].vehicles + report_.groups[3].vehicles;
    report_.other_direction = report_.groups[0].vehicles - directed;
    // The headways first, whose vehicles go once worked out, before the lists of the hours and
    // of the groups are made.
    finish_headways();

    if (figures_only_ && !period_.restricted()) {
        finish_groups();
        finish_figures_only(report_);
        return std::move(report_);
    }
    // The hours first, whose speeds and the records' offsets go once they are listed, so that a
    // large survey never holds them beside the list of all its speeds.
    finish_hourly(report_);
    finish_groups();
    const std::vector<std::size_t> day_of_hour = finish_daily(report_);
    report_.peak_hours = peak_hours_of(report_.hourly.hours);
    average_week_parts(report_, day_of_hour);
    return std::move(report_);
}

}  // namespace quarvo
