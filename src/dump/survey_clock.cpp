#include "dump/survey_clock.h"

namespace quarvo {
namespace {

std::string_view characters(std::string_view text, std::size_t position, std::size_t width) {
    return position - 1 < text.size() ? text.substr(position - 1, width) : std::string_view();
}

}  // namespace

Result<SurveyClock, ValueError> SurveyClock::work_out(std::string_view start_time, int32_t offset) {
    SurveyClock clock;
    // Truncating division of whole numbers, so every part keeps the offset's sign.
    const int32_t whole_hours = offset / 3600;
    clock.offset_days = whole_hours / 24;
    clock.offset_hours = whole_hours % 24;
    clock.offset_minutes = (offset / 60) % 60;

    auto hour = add_to_text(characters(start_time, 1, 2), clock.offset_hours);
    if (!hour) return fail(hour.error());
    auto minute = add_to_text(characters(start_time, 4, 2), clock.offset_minutes);
    if (!minute) return fail(minute.error());
    clock.clock_hour = *hour;
    clock.clock_minute = *minute;
    clock.day_count = clock.offset_days;

    if (clock.clock_minute > 59) {
        clock.clock_minute -= 60;
        clock.clock_hour += 1;
    }
    if (clock.clock_hour >= 24) {
        clock.clock_hour -= 24;
        clock.day_count += 1;
    }
    clock.time_text = format_time_ampm(format_number(clock.clock_hour, "00") + ":" +
                                       format_number(clock.clock_minute, "00"));
    return clock;
}

Result<std::string, ValueError> SurveyClock::date_text(std::string_view start_date) const {
    auto date = add_days(start_date, day_count);
    if (!date) return fail(date.error());
    return format_short_date(*date);
}

}  // namespace quarvo
