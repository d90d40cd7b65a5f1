// The report against figures worked out by hand, one small survey a row: each row names entries
// of the report's JSON by their path ("peak_hours/am/all", "groups/1/headways/counted", "/"
// between a member and an element's place) and the JSON each holds. What the JSON gives, every
// output gives: they all render one figure table.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/direction_names.h"
#include "report/comparison/compare_surveys.h"
#include "report/comparison/comparison_json.h"
#include "report/survey/kept_survey_figures.h"
#include "report/survey/quarter_hours.h"
#include "report/survey/report.h"
#include "report/survey/report_figures.h"
#include "report/survey/weekdays.h"
#include "report/survey_documents/report_json.h"
#include "tests/case_name.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Row = testing::SurveyRow;
using testing::HeaderFields;

using Entries = std::vector<std::pair<const char*, const char*>>;

struct HandWorked {
    const char* name;
    HeaderFields header;
    std::vector<Row> rows;
    PeriodTexts period;  // as the options give it
    Entries expected;
    // The compass names given to + and -, as `quarvo edit --approaching/--receding` keeps them.
    DirectionNames names = {};
};
QUARVO_PRINT_CASE_BY_NAME(HandWorked)

// "07:05 AM" of a minute of the day.
std::string clock_of(int minute_of_day) {
    const int hour = minute_of_day / 60 % 24;
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    auto two = [](int n) { return std::to_string(n / 10) + std::to_string(n % 10); };
    return two(h12) + ":" + two(minute_of_day % 60) + (hour < 12 ? " AM" : " PM");
}

// `each` approaching vehicles at 30 in every minute from `from` up to, not including, `to`
// (minutes of the day), on `date` ("06/09/01").
std::vector<Row> every_minute(int from, int to, int each, const char* date = "06/09/01") {
    std::vector<Row> rows;
    for (int m = from; m < to; ++m)
        for (int i = 0; i < each; ++i) rows.push_back({"+", "30", clock_of(m), date});
    return rows;
}

// `count` vehicles at one minute.
std::vector<Row> at_once(int minute, int count, const char* date = "06/09/01",
                         const char* speed = "30") {
    return std::vector<Row>(static_cast<std::size_t>(count),
                            Row{"+", speed, clock_of(minute), date});
}

std::vector<Row> joined(std::vector<std::vector<Row>> parts) {
    std::vector<Row> rows;
    for (std::vector<Row>& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

HeaderFields starting(const char* time, const char* mode = "MPH", const char* posted = "35") {
    HeaderFields header;
    header.time = time;
    header.mode = mode;
    header.posted = posted;
    return header;
}

constexpr int hour = 60;

// Saturday 06/09/2001 from midnight, a vehicle at noon and at 11:59 PM.
std::vector<Row> one_saturday() {
    return joined({at_once(12 * hour, 1), at_once(23 * hour + 59, 1)});
}

// A vehicle of the survey's morning (its Header starts at 08:30 on 06/09/2001): `offset` seconds
// from the start, at the minute the survey's clock gives it.
Row at(int offset, const char* direction, int speed) {
    const int minutes = 8 * 60 + 30 + offset / 60;
    auto two = [](int n) { return std::to_string(n / 10) + std::to_string(n % 10); };
    const std::string time = two(minutes / 60) + ":" + two(minutes % 60) + " AM";
    return {direction, std::to_string(speed), time, "06/09/01", std::to_string(offset)};
}

// Both directions interleaved, stored in record order: + at 0, 2, 7, 9, 10 and 21 s, - at 1, 4,
// 8 and 20 s, ? at 5 s. The + headways are 2, 5, 2, 1 and 11 s (the first has none), the - ones
// 3, 4 and 12 s; the ? vehicle has none.
std::vector<Row> interleaved() {
    return {at(0, "+", 30),  at(1, "-", 40),  at(2, "+", 36), at(4, "-", 38),
            at(5, "?", 33),  at(7, "+", 33),  at(8, "-", 41), at(9, "+", 20),
            at(10, "+", 38), at(20, "-", 50), at(21, "+", 40)};
}

HeaderFields kph() {
    HeaderFields header;
    header.mode = "KPH";
    header.posted = "50";
    return header;
}

const std::vector<HandWorked> cases = {
    // 07:10 to 07:49, two vehicles a minute: 80. The quarters from 07:00 and 07:45 hold 5 of
    // their minutes each: two whole quarters are no hour, so no peak hour at all.
    {"FortyMinuteSurvey",
     starting("07:10"),
     every_minute(7 * hour + 10, 7 * hour + 50, 2),
     {},
     {{"groups/0/vehicles", "80"},
      {"peak_hours/am/all", "null"},
      {"peak_hours/pm/all", "null"},
      {"quarter_hours/0",
       R"({"date": "06/09/2001", "time": "07:00 AM", "iso": "2001-06-09T07:00", "all": 10,
           "+": 10, "-": 0, "?": 0})"},
      {"quarter_hours/3/all", "10"},
      {"daily/complete_days", "0"}}},
    // From 14:05: three vehicles at 14:05 in the partial quarter from 14:00, then one in each
    // quarter from 14:15 to 15:15 (14:20, 14:35, 14:50, 15:05, 15:29). The hours from 14:15 and
    // from 14:30 hold four each, one a quarter: the earliest, 4 / (4 x 1), marked few.
    {"StartAt1405",
     starting("14:05"),
     joined({at_once(14 * hour + 5, 3), at_once(14 * hour + 20, 1), at_once(14 * hour + 35, 1),
             at_once(14 * hour + 50, 1), at_once(15 * hour + 5, 1), at_once(15 * hour + 29, 1)}),
     {},
     {{"peak_hours/pm/all",
       R"({"date": "06/09/2001", "time": "02:15 PM", "iso": "2001-06-09T14:15", "vehicles": 4,
           "peak_hour_factor": 1.00, "few_vehicles": true})"},
      {"peak_hours/pm/-", "null"},
      {"peak_hours/am/all", "null"},
      {"hourly/hours/0/iso", R"("2001-06-09T14:00")"}}},
    // A vehicle a minute from 06:00 to 09:59, and 20 more at 08:02. The period 07:00-08:10
    // holds the quarters from 07:00 to 07:45 whole and that from 08:00 in part (10 minutes, 30
    // vehicles): the hour from 07:15 would hold 75, but only that from 07:00 is of whole
    // quarters, 60 vehicles, 60 / (4 x 15).
    {"PeakAtTheEndOfThePeriod",
     starting("06:00"),
     joined({every_minute(6 * hour, 10 * hour, 1), at_once(8 * hour + 2, 20)}),
     {.from = "", .to = "", .hours = "07:00-08:10", .days = "", .free_flow = ""},
     {{"period/vehicles_in_period", "90"},
      {"peak_hours/am/all",
       R"({"date": "06/09/2001", "time": "07:00 AM", "iso": "2001-06-09T07:00", "vehicles": 60,
           "peak_hour_factor": 1.00, "few_vehicles": false})"},
      {"peak_hours/pm/all", "null"}}},
    // The period 07:05-08:05 cuts the quarters from 07:00 and 08:00: three whole quarters, no
    // peak hour, though 80 vehicles pass in it.
    {"PeakAtBothEdgesOfThePeriod",
     starting("06:00"),
     joined({every_minute(6 * hour, 10 * hour, 1), at_once(8 * hour + 2, 20)}),
     {.from = "", .to = "", .hours = "07:05-08:05", .days = "", .free_flow = ""},
     {{"period/vehicles_in_period", "80"}, {"peak_hours/am/all", "null"}}},
    // 300 vehicles on Saturday 06/09, none from 06/10 to 06/13, 300 on Thursday 06/14: the four
    // days between lie in the gap and are no complete days; the two with vehicles are partial.
    {"GapSurvey",
     starting("08:30"),
     joined({at_once(10 * hour, 300), at_once(10 * hour, 300, "06/14/01")}),
     {},
     {{"daily/complete_days", "0"},
      {"daily/average_daily_traffic", "null"},
      {"daily/average_weekday_traffic", "null"},
      {"daily/average_weekend_traffic", "null"},
      {"daily/average_day", "null"},
      {"daily/gaps/0/days", "4"},
      {"daily/gaps/0/iso", R"("2001-06-10/2001-06-13")"},
      {"daily/days/1/iso", R"("2001-06-14")"}}},
    // A KPH survey from 08:00 to 08:59 whose first vehicle stands still: 0 km/h falls in the
    // histogram's bin over 0 to 5, as in the speed classes' over 0 to 10; 15 vehicles in each
    // quarter but the last, which holds 4 (at 08:59): 49 vehicles, a peak hour marked few,
    // 49 / (4 x 15).
    {"KphSurvey",
     starting("08:00", "KPH", "50"),
     joined({at_once(8 * hour, 1, "06/09/01", "0"), at_once(8 * hour + 1, 14, "06/09/01", "42"),
             at_once(8 * hour + 20, 15, "06/09/01", "48"),
             at_once(8 * hour + 35, 15, "06/09/01", "55"),
             at_once(8 * hour + 59, 4, "06/09/01", "61")}),
     {},
     {{"unit", R"("km/h")"},
      {"histogram/bins/0", R"({"above": 0, "up_to": 5, "vehicles": 1})"},
      {"speed_classes_by_hour/0/classes/0/vehicles", "1"},
      {"speed_classes_by_hour/0/classes/0/above", "0"},
      {"peak_hours/am/all",
       R"({"date": "06/09/2001", "time": "08:00 AM", "iso": "2001-06-09T08:00", "vehicles": 49,
           "peak_hour_factor": 0.82, "few_vehicles": true})"},
      {"groups/0/over_limit/vehicles", "19"}}},
    // + 30, 36, 40 and - 34, 35 at a limit of 35, both directions named: the JSON names them,
    // and the figures are the unnamed survey's.
    {"CompassNames",
     {},
     {{"+", "30"}, {"+", "36"}, {"+", "40"}, {"-", "34"}, {"-", "35"}},
     {},
     {{"direction_names", R"({"+": "Northbound", "-": "Southbound"})"},
      {"groups/1/direction", R"("+")"},
      {"groups/2/direction", R"("-")"},
      {"corrections/0/field", R"("Approaching_Name")"},
      {"corrections/0/old", "null"},
      {"groups/1/over_limit", R"({"vehicles": 2, "percent": 66.7})"},
      // Compliance: at or under the limit, the rest of the measured vehicles.
      {"groups/1/compliance", R"({"vehicles": 1, "percent": 33.3})"},
      {"groups/2/compliance", R"({"vehicles": 2, "percent": 100.0})"},
      {"groups/0/compliance", R"({"vehicles": 3, "percent": 60.0})"}},
     {std::string("Northbound"), std::string("Southbound")}},
    // One direction named: the other is absent, not empty.
    {"OneCompassName",
     {},
     {{"+", "30"}, {"-", "34"}},
     {},
     {{"direction_names", R"({"-": "Westbound"})"}, {"groups/2/compliance/vehicles", "1"}},
     {std::nullopt, std::string("Westbound")}},
    {"HeadwaysWithBothDirectionsInterleaved",
     {},
     interleaved(),
     {},
     {{"groups/1/headways/counted", "5"},
      {"groups/1/headways/bins",
       R"([{"at_least": 0, "under": 1, "vehicles": 0}, {"at_least": 1, "under": 2, "vehicles": 1},
           {"at_least": 2, "under": 3, "vehicles": 2}, {"at_least": 3, "under": 4, "vehicles": 0},
           {"at_least": 4, "under": 5, "vehicles": 0}, {"at_least": 5, "under": 10, "vehicles": 1},
           {"at_least": 10, "under": 30, "vehicles": 1},
           {"at_least": 30, "under": null, "vehicles": 0}])"},
      {"groups/1/headways/following_closely", R"({"vehicles": 1, "percent": 20.0})"},
      // Headways of 5 s (33) and 11 s (40).
      {"groups/1/free_flowing",
       R"({"headway_at_least": 4, "vehicles": 2, "mean": 36.5, "p50": 33,
           "p85": 40, "over_limit": {"vehicles": 1, "percent": 50.0}})"},
      {"groups/2/headways/counted", "3"},
      {"groups/2/headways/bins/3/vehicles", "1"},
      {"groups/2/headways/bins/4/vehicles", "1"},
      {"groups/2/headways/bins/6/vehicles", "1"},
      {"groups/2/headways/following_closely", R"({"vehicles": 0, "percent": 0.0})"},
      // Headways of 4 s (41) and 12 s (50).
      {"groups/2/free_flowing",
       R"({"headway_at_least": 4, "vehicles": 2, "mean": 45.5, "p50": 41,
           "p85": 50, "over_limit": {"vehicles": 2, "percent": 100.0}})"},
      {"groups/3/headways", "null"},
      {"groups/3/free_flowing", "null"},
      // All vehicles: each direction's own headways, 8 in all.
      {"groups/0/headways/counted", "8"},
      {"groups/0/headways/bins",
       R"([{"at_least": 0, "under": 1, "vehicles": 0}, {"at_least": 1, "under": 2, "vehicles": 1},
           {"at_least": 2, "under": 3, "vehicles": 2}, {"at_least": 3, "under": 4, "vehicles": 1},
           {"at_least": 4, "under": 5, "vehicles": 1}, {"at_least": 5, "under": 10, "vehicles": 1},
           {"at_least": 10, "under": 30, "vehicles": 2},
           {"at_least": 30, "under": null, "vehicles": 0}])"},
      {"groups/0/headways/following_closely", R"({"vehicles": 1, "percent": 12.5})"},
      {"groups/0/free_flowing",
       R"({"headway_at_least": 4, "vehicles": 4, "mean": 41.0, "p50": 40,
           "p85": 50, "over_limit": {"vehicles": 3, "percent": 75.0}})"}}},
    {"FreeFlowOfSixSeconds",
     {},
     interleaved(),
     {.from = "", .to = "", .hours = "", .days = "", .free_flow = "6"},
     {{"groups/1/free_flowing",
       R"({"headway_at_least": 6, "vehicles": 1, "mean": 40.0, "p50": 40,
           "p85": 40, "over_limit": {"vehicles": 1, "percent": 100.0}})"},
      {"groups/0/free_flowing",
       R"({"headway_at_least": 6, "vehicles": 2, "mean": 45.0, "p50": 40,
           "p85": 50, "over_limit": {"vehicles": 2, "percent": 100.0}})"},
      // The headways themselves do not change.
      {"groups/0/headways/counted", "8"}}},
    // 100000 s after the start is 12:16 PM on 06/10: the 27 clock hours from 09:00 AM on 06/09 to
    // 11:59 AM on 06/10 hold no vehicle, a gap, so the vehicle after it has no headway.
    {"GapInsideAHeadway",
     {},
     {at(0, "+", 30),
      at(10, "+", 31),
      {"+", "32", "12:16 PM", "06/10/01", "100000"},
      {"+", "33", "12:16 PM", "06/10/01", "100003"},
      {"-", "40", "12:16 PM", "06/10/01", "100004"}},
     {},
     {{"groups/1/headways/counted", "2"},
      {"groups/1/headways/bins/3/vehicles", "1"},
      {"groups/1/headways/bins/6/vehicles", "1"},
      {"groups/1/headways/bins/7/vehicles", "0"},
      {"groups/1/free_flowing/vehicles", "1"},
      {"groups/2/headways/counted", "0"},
      {"groups/2/headways/following_closely", "null"},
      {"hourly/gaps/0/hours", "27"}}},
    // The windows leave 08:33 out and meet at 08:40. The vehicle of 08:31 is the period's first
    // (the one of 08:30 is outside it); 08:33 lies between those of 08:32 and 08:34; the
    // headway across 08:40 is inside the period.
    {"StudyPeriodEdgeInsideAHeadway",
     {},
     {at(50, "+", 30), at(65, "+", 31), at(70, "+", 32), at(150, "+", 33), at(250, "+", 34),
      at(590, "+", 35), at(605, "+", 36), at(1900, "+", 37)},
     {.from = "",
      .to = "",
      .hours = "08:31-08:33,08:34-08:40,08:40-09:00",
      .days = "",
      .free_flow = ""},
     {{"period/vehicles_in_period", "6"},
      {"groups/1/headways/counted", "4"},
      {"groups/1/headways/bins",
       R"([{"at_least": 0, "under": 1, "vehicles": 0}, {"at_least": 1, "under": 2, "vehicles": 0},
           {"at_least": 2, "under": 3, "vehicles": 0}, {"at_least": 3, "under": 4, "vehicles": 0},
           {"at_least": 4, "under": 5, "vehicles": 0}, {"at_least": 5, "under": 10, "vehicles": 1},
           {"at_least": 10, "under": 30, "vehicles": 1},
           {"at_least": 30, "under": null, "vehicles": 2}])"},
      {"groups/1/free_flowing",
       R"({"headway_at_least": 4, "vehicles": 4, "mean": 34.0, "p50": 33,
           "p85": 36, "over_limit": {"vehicles": 1, "percent": 25.0}})"}}},
    // Stored out of record order: the vehicles of 5 s keep the order stored, so the one of 50 is
    // 0 s behind the one of 40, which is 5 s behind the first.
    {"TwoVehiclesInTheSameSecond",
     {},
     {at(0, "+", 30), at(9, "+", 45), at(5, "+", 40), at(5, "+", 50)},
     {},
     {{"groups/1/headways/counted", "3"},
      {"groups/1/headways/bins/0/vehicles", "1"},
      {"groups/1/headways/bins/4/vehicles", "1"},
      {"groups/1/headways/bins/5/vehicles", "1"},
      {"groups/1/headways/following_closely", R"({"vehicles": 1, "percent": 33.3})"},
      {"groups/1/free_flowing",
       R"({"headway_at_least": 4, "vehicles": 2, "mean": 42.5, "p50": 40,
           "p85": 45, "over_limit": {"vehicles": 2, "percent": 100.0}})"}}},
    {"KphSurveyHeadways",
     kph(),
     {at(0, "-", 60), at(3, "-", 45), at(10, "-", 48), at(40, "-", 52)},
     {},
     {{"unit", R"("km/h")"},
      {"posted_limit", "50"},
      {"groups/2/headways/counted", "3"},
      {"groups/2/headways/bins/3/vehicles", "1"},
      {"groups/2/headways/bins/5/vehicles", "1"},
      {"groups/2/headways/bins/7/vehicles", "1"},
      {"groups/2/free_flowing",
       R"({"headway_at_least": 4, "vehicles": 2, "mean": 50.0, "p50": 48,
           "p85": 52, "over_limit": {"vehicles": 1, "percent": 50.0}})"},
      {"groups/1/headways/counted", "0"},
      {"groups/1/free_flowing/mean", "null"}}},
};

QJsonValue parsed(const char* json) {
    const QByteArray wrapped = QByteArray("[") + json + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.array().at(0);
}

QJsonValue entry(const QJsonValue& root, const char* path) {
    QJsonValue value = root;
    for (const QString& step : QString::fromLatin1(path).split(QLatin1Char('/'))) {
        bool place = false;
        const int index = step.toInt(&place);
        value = place ? value.toArray().at(index) : value.toObject().value(step);
    }
    return value;
}

// As compact JSON, members in order of their names, to compare and to print.
std::string text_of(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

SurveyReport report_of(const HandWorked& c, bool figures_only = false) {
    auto period = read_study_period(c.period);
    EXPECT_TRUE(period.ok()) << (period.ok() ? std::string() : period.error());
    SurveyReport report = testing::survey_report(
        c.header, c.rows, {period.ok() ? *period : StudyPeriod{}, figures_only});
    // Named as the store reads the names: from the corrections trail.
    const std::pair<const char*, const std::optional<std::string>*> named[] = {
        {approaching_name_field, &c.names.approaching}, {receding_name_field, &c.names.receding}};
    for (const auto& [field, name] : named)
        if (*name)
            report.corrections.push_back({"2027-01-05T04:00:00Z", field, std::nullopt, **name});
    report.direction_names = direction_names_of(report.corrections);
    return report;
}

class HandWorkedReport : public ::testing::TestWithParam<HandWorked> {};

TEST_P(HandWorkedReport, JsonHoldsTheFiguresWorkedOutByHand) {
    const HandWorked& c = GetParam();
    const std::string json = report_json(report_of(c));
    const QJsonValue root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    for (const auto& [path, expected] : c.expected)
        EXPECT_EQ(text_of(entry(root, path)), text_of(parsed(expected))) << path;
}

// The figures a site's history keeps are worked out with the report's figures only, at import;
// they are the full report's.
TEST_P(HandWorkedReport, FiguresKeptAreTheReportsOwn) {
    const HandWorked& c = GetParam();
    EXPECT_EQ(survey_figures(report_of(c, true)), survey_figures(report_of(c)));
}

INSTANTIATE_TEST_SUITE_P(Surveys, HandWorkedReport, ::testing::ValuesIn(cases),
                         testing_support::CaseName());

// What the texts say where no peak hour can be, and which days the averages leave out.
TEST(HandWorkedReportTexts, NoPeakHourAndTheDaysLeftOutAreSaid) {
    const SurveyReport forty = report_of(cases[0]);
    const std::vector<FigureLine> peaks = peak_hour_lines(forty);
    ASSERT_EQ(peaks.size(), 8u);
    EXPECT_EQ(peaks[0].values[0], "none: no whole hour");
    EXPECT_EQ(peaks[4].values[3], "none: no whole hour");
    EXPECT_EQ(peaks[3].label, "AM peak hour of fewer than 50 vehicles");

    const SurveyReport start = report_of(cases[1]);
    // Four whole quarters in the PM: a group without a vehicle in them has none, no more.
    EXPECT_EQ(peak_hour_lines(start)[0].values[0], "none: no whole hour");
    EXPECT_EQ(peak_hour_lines(start)[4].values[2], "none");
    EXPECT_EQ(peak_hour_lines(start)[7].values[0], "yes");

    // A vehicle at 01:05 PM every other day from 06/09 to 06/21: six days between without one,
    // each in a run of 47 quiet hours; the note names the first five. The 11th to the 19th are
    // complete, five days of one vehicle.
    std::vector<Row> every_other_day;
    for (const char* date :
         {"06/09/01", "06/11/01", "06/13/01", "06/15/01", "06/17/01", "06/19/01", "06/21/01"})
        every_other_day.push_back({"+", "30", "01:05 PM", date});
    const SurveyReport sparse = testing::survey_report(starting("08:30"), every_other_day);
    EXPECT_EQ(sparse.daily.complete_days, 5u);
    EXPECT_EQ(sparse.daily.average_daily_traffic, 1.0);
    bool named = false;
    for (const std::string& note : report_notes(sparse))
        named = named || note.rfind(
                             "Left out of the complete days: 06/10/2001 (1 day) and "
                             "06/12/2001 (1 day) and 06/14/2001 (1 day) and 06/16/2001 (1 "
                             "day) and 06/18/2001 (1 day) and 1 day more in later runs, ",
                             0) == 0;
    EXPECT_TRUE(named);

    // A period of weekdays leaves out the weekend: its average says so, not that no weekend day
    // is covered whole; the weekdays' says the latter, of a survey of one Saturday.
    auto weekdays =
        read_study_period({.from = "", .to = "", .hours = "", .days = "weekdays", .free_flow = ""});
    ASSERT_TRUE(weekdays.ok());
    const SurveyReport of_weekdays =
        testing::survey_report(starting("00:00"), one_saturday(), {*weekdays});
    const std::vector<LabelledText> parts = week_part_lines(of_weekdays);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[3].second, "none: the study period leaves out weekend days");
    EXPECT_EQ(parts[1].second, "none: no weekday is covered whole");

    const std::vector<std::string> notes = report_notes(report_of(cases[4]));
    bool said = false;
    for (const std::string& note : notes)
        said = said || note.rfind(
                           "Left out of the complete days: 06/10/2001 to 06/13/2001 (4 "
                           "days), covered whole but within a run of 24 clock hours or "
                           "more without a vehicle",
                           0) == 0;
    EXPECT_TRUE(said);
}

// The interleaved survey before, and after it the same vehicles 5 mph faster: the same
// free-flowing vehicles (their headways do not change), + of 33 and 40 then 38 and 45, - of 41 and
// 50 then 46 and 55. Over 35 mph: + 1 of 2 then 2, - 2 then 2, all 3 of 4 then 4.
TEST(HandWorkedComparison, TheFreeFlowingVehiclesOfBothSurveysSideBySide) {
    std::vector<Row> faster = interleaved();
    for (Row& row : faster) row.speed = std::to_string(std::stoi(*row.speed) + 5);
    for (const char* free_flow : {"", "4"}) {
        SCOPED_TRACE(free_flow);
        const HandWorked before{"Before", {}, interleaved(), {"", "", "", "", free_flow}, {}};
        const HandWorked after{"After", {}, faster, {"", "", "", "", free_flow}, {}};
        const std::string json =
            comparison_json(compare_surveys(report_of(before), report_of(after)));
        const QJsonValue root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
        const Entries expected = {
            {"groups/0/free_flowing_mean_difference", "5.0"},
            {"groups/0/free_flowing_p50_difference", "5.0"},
            {"groups/0/free_flowing_p85_difference", "5.0"},
            {"groups/0/free_flowing_over_limit_share_difference", "25.0"},
            {"groups/1/free_flowing_mean_difference", "5.0"},
            {"groups/1/free_flowing_p85_difference", "5.0"},
            {"groups/1/free_flowing_over_limit_share_difference", "50.0"},
            {"groups/2/free_flowing_mean_difference", "5.0"},
            {"groups/2/free_flowing_over_limit_share_difference", "0.0"},
            {"groups/3/free_flowing_mean_difference", "null"},
            {"before/groups/1/free_flowing/vehicles", "2"},
            {"after/groups/1/free_flowing/p85", "45"},
        };
        for (const auto& [path, value] : expected)
            EXPECT_EQ(text_of(entry(root, path)), text_of(parsed(value))) << path;
    }
}

QStringList keys_of(const QJsonValue& value) {
    QStringList keys = value.toObject().keys();
    keys.sort();
    return keys;
}

TEST(HandWorkedReportJson, HeadwaysAndFreeFlowingHoldTheirKeysInEveryGroup) {
    const auto interleaved_case = std::find_if(cases.begin(), cases.end(), [](const HandWorked& c) {
        return std::string(c.name) == "HeadwaysWithBothDirectionsInterleaved";
    });
    ASSERT_NE(interleaved_case, cases.end());
    const std::string json = report_json(report_of(*interleaved_case));
    const QJsonArray groups =
        QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value("groups").toArray();
    ASSERT_EQ(groups.size(), 4);
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        const QJsonObject group = groups.at(g).toObject();
        EXPECT_EQ(keys_of(group.value("headways")),
                  (QStringList{"bins", "counted", "following_closely"}));
        const QJsonArray bins = group.value("headways").toObject().value("bins").toArray();
        ASSERT_EQ(bins.size(), 8);
        for (const QJsonValue& bin : bins)
            EXPECT_EQ(keys_of(bin), (QStringList{"at_least", "under", "vehicles"}));
        EXPECT_TRUE(bins.at(7).toObject().value("under").isNull());
        EXPECT_EQ(keys_of(group.value("headways").toObject().value("following_closely")),
                  (QStringList{"percent", "vehicles"}));
        EXPECT_EQ(
            keys_of(group.value("free_flowing")),
            (QStringList{"headway_at_least", "mean", "over_limit", "p50", "p85", "vehicles"}));
        EXPECT_EQ(keys_of(group.value("free_flowing").toObject().value("over_limit")),
                  (QStringList{"percent", "vehicles"}));
    }
    // Unknown direction has no headways at all.
    EXPECT_TRUE(groups.at(3).toObject().value("headways").isNull());
    EXPECT_TRUE(groups.at(3).toObject().value("free_flowing").isNull());
}

}  // namespace
}  // namespace quarvo
