#include "dump/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarvo {
namespace {

struct NumberCase {
    const char* text;
    double expected;
};

TEST(ToNumber, ReadsTheLeadingNumber) {
    const NumberCase cases[] = {
        {"035", 35},    {" 27.5 ", 27.5}, {"12abc", 12},    {"27,5", 27},
        {"3 5", 35},    {".5", 0.5},      {"1.2.3", 1.2},   {"", 0},
        {"abc", 0},     {"-", 0},         {"-4.25", -4.25}, {"+7", 7},
        {"\t1\n2", 12}, {"5.", 5},        {".", 0},         {"8:", 8},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(to_number(c.text), c.expected) << c.text;
}

TEST(ParseNumber, AcceptsOnlyWholeNumbers) {
    const NumberCase good[] = {{" 32.5", 32.5},  {".5", 0.5}, {"035", 35}, {"-7", -7},
                               {"+3.25 ", 3.25}, {"5.", 5},   {"0", 0}};
    for (const auto& c : good) {
        auto value = parse_number(c.text);
        EXPECT_TRUE(value) << c.text;
        if (!value) continue;
        EXPECT_DOUBLE_EQ(*value, c.expected) << c.text;
    }
    for (const char* bad :
         {"", " ", "12abc", "8:", "1.2.3", "-", ".", "3 5", "1e5", "27,5", "\t5"}) {
        auto value = parse_number(bad);
        EXPECT_FALSE(value) << bad;
        if (value) continue;
        EXPECT_EQ(value.error(), ValueError::NotANumber) << bad;
    }
}

TEST(ParseNumber, HugeDigitRunsDoNotWrap) {
    auto value = parse_number(std::string(400, '9'));
    ASSERT_TRUE(value);
    EXPECT_TRUE(std::isinf(*value));
    EXPECT_FALSE(round_whole(*value));
}

TEST(RoundWhole, HalvesGoToEven) {
    const std::pair<double, int32_t> cases[] = {{0.5, 0},
                                                {1.5, 2},
                                                {2.5, 2},
                                                {34.5, 34},
                                                {35.5, 36},
                                                {-2.5, -2},
                                                {-3.5, -4},
                                                {2.4999, 2},
                                                {-0.6, -1},
                                                {0.0, 0},
                                                {-0.0, 0},
                                                {7.0, 7},
                                                {-40.0, -40},
                                                {2147483647.0, 2147483647},
                                                {-2147483648.0, -2147483647 - 1}};
    for (auto [value, expected] : cases) {
        auto whole = round_whole(value);
        ASSERT_TRUE(whole) << value;
        EXPECT_EQ(*whole, expected) << value;
    }
    for (double out : {2147483647.5, 2147483648.0, -2147483649.0, 1e300,
                       std::numeric_limits<double>::quiet_NaN()}) {
        auto whole = round_whole(out);
        ASSERT_FALSE(whole) << out;
        EXPECT_EQ(whole.error(), ValueError::Overflow);
    }
}

TEST(WholeArithmetic, DivisionRemainderAndSums) {
    EXPECT_EQ(*whole_quotient(125, 60), 2);
    EXPECT_EQ(*whole_remainder(125, 60), 5);
    EXPECT_EQ(*whole_quotient(-7, 2), -3);
    EXPECT_EQ(*whole_remainder(-7, 2), -1);
    EXPECT_EQ(*whole_of_text("125.5"), 126);
    EXPECT_EQ(*whole_of_text("124.5"), 124);
    EXPECT_EQ(whole_quotient(1, 0).error(), ValueError::DivisionByZero);
    EXPECT_EQ(whole_remainder(1, 0).error(), ValueError::DivisionByZero);
    EXPECT_EQ(whole_quotient(std::numeric_limits<int32_t>::min(), -1).error(),
              ValueError::Overflow);
    EXPECT_EQ(*whole_remainder(std::numeric_limits<int32_t>::min(), -1), 0);
    EXPECT_EQ(whole_of_text("8:").error(), ValueError::NotANumber);
    EXPECT_EQ(*whole_sum(35, 25), 60);
    EXPECT_EQ(whole_sum(2147483640, 10).error(), ValueError::Overflow);
    EXPECT_EQ(*add_to_text("08", 2), 10);
    EXPECT_EQ(add_to_text("8:", 2).error(), ValueError::NotANumber);
}

TEST(NumberText, PlainDecimalText) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {35, "35"},
        {-12, "-12"},
        {27.5, "27.5"},
        {30.0, "30"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {-0.25, "-0.25"},
        {1e15, "1000000000000000"},
        {0.1 + 0.2, "0.3"},
        {2147483648.0, "2147483648"},
        {123.456, "123.456"},
        {1.0 / 3.0, "0.333333333333333"},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(number_text(value), expected) << value;
}

TEST(FormatNumber, PatternsOfTheSummary) {
    struct Case {
        double value;
        const char* one_decimal;
        const char* optional_digits;
        const char* two_digits;
        const char* minutes;
    };
    const Case cases[] = {
        {0, ".0", "", "00", "00 Min"},
        {0.4, ".4", "", "00", "00 Min"},
        {0.5, ".5", "1", "01", "01 Min"},
        {5, "5.0", "5", "05", "05 Min"},
        {32.45, "32.5", "32", "32", "32 Min"},
        {73.6, "73.6", "74", "74", "74 Min"},
        {123, "123.0", "123", "123", "123 Min"},
        {-2, "-2.0", "-2", "-02", "-02 Min"},
        // A negative value keeps its "-" also when it rounds to zero; negative zero has none.
        {-0.02, "-.0", "-", "-00", "-00 Min"},
        {-0.4, "-.4", "-", "-00", "-00 Min"},
        {-0.0, ".0", "", "00", "00 Min"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_number(c.value, "###.0"), c.one_decimal) << c.value;
        EXPECT_EQ(format_number(c.value, "##"), c.optional_digits) << c.value;
        EXPECT_EQ(format_number(c.value, "00"), c.two_digits) << c.value;
        EXPECT_EQ(format_number(c.value, "00 Min"), c.minutes) << c.value;
    }
}

TEST(FormatNumber, RoundsTheFifteenDigitTextHalfAwayFromZero) {
    EXPECT_EQ(format_number(27.45, "###.0"), "27.5");  // 27.45 is 27.4499999... in binary
    EXPECT_EQ(format_number(2.5, "##"), "3");
    EXPECT_EQ(format_number(99.5, "##"), "100");
    EXPECT_EQ(format_number(99.95, "###.0"), "100.0");
    EXPECT_EQ(format_number(-2.5, "##"), "-3");
    EXPECT_EQ(format_number(40.3 * 1.175, "##"), "47");
    EXPECT_EQ(format_number(100.0 * (2.0 / 3.0), "##"), "67");
    EXPECT_EQ(format_number(0.04, "###.0"), ".0");
    EXPECT_EQ(format_number(46.1666666666667, "###.0"), "46.2");
}

TEST(FormatTimeAmpm, TwelveHourClock) {
    const std::pair<const char*, const char*> cases[] = {
        {"14:05", "02:05 PM"},    {"00:30", "12:30 AM"}, {"12:00", "12:00 PM"},
        {"8:30", "08:30 AM"},     {"25:10", "25:10"},    {"00:00", "12:00 AM"},
        {"12:30", "12:30 PM"},    {"23:59", "11:59 PM"}, {"11:59", "11:59 AM"},
        {"09:32:45", "09:32 AM"}, {"9:5", "9:5"},        {"", ""},
        {"10:60", "10:60"},       {"-01:30", "-01:30"},  {"08:-01", "08:-01"},
        {"123:00", "123:00"},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(format_time_ampm(text), expected) << text;
}

TEST(Dates, ReadingAndShortForm) {
    EXPECT_TRUE(is_date("02/29/2000"));
    EXPECT_TRUE(is_date("2/29/2024"));
    EXPECT_TRUE(is_date("06-09-2001"));
    EXPECT_TRUE(is_date("12/31/1999"));
    for (const char* not_date :
         {"02/29/2001", "02/30/2000", "13/01/2001", "00/10/2001", "06/00/2001", "abc", "",
          "06/09/01", "06/09/20011", "006/09/2001", "06.09.2001", "06/09/2001 ", "02/29/1900"})
        EXPECT_FALSE(is_date(not_date)) << not_date;

    EXPECT_EQ(format_short_date("06/09/2001"), "06/09/01");
    EXPECT_EQ(format_short_date("6/9/2001"), "06/09/01");
    EXPECT_EQ(format_short_date(Date{2010, 1, 1}), "01/01/10");
    EXPECT_EQ(format_short_date("not a date"), "not a date");
}

TEST(Dates, AddDaysAcrossMonthsAndYears) {
    EXPECT_EQ(add_days(Date{2001, 12, 31}, 1), (Date{2002, 1, 1}));
    EXPECT_EQ(add_days(Date{2004, 2, 28}, 1), (Date{2004, 2, 29}));
    EXPECT_EQ(add_days(Date{2001, 2, 28}, 1), (Date{2001, 3, 1}));
    EXPECT_EQ(add_days(Date{2001, 6, 9}, 0), (Date{2001, 6, 9}));
    EXPECT_EQ(add_days(Date{2001, 3, 1}, -1), (Date{2001, 2, 28}));
    EXPECT_EQ(add_days(Date{2000, 1, 1}, 366), (Date{2001, 1, 1}));
    auto text = add_days("02/28/2001", 1);
    ASSERT_TRUE(text);
    EXPECT_EQ(format_short_date(*text), "03/01/01");
    EXPECT_EQ(add_days("02/30/2001", 1).error(), ValueError::NotADate);
}

}  // namespace
}  // namespace quarvo
