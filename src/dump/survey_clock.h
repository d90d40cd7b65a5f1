#pragma once

// The clock time and date of a moment given as seconds after the survey start.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "dump/values.h"

namespace quarvo {

struct SurveyClock {
    // The parts of the offset alone, before any carry.
    int32_t offset_days = 0;
    int32_t offset_hours = 0;
    int32_t offset_minutes = 0;
    // The clock after adding to the start time and carrying once each.
    double clock_hour = 0;
    double clock_minute = 0;
    int32_t day_count = 0;
    std::string time_text;

    // Works out everything up to time_text. The start time is read at characters 1-2 and 4-5;
    // either piece failing to read as a number fails with NotANumber.
    static Result<SurveyClock, ValueError> work_out(std::string_view start_time, int32_t offset);

    // The start date plus day_count, "mm/dd/yy"; fails with NotADate for a start date that is not
    // one.
    Result<std::string, ValueError> date_text(std::string_view start_date) const;
};

}  // namespace quarvo
