#pragma once

// Conversions between the texts a survey is held in and the numbers, clock times and dates that
// arithmetic needs. Every stored row and statistic depends on the exact behaviour here, so nothing
// follows the machine's regional settings: "." is the decimal point, dates are month/day/year.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quarvo {

enum class ValueError { NotANumber, Overflow, DivisionByZero, NotADate };

std::string_view describe(ValueError error);

// A text of decimal digits only, at least one: the form of nearly every offset and speed.
bool is_plain_digits(std::string_view text);

// The leading number of a text; blanks, tabs and line feeds anywhere are ignored; 0 when no digit.
double to_number(std::string_view text);

// A text that must be a number as a whole (blanks around it allowed).
Result<double, ValueError> parse_number(std::string_view text);

// The nearest 32-bit whole number, halves to the even neighbour.
Result<int32_t, ValueError> round_whole(double value);

// parse_number, then round_whole: how whole-number arithmetic reads a text operand.
Result<int32_t, ValueError> whole_of_text(std::string_view text);

// Whole-number division truncates towards zero; the remainder takes the dividend's sign.
Result<int32_t, ValueError> whole_quotient(int32_t dividend, int32_t divisor);
Result<int32_t, ValueError> whole_remainder(int32_t dividend, int32_t divisor);

// A whole number plus a constant, failing when the sum leaves the 32-bit range.
Result<int32_t, ValueError> whole_sum(int32_t a, int32_t b);

// Adding a number to a text: the text is read with parse_number.
Result<double, ValueError> add_to_text(std::string_view text, double number);

std::string number_text(double value);

// A whole number with its digits in groups of three for the operator to read: 82,944,000.
std::string grouped_number(std::uint64_t number);

// Digit patterns: "#" and "0" are digit places, "." the decimal point; other characters are copied.
std::string format_number(double value, std::string_view pattern);

// "hh:mm AMPM" for a text that reads as a 24-hour clock time; any other text comes back unchanged.
std::string format_time_ampm(std::string_view clock_text);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

// month/day/year with "/" or "-", month and day in one or two digits, the year in four.
std::optional<Date> read_date(std::string_view text);
bool is_date(std::string_view text);

// "mm/dd/yy"; a text that does not read as a date comes back unchanged.
std::string format_short_date(const Date& date);
std::string format_short_date(std::string_view text);

Date add_days(const Date& date, int32_t days);
Result<Date, ValueError> add_days(std::string_view date_text, int32_t days);
// Days since 01/01/1970, negative before it: the days between two dates are a difference.
int64_t day_number(const Date& date);

}  // namespace quarvo
