#include "report/survey/headways.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quarvo {
namespace {

std::int64_t hour_of(ClockMinute minute) {
    std::int64_t hour = minute / 60;
    if (minute % 60 < 0) --hour;
    return hour;
}

// Whether a run of quiet hours lies between the hours of two vehicles: it holds no vehicle, so
// one that starts after the first vehicle's hour and before the second's lies between them.
bool quiet_between(const std::vector<QuietHours>& quiet, ClockMinute first, ClockMinute second) {
    const std::int64_t after = hour_of(first);
    const auto next =
        std::upper_bound(quiet.begin(), quiet.end(), after,
                         [](std::int64_t hour, const QuietHours& run) { return hour < run.first; });
    return next != quiet.end() && next->first < hour_of(second);
}

}  // namespace

std::size_t headway_bin_of(std::int64_t seconds) {
    for (std::size_t bin = 0; bin + 1 < headway_bins.size(); ++bin)
        if (seconds < *headway_bins[bin].under) return bin;
    return headway_bins.size() - 1;
}

void HeadwayRecorder::add(std::size_t lane, std::optional<std::int32_t> offset,
                          std::optional<ClockMinute> minute, std::optional<double> speed) {
    // A vehicle that cannot be put in order is no vehicle ahead of another either.
    if (!offset || lane >= headway_lanes) return;
    Lane& l = lanes_[lane];
    if (!l.passings.empty() && *offset < l.passings.back().offset) l.in_order = false;
    l.passings.push_back({minute.value_or(0),
                          speed.value_or(std::numeric_limits<double>::quiet_NaN()), *offset,
                          minute.has_value()});
}

HeadwayRecorder::Finished HeadwayRecorder::finish(const std::vector<QuietHours>& quiet,
                                                  const StudyPeriod& period) && {
    Finished out;
    const std::size_t both = headway_lanes;
    for (std::size_t lane = 0; lane < headway_lanes; ++lane) {
        std::vector<Passing> passings = std::move(lanes_[lane].passings);
        // The rows mostly come in record order already; equal offsets keep the order stored.
        if (!lanes_[lane].in_order)
            std::stable_sort(
                passings.begin(), passings.end(),
                [](const Passing& a, const Passing& b) { return a.offset < b.offset; });
        const Passing* ahead = nullptr;
        for (const Passing& p : passings) {
            const Passing* before = std::exchange(ahead, &p);
            if (before == nullptr || !before->clocked || !p.clocked || p.minute < before->minute)
                continue;
            if (!quiet.empty() && quiet_between(quiet, before->minute, p.minute)) continue;
            if (period.restricted() && !period.holds_every_minute(before->minute, p.minute))
                continue;
            const std::int64_t seconds = std::int64_t{p.offset} - before->offset;
            const std::size_t bin = headway_bin_of(seconds);
            for (const std::size_t group : {lane, both}) {
                GroupHeadways& headways = out.groups[group];
                ++headways.counted;
                ++headways.bins[bin];
                if (seconds < following_closely_under) ++headways.following_closely;
                if (seconds < period.free_flow_at_least) continue;
                ++out.free_flowing[group];
                if (!std::isnan(p.speed)) out.free_speeds[group].add(p.speed);
            }
        }
    }
    return out;
}

}  // namespace quarvo
