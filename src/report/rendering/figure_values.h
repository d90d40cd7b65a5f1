#pragma once

// The values a figure holds beside a plain number (a minute of the survey's clock, a number of
// vehicles with its share) and how every output writes a date, a time of day, a speed and a
// decimal, so that the report, the comparison, the history and the writers they share all write
// them alike. Texts are Latin-1, as the stored ones are.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dump/values.h"

namespace quarvo {

// A number of vehicles and its share, in per cent, of the group's vehicles with a speed.
struct VehicleShare {
    std::size_t vehicles = 0;
    double percent = 0;
};

// A minute of the survey's clock.
struct SurveyMoment {
    Date date;
    int hour = 0;  // 0 to 23
    int minute = 0;
};

// How every output writes a date and a time of day: "06/09/2001", "08:05 PM".
std::string date_text(const Date& date);
std::string clock_text(int hour, int minute);
// "06/09/2001 08:30 AM".
std::string moment_text(const SurveyMoment& moment);
// ISO 8601, which every JSON entry with a date gives beside its text under "iso": "2001-06-09",
// "2001-06-09T08:30" (24-hour clock).
std::string iso_date_text(const Date& date);
std::string iso_moment_text(const SurveyMoment& moment);
// A measured speed as it is; a mean, a deviation or a share with one decimal.
std::string speed_text(double speed);
std::string one_decimal(double value);
// An average of vehicles as engineers write it, to whole vehicles: "2867" for 2866.7.
std::string whole_vehicles(double value);

// The Header's Time, "hh:mm" on the 24-hour clock, as the report and the workbooks read it: its
// hour and minute.
std::optional<std::pair<int, int>> header_clock(std::string_view time);

}  // namespace quarvo
