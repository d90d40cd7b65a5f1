#pragma once

// Headways: for each vehicle, the whole seconds since the vehicle before it in the same direction,
// from the records' offsets, which the sign gives in whole seconds (two vehicles of one second
// are 0 s apart). A traffic engineer reads from them how closely vehicles follow each other, and
// takes the free-flowing vehicles, those far enough behind the vehicle ahead to choose their own
// speed, for the operating speed: the 85th percentile speed of free-flowing vehicles.
//
// Only the approaching and the receding vehicles have headways, each in its own direction: the
// vehicle ahead of one of unknown direction cannot be told. A vehicle has none when no vehicle of
// its direction passes before it, or when between the two lies a gap (gap_hours_at_least clock
// hours or more without any vehicle) or an edge of the study period, or when either has no
// readable offset or clock time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "report/survey/speed_sample.h"
#include "report/survey/study_period.h"

namespace quarvo {

// Seconds from `at_least` up to, not including, `under`; the last bin is open upwards.
struct HeadwayBin {
    std::int64_t at_least = 0;
    std::optional<std::int64_t> under;
};
inline constexpr std::size_t headway_bin_count = 8;
inline constexpr std::array<HeadwayBin, headway_bin_count> headway_bins = {
    {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 10}, {10, 30}, {30, std::nullopt}}};

// A vehicle whose headway is under this follows the vehicle ahead closely.
inline constexpr std::int64_t following_closely_under = 2;

// The directions whose vehicles have headways: approaching and receding.
inline constexpr std::size_t headway_lanes = 2;

// The headways of one group's vehicles.
struct GroupHeadways {
    std::size_t counted = 0;  // vehicles with a headway
    std::array<std::size_t, headway_bin_count> bins{};
    std::size_t following_closely = 0;
};

// Clock hours counted from 01/01/1970 00:00 (clock minute / 60): hours [first, last] in a row
// without a vehicle of the survey, which no headway reaches across.
struct QuietHours {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The vehicles of the approaching and receding lanes, handed over in the order stored; headways
// are worked out once every vehicle is in, the lanes put in record order (by offset, then as
// stored).
class HeadwayRecorder {
  public:
    // A vehicle of `lane` (0 approaching, 1 receding) that counts in the figures. `offset` in
    // whole seconds and `minute` its clock minute, none where they do not read; `speed` none
    // where not measured. A vehicle outside the study period is not handed over: the period's
    // edge between its neighbours keeps them apart.
    void add(std::size_t lane, std::optional<std::int32_t> offset,
             std::optional<ClockMinute> minute, std::optional<double> speed);

    struct Finished {
        // Approaching, receding, and both.
        std::array<GroupHeadways, headway_lanes + 1> groups;
        // The free-flowing vehicles (a headway of at least the period's free_flow_at_least), and
        // the speeds of those measured.
        std::array<std::size_t, headway_lanes + 1> free_flowing{};
        std::array<SpeedSample, headway_lanes + 1> free_speeds;
    };
    // `quiet` in order; every vehicle goes.
    Finished finish(const std::vector<QuietHours>& quiet, const StudyPeriod& period) &&;

  private:
    struct Passing {
        ClockMinute minute = 0;
        double speed = 0;  // NaN: not measured
        std::int32_t offset = 0;
        bool clocked = false;
    };
    struct Lane {
        std::vector<Passing> passings;
        bool in_order = true;
    };
    std::array<Lane, headway_lanes> lanes_;
};

// The bin of a headway of `seconds` (0 or more).
std::size_t headway_bin_of(std::int64_t seconds);

}  // namespace quarvo
