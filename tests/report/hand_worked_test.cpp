// The report against figures worked out by hand, one small survey a row: each row names entries
// of the report's JSON by their path ("groups/1/headways/counted", "/" between a member and an
// element's place) and the JSON each holds. What the JSON gives, every output gives: they all
// render one figure table.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

#include "report/comparison/compare_surveys.h"
#include "report/comparison/comparison_json.h"
#include "report/survey/kept_survey_figures.h"
#include "report/survey/report.h"
#include "report/survey_documents/report_json.h"
#include "tests/case_name.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Row = testing::SurveyRow;
using testing::HeaderFields;

// A vehicle of the survey's morning (its Header starts at 08:30 on 06/09/2001): `offset` seconds
// from the start, at the minute the survey's clock gives it.
Row at(int offset, const char* direction, int speed) {
    const int minutes = 8 * 60 + 30 + offset / 60;
    auto two = [](int n) { return std::to_string(n / 10) + std::to_string(n % 10); };
    const std::string time = two(minutes / 60) + ":" + two(minutes % 60) + " AM";
    return {direction, std::to_string(speed), time, "06/09/01", std::to_string(offset)};
}

using Entries = std::vector<std::pair<const char*, const char*>>;

struct HandWorked {
    const char* name;
    HeaderFields header;
    std::vector<Row> rows;
    PeriodTexts period;  // as the options give it
    Entries expected;
};
QUARVO_PRINT_CASE_BY_NAME(HandWorked)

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
    {"KphSurvey",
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
    return testing::survey_report(c.header, c.rows,
                                  {period.ok() ? *period : StudyPeriod{}, figures_only});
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
    const std::string json = report_json(report_of(cases.front()));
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
