#include "serial/receive_progress.h"

#include <cmath>
#include <cstdint>

#include "dump/values.h"

namespace quarvo {
namespace {

std::string two_digits(long long value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// 0:13, 12:05, 1:02:09.
std::string clock_text(long long seconds) {
    const long long hours = seconds / 3600;
    const long long minutes = seconds / 60 % 60;
    const std::string rest = two_digits(seconds % 60);
    if (hours == 0) return std::to_string(minutes) + ":" + rest;
    return std::to_string(hours) + ":" + two_digits(minutes) + ":" + rest;
}

std::string counted(std::uint64_t count, const char* what) {
    return grouped_number(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

void ReceiveProgress::add(std::size_t count, TimePoint at) {
    if (count == 0) return;
    if (!first_) first_ = at;
    last_ = at;
    characters_ += count;
}

std::string ReceiveProgress::text() const {
    if (!first_ || !last_) return {};
    const std::chrono::duration<double> taken = *last_ - *first_;
    const auto whole_seconds = static_cast<long long>(std::floor(taken.count()));
    std::string text = counted(characters_, "character") + " in " + clock_text(whole_seconds);
    if (whole_seconds < 1) return text;
    const double rate = static_cast<double>(characters_) / taken.count();
    if (rate < 0.5) return text + ", fewer than 1 character a second";
    return text + ", " + counted(static_cast<std::uint64_t>(std::lround(rate)), "character") +
           " a second";
}

}  // namespace quarvo
