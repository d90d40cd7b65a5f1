#pragma once

// The survey report of one stored batch: the spot speed study a traffic engineer reads after the
// import. Plain values worked out from the batch's Veh_Data rows, beside its Header row and its
// stored Summary row as they are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "database/direction_names.h"
#include "database/download_facts.h"
#include "dump/values.h"
#include "report/rendering/figure_values.h"
#include "report/survey/confidence_intervals.h"
#include "report/survey/headways.h"
#include "report/survey/speed_sample.h"
#include "report/survey/study_period.h"

namespace quarvo {

// A field of a stored row as the report shows it: its name and its text, none when null.
struct StoredField {
    std::string name;
    std::optional<std::string> value;
};
using StoredRow = std::vector<StoredField>;

// The groups every figure is given for: all vehicles, then each direction of travel.
enum class ReportDirection : std::size_t { All, Approaching, Receding, Unknown };
inline constexpr std::size_t report_groups = 4;
inline constexpr std::array<ReportDirection, report_groups> report_directions = {
    ReportDirection::All, ReportDirection::Approaching, ReportDirection::Receding,
    ReportDirection::Unknown};

// The stored Veh_Direction of a direction group ("+", "-", "?"); empty for All.
std::string_view direction_sign(ReportDirection direction);
// "All vehicles", "+ approaching", "- receding", "? unknown".
std::string_view direction_words(ReportDirection direction);
// "+ Northbound" where the survey names the direction, direction_words otherwise.
std::string direction_words(ReportDirection direction, const DirectionNames& names);
// The same for several surveys side by side: "+ Northbound" where they all name it so; where
// they differ, each name once in their order, an unnamed one as its sign's word: "+ Northbound /
// approaching".
std::string direction_words(ReportDirection direction, const std::vector<DirectionNames>& names);

// Width of the pace and of the histogram's bins, in the survey's speed unit.
inline constexpr int32_t pace_width = 10;
inline constexpr int32_t histogram_bin_width = 5;
// Percentile speeds given, by nearest rank.
inline constexpr std::array<int, 4> report_percentiles = {15, 50, 85, 95};

// The pace: the range [low, high) of pace_width holding the most vehicles.
struct Pace {
    double low = 0;
    double high = 0;
    VehicleShare share;
};

struct SpeedFigures {
    double mean = 0;
    std::optional<double> standard_deviation;  // sample (n - 1): needs two speeds
    double minimum = 0;
    double maximum = 0;
    std::array<double, report_percentiles.size()> percentiles{};
    Pace pace;
    // Each speed measured, from the slowest, with its vehicles: what the intervals of a
    // comparison's percentile differences are read from.
    std::vector<SpeedCount> distinct_speeds;
};

// One of the six bands of the Summary row: low < speed <= high, or speed > low for the last.
struct SpeedBand {
    const char* field = "";  // the Summary field it matches, "Over_5" to "Over_26"
    int32_t low = 0;
    std::optional<int32_t> high;
    VehicleShare share;
};

struct GroupFigures {
    std::size_t vehicles = 0;                // every record of the group, with or without a speed
    std::size_t measured = 0;                // those with a speed
    std::optional<SpeedFigures> speeds;      // none without a single speed
    std::optional<VehicleShare> over_limit;  // none when the posted limit cannot be read
    std::vector<SpeedBand> bands;            // empty unless the mode is MPH or KPH
};

// Vehicles with low < speed <= high; the last bin is open upwards when speeds run far out.
struct HistogramBin {
    double low = 0;
    double high = 0;
    bool open_ended = false;
    std::size_t vehicles = 0;
};

// An hour whose measured vehicles are fewer than this is marked: its speeds say little.
inline constexpr std::size_t few_vehicles_below = 50;

// The speeds of one group's vehicles in one clock hour.
struct HourSpeeds {
    std::size_t measured = 0;    // vehicles with a speed
    std::optional<double> mean;  // mean, p50 and p85 are none when nothing was measured
    std::optional<double> p50;
    std::optional<double> p85;
    std::optional<VehicleShare> over_limit;  // none without a measured speed or a readable limit
    bool few_vehicles() const { return measured < few_vehicles_below; }
};

// A group of fewer measured vehicles than an hour needs is marked the same way: its percentiles
// and pace rest on too few vehicles to be relied on.
inline bool few_vehicles(const GroupFigures& group) {
    return group.measured < few_vehicles_below;
}

// The vehicles of the survey beside those of its study period.
struct PeriodVehicles {
    std::size_t in_survey = 0;      // every record of the batch
    std::size_t without_clock = 0;  // of those, the records without a readable clock time
};

// The quarter hours of a clock hour: from hh:00, hh:15, hh:30 and hh:45.
inline constexpr int quarters_per_hour = 4;
inline constexpr int quarter_minutes = 60 / quarters_per_hour;

struct ClockHour {
    Date date;     // four-digit year
    int hour = 0;  // 0 to 23: the hour from hour:00 to hour:59
    std::array<std::size_t, report_groups> vehicles{};
    std::array<HourSpeeds, report_groups> speeds{};
    // The survey does not cover the whole hour: it starts or ends within it.
    bool partial = false;
    // The vehicles of each quarter hour. The survey's quarter hours of this hour run from
    // first_quarter to last_quarter: those before its start or after its last vehicle's are not.
    std::array<std::array<std::size_t, report_groups>, quarters_per_hour> quarters{};
    int first_quarter = 0;
    int last_quarter = quarters_per_hour - 1;
    // The quarters that the survey and the study period hold every minute of: only those make
    // peak hours.
    std::array<bool, quarters_per_hour> whole_quarters{};
    // The measured vehicles of each group by speed class (SurveyReport::speed_class_width): entry
    // i holds the speeds over i x width up to and including (i + 1) x width, from the first class
    // to that of the group's fastest vehicle of the hour; empty without a measured vehicle.
    std::array<std::vector<std::size_t>, report_groups> speed_classes;
};

struct HourlyVolume {
    // Every clock hour from the survey's start to its last vehicle, quiet hours included, but
    // those of the gaps (SurveyReport::gaps). The start is the Header's Date and Time, or the
    // first vehicle's when those do not read or come after it.
    std::vector<ClockHour> hours;
    // Index into hours of the busiest hour of each group (the earliest of equals); none
    // without vehicles.
    std::array<std::optional<std::size_t>, report_groups> peak{};
    // Records whose Time or Date does not read as "hh:mm AM"/"hh:mm PM" and "mm/dd/yy".
    std::size_t without_clock = 0;
    // The survey runs from its start to the end of its last vehicle's minute; both are
    // meaningful only when there are hours.
    SurveyMoment start;
    SurveyMoment last_vehicle;
    // The start is the Header's Date and Time, not the first vehicle's.
    bool starts_at_header = false;
    std::int64_t covered_minutes = 0;  // 0 without hours
};

struct SurveyDay {
    Date date;
    std::array<std::size_t, report_groups> vehicles{};
    // The survey does not cover the day from 12:00 AM to midnight.
    bool partial = false;
    // Covered whole, but within a run of hours without a vehicle (a gap of hours): a stopped
    // or garbled clock more likely than a day without traffic, so no complete day.
    bool in_gap = false;
};

// The average traffic of one part of the week over its complete days.
struct WeekPartAverage {
    std::size_t complete_days = 0;
    // Vehicles per complete day; none without a complete day of this part of the week.
    std::optional<double> average_daily_traffic;
    // The mean vehicles of each clock hour 0 to 23 over those days.
    std::optional<std::array<double, 24>> average_day;
};

struct DailyVolume {
    std::vector<SurveyDay> days;  // every calendar day of the hours, in order
    // The days from the survey's start to its last vehicle, those of the gaps included.
    std::int64_t calendar_days = 0;
    // Days covered whole, but none that lies within a gap (SurveyReport::gaps): a run without a
    // vehicle is more likely a clock that jumped than days without traffic.
    std::size_t complete_days = 0;
    // All vehicles over the complete days, per day; none without a complete day.
    std::optional<double> average_daily_traffic;
    // The same for each group (all vehicles, then each direction), over the same days.
    std::array<std::optional<double>, report_groups> group_average_daily_traffic{};
    // For each clock hour 0 to 23, the mean vehicles of that hour over the complete days.
    std::optional<std::array<double, 24>> average_day;
    // The same over the complete weekdays (Monday to Friday) and over the complete Saturdays and
    // Sundays; see weekdays.h.
    WeekPartAverage weekdays;
    WeekPartAverage weekend_days;
};

// A record by its place in record order (by Offset, as the records CSV lists them).
struct RecordPlace {
    std::size_t place = 0;  // from 1; 0 when its Offset does not read as a number
    std::optional<double> offset;
    std::optional<double> previous_offset;  // the Offset of the record before it, if any
    SurveyMoment at;                        // its clock minute
};

// A run of the survey's clock without a vehicle that stands as one row of the tables rather than
// a row for each hour or day, so that a garbled time offset (a line error that puts one vehicle
// years after the others) or vehicles far apart leave the report as long as its vehicles make it.
// Two or more calendar days in a row without a vehicle are one row of the hour and the day tables
// (whole_days). Elsewhere, gap_hours_at_least clock hours or more in a row without a vehicle are
// one row of the tables of hours and quarter hours, while their days are listed in the day table
// as any other day; one day without a vehicle, or a quiet night, is listed as it is.
struct VehicleGap {
    Date first;
    Date last;
    // Its calendar days held whole (all of them for whole_days).
    std::int64_t days = 0;
    // Where it stands: before hourly.hours[hour] and, for whole days, before daily.days[day].
    std::size_t hour = 0;
    std::size_t day = 0;
    // Its days covered whole: all, unless it begins on the survey's first, partial day; none for
    // a run of hours, whose days the day table lists.
    std::int64_t complete_days = 0;
    // The first vehicle after it, whose Offset jumps past the time without one.
    RecordPlace next;
    bool whole_days = true;
    // Its first and last clock hour, of `first` and of `last`; and the clock hours it holds.
    int first_hour = 0;
    int last_hour = 23;
    std::int64_t hours = 0;
};

// Clock hours in a row without a vehicle that are one gap, though they hold no two whole days: a
// day's worth, so that a quiet night or afternoon is listed hour by hour as it always was, and the
// tables list at most this many hours a vehicle.
inline constexpr std::int64_t gap_hours_at_least = 24;

// The busiest 60 minutes of a group that start on a quarter hour, within the AM or the PM.
struct PeakHour {
    SurveyMoment start;
    std::size_t vehicles = 0;
    // The hour's vehicles / (4 x the vehicles of its busiest quarter hour): 1 when its four
    // quarters are alike, 0.25 when they all pass in one of them.
    double peak_hour_factor = 0;
    // Its vehicles are fewer than few_vehicles_below: its factor rests on too few to rely on.
    bool few_vehicles() const { return vehicles < few_vehicles_below; }
};

struct PeakHours {
    // Hours that start from 12:00 AM to 11:45 AM are AM hours, from 12:00 PM to 11:45 PM PM
    // hours; none for a group without a vehicle in any such hour of the survey.
    std::array<std::optional<PeakHour>, report_groups> am{};
    std::array<std::optional<PeakHour>, report_groups> pm{};
    // Whether the survey and the period hold four whole quarter hours in a row that start in
    // the AM, in the PM: without them no group has a peak hour there.
    bool am_possible = false;
    bool pm_possible = false;
};

// An hour's speeds faster than this many classes (95 mph, 190 km/h) fall in the last one, open
// upwards, so that a table of the classes stays legible across a page.
inline constexpr std::size_t speed_classes_at_most = 20;

// A survey longer than this shows its days and its average day rather than each clock hour.
inline constexpr std::int64_t hours_shown_up_to_minutes = std::int64_t{2} * 24 * 60;

struct SurveyReport {
    std::string batch;
    StoredRow header;                         // the Header row as stored
    std::optional<StoredRow> stored_summary;  // the Summary row as stored, if any
    std::string mode;                         // the stored radar mode
    std::string unit;                         // "mph", "km/h", or empty for another mode
    std::optional<int32_t> limit;             // the posted limit as the summary reads it
    std::array<GroupFigures, report_groups> groups;
    std::size_t other_direction = 0;  // records whose direction is none of "+", "-", "?"
    std::vector<HistogramBin> histogram;
    HourlyVolume hourly;
    DailyVolume daily;
    // In order; a survey with one is always longer than two days, so it shows its days.
    std::vector<VehicleGap> gaps;
    // The part of the survey's clock the figures are worked out over; every figure but the
    // stored summary counts only its vehicles.
    StudyPeriod period;
    PeriodVehicles survey_vehicles;
    // How its download went, from its raw dump; none for a survey stored without one.
    std::optional<DownloadFacts> download;
    // The corrections of its header since the import, in order (download_and_corrections.h).
    std::vector<HeaderCorrection> corrections;
    // The names of its directions of travel, from the corrections.
    DirectionNames direction_names;
    // The AM and PM peak hours of 60 minutes from a quarter hour; see quarter_hours.h.
    PeakHours peak_hours;
    // The width of the speed classes of each clock hour: 5 mph or 10 km/h; and how many classes
    // reach the survey's fastest vehicle (at most speed_classes_at_most).
    int32_t speed_class_width = 5;
    std::size_t speed_classes = 0;
    // The headways of each group (headways.h), as `groups`: none of unknown direction, and all
    // vehicles' those of both directions, each in its own. The free-flowing vehicles' figures,
    // of a headway of at least period.free_flow_at_least: vehicles, measured, speeds (the
    // percentiles by nearest rank) and the share over the limit; no bands.
    std::array<GroupHeadways, report_groups> headways{};
    std::array<GroupFigures, report_groups> free_flowing;

    const GroupFigures& group(ReportDirection direction) const {
        return groups[static_cast<std::size_t>(direction)];
    }
    bool nothing_to_report() const { return group(ReportDirection::All).vehicles == 0; }
    // The group's heading: "+ Northbound" where the direction is named.
    std::string group_words(ReportDirection direction) const {
        return direction_words(direction, direction_names);
    }
    // Whether a gap of two or more whole days stands in the day table.
    bool has_gaps_of_days() const;
    // More than two days: the charts show days and the average day instead of clock hours.
    bool shows_days() const { return hourly.covered_minutes > hours_shown_up_to_minutes; }
    // A field of the Header row as stored; empty when null or missing.
    std::string header_text(std::string_view field) const;
};

// At most this many bins: a speed far beyond the rest ends in an open last bin.
inline constexpr std::size_t histogram_bins_at_most = 200;

// Works the report out from rows handed over one by one, in any order: one pass, then a sort of
// the speeds.
class ReportBuilder {
  public:
    // `header` is the batch's Header row; its Radar_Mode, Violation_Alert and Date decide the
    // unit, the limit and the century of the records' dates.
    ReportBuilder(std::string batch, StoredRow header,
                  std::optional<StoredRow> stored_summary = std::nullopt);

    // One Veh_Data row; a missing value is a null field. A speed that does not read as a number
    // counts as not measured; the offset only names the record after a gap.
    void add(const std::optional<std::string>& direction, const std::optional<std::string>& speed,
             const std::optional<std::string>& time, const std::optional<std::string>& date,
             const std::optional<std::string>& offset = std::nullopt);
    // The same row with its numbers read already: each finite, or none where the text would not
    // read as a finite number. The texts are needed during the call only.
    void add_read(std::optional<std::string_view> direction, std::optional<double> speed,
                  std::optional<std::string_view> time, std::optional<std::string_view> date,
                  std::optional<double> offset);

    // Only the vehicles of the period count in the figures; the others, and those without a
    // readable clock time when the period is restricted, are counted at the door and dropped.
    // Called before the first add.
    void restrict_to(StudyPeriod period);

    // Only the figures a site's history keeps: no speeds by hour and no places of the records
    // after gaps, which would hold a number or two of every vehicle until the end.
    void figures_only() { figures_only_ = true; }

    SurveyReport finish() &&;

  private:
    struct HourKey {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        Date date() const { return Date{year, month, day}; }
        // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=>.
        friend auto operator<=>(const HourKey&, const HourKey&) = default;
    };
    struct MinuteKey {
        HourKey hour;
        int minute = 0;
        std::int64_t day = 0;  // day_number of the hour's date
        // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=>.
        friend auto operator<=>(const MinuteKey&, const MinuteKey&) = default;
    };
    // The vehicles of one clock hour, and the speeds of those measured.
    struct HourRows {
        std::array<std::size_t, report_groups> vehicles{};
        std::array<SpeedSample, report_groups> speeds;
        std::array<std::array<std::size_t, report_groups>, quarters_per_hour> quarters{};
    };
    // The earliest minute and the least offset of one clock hour's vehicles, should the hour
    // follow a gap.
    struct FirstVehicle {
        int hour = 0;
        int minute = 59;
        std::optional<double> least_offset;
    };
    // A calendar day that holds a vehicle of the survey, in the period or not: its clock hours
    // that hold one, and the first vehicle of each (not kept for the figures only).
    struct VehicleDay {
        Date date;
        std::uint32_t hours = 0;   // bit h: a vehicle in clock hour h
        std::size_t vehicles = 0;  // with a readable clock time
        // Of those, the vehicles of each direction group (not of All), kept for the figures only.
        std::array<std::size_t, report_groups> of_group{};
        std::vector<FirstVehicle> first;
        bool holds(int hour) const { return (hours >> hour & 1U) != 0; }
        FirstVehicle first_of(int hour) const;
    };
    // Clock hours in a row without a vehicle of the survey, not yet listed: listed one by one
    // when a vehicle ends the run early, one gap when it reaches gap_hours_at_least.
    struct QuietRun {
        Date first;
        int first_hour = 0;
        Date last;
        int last_hour = 0;
        std::int64_t hours = 0;
        bool in_period = false;  // one of its hours holds a minute of the period
        // The hours while they are few, and the days of the period its hours count on.
        std::vector<std::pair<Date, int>> pending;
        std::vector<std::int64_t> days;
    };

    std::optional<MinuteKey> clock_minute(std::optional<std::string_view> time,
                                          std::optional<std::string_view> date);
    HourRows& rows_of(const HourKey& key);
    // Notes the vehicle on the survey's clock; whether it is in the period.
    bool at_the_door(const std::optional<MinuteKey>& at, std::optional<double> seconds);
    // A vehicle of `group` to the headways, if its direction has them.
    void hand_to_headways(std::size_t group, std::optional<double> seconds,
                          const std::optional<MinuteKey>& at, std::optional<double> measured);
    ClockHour clock_hour_of(const HourKey& key);
    // Minutes of the hour within the survey and the period; the first and last of them, if any.
    int period_minutes(std::int64_t day, int hour, std::optional<int>& first,
                       std::optional<int>& last) const;
    bool within_survey(ClockMinute minute) const;
    // Which quarters of the hour the survey and the period hold every minute of.
    std::array<bool, quarters_per_hour> whole_quarters_of(std::int64_t day, int hour) const;
    // The day's windows lie within the survey, --from and --to; `inside` narrows it further.
    bool complete_day(std::int64_t day, std::optional<MinuteSpan> inside = std::nullopt) const;
    // The start and the last vehicle of the survey; false without a vehicle with a clock time.
    bool take_survey_span(SurveyReport& report);
    // The clock hours of a listed day; `vehicles` is the day's, none for a day without one.
    void list_day(const Date& day, const VehicleDay* vehicles, SurveyReport& report);
    // Lists the clock hour if it holds a minute of the period.
    void list_hour(const Date& day, int hour, HourlyVolume& hourly);
    void note_quiet_hour(const Date& day, int hour);
    // Ends the run of quiet hours at the vehicle's hour `next_hour` of `next_day`, or, with no
    // day, at a gap of whole days or the end.
    void end_quiet_run(const VehicleDay* next_day, int next_hour, SurveyReport& report);
    VehicleGap gap_before(std::int64_t first_day, std::int64_t next_day,
                          const HourlyVolume& hourly) const;
    bool gap_in_period(const VehicleGap& gap) const;
    void place_gap_records(std::vector<VehicleGap>& gaps);
    void finish_hourly(SurveyReport& report);
    // Each group's figures from its speeds, which go.
    void finish_groups();
    // The figures a site's history keeps from the days alone, without listing a clock hour.
    void finish_figures_only(SurveyReport& report);
    // The days and their averages; the place in days of each hour's day.
    std::vector<std::size_t> finish_daily(SurveyReport& report) const;
    // The runs of gap_hours_at_least clock hours or more without a vehicle of the survey, in or
    // out of the period, between two of its vehicles: no headway reaches across one.
    std::vector<QuietHours> quiet_runs() const;
    void finish_headways();

    SurveyReport report_;
    StudyPeriod period_;
    bool figures_only_ = false;
    // Of every vehicle with a readable clock time, in the period or not.
    std::map<std::int64_t, VehicleDay> vehicle_days_;
    VehicleDay* last_day_ = nullptr;
    std::int64_t last_day_number_ = 0;
    // The day of the period each listed hour counts on, by its place in hourly.hours.
    std::vector<std::int64_t> hour_days_;
    QuietRun quiet_;
    // The days of the period that the hours of each gap of hours count on, by the gap's place in
    // report.gaps: listed among the days, as any day without a vehicle.
    std::map<std::size_t, std::vector<std::int64_t>> gap_days_;
    int header_year_ = 0;  // 0 when the Header's date does not read
    std::optional<MinuteKey> header_start_;
    std::array<SpeedSample, report_groups> speeds_;
    HeadwayRecorder headways_;
    RecordOffsets offsets_;  // of every record whose Offset reads, for places in record order
    std::map<HourKey, HourRows> hours_;
    std::optional<MinuteKey> first_minute_;
    std::optional<MinuteKey> last_minute_;
    // The previous row's texts and its minute and hour: consecutive records mostly share them.
    std::string last_time_;
    std::string last_date_;
    std::optional<MinuteKey> last_key_;
    HourRows* last_rows_ = nullptr;
    std::optional<HourKey> last_rows_key_;
    // How the survey starts and ends, for the partial first and last hour and day.
    std::optional<MinuteKey> start_;
    bool start_known_ = false;
    ClockMinute start_minute_ = 0;
    ClockMinute last_vehicle_minute_ = 0;
};

// The figures of one group from its speeds sorted from the slowest; `limit` and `band_width`
// as the report has them (no band_width: no bands).
GroupFigures group_figures(std::size_t vehicles, const std::vector<double>& sorted_speeds,
                           std::optional<int32_t> limit, std::optional<int32_t> band_width);
// The same from each distinct speed with its vehicles, from the slowest (speed_counts).
GroupFigures counted_group_figures(std::size_t vehicles, std::vector<SpeedCount> counted,
                                   std::optional<int32_t> limit, std::optional<int32_t> band_width);

// The year of the Header's Date, which decides the century of the records' dates; 0 when it
// does not read.
int header_year(const StoredRow& header);
// The minute of a record as the report reads it: Time "hh:mm AM" or "hh:mm PM" and Date
// "mm/dd/yy", the century the one that puts the year nearest `start_year` (header_year); none
// when either does not read.
std::optional<SurveyMoment> record_moment(std::string_view time, std::string_view date,
                                          int start_year);

}  // namespace quarvo
