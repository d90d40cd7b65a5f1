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
// Past this many whole speeds their counters take less room than the list of them.
constexpr std::size_t counted_from = counted_below * sizeof(std::size_t) / sizeof(std::uint16_t);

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
    if (!counts_.empty()) {
        ++counts_[whole];
        return;
    }
    listed_.push_back(whole);
    if (listed_.size() < counted_from) return;
    counts_.assign(counted_below, 0);
    for (std::uint16_t listed : listed_) ++counts_[listed];
    std::vector<std::uint16_t>().swap(listed_);
}

std::vector<double> SpeedSample::take_sorted() {
    std::vector<double> counted;
    counted.reserve(size_ - others_.size());
    std::sort(listed_.begin(), listed_.end());
    for (std::uint16_t speed : listed_) counted.push_back(speed);
    for (std::size_t speed = 0; speed < counts_.size(); ++speed)
        counted.insert(counted.end(), counts_[speed], static_cast<double>(speed));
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

std::vector<std::size_t> SpeedSample::whole_counts() const {
    if (!counts_.empty()) return counts_;
    std::vector<std::size_t> counts(counted_below);
    for (std::uint16_t listed : listed_) ++counts[listed];
    return counts;
}

void RecordOffsets::add(double seconds) {
    constexpr auto whole_below = static_cast<double>(std::numeric_limits<std::uint32_t>::max()) + 1;
    if (is_whole_in(seconds, whole_below))
        whole_.push_back(static_cast<std::uint32_t>(seconds));
    else
        others_.push_back(seconds);
}

void RecordOffsets::sort() {
    std::sort(whole_.begin(), whole_.end());
    std::sort(others_.begin(), others_.end());
}

std::pair<std::size_t, std::optional<double>> RecordOffsets::place_of(double seconds) const {
    const auto whole = std::lower_bound(
        whole_.begin(), whole_.end(), seconds,
        [](std::uint32_t value, double bound) { return static_cast<double>(value) < bound; });
    const auto other = std::lower_bound(others_.begin(), others_.end(), seconds);
    const auto before = static_cast<std::size_t>(whole - whole_.begin()) +
                        static_cast<std::size_t>(other - others_.begin());
    std::optional<double> previous;
    if (whole != whole_.begin()) previous = static_cast<double>(*(whole - 1));
    if (other != others_.begin())
        previous = std::max(previous.value_or(*(other - 1)), *(other - 1));
    return {before + 1, previous};
}

}  // namespace quarvo
