/*
 * Holds speeds and record offsets compactly while vehicles are added, then gives them back in
 * order. SpeedSample lists small whole speeds and changes to a counter for each value once that
 * takes no more room; its take functions merge these with the other numbers and reset the sample.
 * RecordOffsets stores byte-sized steps until an offset comes out of order, then unpacks them into
 * a plain list for good. Its searches need sort to have run first, because the plain list and the
 * other numbers are kept as they arrive.
 */
#include "report/survey/speed_sample.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace quarvo {

namespace {

// Counted up to here: the fastest a sign measures with room to spare. A garbled record beyond
// it costs one number, not a counter for every speed below it.
constexpr std::size_t counted_below = 1024;

// The bounds are tested first, so a value that passes can be cast to an unsigned integer without
// loss. A NaN fails the comparisons and is kept with the other numbers.
bool is_whole_in(double value, double below) {
    return value >= 0 && value < below && value == std::floor(value);
}

}  // namespace

void SpeedSample::add(double speed) {
    ++size_;
    if (!is_whole_in(speed, static_cast<double>(counted_below))) {
        others_.push_back(speed);
        return;
    }
    const auto whole = static_cast<std::uint16_t>(speed);
    // Counters in use mean the list has been given up: listed_ and counts_ are never both filled,
    // and the functions below rely on that.
    if (!counts_.empty()) {
        if (whole >= counts_.size()) counts_.resize(std::size_t{whole} + 1, 0);
        ++counts_[whole];
        return;
    }
    listed_.push_back(whole);
    fastest_ = std::max(fastest_, whole);
    // Counters from 0 to the fastest speed so far take less room than the list past this: an
    // hour of a busy road holds a few hundred of them, not its thousands of speeds.
    const std::size_t counters = std::size_t{fastest_} + 1;
    // With a fastest speed of 60 and 8-byte counters, 61 counters take 488 bytes, so the 244th
    // listed speed brings the change.
    if (listed_.size() * sizeof(std::uint16_t) < counters * sizeof(std::size_t)) return;
    counts_.assign(counters, 0);
    for (std::uint16_t listed : listed_) ++counts_[listed];
    // Swapping with an empty vector gives the memory back, which clear would not do.
    std::vector<std::uint16_t>().swap(listed_);
}

std::vector<double> SpeedSample::take_sorted() {
    std::vector<double> counted;
    // size_ counts both kinds, so the difference is the number of whole speeds.
    counted.reserve(size_ - others_.size());
    std::sort(listed_.begin(), listed_.end());
    for (std::uint16_t speed : listed_) counted.push_back(speed);
    for (std::size_t speed = 0; speed < counts_.size(); ++speed)
        counted.insert(counted.end(), counts_[speed], static_cast<double>(speed));
    // The others are moved out before the reset, which also returns size_ and fastest_ to 0 so
    // that the sample can be filled again.
    std::vector<double> others = std::move(others_);
    *this = SpeedSample();
    if (others.empty()) return counted;
    std::sort(others.begin(), others.end());
    std::vector<double> sorted;
    sorted.reserve(counted.size() + others.size());
    std::merge(counted.begin(), counted.end(), others.begin(), others.end(),
               std::back_inserter(sorted));
    return sorted;
}

std::vector<SpeedCount> SpeedSample::take_counted() {
    // Both kinds must be taken before the reset empties them.
    std::vector<std::size_t> counts = whole_counts();
    std::vector<double> others = std::move(others_);
    *this = SpeedSample();
    std::sort(others.begin(), others.end());
    std::vector<SpeedCount> counted;
    // The whole speeds and the others are never equal: merged by speed.
    auto other = others.begin();
    // Adds the others slower than the bound, or all that remain without one, joining equal
    // neighbours into one entry. Whole speeds 30, 30 with others 30.5, 30.5 and 1200 give 30
    // twice, 30.5 twice and 1200 once.
    const auto add_others_below = [&](std::optional<double> bound) {
        for (; other != others.end() && (!bound || *other < *bound); ++other) {
            if (counted.empty() || counted.back().speed != *other) counted.push_back({*other, 0});
            ++counted.back().vehicles;
        }
    };
    for (std::size_t speed = 0; speed < counts.size(); ++speed) {
        if (counts[speed] == 0) continue;
        add_others_below(static_cast<double>(speed));
        counted.push_back({static_cast<double>(speed), counts[speed]});
    }
    add_others_below(std::nullopt);
    return counted;
}

std::vector<std::size_t> SpeedSample::whole_counts() const {
    if (!counts_.empty()) return counts_;
    // Listed speeds are below counted_below, so each has a counter here and the fastest need not
    // be looked up.
    std::vector<std::size_t> counts(counted_below);
    for (std::uint16_t listed : listed_) ++counts[listed];
    return counts;
}

namespace {

// The step byte that says the offset is in far_.
constexpr std::uint8_t far_step = 255;
// A search walks over fewer steps than this after finding its mark, while the marks add little to
// the one byte for each offset.
constexpr std::size_t mark_every = 4096;

}  // namespace

void RecordOffsets::add(double seconds) {
    constexpr auto whole_below = static_cast<double>(std::numeric_limits<std::uint32_t>::max()) + 1;
    if (is_whole_in(seconds, whole_below))
        add_whole(static_cast<std::uint32_t>(seconds));
    else
        others_.push_back(seconds);
}

void RecordOffsets::add_whole(std::uint32_t seconds) {
    // Only a smaller offset breaks the order; an equal one is a step of 0. Steps cannot be
    // negative, so the bytes are unpacked once and in_order_ never becomes true again.
    if (in_order_ && seconds < last_) {
        // Out of order: every offset so far as it is, and the rest after them.
        whole_.reserve(steps_.size() + 1);
        std::size_t far = 0;
        std::uint32_t offset = 0;
        for (std::uint8_t step : steps_) {
            // A far entry is the offset itself, not a distance: steps 10, 5 and far_step with 1000
            // in far_ unpack to 10, 15 and 1000.
            offset = step == far_step ? far_[far++] : offset + step;
            whole_.push_back(offset);
        }
        std::vector<std::uint8_t>().swap(steps_);
        std::vector<std::uint32_t>().swap(far_);
        std::vector<Mark>().swap(marks_);
        in_order_ = false;
    }
    if (!in_order_) {
        whole_.push_back(seconds);
        return;
    }
    // The mark is made before its own step is stored, so its far count leaves out a far offset at
    // the mark's own place. The first offset always gets a mark.
    if (steps_.size() % mark_every == 0) marks_.push_back({seconds, far_.size()});
    const std::uint32_t step = seconds - last_;
    // 254 is the longest step a byte can hold, as 255 is taken by far_step. The first step is
    // measured from 0, so a first offset of 300 goes to far_.
    if (step < far_step) {
        steps_.push_back(static_cast<std::uint8_t>(step));
    } else {
        steps_.push_back(far_step);
        far_.push_back(seconds);
    }
    last_ = seconds;
}

void RecordOffsets::sort() {
    // While the offsets are in order whole_ is empty and the steps need no sorting.
    std::sort(whole_.begin(), whole_.end());
    std::sort(others_.begin(), others_.end());
}

std::pair<std::size_t, std::optional<std::uint32_t>> RecordOffsets::stepped_below(
    double seconds) const {
    // The last mark below `seconds`, and on from it.
    auto mark = std::partition_point(marks_.begin(), marks_.end(), [&](const Mark& m) {
        return static_cast<double>(m.offset) < seconds;
    });
    // The first mark is the first whole offset, so with no mark below `seconds` no whole offset is
    // below it either.
    if (mark == marks_.begin()) return {0, std::nullopt};
    --mark;
    std::size_t place = static_cast<std::size_t>(mark - marks_.begin()) * mark_every;
    // far is the index of the next far offset to be read. If the marked offset is itself a far
    // one, it is already known from the mark and has to be passed over.
    std::size_t far = mark->far + (steps_[place] == far_step ? 1 : 0);
    std::uint32_t offset = mark->offset;
    for (++place; place < steps_.size(); ++place) {
        const std::uint32_t next = steps_[place] == far_step ? far_[far] : offset + steps_[place];
        // far and offset move on only for a step that is below the bound. With offsets 10, 15,
        // 1000 and a bound of 16 the walk stops at 1000 and returns 2 and 15.
        if (static_cast<double>(next) >= seconds) break;
        if (steps_[place] == far_step) ++far;
        offset = next;
    }
    return {place, offset};
}

std::pair<std::size_t, std::optional<double>> RecordOffsets::place_of(double seconds) const {
    std::size_t before = 0;
    std::optional<double> previous;
    if (in_order_) {
        const auto [below, last] = stepped_below(seconds);
        before = below;
        if (last) previous = static_cast<double>(*last);
    } else {
        // This binary search needs whole_ sorted, as the one in others_ below needs its own list
        // sorted.
        const auto whole = std::lower_bound(
            whole_.begin(), whole_.end(), seconds,
            [](std::uint32_t value, double bound) { return static_cast<double>(value) < bound; });
        before = static_cast<std::size_t>(whole - whole_.begin());
        if (whole != whole_.begin()) previous = static_cast<double>(*(whole - 1));
    }
    const auto other = std::lower_bound(others_.begin(), others_.end(), seconds);
    before += static_cast<std::size_t>(other - others_.begin());
    // The offset before is the larger of the two lists' last ones below the bound. When the whole
    // offsets have none, value_or compares the other one with itself.
    if (other != others_.begin())
        previous = std::max(previous.value_or(*(other - 1)), *(other - 1));
    // Places count from 1, so a bound above every offset gives one more than their number.
    return {before + 1, previous};
}

}  // namespace quarvo
