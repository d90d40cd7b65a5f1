// The report of a survey that names its directions, against figures worked out by hand: each
// row names entries of the report's JSON by their path ("groups/1/compliance", "/" between a
// member and an element's place) and the JSON each holds.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/direction_names.h"
#include "report/survey/report.h"
#include "report/survey_documents/report_json.h"
#include "tests/case_name.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Row = testing::SurveyRow;

// A vehicle `offset` seconds after the survey's start (08:30 AM on 06/09/2001).
Row at(int offset, const char* direction, int speed) {
    const int minutes = 8 * 60 + 30 + offset / 60;
    auto two = [](int n) { return std::to_string(n / 10) + std::to_string(n % 10); };
    const std::string time = two(minutes / 60) + ":" + two(minutes % 60) + " AM";
    return {direction, std::to_string(speed), time, "06/09/01", std::to_string(offset)};
}

using Entries = std::vector<std::pair<const char*, const char*>>;

struct NamedSurvey {
    const char* name;
    std::vector<Row> rows;
    DirectionNames names;  // as `quarvo edit --approaching/--receding` keeps them
    Entries expected;
};
QUARVO_PRINT_CASE_BY_NAME(NamedSurvey)

const std::vector<NamedSurvey> cases = {
    // + 30, 36, 40 and - 34, 35 at a limit of 35: the names change no figure.
    {"CompassNames",
     {at(0, "+", 30), at(5, "+", 36), at(9, "+", 40), at(12, "-", 34), at(20, "-", 35)},
     {std::string("Northbound"), std::string("Southbound")},
     {{"direction_names", R"({"+": "Northbound", "-": "Southbound"})"},
      {"groups/1/direction", R"("+")"},
      {"groups/2/direction", R"("-")"},
      {"corrections/0/field", R"("Approaching_Name")"},
      {"corrections/0/old", "null"},
      {"groups/1/over_limit", R"({"vehicles": 2, "percent": 66.7})"},
      // Compliance: at or under the limit, the rest of the measured vehicles.
      {"groups/1/compliance", R"({"vehicles": 1, "percent": 33.3})"},
      {"groups/2/compliance", R"({"vehicles": 2, "percent": 100.0})"},
      {"groups/0/compliance", R"({"vehicles": 3, "percent": 60.0})"}}},
    // One direction named: the other is absent, not empty.
    {"OneCompassName",
     {at(0, "+", 30), at(12, "-", 34)},
     {std::nullopt, std::string("Westbound")},
     {{"direction_names", R"({"-": "Westbound"})"}, {"groups/2/compliance/vehicles", "1"}}},
    // None named: no member at all.
    {"NoCompassName", {at(0, "+", 30)}, {}, {{"direction_names", "null"}}},
};

QJsonValue parsed(const char* json) {
    const QByteArray wrapped = QByteArray("[") + json + "]";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.array().at(0);
}

// The entry at `path`; null where there is none.
QJsonValue entry(const QJsonValue& root, const char* path) {
    QJsonValue value = root;
    for (const QString& step : QString::fromLatin1(path).split(QLatin1Char('/'))) {
        bool place = false;
        const int index = step.toInt(&place);
        value = place ? value.toArray().at(index) : value.toObject().value(step);
    }
    return value.isUndefined() ? QJsonValue() : value;
}

std::string text_of(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

// Named as the store reads the names: from the corrections trail.
SurveyReport report_of(const NamedSurvey& c) {
    SurveyReport report = testing::survey_report({}, c.rows);
    const std::pair<const char*, const std::optional<std::string>*> named[] = {
        {approaching_name_field, &c.names.approaching}, {receding_name_field, &c.names.receding}};
    for (const auto& [field, name] : named)
        if (*name)
            report.corrections.push_back({"2027-01-05T04:00:00Z", field, std::nullopt, **name});
    report.direction_names = direction_names_of(report.corrections);
    return report;
}

class HandWorkedNames : public ::testing::TestWithParam<NamedSurvey> {};

TEST_P(HandWorkedNames, JsonHoldsTheNamesAndTheFiguresWorkedOutByHand) {
    const NamedSurvey& c = GetParam();
    const SurveyReport report = report_of(c);
    const QJsonValue root =
        QJsonDocument::fromJson(QByteArray::fromStdString(report_json(report))).object();
    for (const auto& [path, expected] : c.expected)
        EXPECT_EQ(text_of(entry(root, path)), text_of(parsed(expected))) << path;
    // Each output's heading of the directions.
    EXPECT_EQ(report.group_words(ReportDirection::Approaching),
              c.names.approaching ? "+ " + *c.names.approaching : "+ approaching");
    EXPECT_EQ(report.group_words(ReportDirection::Receding),
              c.names.receding ? "- " + *c.names.receding : "- receding");
    EXPECT_EQ(report.group_words(ReportDirection::Unknown), "? unknown");
}

INSTANTIATE_TEST_SUITE_P(Surveys, HandWorkedNames, ::testing::ValuesIn(cases),
                         testing_support::CaseName());

// Surveys side by side: a name all of them give stands alone; names that differ, each once.
TEST(DirectionWords, SurveysSideBySideSayEachNameOnce) {
    const DirectionNames north{std::string("Northbound"), std::nullopt};
    const DirectionNames east{std::string("Eastbound"), std::nullopt};
    const DirectionNames none{};
    const auto plus = ReportDirection::Approaching;
    EXPECT_EQ(direction_words(plus, std::vector<DirectionNames>{north, north}), "+ Northbound");
    EXPECT_EQ(direction_words(plus, std::vector<DirectionNames>{north, none}),
              "+ Northbound / approaching");
    EXPECT_EQ(direction_words(plus, std::vector<DirectionNames>{none, east, north, east}),
              "+ approaching / Eastbound / Northbound");
    EXPECT_EQ(direction_words(plus, std::vector<DirectionNames>{none, none}), "+ approaching");
    EXPECT_EQ(direction_words(ReportDirection::Receding, std::vector<DirectionNames>{north}),
              "- receding");
    EXPECT_EQ(direction_words(ReportDirection::All, std::vector<DirectionNames>{north}),
              "All vehicles");
}

}  // namespace
}  // namespace quarvo
