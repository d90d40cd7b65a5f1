#include "dump/values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace quarvo {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of a matched number, read without any locale: std::from_chars knows only ".".
double value_of(bool negative, std::string_view int_digits, std::string_view frac_digits) {
    std::string text(int_digits.empty() ? std::string_view("0") : int_digits);
    if (!frac_digits.empty()) {
        text += '.';
        text += frac_digits;
    }
    double value = 0.0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the first when a significant integer digit exists.
        bool large = int_digits.find_first_not_of('0') != std::string_view::npos;
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    (void)end;
    return negative ? -value : value;
}

struct NumberShape {
    bool negative = false;
    std::string_view int_digits;
    std::string_view frac_digits;
    std::size_t length = 0;  // characters taken from the start of the text
};

// An optional sign, digits, then optionally "." and digits; stops at the first misfit.
NumberShape leading_number(std::string_view text) {
    NumberShape shape;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        shape.negative = text[i] == '-';
        ++i;
    }
    std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    shape.int_digits = text.substr(start, i - start);
    if (i < text.size() && text[i] == '.') {
        std::size_t frac_start = i + 1;
        std::size_t j = frac_start;
        while (j < text.size() && is_digit(text[j])) ++j;
        // A "." with no digit on either side is not part of a number.
        if (j > frac_start || !shape.int_digits.empty()) {
            shape.frac_digits = text.substr(frac_start, j - frac_start);
            i = j;
        }
    }
    shape.length = i;
    return shape;
}

// A finite value as 15 significant decimal digits: the integer part and the fraction part.
struct DecimalText {
    bool negative = false;
    std::string int_part;   // no leading zeros; empty for a value below one
    std::string frac_part;  // may carry trailing zeros
};

DecimalText decimal_text(double value) {
    DecimalText out;
    out.negative = std::signbit(value) && value != 0.0;
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                   std::chars_format::scientific, 14);
    (void)ec;
    std::string_view sci(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::size_t e_at = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_at))
        if (is_digit(c)) digits += c;
    int exponent = 0;
    std::string_view exp_text = sci.substr(e_at + 1);
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    int int_len = exponent + 1;
    if (int_len <= 0) {
        out.frac_part = std::string(static_cast<std::size_t>(-int_len), '0') + digits;
    } else if (static_cast<std::size_t>(int_len) >= digits.size()) {
        out.int_part = digits + std::string(static_cast<std::size_t>(int_len) - digits.size(), '0');
    } else {
        out.int_part = digits.substr(0, static_cast<std::size_t>(int_len));
        out.frac_part = digits.substr(static_cast<std::size_t>(int_len));
    }
    std::size_t first = out.int_part.find_first_not_of('0');
    out.int_part = first == std::string::npos ? std::string() : out.int_part.substr(first);
    return out;
}

// Rounds to the given number of decimals; a first dropped digit of 5 or more rounds away from 0.
void round_decimals(DecimalText& number, std::size_t decimals) {
    bool up = number.frac_part.size() > decimals && number.frac_part[decimals] >= '5';
    number.frac_part.resize(decimals, '0');
    if (!up) return;
    std::string all = number.int_part + number.frac_part;
    std::size_t i = all.size();
    while (i > 0 && all[i - 1] == '9') all[--i] = '0';
    if (i == 0)
        all.insert(all.begin(), '1');
    else
        ++all[i - 1];
    number.int_part = all.substr(0, all.size() - decimals);
    number.frac_part = all.substr(all.size() - decimals);
}

std::string non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Days since 1970-01-01 in the proleptic Gregorian calendar, and back (H. Hinnant's algorithms).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2);
    return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Reads 1..max_len digits at text[i]; advances i.
std::optional<int> read_digits(std::string_view text, std::size_t& i, std::size_t min_len,
                               std::size_t max_len) {
    std::size_t start = i;
    int value = 0;
    while (i < text.size() && is_digit(text[i]) && i - start < max_len) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (i - start < min_len) return std::nullopt;
    // More digits than allowed make the whole field unreadable.
    if (i < text.size() && is_digit(text[i])) return std::nullopt;
    return value;
}

std::string two_digits(int value) {
    std::string out(2, '0');
    out[0] = static_cast<char>('0' + (value / 10) % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out;
}

}  // namespace

std::string_view describe(ValueError error) {
    switch (error) {
        case ValueError::NotANumber:
            return "is not a number";
        case ValueError::Overflow:
            return "is too large";
        case ValueError::DivisionByZero:
            return "divides by zero";
        case ValueError::NotADate:
            return "is not a date";
    }
    return "is not usable";
}

bool is_plain_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

double to_number(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') packed += c;
    NumberShape shape = leading_number(packed);
    if (shape.int_digits.empty() && shape.frac_digits.empty()) return 0.0;
    return value_of(shape.negative, shape.int_digits, shape.frac_digits);
}

Result<double, ValueError> parse_number(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    NumberShape shape = leading_number(text);
    if (shape.length != text.size() || (shape.int_digits.empty() && shape.frac_digits.empty()))
        return fail(ValueError::NotANumber);
    return value_of(shape.negative, shape.int_digits, shape.frac_digits);
}

Result<int32_t, ValueError> round_whole(double value) {
    // A whole number, as the sign's offsets and speeds are, is itself: no rounding to work out.
    if (value >= -2147483648.0 && value <= 2147483647.0) {
        const auto whole = static_cast<int32_t>(value);
        if (static_cast<double>(whole) == value) return whole;
    }
    if (std::isnan(value)) return fail(ValueError::Overflow);
    double floor = std::floor(value);
    double diff = value - floor;
    double rounded = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return fail(ValueError::Overflow);
    return static_cast<int32_t>(rounded);
}

Result<int32_t, ValueError> whole_of_text(std::string_view text) {
    auto number = parse_number(text);
    if (!number) return fail(number.error());
    return round_whole(*number);
}

Result<int32_t, ValueError> whole_quotient(int32_t dividend, int32_t divisor) {
    if (divisor == 0) return fail(ValueError::DivisionByZero);
    if (dividend == std::numeric_limits<int32_t>::min() && divisor == -1)
        return fail(ValueError::Overflow);
    return dividend / divisor;
}

Result<int32_t, ValueError> whole_remainder(int32_t dividend, int32_t divisor) {
    if (divisor == 0) return fail(ValueError::DivisionByZero);
    if (divisor == -1) return 0;
    return dividend % divisor;
}

Result<int32_t, ValueError> whole_sum(int32_t a, int32_t b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
        return fail(ValueError::Overflow);
    return static_cast<int32_t>(sum);
}

Result<double, ValueError> add_to_text(std::string_view text, double number) {
    auto value = parse_number(text);
    if (!value) return fail(value.error());
    return *value + number;
}

std::string grouped_number(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string number_text(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    if (value == 0.0) return "0";
    if (value == std::trunc(value)) {
        std::array<char, 400> buffer{};
        auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, 0);
        (void)ec;
        return std::string(buffer.data(), end);
    }
    DecimalText number = decimal_text(value);
    std::size_t last = number.frac_part.find_last_not_of('0');
    number.frac_part.resize(last == std::string::npos ? 0 : last + 1);
    std::string out = number.negative ? "-" : "";
    out += number.int_part.empty() ? "0" : number.int_part;
    if (!number.frac_part.empty()) out += "." + number.frac_part;
    return out;
}

std::string format_number(double value, std::string_view pattern) {
    if (!std::isfinite(value)) return non_finite_text(value);
    std::size_t first = pattern.find_first_of("#0.");
    if (first == std::string_view::npos) return std::string(pattern);
    std::size_t last = pattern.find_last_of("#0.");
    std::string_view prefix = pattern.substr(0, first);
    std::string_view places = pattern.substr(first, last - first + 1);
    std::string_view suffix = pattern.substr(last + 1);

    std::size_t point = places.find('.');
    std::string_view int_places = places.substr(0, point);
    std::size_t decimals = 0;
    if (point != std::string_view::npos)
        for (char c : places.substr(point + 1))
            if (c == '#' || c == '0') ++decimals;
    std::size_t zero_places = 0;
    for (char c : int_places)
        if (c == '0') ++zero_places;

    DecimalText number = decimal_text(value);
    round_decimals(number, decimals);

    std::string out;
    // Every negative value, also one that rounds to zero: -0.02 under "###.0" is "-.0".
    if (number.negative) out += '-';
    out += prefix;
    if (number.int_part.size() < zero_places) out.append(zero_places - number.int_part.size(), '0');
    out += number.int_part;
    if (point != std::string_view::npos) out += '.' + number.frac_part;
    out += suffix;
    return out;
}

std::string format_time_ampm(std::string_view clock_text) {
    std::size_t i = 0;
    auto hour = read_digits(clock_text, i, 1, 2);
    if (!hour || *hour > 23 || i >= clock_text.size() || clock_text[i] != ':')
        return std::string(clock_text);
    ++i;
    auto minute = read_digits(clock_text, i, 2, 2);
    if (!minute || *minute > 59) return std::string(clock_text);
    if (i < clock_text.size()) {
        if (clock_text[i] != ':') return std::string(clock_text);
        ++i;
        auto second = read_digits(clock_text, i, 1, 2);
        if (!second || *second > 59 || i != clock_text.size()) return std::string(clock_text);
    }
    int h12 = *hour == 0 ? 12 : (*hour > 12 ? *hour - 12 : *hour);
    return two_digits(h12) + ":" + two_digits(*minute) + (*hour < 12 ? " AM" : " PM");
}

std::optional<Date> read_date(std::string_view text) {
    auto separator = [&](std::size_t& i) {
        if (i < text.size() && (text[i] == '/' || text[i] == '-')) {
            ++i;
            return true;
        }
        return false;
    };
    std::size_t i = 0;
    auto month = read_digits(text, i, 1, 2);
    if (!month || !separator(i)) return std::nullopt;
    auto day = read_digits(text, i, 1, 2);
    if (!day || !separator(i)) return std::nullopt;
    auto year = read_digits(text, i, 4, 4);
    if (!year || i != text.size()) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month))
        return std::nullopt;
    return Date{*year, *month, *day};
}

bool is_date(std::string_view text) {
    return read_date(text).has_value();
}

std::string format_short_date(const Date& date) {
    int yy = ((date.year % 100) + 100) % 100;
    return two_digits(date.month) + "/" + two_digits(date.day) + "/" + two_digits(yy);
}

std::string format_short_date(std::string_view text) {
    auto date = read_date(text);
    return date ? format_short_date(*date) : std::string(text);
}

Date add_days(const Date& date, int32_t days) {
    return civil_from_days(days_from_civil(date.year, date.month, date.day) + days);
}

int64_t day_number(const Date& date) {
    return days_from_civil(date.year, date.month, date.day);
}

Result<Date, ValueError> add_days(std::string_view date_text, int32_t days) {
    auto date = read_date(date_text);
    if (!date) return fail(ValueError::NotADate);
    return add_days(*date, days);
}

}  // namespace quarvo
