#include "tools/dump_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dump/capture.h"
#include "dump/records.h"
#include "tests/case_name.h"

namespace {

using quarvo::sign::DumpOptions;
using quarvo::sign::GeneratedDump;
using quarvo::sign::GeneratedRecord;

GeneratedDump generate(const DumpOptions& options) {
    auto dump = quarvo::sign::generate_dump(options);
    EXPECT_TRUE(dump.ok()) << (dump.ok() ? "" : dump.error());
    return dump.ok() ? std::move(dump).value() : GeneratedDump{};
}

DumpOptions with(uint32_t seed, std::size_t records, std::size_t per_line = 4) {
    DumpOptions o;
    o.seed = seed;
    o.records = records;
    o.records_per_line = per_line;
    return o;
}

struct HeaderCase {
    const char* name;
    DumpOptions options;
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class GeneratedHeader : public ::testing::TestWithParam<HeaderCase> {};

// quarvo's own reading of the fixed positions gives back exactly what the sign was told.
TEST_P(GeneratedHeader, ReadsBackTheOptionValues) {
    const DumpOptions& o = GetParam().options;
    const GeneratedDump dump = generate(o);
    quarvo::SurveyHeader header;
    header.Trailer_code = "C";
    quarvo::extract_survey_header(dump.text, header);

    EXPECT_EQ(header.Input_Location_Code, o.location_code);
    EXPECT_EQ(header.Label38, o.month + o.day + o.year);
    EXPECT_EQ(header.Input_Batch_Date, o.month + "/" + o.day + "/20" + o.year);
    EXPECT_EQ(header.Input_Start_Time, o.hour + ":" + o.minute);
    EXPECT_EQ(header.Input_Batch_Number, o.month + o.day + o.year + "-C");
    EXPECT_EQ(header.Input_Posted_Speed, o.posted_speed);
    EXPECT_EQ(header.Input_Cutoff_Set, o.cutoff);
    EXPECT_EQ(header.Input_Alarm_Set, o.alarm);

    // The first "*" closes the header, five characters follow it, then the first record.
    const std::size_t close = dump.text.find('*');
    ASSERT_NE(close, std::string::npos);
    EXPECT_GT(close, 130u);
    EXPECT_EQ(dump.text.substr(close + 6, 2), "\r\n");
    const std::string stripped = quarvo::strip_line_breaks(dump.text);
    auto stream = quarvo::cut_header(stripped);
    ASSERT_TRUE(stream.ok());
    EXPECT_EQ(stream->substr(0, 2), "0,");
}

DumpOptions header_values(std::string loc, std::string m, std::string d, std::string y,
                          std::string hh, std::string mm, std::string posted, std::string cutoff,
                          std::string alarm) {
    DumpOptions o = with(11, 50);
    o.location_code = loc;
    o.month = m;
    o.day = d;
    o.year = y;
    o.hour = hh;
    o.minute = mm;
    o.posted_speed = posted;
    o.cutoff = cutoff;
    o.alarm = alarm;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Values, GeneratedHeader,
    ::testing::Values(HeaderCase{"Defaults", DumpOptions{}},
                      HeaderCase{"Kph", header_values("54321", "12", "31", "99", "23", "59", "100",
                                                      "120", "130")},
                      HeaderCase{"Zeros", header_values("00000", "01", "01", "00", "00", "00",
                                                        "000", "000", "000")},
                      // Digits that are no date still go out unchanged.
                      HeaderCase{"NoDate", header_values("98765", "13", "32", "07", "07", "30",
                                                         "025", "030", "099")}),
    quarvo::testing_support::CaseName());

// 12-hour clock and mm/dd/yy date of start + offset, worked out here without quarvo's helpers.
std::pair<std::string, std::string> clock_and_date(const DumpOptions& o, uint32_t offset) {
    using namespace std::chrono;
    const int start_minutes = std::stoi(o.hour) * 60 + std::stoi(o.minute);
    const long minutes = start_minutes + static_cast<long>(offset / 60);
    const int of_day = static_cast<int>(minutes % 1440);
    const int hour = of_day / 60;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, of_day % 60,
                  hour < 12 ? "AM" : "PM");
    const year_month_day start{year(2000 + std::stoi(o.year)),
                               month(static_cast<unsigned>(std::stoi(o.month))),
                               day(static_cast<unsigned>(std::stoi(o.day)))};
    const year_month_day date{sys_days(start) + days(minutes / 1440)};
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%02d", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(date.year()) % 100);
    return {time, text};
}

// How many of the generated records quarvo reads, by the finishing rules: mark_capture_end turns
// the last four direction characters into "*" (only two more when the header's "*" lies among
// the last 200 characters). The tail has no direction character, so those are the directions of
// the last records. cut_end then keeps the stream up to the third "+" before the first mark and
// five characters more, which ends within or just after that record's speed and never completes
// the next record. So the records read are the first ones, up to and including the third-last
// approaching record before the first marked one; none (a failure) with fewer than three.
std::optional<std::size_t> records_read(const GeneratedDump& dump) {
    const std::size_t n = dump.text.size();
    const bool star_in_tail = dump.text.find('*', n > 200 ? n - 200 : 0) != std::string::npos;
    const std::size_t marked = std::min<std::size_t>(star_in_tail ? 2 : 4, dump.records.size());
    int approaching = 0;
    for (std::size_t i = dump.records.size() - marked; i-- > 0;)
        if (dump.records[i].direction == '+' && ++approaching == 3) return i + 1;
    return std::nullopt;
}

struct ReadCase {
    const char* name;
    DumpOptions options;
    std::size_t marks;  // end marks the finishing writes: 4, or 2 for a dump short enough
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

DumpOptions night_kph() {
    DumpOptions o = with(9, 20000, 3);
    o.month = "12";
    o.day = "31";
    o.year = "99";
    o.hour = "23";
    o.minute = "50";
    o.posted_speed = "100";  // three-digit speeds, whose comma ends the kept text exactly
    o.cutoff = "110";
    o.alarm = "120";
    o.mean_gap = 40;
    return o;
}

// A vehicle every 47 hours, so that 600 of them run over three years.
DumpOptions far_apart() {
    DumpOptions o = with(3, 600, 4);
    o.every = 169200;
    return o;
}

class GeneratedRecords : public ::testing::TestWithParam<ReadCase> {};

TEST_P(GeneratedRecords, AreReadInOrderUpToTheCut) {
    const DumpOptions& o = GetParam().options;
    const GeneratedDump dump = generate(o);
    ASSERT_EQ(dump.records.size(), o.records);
    quarvo::CaptureBuffer buffer = dump.text;
    quarvo::mark_capture_end(buffer);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '*'), 1 + GetParam().marks);

    quarvo::SurveyHeader header;
    quarvo::extract_survey_header(buffer, header);
    auto read = quarvo::extract_vehicle_records(buffer, header);
    ASSERT_TRUE(read.ok()) << read.error().message();

    const std::optional<std::size_t> expected = records_read(dump);
    ASSERT_TRUE(expected.has_value());
    // The cut always loses the marked records and those after the third "+" before them.
    EXPECT_LE(*expected, o.records - GetParam().marks);
    ASSERT_EQ(read->size(), *expected);
    for (std::size_t i = 0; i < read->size(); ++i) {
        const GeneratedRecord& sent = dump.records[i];
        const quarvo::VehicleRecord& got = (*read)[i];
        ASSERT_EQ(got.Offset, sent.offset_text()) << "record " << i;
        ASSERT_EQ(got.Veh_Direction, sent.direction_text()) << "record " << i;
        ASSERT_EQ(got.Speed, sent.speed_text()) << "record " << i;
        const auto [time, date] = clock_and_date(o, sent.offset);
        ASSERT_EQ(got.Time, time) << "record " << i;
        ASSERT_EQ(got.Date, date) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Dumps, GeneratedRecords,
                         ::testing::Values(ReadCase{"LineBreakAfterEachRecord", with(1, 30, 1), 4},
                                           ReadCase{"FourRecordsALine", with(7, 1000, 4), 4},
                                           ReadCase{"OneLongLine", with(42, 5000, 0), 4},
                                           ReadCase{"AcrossMidnightAndCenturyKph", night_kph(), 4},
                                           ReadCase{"FarApartOverYears", far_apart(), 4},
                                           // The header's "*" lies among the last 200 characters.
                                           ReadCase{"ShortDump", with(5, 12, 4), 2}),
                         quarvo::testing_support::CaseName());

TEST(GeneratedDumpShape, EveryVehicleExactlyTheGivenSecondsAfterTheOneBefore) {
    const GeneratedDump dump = generate(far_apart());
    ASSERT_EQ(dump.records.size(), 600u);
    for (std::size_t i = 0; i < dump.records.size(); ++i)
        ASSERT_EQ(dump.records[i].offset, i * 169200) << "record " << i;
}

TEST(GeneratedDumpShape, TooFewApproachingVehiclesAreReportedNotGuessed) {
    // With two records the header's "*" is near the end, so two marks are written: on both
    // records' directions, and no "+" is left before the end of the records, whatever the seed.
    const GeneratedDump dump = generate(with(2, 2));
    ASSERT_FALSE(records_read(dump).has_value());
    quarvo::CaptureBuffer buffer = dump.text;
    quarvo::mark_capture_end(buffer);
    quarvo::SurveyHeader header;
    quarvo::extract_survey_header(buffer, header);
    auto read = quarvo::extract_vehicle_records(buffer, header);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, quarvo::ExtractionError::TooFewApproaching);
}

TEST(GeneratedDumpShape, SameSeedSameDumpOtherSeedOtherDump) {
    const GeneratedDump a = generate(with(123, 3000));
    const GeneratedDump b = generate(with(123, 3000));
    const GeneratedDump c = generate(with(124, 3000));
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.records, b.records);
    EXPECT_NE(a.text, c.text);
    // A longer dump from the same seed starts with the same vehicles.
    const GeneratedDump longer = generate(with(123, 4000));
    EXPECT_TRUE(std::equal(a.records.begin(), a.records.end(), longer.records.begin()));
}

TEST(GeneratedDumpShape, RecordsArePlausible) {
    const GeneratedDump dump = generate(with(77, 5000));
    ASSERT_EQ(dump.records.front().offset, 0u);
    std::size_t counts[3] = {};
    for (std::size_t i = 0; i < dump.records.size(); ++i) {
        const GeneratedRecord& r = dump.records[i];
        if (i > 0) {
            ASSERT_GT(r.offset, dump.records[i - 1].offset);
            ASSERT_LE(r.offset - dump.records[i - 1].offset, 29u);  // twice the mean gap less one
        }
        ASSERT_GE(r.speed, 1);
        ASSERT_LE(r.speed, 999);
        const std::string directions = "+-?";
        const auto at = directions.find(r.direction);
        ASSERT_NE(at, std::string::npos);
        ++counts[at];
    }
    EXPECT_GT(counts[0], 2000u);
    EXPECT_GT(counts[1], 2000u);
    EXPECT_GT(counts[2], 0u);
}

TEST(GeneratedDumpShape, LineBreaksFallAfterEveryFewRecords) {
    for (std::size_t per_line : {1u, 3u, 4u, 0u}) {
        const GeneratedDump dump = generate(with(8, 50, per_line));
        const std::size_t first = dump.text.find("*DATA:\r\n") + 8;
        const std::size_t tail = dump.text.rfind("END OF DATA");
        ASSERT_LT(first, tail);
        std::size_t records = 0;
        std::size_t from = first;
        while (from < tail) {
            const std::size_t end = dump.text.find("\r\n", from);
            ASSERT_NE(end, std::string::npos);
            const std::string line = dump.text.substr(from, end - from);
            const auto commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
            ASSERT_EQ(commas % 3, 0u) << line;
            const std::size_t in_line = commas / 3;
            records += in_line;
            if (per_line > 0 && records < 50) {
                EXPECT_EQ(in_line, per_line) << line;
            }
            from = end + 2;
        }
        EXPECT_EQ(records, 50u) << "per line " << per_line;
        // The tail carries nothing the end marks could take for a record.
        EXPECT_EQ(dump.text.find_first_of("+-?*,", tail), std::string::npos);
    }
}

struct ProblemCase {
    const char* name;
    DumpOptions options;
    std::string problem;  // empty: the options are fine
};
void PrintTo(const ProblemCase& c, std::ostream* os) {
    *os << c.name;
}

DumpOptions changed(void (*change)(DumpOptions&)) {
    DumpOptions o;
    change(o);
    return o;
}

class OptionProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(OptionProblems, AreNamedAndStopTheDump) {
    const ProblemCase& c = GetParam();
    EXPECT_EQ(quarvo::sign::options_problem(c.options), c.problem);
    auto dump = quarvo::sign::generate_dump(c.options);
    ASSERT_EQ(dump.ok(), c.problem.empty());
    if (!dump.ok()) {
        EXPECT_EQ(dump.error(), c.problem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionProblems,
    ::testing::Values(
        ProblemCase{"Defaults", DumpOptions{}, ""},
        ProblemCase{"ShortLocation", changed([](DumpOptions& o) { o.location_code = "1234"; }),
                    "The location code must be 5 digits, not \"1234\"."},
        ProblemCase{"LetterInLocation", changed([](DumpOptions& o) { o.location_code = "12a45"; }),
                    "The location code must be 5 digits, not \"12a45\"."},
        ProblemCase{"OneDigitMonth", changed([](DumpOptions& o) { o.month = "6"; }),
                    "The month must be 2 digits, not \"6\"."},
        ProblemCase{"StarInMinute", changed([](DumpOptions& o) { o.minute = "0*"; }),
                    "The minute must be 2 digits, not \"0*\"."},
        ProblemCase{"TwoDigitPosted", changed([](DumpOptions& o) { o.posted_speed = "35"; }),
                    "The posted speed must be 3 digits, not \"35\"."},
        ProblemCase{"NoGap", changed([](DumpOptions& o) { o.mean_gap = 0; }),
                    "The mean gap between vehicles must be at least 1 second."},
        ProblemCase{"PastTheOffsetRange", changed([](DumpOptions& o) {
                        o.records = 2'000'000;
                        o.mean_gap = 1000;
                    }),
                    "So many records with such gaps would run past 2147483647 seconds."},
        ProblemCase{"EveryPastTheOffsetRange", changed([](DumpOptions& o) {
                        o.records = 12'700;
                        o.every = 169'200;
                    }),
                    "So many records with such gaps would run past 2147483647 seconds."},
        ProblemCase{"NoRecords", changed([](DumpOptions& o) { o.records = 0; }), ""}),
    quarvo::testing_support::CaseName());

struct NextCase {
    const char* name;
    std::string date;  // MM/DD/YY of the first survey
    std::string time;  // HH:MM
    std::size_t records;
    uint32_t mean_gap;
    std::string next_date;  // MM/DD/YY of the next, or words of the failure when none can follow
};
void PrintTo(const NextCase& c, std::ostream* os) {
    *os << c.name;
}

class NextSurvey : public ::testing::TestWithParam<NextCase> {};

// Each survey of a --repeat run starts after the one before has ended, on a day of its own, so
// the batch numbers (the date stamp and the trailer letter) differ.
TEST_P(NextSurvey, StartsOnTheDayAfterThePreviousEndedAtTheSameClockTime) {
    const NextCase& c = GetParam();
    DumpOptions first = with(41, c.records);
    first.mean_gap = c.mean_gap;
    first.month = c.date.substr(0, 2);
    first.day = c.date.substr(3, 2);
    first.year = c.date.substr(6, 2);
    first.hour = c.time.substr(0, 2);
    first.minute = c.time.substr(3, 2);
    const GeneratedDump dump = generate(first);
    auto next = quarvo::sign::next_survey(first, dump);
    if (c.next_date.find('/') == std::string::npos) {
        ASSERT_FALSE(next.ok());
        EXPECT_NE(next.error().find(c.next_date), std::string::npos) << next.error();
        return;
    }
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(next->month + "/" + next->day + "/" + next->year, c.next_date);
    EXPECT_EQ(next->hour + ":" + next->minute, c.time);
    EXPECT_EQ(next->seed, first.seed + 1);
    EXPECT_EQ(next->records, first.records);
    EXPECT_EQ(next->location_code, first.location_code);

    // Worked out on the survey clock: the next start lies after the last vehicle and less than
    // two days after it.
    using namespace std::chrono;
    const auto at = [](const DumpOptions& o) {
        const year_month_day date{year{2000 + std::stoi(o.year)},
                                  month{static_cast<unsigned>(std::stoi(o.month))},
                                  day{static_cast<unsigned>(std::stoi(o.day))}};
        return sys_days(date) + hours{std::stoi(o.hour)} + minutes{std::stoi(o.minute)};
    };
    const auto end = at(first) + seconds{dump.records.back().offset};
    EXPECT_GT(at(*next), end);
    EXPECT_LT(at(*next), end + days{2});
    EXPECT_NE(generate(*next).text, dump.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NextSurvey,
    ::testing::Values(NextCase{"OneVehicle", "06/09/01", "14:05", 1, 15, "06/10/01"},
                      NextCase{"PastMidnight", "06/09/01", "23:50", 100, 15, "06/11/01"},
                      NextCase{"AWeekLong", "03/01/24", "08:00", 5000, 120, "03/09/24"},
                      NextCase{"LeapDay", "02/28/24", "09:30", 1, 15, "02/29/24"},
                      NextCase{"NewYear", "12/31/23", "12:00", 1, 15, "01/01/24"},
                      NextCase{"PastTheCentury", "12/31/99", "12:00", 1, 15, "past 2099"},
                      NextCase{"NoSuchDay", "02/30/23", "12:00", 1, 15, "no date and time"},
                      NextCase{"NoSuchHour", "06/09/01", "24:00", 1, 15, "no date and time"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
