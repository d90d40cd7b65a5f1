#include "dump/capture_origin.h"

#include <string>

namespace quarvo {
namespace {

std::string two_digits(unsigned value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
           static_cast<char>('0' + value % 10);
}

}  // namespace

std::string_view early_end_reason(EarlyEnd end) {
    switch (end) {
        case EarlyEnd::LineLost:
            return "line lost";
        case EarlyEnd::ProcessedWhileSending:
            return "processed while the sign was sending";
        case EarlyEnd::None:
            break;
    }
    return {};
}

std::string_view early_end_warning(EarlyEnd end) {
    switch (end) {
        case EarlyEnd::LineLost:
            return "The line to the sign was lost: this survey may be incomplete.";
        case EarlyEnd::ProcessedWhileSending:
            return "The data was processed while the sign was still sending: this survey may be "
                   "incomplete.";
        case EarlyEnd::None:
            break;
    }
    return {};
}

std::string utc_timestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto second = floor<seconds>(at);
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{second - day};
    std::string text = std::to_string(static_cast<int>(date.year()));
    while (text.size() < 4) text.insert(text.begin(), '0');
    text += '-' + two_digits(static_cast<unsigned>(date.month())) + '-' +
            two_digits(static_cast<unsigned>(date.day())) + 'T' +
            two_digits(static_cast<unsigned>(time.hours().count())) + ':' +
            two_digits(static_cast<unsigned>(time.minutes().count())) + ':' +
            two_digits(static_cast<unsigned>(time.seconds().count())) + 'Z';
    return text;
}

}  // namespace quarvo
