// How the outputs head the groups of surveys that name their directions; the names' figures
// worked out by hand are rows of hand_worked_test.cpp.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "database/direction_names.h"
#include "report/survey/report.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

// The headings every output gives the groups of a survey that names its directions.
TEST(DirectionWords, ASurveyNamingItsDirectionsHeadsThemSo) {
    SurveyReport report = testing::survey_report({}, {{"+", "30"}, {"-", "34"}});
    EXPECT_EQ(report.group_words(ReportDirection::Approaching), "+ approaching");
    report.direction_names = {std::string("Northbound"), std::nullopt};
    EXPECT_EQ(report.group_words(ReportDirection::Approaching), "+ Northbound");
    EXPECT_EQ(report.group_words(ReportDirection::Receding), "- receding");
    EXPECT_EQ(report.group_words(ReportDirection::Unknown), "? unknown");
    EXPECT_EQ(report.group_words(ReportDirection::All), "All vehicles");
}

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
