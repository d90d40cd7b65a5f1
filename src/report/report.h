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

#include "dump/values.h"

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

// Width of the pace and of the histogram's bins, in the survey's speed unit.
inline constexpr int32_t pace_width = 10;
inline constexpr int32_t histogram_bin_width = 5;
// Percentile speeds given, by nearest rank.
inline constexpr std::array<int, 4> report_percentiles = {15, 50, 85, 95};

// A number of vehicles and its share, in per cent, of the group's vehicles with a speed.
struct VehicleShare {
    std::size_t vehicles = 0;
    double percent = 0;
};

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

struct ClockHour {
    Date date;     // four-digit year
    int hour = 0;  // 0 to 23: the hour from hour:00 to hour:59
    std::array<std::size_t, report_groups> vehicles{};
};

struct HourlyVolume {
    // Every clock hour from the first vehicle's to the last one's, quiet hours included.
    std::vector<ClockHour> hours;
    // Index into hours of the busiest hour of each group (the earliest of equals); none
    // without vehicles.
    std::array<std::optional<std::size_t>, report_groups> peak{};
    // Records whose Time or Date does not read as "hh:mm AM"/"hh:mm PM" and "mm/dd/yy".
    std::size_t without_clock = 0;
};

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

    const GroupFigures& group(ReportDirection direction) const {
        return groups[static_cast<std::size_t>(direction)];
    }
    bool nothing_to_report() const { return group(ReportDirection::All).vehicles == 0; }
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
    // counts as not measured.
    void add(const std::optional<std::string>& direction, const std::optional<std::string>& speed,
             const std::optional<std::string>& time, const std::optional<std::string>& date);

    SurveyReport finish() &&;

  private:
    struct HourKey {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=>.
        friend auto operator<=>(const HourKey&, const HourKey&) = default;
    };

    std::optional<HourKey> clock_hour(const std::optional<std::string>& time,
                                      const std::optional<std::string>& date);
    void finish_hourly(HourlyVolume& hourly) const;

    SurveyReport report_;
    int header_year_ = 0;  // 0 when the Header's date does not read
    std::array<std::vector<double>, report_groups> speeds_;
    std::map<HourKey, std::array<std::size_t, report_groups>> hours_;
    // The previous row's texts and hour: consecutive records mostly share their hour.
    std::string last_time_;
    std::string last_date_;
    std::optional<HourKey> last_key_;
};

// The figures of one group from its speeds sorted from the slowest; `limit` and `band_width`
// as the report has them (no band_width: no bands).
GroupFigures group_figures(std::size_t vehicles, const std::vector<double>& sorted_speeds,
                           std::optional<int32_t> limit, std::optional<int32_t> band_width);

}  // namespace quarvo
