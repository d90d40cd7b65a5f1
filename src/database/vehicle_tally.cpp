#include "database/vehicle_tally.h"

#include <algorithm>
#include <charconv>

namespace quarvo {
namespace {

// A whole number written as digits, a "-" before a negative one, of at most 15 digits, which
// every engine and a double hold exactly.
std::optional<std::int64_t> whole_of(std::string_view text) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 15 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return negative ? -value : value;
}

}  // namespace

void VehicleTally::add(std::optional<std::string_view> direction,
                       std::optional<std::string_view> speed,
                       std::optional<std::string_view> offset) {
    if (direction == "+")
        ++approaching_;
    else if (direction == "-")
        ++receding_;
    else if (direction == "?")
        ++unknown_;
    if (speed) {
        const std::optional<std::int64_t> value = whole_of(*speed);
        if (!value || *value < 0 || *value >= static_cast<std::int64_t>(speed_values)) {
            exact_ = false;
        } else {
            const auto at = static_cast<std::size_t>(*value);
            if (at >= by_speed_.size()) by_speed_.resize(at + 1);
            ++by_speed_[at];
        }
    }
    if (offset) {
        const std::optional<std::int64_t> value = whole_of(*offset);
        if (!value)
            exact_ = false;
        else
            largest_offset_ = std::max(largest_offset_.value_or(*value), *value);
    }
}

}  // namespace quarvo
