// Two surveys before and after, on small tables worked out by hand.

#include "report/comparison/compare_surveys.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/comparison/comparison_figures.h"
#include "report/comparison/comparison_json.h"
#include "tests/case_name.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

struct Survey {
    std::string batch;
    std::string mode;
    std::string posted;
    std::vector<int> speeds;  // all approaching
};

// The survey at Elm Rd, each vehicle at 08:45 AM.
SurveyReport report_of(const Survey& s) {
    std::vector<testing::SurveyRow> rows;
    for (int speed : s.speeds) rows.push_back({"+", std::to_string(speed), "08:45 AM"});
    return testing::survey_report(
        {.batch = s.batch, .location = "Elm Rd", .posted = s.posted, .mode = s.mode}, rows);
}

// Each speed as many times as given: {{30, 10}, {32, 10}}.
std::vector<int> repeated(std::initializer_list<std::pair<int, int>> speeds) {
    std::vector<int> all;
    for (const auto& [speed, times] : speeds)
        all.insert(all.end(), static_cast<std::size_t>(times), speed);
    return all;
}

struct Expected {
    std::optional<double> mean;
    std::optional<Interval> mean_ci;
    std::optional<double> p50, p85;
    std::optional<double> share;
    std::optional<Interval> share_ci;
    std::optional<Interval> p50_ci, p85_ci;
};

struct Case {
    const char* name;
    Survey before, after;
    Expected all;                    // the approaching vehicles are the same ones
    std::vector<std::string> notes;  // the start of notes that must be there
};
QUARVO_PRINT_CASE_BY_NAME(Case)

// The share intervals are Newcombe's, from the Wilson intervals worked out apart (the published
// figures are checked in confidence_intervals_test); the percentile intervals as that test works
// them out.
const Case cases[] = {
    // Means 32 and 28, variances 4 and 4: Welch's interval -4 +- 2.776445 x sqrt(8/3). Over 31:
    // 2 of 3 before (Wilson 0.2077 to 0.9385), none of 3 after (0 to 0.5615).
    {"TheSameLimit",
     {"A", "MPH", "31", {30, 32, 34}},
     {"B", "MPH", "31", {26, 28, 30}},
     {-4, Interval{-8.533916, 0.533916}, -4, -4, -200.0 / 3, Interval{-93.850806, 5.856875},
      std::nullopt, std::nullopt},
     {"Differences are after minus before: batch B (after) minus batch A (before).",
      "- receding: no speed is compared, as neither survey has a vehicle with a measured speed",
      "All vehicles: the intervals of the p50 and p85 differences need 20 measured vehicles in "
      "each survey (3 before, 3 after)."}},
    // The same speeds under limits of 35 and 45: 3 of 4 over before, 2 of 4 after. The means'
    // interval: variances 500/3 each, 6 degrees of freedom, t = 2.446912.
    {"DifferentLimits",
     {"A", "MPH", "35", {30, 40, 50, 60}},
     {"B", "MPH", "45", {30, 40, 50, 60}},
     {0, Interval{-22.337148, 22.337148}, 0, 0, -25, Interval{-65.528666, 31.955725}, std::nullopt,
      std::nullopt},
     {"The surveys have different posted limits (35 mph before, 45 mph after): each share over "
      "the limit is taken against its own survey's limit."}},
    // mph against km/h: no speed is compared, each share against its own limit.
    {"DifferentUnits",
     {"A", "MPH", "35", {30, 40}},
     {"B", "KPH", "56", {50, 60}},
     {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, Interval{-57.341947, 57.341947},
      std::nullopt, std::nullopt},
     {"The surveys measure speeds in different units (mph before, km/h after)",
      "The surveys have different posted limits (35 mph before, 56 km/h after)"}},
    // One vehicle before: a difference but no interval of the mean. The share: 1 of 1 over
    // before, none of 2 after; the interval reaches -100 but has a width.
    {"OneVehicle",
     {"A", "MPH", "35", {40}},
     {"B", "MPH", "35", {30, 34}},
     {-8, std::nullopt, -10, -6, -100, Interval{-100, 3.054731}, std::nullopt, std::nullopt},
     {"All vehicles: the interval of the mean difference needs two measured vehicles in each "
      "survey.",
      "All vehicles: the intervals of the p50 and p85 differences need 20 measured vehicles in "
      "each survey (1 before, 2 after)."}},
    // Twenty each, the worked fixture of confidence_intervals_test: p50 -1.5 +- 1.4031 of the
    // speeds driven, p85 -1.15 +- 1.0020; the nearest-rank differences -1 and -1 inside. Over
    // 30: 10 of 20 before, 4 of 20 after.
    {"TwentyEach",
     {"A", "MPH", "30", repeated({{29, 5}, {30, 5}, {31, 5}, {32, 5}})},
     {"B", "MPH", "30", repeated({{27, 4}, {28, 4}, {29, 4}, {30, 4}, {31, 4}})},
     {-1.5, Interval{-2.338726, -0.661274}, -1, -1, -30, Interval{-53.350350, -0.513593},
      Interval{-2.903121, -0.096879}, Interval{-2.152029, -0.147971}},
     {"The 95 % intervals of the p50 and p85 differences are of the percentile speeds driven"}},
    // The median vehicle is the last at 30 before and the first at 31 after: the nearest-rank
    // median moves by 1, the medians of the speeds driven by 0.01 only.
    {"WholeNumbersMoveFurther",
     {"A", "MPH", "30", repeated({{30, 100}, {31, 100}})},
     {"B", "MPH", "30", repeated({{30, 99}, {31, 101}})},
     {0.005, Interval{-0.093541, 0.103541}, 1, 0, 0.5, Interval{-9.213467, 10.200142},
      Interval{-0.186096, 0.205874}, Interval{-0.134016, 0.143980}},
     {"All vehicles: the p50 difference by nearest rank, +1, lies above its 95 % interval (-0.19 "
      "to +0.21), which is built around the estimate +0.01 of the speeds driven."}},
};

class Comparison : public ::testing::TestWithParam<Case> {};

void expect_near(const std::optional<double>& actual, const std::optional<double>& expected,
                 const char* what) {
    EXPECT_EQ(actual.has_value(), expected.has_value()) << what;
    if (actual && expected) {
        EXPECT_NEAR(*actual, *expected, 1e-4) << what;
    }
}

void expect_near(const std::optional<Interval>& actual, const std::optional<Interval>& expected,
                 const char* what) {
    EXPECT_EQ(actual.has_value(), expected.has_value()) << what;
    if (!actual || !expected) return;
    EXPECT_NEAR(actual->low, expected->low, 1e-4) << what;
    EXPECT_NEAR(actual->high, expected->high, 1e-4) << what;
}

TEST_P(Comparison, DifferencesAndIntervalsAsWorkedOutByHand) {
    const Case& c = GetParam();
    const SurveyComparison comparison = compare_surveys(report_of(c.before), report_of(c.after));
    for (ReportDirection d : {ReportDirection::All, ReportDirection::Approaching}) {
        SCOPED_TRACE(std::string(direction_words(d)));
        const GroupComparison& g = comparison.group(d);
        expect_near(g.mean_difference, c.all.mean, "mean");
        expect_near(g.mean_difference_ci95, c.all.mean_ci, "mean interval");
        expect_near(g.p50_difference, c.all.p50, "p50");
        expect_near(g.p85_difference, c.all.p85, "p85");
        expect_near(g.over_limit_share_difference, c.all.share, "share");
        expect_near(g.over_limit_share_difference_ci95, c.all.share_ci, "share interval");
        expect_near(g.p50_difference_ci95, c.all.p50_ci, "p50 interval");
        expect_near(g.p85_difference_ci95, c.all.p85_ci, "p85 interval");
    }
    // Nobody receded in either survey.
    const GroupComparison& receding = comparison.group(ReportDirection::Receding);
    EXPECT_FALSE(receding.mean_difference.has_value());
    EXPECT_FALSE(receding.over_limit_share_difference.has_value());
    for (const std::string& start : c.notes) {
        bool found = false;
        for (const std::string& note : comparison.notes) found = found || note.rfind(start, 0) == 0;
        EXPECT_TRUE(found) << start;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Comparison, ::testing::ValuesIn(cases),
                         testing_support::CaseName());

TEST(ComparisonLines, TheShownTextsSideBySide) {
    const SurveyComparison comparison =
        compare_surveys(report_of(cases[0].before), report_of(cases[0].after));
    EXPECT_EQ(comparison_title(comparison), "Before and after: batch A against batch B");
    const std::vector<GroupComparisonLines> groups = comparison_lines(comparison);
    ASSERT_EQ(groups.size(), 4u);
    std::map<std::string, ComparisonLine> lines;
    for (const ComparisonLine& line : groups[0].lines) lines[line.label] = line;
    EXPECT_EQ(lines["Mean speed"].before, "32.0");
    EXPECT_EQ(lines["Mean speed"].after, "28.0");
    EXPECT_EQ(lines["Mean speed"].unit, "mph");
    EXPECT_EQ(difference_cell(lines["Mean speed"]), "-4.00 (-8.53 to +0.53)");
    EXPECT_EQ(difference_cell(lines["85th percentile speed"]), "-4");
    const ComparisonLine& over = lines["Over the posted limit, share (vehicles)"];
    EXPECT_EQ(over.before, "66.7 (2)");
    EXPECT_EQ(over.after, "0.0 (0)");
    EXPECT_EQ(over.unit, "%");
    EXPECT_EQ(difference_cell(over), "-66.67 (-93.85 to +5.86)");
    EXPECT_EQ(difference_cell(lines["Standard deviation (sample, n-1)"]), "");

    // Twenty vehicles each: the percentiles' differences with their intervals, in every view.
    const SurveyComparison twenty =
        compare_surveys(report_of(cases[4].before), report_of(cases[4].after));
    std::map<std::string, ComparisonLine> twenty_lines;
    const std::vector<GroupComparisonLines> twenty_groups = comparison_lines(twenty);
    for (const ComparisonLine& line : twenty_groups[1].lines) twenty_lines[line.label] = line;
    // The nearest-rank differences stand alone; each interval stands with the estimate it is
    // built on, the difference of the percentiles of the speeds driven, in the line after.
    EXPECT_EQ(difference_cell(twenty_lines["50th percentile speed (median)"]), "-1");
    EXPECT_EQ(difference_cell(twenty_lines["85th percentile speed"]), "-1");
    const ComparisonLine& p50 =
        twenty_lines["50th percentile speed (median), estimate of the speeds driven"];
    EXPECT_EQ(p50.before, "");
    EXPECT_EQ(difference_cell(p50), "-1.50 (-2.90 to -0.10)");
    const ComparisonLine& p85 =
        twenty_lines["85th percentile speed, estimate of the speeds driven"];
    EXPECT_EQ(difference_cell(p85), "-1.15 (-2.15 to -0.15)");
    EXPECT_EQ(p85.interval_low, "-2.15");
    EXPECT_EQ(p85.interval_high, "-0.15");

    // Two units: each value says its own.
    const SurveyComparison units =
        compare_surveys(report_of(cases[2].before), report_of(cases[2].after));
    const std::vector<GroupComparisonLines> unit_groups = comparison_lines(units);
    for (const ComparisonLine& line : unit_groups[0].lines)
        if (line.label == "Mean speed") {
            EXPECT_EQ(line.before, "35.0 mph");
            EXPECT_EQ(line.after, "55.0 km/h");
            EXPECT_EQ(line.unit, "");
            EXPECT_EQ(line.difference, "");
        }

    // The histograms as shares, bin by bin over both surveys' bins.
    const std::vector<ComparisonLine> bins = compared_histogram_lines(comparison);
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(bins[0].label, "over 25 to 30");
    EXPECT_EQ(bins[0].before, "33.3");
    EXPECT_EQ(bins[0].after, "100.0");
    EXPECT_EQ(bins[1].label, "over 30 to 35");
    EXPECT_EQ(bins[1].before, "66.7");
    EXPECT_EQ(bins[1].after, "0.0");
}

TEST(ComparisonJson, TheKeysScriptsRead) {
    const SurveyComparison comparison =
        compare_surveys(report_of(cases[3].before), report_of(cases[3].after));
    QJsonParseError error;
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(comparison_json(comparison)), &error)
            .object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(json.keys(), (QStringList{"after", "before", "groups", "notes"}));
    const QJsonObject before = json["before"].toObject();
    EXPECT_EQ(before.keys(),
              (QStringList{"batch", "download", "groups", "period", "posted_limit", "unit"}));
    EXPECT_TRUE(before["download"].isNull()) << "a survey without a raw dump";
    EXPECT_EQ(before["batch"].toString(), "A");
    EXPECT_EQ(before["posted_limit"].toInt(), 35);
    EXPECT_EQ(before["unit"].toString(), "mph");
    const QJsonArray survey_groups = before["groups"].toArray();
    ASSERT_EQ(survey_groups.size(), 4);
    EXPECT_EQ(survey_groups[0].toObject()["mean"].toDouble(), 40);
    EXPECT_TRUE(survey_groups[0].toObject()["standard_deviation"].isNull());

    const QJsonArray groups = json["groups"].toArray();
    ASSERT_EQ(groups.size(), 4);
    const QJsonObject all = groups[0].toObject();
    EXPECT_EQ(all.keys(), (QStringList{"compliance_share_difference",
                                       "compliance_share_difference_ci95",
                                       "direction",
                                       "few_vehicles",
                                       "free_flowing_mean_difference",
                                       "free_flowing_mean_difference_ci95",
                                       "free_flowing_over_limit_share_difference",
                                       "free_flowing_over_limit_share_difference_ci95",
                                       "free_flowing_p50_difference",
                                       "free_flowing_p50_difference_ci95",
                                       "free_flowing_p85_difference",
                                       "free_flowing_p85_difference_ci95",
                                       "mean_difference",
                                       "mean_difference_ci95",
                                       "over_limit_share_difference",
                                       "over_limit_share_difference_ci95",
                                       "p50_difference",
                                       "p50_difference_ci95",
                                       "p50_difference_estimate",
                                       "p85_difference",
                                       "p85_difference_ci95",
                                       "p85_difference_estimate"}));
    EXPECT_EQ(all["direction"].toString(), "all");
    EXPECT_EQ(all["mean_difference"].toDouble(), -8);
    EXPECT_TRUE(all["mean_difference_ci95"].isNull());
    EXPECT_EQ(all["p50_difference"].toDouble(), -10);
    EXPECT_EQ(all["over_limit_share_difference"].toDouble(), -100);
    // One vehicle against two: a real interval, not -100 to -100.
    EXPECT_EQ(all["over_limit_share_difference_ci95"].toArray(), (QJsonArray{-100, 3.05}));
    EXPECT_TRUE(all["p50_difference_ci95"].isNull());
    EXPECT_TRUE(all["p85_difference_ci95"].isNull());
    EXPECT_TRUE(all["p50_difference_estimate"].isNull());
    EXPECT_TRUE(all["p85_difference_estimate"].isNull());
    EXPECT_EQ(groups[2].toObject()["direction"].toString(), "-");
    EXPECT_TRUE(groups[2].toObject()["mean_difference"].isNull());
    EXPECT_GE(json["notes"].toArray().size(), 3);

    // Twenty each: both percentile intervals.
    const QJsonObject twenty =
        QJsonDocument::fromJson(QByteArray::fromStdString(comparison_json(compare_surveys(
                                    report_of(cases[4].before), report_of(cases[4].after)))))
            .object()["groups"]
            .toArray()[0]
            .toObject();
    EXPECT_EQ(twenty["p50_difference_ci95"].toArray(), (QJsonArray{-2.90, -0.10}));
    EXPECT_EQ(twenty["p85_difference_ci95"].toArray(), (QJsonArray{-2.15, -0.15}));
    EXPECT_EQ(twenty["p50_difference_estimate"].toDouble(), -1.50);
    EXPECT_EQ(twenty["p85_difference_estimate"].toDouble(), -1.15);
}

TEST(ComparisonJson, ADifferenceThatRoundsToZeroHasNoSign) {
    // Means 30.505 and 30.5: -0.005 less a little, which rounds to zero.
    const SurveyComparison comparison =
        compare_surveys(report_of({"A", "MPH", "30", repeated({{30, 99}, {31, 101}})}),
                        report_of({"B", "MPH", "30", repeated({{30, 100}, {31, 100}})}));
    ASSERT_LT(*comparison.group(ReportDirection::All).mean_difference, 0);
    const std::string json = comparison_json(comparison);
    EXPECT_NE(json.find("\"mean_difference\": 0.00,"), std::string::npos) << json;
    EXPECT_EQ(json.find("-0.00"), std::string::npos) << json;
}

// A direction measured in one survey only: the note names the survey that has its speeds.
TEST(ComparisonNotes, NameTheSurveyWithSpeeds) {
    auto with_receding = [](const std::string& batch, bool receding) {
        std::vector<testing::SurveyRow> rows = {{"+", "30", "08:45 AM"}};
        if (receding) rows.push_back({"-", "40", "08:46 AM"});
        rows.push_back({"?", std::nullopt, "08:47 AM"});  // a vehicle without a speed
        return testing::survey_report({.batch = batch}, rows);
    };
    struct SurveyCase {
        bool before_recedes, after_recedes;
        std::string note;
    };
    const SurveyCase surveys[] = {
        {false, true,
         "- receding: no speed is compared, as only batch 060901-C has a vehicle with a "
         "measured speed there."},
        {true, false,
         "- receding: no speed is compared, as only batch 060901-B has a vehicle with a "
         "measured speed there."},
        {false, false,
         "- receding: no speed is compared, as neither survey has a vehicle with a measured "
         "speed there."},
    };
    for (const SurveyCase& c : surveys) {
        const SurveyComparison comparison =
            compare_surveys(with_receding("060901-B", c.before_recedes),
                            with_receding("060901-C", c.after_recedes));
        const auto& notes = comparison.notes;
        EXPECT_NE(std::find(notes.begin(), notes.end(), c.note), notes.end()) << c.note;
        // The unknown direction has vehicles in both, but no speed in either.
        EXPECT_NE(std::find(notes.begin(), notes.end(),
                            "? unknown: no speed is compared, as neither survey has a vehicle "
                            "with a measured speed there."),
                  notes.end());
    }
}

}  // namespace
}  // namespace quarvo
