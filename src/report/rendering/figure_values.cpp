/*
 * Writes dates, clock times and numbers as the fixed texts the outputs share, and reads one clock
 * text back into numbers. The moment writers are put together from the date and clock writers, so
 * a change to a part shows in the whole. header_clock goes the other way and gives nothing for a
 * text that does not fit. Nothing here keeps state.
 */
#include "report/rendering/figure_values.h"

#include <cmath>

namespace quarvo {
namespace {

std::optional<int> two_digits_of(std::string_view text) {
    // The length is checked first, so that both characters read below exist: "8" and "008" give
    // nothing, "08" gives 8.
    if (text.size() != 2 || !is_plain_digits(text)) return std::nullopt;
    return (text[0] - '0') * 10 + (text[1] - '0');
}

}  // namespace

std::string date_text(const Date& date) {
    return format_number(date.month, "00") + "/" + format_number(date.day, "00") + "/" +
           format_number(date.year, "0000");
}

std::string clock_text(int hour, int minute) {
    // The 24-hour text is made first and then turned: 20 and 5 go in as "20:05" and come out as
    // "08:05 PM".
    return format_time_ampm(format_number(hour, "00") + ":" + format_number(minute, "00"));
}

std::string moment_text(const SurveyMoment& moment) {
    return date_text(moment.date) + " " + clock_text(moment.hour, moment.minute);
}

std::string iso_date_text(const Date& date) {
    return format_number(date.year, "0000") + "-" + format_number(date.month, "00") + "-" +
           format_number(date.day, "00");
}

std::string iso_moment_text(const SurveyMoment& moment) {
    return iso_date_text(moment.date) + "T" + format_number(moment.hour, "00") + ":" +
           format_number(moment.minute, "00");
}

std::string speed_text(double speed) {
    return number_text(speed);
}

std::string whole_vehicles(double value) {
    // A half rounds away from zero, so 2866.5 becomes 2867.
    return number_text(std::round(value));
}

std::string one_decimal(double value) {
    return format_number(value, "0.0");
}

std::optional<std::pair<int, int>> header_clock(std::string_view time) {
    // Five characters with the colon in the middle keep both pieces cut below within the text;
    // "8:30" is refused, its hour needing the leading zero.
    if (time.size() != 5 || time[2] != ':') return std::nullopt;
    const auto hour = two_digits_of(time.substr(0, 2));
    const auto minute = two_digits_of(time.substr(3, 2));
    // "23:59" is the last time taken; "24:00" gives nothing.
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return std::pair{*hour, *minute};
}

}  // namespace quarvo
