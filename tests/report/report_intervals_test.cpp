// The survey in intervals of the clock, on small tables worked out by hand, and against the
// report's own clock hours and days.

#include "report/survey/report_intervals.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "report/survey_documents/tidy_csv.h"
#include "tests/case_name.h"
#include "tests/report/sample_reports.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Row = testing::SurveyRow;

// One interval's figures: its start, its vehicles (all, +, -, ?) and the speeds of all vehicles.
struct Expected {
    std::string start;
    std::array<std::size_t, 4> vehicles;
    std::size_t measured;
    std::optional<double> mean, p50, p85;
    std::optional<std::size_t> over_limit;
    bool partial;
};

struct Case {
    const char* name;
    int minutes;
    std::string start_date, start_time;
    std::vector<Row> rows;
    std::vector<Expected> intervals;
};
QUARVO_PRINT_CASE_BY_NAME(Case)

const Case cases[] = {
    {"QuarterHoursAcrossMidnight",
     15,
     "06/09/2001",
     "23:40",
     {{"+", "30", "11:41 PM", "06/09/01"},
      {"-", "40", "11:44 PM", "06/09/01"},
      {"+", "50", "11:52 PM", "06/09/01"},
      {"?", std::nullopt, "12:03 AM", "06/10/01"},
      {"+", "36", "12:29 AM", "06/10/01"}},
     // The last vehicle passes in the last minute of its quarter: that quarter is whole.
     {{"2001-06-09T23:30", {2, 1, 1, 0}, 2, 35, 30, 40, 1, true},
      {"2001-06-09T23:45", {1, 1, 0, 0}, 1, 50, 50, 50, 1, false},
      {"2001-06-10T00:00",
       {1, 0, 0, 1},
       0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       false},
      {"2001-06-10T00:15", {1, 1, 0, 0}, 1, 36, 36, 36, 1, false}}},
    {"StartFromTheFirstVehicleWhenTheHeaderComesAfterIt",
     30,
     "06/09/2001",
     "10:00",
     {{"+", "30", "09:30 AM", "06/09/01"}, {"-", "40", "10:10 AM", "06/09/01"}},
     {{"2001-06-09T09:30", {1, 1, 0, 0}, 1, 30, 30, 30, 0, true},
      {"2001-06-09T10:00", {1, 0, 1, 0}, 1, 40, 40, 40, 1, true}}},
    {"AQuietIntervalAndARecordWithoutAClockTime",
     5,
     "06/09/2001",
     "08:00",
     {{"+", "30", "08:00 AM", "06/09/01"},
      {"-", "45", "13:00 PM", "06/09/01"},
      {"+", "38", "08:12 AM", "06/09/01"},
      {"+", "33", "08:14 AM", "06/09/01"}},
     {{"2001-06-09T08:00", {1, 1, 0, 0}, 1, 30, 30, 30, 0, false},
      {"2001-06-09T08:05",
       {0, 0, 0, 0},
       0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       false},
      {"2001-06-09T08:10", {2, 2, 0, 0}, 2, 35.5, 33, 38, 1, false}}},
    // The 48 quiet hours from 10 AM on the 9th to 9 AM on the 11th, the day between them
    // included, give no rows, as the hour tables give them one; so do the 12th and 13th.
    {"QuietRunsOfADayOrMoreGiveNoRows",
     720,
     "06/09/2001",
     "08:00",
     {{"+", "30", "09:00 AM", "06/09/01"},
      {"-", "40", "10:00 AM", "06/11/01"},
      {"+", "50", "11:00 AM", "06/14/01"}},
     {{"2001-06-09T00:00", {1, 1, 0, 0}, 1, 30, 30, 30, 0, true},
      {"2001-06-11T00:00", {1, 0, 1, 0}, 1, 40, 40, 40, 1, false},
      {"2001-06-11T12:00",
       {0, 0, 0, 0},
       0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       false},
      {"2001-06-14T00:00", {1, 1, 0, 0}, 1, 50, 50, 50, 1, true}}},
    {"NearestRankInAnHour",
     60,
     "06/09/2001",
     "08:00",
     {{"+", "20", "08:01 AM", "06/09/01"},
      {"+", "30", "08:02 AM", "06/09/01"},
      {"+", "40", "08:03 AM", "06/09/01"},
      {"+", "50", "08:04 AM", "06/09/01"}},
     // Rank ceil(0.5 x 4) = 2 and ceil(0.85 x 4) = 4.
     {{"2001-06-09T08:00", {4, 4, 0, 0}, 4, 35, 30, 50, 2, true}}},
};

class Intervals : public ::testing::TestWithParam<Case> {};

TEST_P(Intervals, AsWorkedOutByHand) {
    const Case& c = GetParam();
    IntervalBuilder builder(c.minutes, "060901-A",
                            testing::stored_header({.date = c.start_date, .time = c.start_time}));
    for (const Row& row : c.rows) builder.add(row.direction, row.speed, row.time, row.date);
    const IntervalTable table = std::move(builder).finish();
    ASSERT_EQ(table.intervals.size(), c.intervals.size());
    for (std::size_t i = 0; i < c.intervals.size(); ++i) {
        const Expected& e = c.intervals[i];
        const ClockInterval& got = table.intervals[i];
        SCOPED_TRACE(e.start);
        EXPECT_EQ(iso_minute(got.start), e.start);
        EXPECT_EQ(got.vehicles, e.vehicles);
        const HourSpeeds& all = got.speeds[0];
        EXPECT_EQ(all.measured, e.measured);
        EXPECT_EQ(all.mean, e.mean);
        EXPECT_EQ(all.p50, e.p50);
        EXPECT_EQ(all.p85, e.p85);
        EXPECT_EQ(all.over_limit ? std::optional(all.over_limit->vehicles) : std::nullopt,
                  e.over_limit);
        EXPECT_EQ(got.partial, e.partial);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, Intervals, ::testing::ValuesIn(cases),
                         testing_support::CaseName());

// The rows of a report, fed again to the intervals.
IntervalTable intervals_of(const SurveyReport& report, int minutes, const std::vector<Row>& rows) {
    IntervalBuilder builder(minutes, report.batch, report.header);
    for (const Row& row : rows) builder.add(row.direction, row.speed, row.time, row.date);
    return std::move(builder).finish();
}

TEST(IntervalsOfAnHour, AreTheReportsClockHours) {
    const SurveyReport report = testing::worked_report();
    const IntervalTable table = intervals_of(report, 60, testing::worked_rows());
    ASSERT_EQ(table.intervals.size(), report.hourly.hours.size());
    for (std::size_t i = 0; i < table.intervals.size(); ++i) {
        const ClockInterval& interval = table.intervals[i];
        const ClockHour& hour = report.hourly.hours[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(interval.start.date, hour.date);
        EXPECT_EQ(interval.start.hour, hour.hour);
        EXPECT_EQ(interval.start.minute, 0);
        EXPECT_EQ(interval.vehicles, hour.vehicles);
        EXPECT_EQ(interval.partial, hour.partial);
        for (std::size_t g = 0; g < report_groups; ++g) {
            EXPECT_EQ(interval.speeds[g].measured, hour.speeds[g].measured);
            EXPECT_EQ(interval.speeds[g].mean, hour.speeds[g].mean);
            EXPECT_EQ(interval.speeds[g].p50, hour.speeds[g].p50);
            EXPECT_EQ(interval.speeds[g].p85, hour.speeds[g].p85);
            EXPECT_EQ(interval.speeds[g].over_limit.has_value(),
                      hour.speeds[g].over_limit.has_value());
            if (interval.speeds[g].over_limit && hour.speeds[g].over_limit) {
                EXPECT_EQ(interval.speeds[g].over_limit->vehicles,
                          hour.speeds[g].over_limit->vehicles);
            }
        }
    }
}

TEST(IntervalsOfADay, AreTheReportsDays) {
    const SurveyReport report = testing::worked_report();
    const IntervalTable table = intervals_of(report, 1440, testing::worked_rows());
    ASSERT_EQ(table.intervals.size(), report.daily.days.size());
    for (std::size_t i = 0; i < table.intervals.size(); ++i) {
        EXPECT_EQ(table.intervals[i].start.date, report.daily.days[i].date);
        EXPECT_EQ(table.intervals[i].vehicles, report.daily.days[i].vehicles);
        EXPECT_EQ(table.intervals[i].partial, report.daily.days[i].partial);
    }
}

TEST(IntervalMinutes, DivideTheDayFromMidnight) {
    for (int minutes : {1, 5, 15, 45, 60, 90, 720, 1440}) EXPECT_TRUE(divides_the_day(minutes));
    for (int minutes : {-15, 0, 7, 25, 50, 100, 1441, 2880}) EXPECT_FALSE(divides_the_day(minutes));
}

}  // namespace
}  // namespace quarvo
