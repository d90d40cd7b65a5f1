// The survey report's figures on small tables worked out by hand.

#include "report/survey/report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/survey/report_figures.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Row = testing::SurveyRow;
using testing::survey_report;
using testing::with_speeds;

// The survey's header: Elm Rd, from 08:30 on 06/09/2001, a limit of 35 mph.
const testing::HeaderFields elm_rd{.location = "Elm Rd"};

// The summary's worked example: 28 30 33 35 36 40 41 45 52 63 at a limit of 35, all at the rows'
// default clock time, 08:30 AM on 06/09/01.
std::vector<Row> worked_example() {
    std::vector<Row> rows;
    for (const Row& row : testing::worked_rows()) rows.push_back({row.direction, row.speed});
    return rows;
}

struct Expected {
    const char* name;
    ReportDirection direction;
    std::size_t vehicles;
    std::size_t measured;
    double mean;
    std::optional<double> deviation;  // to one decimal
    double minimum, maximum;
    std::array<double, 4> percentiles;  // 15th, 50th, 85th, 95th
    double pace_low;
    std::size_t pace_vehicles;
    double pace_percent;
    std::size_t over_limit;
};

void expect_group(const SurveyReport& report, const Expected& e) {
    SCOPED_TRACE(e.name);
    const GroupFigures& group = report.group(e.direction);
    EXPECT_EQ(group.vehicles, e.vehicles);
    EXPECT_EQ(group.measured, e.measured);
    ASSERT_TRUE(group.speeds.has_value());
    const SpeedFigures& s = *group.speeds;
    EXPECT_NEAR(s.mean, e.mean, 1e-9);
    EXPECT_EQ(s.standard_deviation.has_value(), e.deviation.has_value());
    if (s.standard_deviation && e.deviation) {
        EXPECT_EQ(one_decimal(*s.standard_deviation), one_decimal(*e.deviation));
    }
    EXPECT_EQ(s.minimum, e.minimum);
    EXPECT_EQ(s.maximum, e.maximum);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.percentiles[i], e.percentiles[i]) << report_percentiles[i] << "th";
    EXPECT_EQ(s.pace.low, e.pace_low);
    EXPECT_EQ(s.pace.high, e.pace_low + 10);
    EXPECT_EQ(s.pace.share.vehicles, e.pace_vehicles);
    EXPECT_DOUBLE_EQ(s.pace.share.percent, e.pace_percent);
    ASSERT_TRUE(group.over_limit.has_value());
    EXPECT_EQ(group.over_limit->vehicles, e.over_limit);
}

TEST(ReportFigures, TheWorkedExampleInEveryDirection) {
    const SurveyReport report = survey_report(elm_rd, worked_example());
    // Pace: 28 to under 38 and 33 to under 43 both hold five; the lower one is given.
    const Expected cases[] = {
        {"all",
         ReportDirection::All,
         10,
         10,
         40.3,
         10.7088,
         28,
         63,
         {30, 36, 52, 63},
         28,
         5,
         50,
         6},
        {"+",
         ReportDirection::Approaching,
         6,
         6,
         241.0 / 6,
         12.8284,
         28,
         63,
         {28, 35, 63, 63},
         28,
         3,
         50,
         3},
        {"-",
         ReportDirection::Receding,
         3,
         3,
         42,
         9.5394,
         33,
         52,
         {33, 41, 52, 52},
         33,
         2,
         200.0 / 3,
         2},
        // A single vehicle: every percentile is its speed and there is no sample deviation.
        {"?",
         ReportDirection::Unknown,
         1,
         1,
         36,
         std::nullopt,
         36,
         36,
         {36, 36, 36, 36},
         36,
         1,
         100,
         1},
    };
    for (const Expected& e : cases) expect_group(report, e);
    EXPECT_EQ(report.unit, "mph");
    EXPECT_EQ(report.limit, 35);
    EXPECT_EQ(report.other_direction, 0u);
}

TEST(ReportFigures, BandsAreThoseOfTheSummaryRowForEachMode) {
    struct Case {
        const char* mode;
        std::vector<std::size_t> counts;
        std::vector<int32_t> lows;
    };
    const Case cases[] = {
        {"MPH", {2, 2, 0, 1, 0, 1}, {35, 40, 45, 50, 55, 60}},
        {"KPH", {4, 1, 1, 0, 0, 0}, {35, 45, 55, 65, 75, 85}},
        {"mph", {}, {}},  // neither mode: no bands, as the summary counts none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const SurveyReport report =
            survey_report({.location = "Elm Rd", .mode = c.mode}, worked_example());
        const std::vector<SpeedBand>& bands = report.group(ReportDirection::All).bands;
        EXPECT_EQ(bands.size(), c.counts.size());
        if (bands.size() != c.counts.size()) continue;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            EXPECT_EQ(bands[b].share.vehicles, c.counts[b]) << bands[b].field;
            EXPECT_EQ(bands[b].low, c.lows[b]) << bands[b].field;
            EXPECT_EQ(bands[b].high.has_value(), b < 5);
        }
        EXPECT_EQ(report.group(ReportDirection::All).over_limit->vehicles, 6u);
    }
    EXPECT_EQ(survey_report({.location = "Elm Rd", .mode = "KPH"}, worked_example()).unit, "km/h");
    EXPECT_EQ(survey_report({.location = "Elm Rd", .mode = "mph"}, worked_example()).unit, "");
}

TEST(ReportFigures, PercentilesByNearestRankWithoutInterpolation) {
    struct Case {
        const char* name;
        std::vector<int> speeds;
        std::array<double, 4> percentiles;
    };
    const Case cases[] = {
        // 85 % of 20 is rank 17 exactly, not 18 through a rounding of 0.85 x 20.
        {"1 to 20",
         {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         {3, 10, 17, 19}},
        {"two", {50, 30}, {30, 30, 50, 50}},
        {"ties", {30, 30, 30, 40, 40, 50, 50, 50}, {30, 40, 50, 50}},
        {"all equal", {40, 40, 40, 40}, {40, 40, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurveyReport report = survey_report(elm_rd, with_speeds(c.speeds));
        const auto& speeds = report.group(ReportDirection::All).speeds;
        EXPECT_TRUE(speeds.has_value());
        if (!speeds.has_value()) continue;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(speeds->percentiles[i], c.percentiles[i]);
    }
}

TEST(ReportFigures, PaceAndDeviationOnTiesAndEqualSpeeds) {
    struct Case {
        const char* name;
        std::vector<int> speeds;
        double pace_low;
        std::size_t pace_vehicles;
        double deviation;
    };
    const Case cases[] = {
        // 20 to under 30 and 35 to under 45 hold two each: the lower range is the pace.
        {"tie", {20, 21, 35, 36}, 20, 2, 8.6795},
        // The upper bound is excluded: 30 is not in 20 to under 30.
        {"upper bound excluded", {20, 29, 30, 31, 39}, 29, 3, 6.7602},
        {"all equal", {40, 40, 40, 40}, 40, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurveyReport report = survey_report(elm_rd, with_speeds(c.speeds));
        const auto& speeds = report.group(ReportDirection::All).speeds;
        EXPECT_TRUE(speeds.has_value());
        if (!speeds.has_value()) continue;
        EXPECT_EQ(speeds->pace.low, c.pace_low);
        EXPECT_EQ(speeds->pace.share.vehicles, c.pace_vehicles);
        EXPECT_TRUE(speeds->standard_deviation.has_value());
        if (!speeds->standard_deviation.has_value()) continue;
        EXPECT_NEAR(*speeds->standard_deviation, c.deviation, 1e-4);
    }
}

TEST(ReportFigures, AnEmptyBatchHasNothingToReport) {
    const SurveyReport report = survey_report(elm_rd, {});
    EXPECT_TRUE(report.nothing_to_report());
    for (const GroupFigures& group : report.groups) {
        EXPECT_EQ(group.vehicles, 0u);
        EXPECT_FALSE(group.speeds.has_value());
    }
    EXPECT_TRUE(report.histogram.empty());
    EXPECT_TRUE(report.hourly.hours.empty());
    EXPECT_FALSE(report.hourly.peak[0].has_value());
    EXPECT_EQ(report_notes(report),
              std::vector<std::string>{
                  "There is nothing to report: batch 060901-A has no vehicle records."});
}

TEST(ReportFigures, VehiclesWithoutASpeedCountOnlyAsVehicles) {
    std::vector<Row> rows = with_speeds({30, 40});
    rows.push_back({"-", std::nullopt});
    rows.push_back({"+", std::nullopt});
    rows.push_back({"*", "50"});  // a direction of no group
    const SurveyReport report = survey_report(elm_rd, rows);
    const GroupFigures& all = report.group(ReportDirection::All);
    EXPECT_EQ(all.vehicles, 5u);
    EXPECT_EQ(all.measured, 3u);
    EXPECT_EQ(all.speeds->mean, 40);
    EXPECT_DOUBLE_EQ(all.over_limit->percent, 200.0 / 3);
    EXPECT_EQ(report.group(ReportDirection::Approaching).vehicles, 3u);
    EXPECT_EQ(report.group(ReportDirection::Approaching).measured, 2u);
    // The receding group has a vehicle but no speed figure at all.
    EXPECT_EQ(report.group(ReportDirection::Receding).vehicles, 1u);
    EXPECT_FALSE(report.group(ReportDirection::Receding).speeds.has_value());
    EXPECT_EQ(report.other_direction, 1u);
    const std::vector<std::string> notes = report_notes(report);
    auto noted = [&](const std::string& start) {
        for (const std::string& note : notes)
            if (note.rfind(start, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(noted("2 vehicles have no measured speed"));
    EXPECT_TRUE(noted("1 vehicle has a direction other than +, - and ?"));
    EXPECT_TRUE(noted("Percentiles by nearest rank"));
}

TEST(ReportFigures, HistogramBinsIncludeTheirUpperEdge) {
    const SurveyReport report = survey_report(elm_rd, worked_example());
    std::vector<std::pair<double, std::size_t>> bins;
    for (const HistogramBin& bin : report.histogram) {
        EXPECT_EQ(bin.high, bin.low + 5);
        bins.emplace_back(bin.low, bin.vehicles);
    }
    EXPECT_EQ(bins, (std::vector<std::pair<double, std::size_t>>{
                        {25, 2}, {30, 2}, {35, 2}, {40, 2}, {45, 0}, {50, 1}, {55, 0}, {60, 1}}));
    EXPECT_EQ(bin_label(report.histogram[2]), "over 35 to 40");

    // A speed far beyond the rest goes into an open last bin instead of a thousand empty ones.
    const SurveyReport far = survey_report(elm_rd, with_speeds({30, 100000}));
    ASSERT_EQ(far.histogram.size(), histogram_bins_at_most);
    EXPECT_TRUE(far.histogram.back().open_ended);
    EXPECT_EQ(far.histogram.back().vehicles, 1u);
    EXPECT_EQ(far.histogram.front().vehicles, 1u);
}

TEST(ReportHourlyVolume, ClockHoursRunInDateOrderAcrossMidnight) {
    const std::vector<Row> rows = {
        // Out of order on purpose: the order of the rows does not matter.
        {"+", "30", "12:05 AM", "06/10/01"}, {"+", "31", "11:10 PM", "06/09/01"},
        {"-", "32", "11:50 PM", "06/09/01"}, {"+", "33", "02:30 AM", "06/10/01"},
        {"?", "34", "02:59 AM", "06/10/01"}, {"+", "35", "12:00 PM", "06/10/01"},
        {"+", "36", "12:59 PM", "06/10/01"}, {"+", "37", "junk", "06/10/01"},
    };
    // The survey starts when its first vehicle passes.
    const SurveyReport report = survey_report({.location = "Elm Rd", .time = "23:10"}, rows);
    std::vector<std::string> labels;
    std::vector<std::array<std::size_t, 4>> counts;
    for (const ClockHour& hour : report.hourly.hours) {
        labels.push_back(hour_label(hour));
        counts.push_back(hour.vehicles);
    }
    // From 11 PM to noon next day, the quiet hours included.
    ASSERT_EQ(labels.size(), 14u);
    EXPECT_EQ(labels.front(), "06/09/2001 11:00 PM");
    EXPECT_EQ(labels[1], "06/10/2001 12:00 AM");
    EXPECT_EQ(labels[3], "06/10/2001 02:00 AM");
    EXPECT_EQ(labels.back(), "06/10/2001 12:00 PM");
    EXPECT_EQ(counts[0], (std::array<std::size_t, 4>{2, 1, 1, 0}));
    EXPECT_EQ(counts[1], (std::array<std::size_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(counts[2], (std::array<std::size_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(counts[3], (std::array<std::size_t, 4>{2, 1, 0, 1}));
    EXPECT_EQ(counts.back(), (std::array<std::size_t, 4>{2, 2, 0, 0}));
    // Three hours hold two vehicles each: the earliest is the peak.
    EXPECT_EQ(report.hourly.peak[0], 0u);
    EXPECT_EQ(report.hourly.peak[static_cast<std::size_t>(ReportDirection::Approaching)], 13u);
    EXPECT_EQ(report.hourly.peak[static_cast<std::size_t>(ReportDirection::Unknown)], 3u);
    EXPECT_EQ(report.hourly.without_clock, 1u);
}

TEST(ReportHourlyVolume, AChangeOfMonthAndOfCentury) {
    struct Case {
        const char* name;
        std::string start_date;
        std::vector<Row> rows;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"month",
         "06/30/2001",
         {{"+", "30", "11:15 PM", "06/30/01"}, {"+", "30", "12:15 AM", "07/01/01"}},
         {"06/30/2001 11:00 PM", "07/01/2001 12:00 AM"}},
        {"century",
         "12/31/1999",
         {{"+", "30", "12:15 AM", "01/01/00"}, {"+", "30", "11:15 PM", "12/31/99"}},
         {"12/31/1999 11:00 PM", "01/01/2000 12:00 AM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SurveyReport report =
            survey_report({.location = "Elm Rd", .date = c.start_date, .time = "23:15"}, c.rows);
        std::vector<std::string> labels;
        for (const ClockHour& hour : report.hourly.hours) labels.push_back(hour_label(hour));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(report.hourly.without_clock, 0u);
    }
}

TEST(ReportFigureLines, TheShownTextsOfTheWorkedExample) {
    const SurveyReport report = survey_report(elm_rd, worked_example());
    std::map<std::string, FigureLine> lines;
    for (const FigureLine& line : figure_lines(report)) lines[line.label] = line;
    auto values = [&](const std::string& label) { return lines.at(label).values; };
    using Texts = std::array<std::string, 4>;
    EXPECT_EQ(values("Vehicles"), (Texts{"10", "6", "3", "1"}));
    EXPECT_EQ(values("Mean speed"), (Texts{"40.3", "40.2", "42.0", "36.0"}));
    EXPECT_EQ(values("Standard deviation (sample, n-1)"), (Texts{"10.7", "12.8", "9.5", ""}));
    EXPECT_EQ(values("85th percentile speed"), (Texts{"52", "63", "52", "36"}));
    EXPECT_EQ(values("10 mph pace"),
              (Texts{"28 to under 38", "28 to under 38", "33 to under 43", "36 to under 46"}));
    EXPECT_EQ(lines.at("Vehicles in the pace").shares, (Texts{"50.0", "50.0", "66.7", "100.0"}));
    EXPECT_EQ(values("Over the posted limit of 35 mph"), (Texts{"6", "3", "2", "1"}));
    EXPECT_EQ(values("Over 60 mph (Over_26)"), (Texts{"1", "1", "0", "0"}));
    EXPECT_EQ(lines.at("Mean speed").unit, "mph");
    EXPECT_EQ(values("Busiest clock hour"), (Texts{"06/09/2001 08:00 AM", "06/09/2001 08:00 AM",
                                                   "06/09/2001 08:00 AM", "06/09/2001 08:00 AM"}));
    EXPECT_EQ(values("Vehicles in the busiest clock hour"), (Texts{"10", "6", "3", "1"}));
}

TEST(ReportFigureLines, OneWayToWriteADateAndATime) {
    struct Case {
        const char* date;
        const char* time;
        const char* shown_date;
        const char* shown_time;
    };
    const Case cases[] = {
        {"06/09/2001", "14:05", "06/09/2001", "02:05 PM"},
        {"6/9/2001", "00:30", "06/09/2001", "12:30 AM"},
        // Texts that are no date or time are shown as stored.
        {"junk", "8 o'clock", "junk", "8 o'clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        std::map<std::string, std::string> lines;
        for (const auto& [label, value] : header_lines(
                 survey_report({.location = "Elm Rd", .date = c.date, .time = c.time}, {})))
            lines[label] = value;
        EXPECT_EQ(lines["Start date"], c.shown_date);
        EXPECT_EQ(lines["Start time"], c.shown_time);
    }
    EXPECT_EQ(date_text(Date{2001, 6, 9}), "06/09/2001");
    EXPECT_EQ(clock_text(0, 5), "12:05 AM");
    EXPECT_EQ(clock_text(12, 0), "12:00 PM");
    EXPECT_EQ(clock_text(23, 59), "11:59 PM");
}

TEST(ReportFigureLines, TheStoredSummaryAsStoredWithItsCaptions) {
    ReportBuilder builder("060901-A", testing::stored_header(elm_rd),
                          StoredRow{{"Batch_Number", "060901-A"},
                                    {"85th_Percentile", "47"},
                                    {"Start_Date", "06/09/01"},
                                    {"Averge_Over", std::nullopt}});
    builder.add("+", "41", "08:30 AM", "06/09/01");
    const SurveyReport report = std::move(builder).finish();
    const std::vector<StoredSummaryLine> lines = stored_summary_lines(report);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].column, "85th_Percentile");
    EXPECT_EQ(lines[1].value, "47");
    // The estimate is not the measured 85th percentile, and says so.
    EXPECT_EQ(lines[1].caption,
              "85th percentile estimate, 1.175 x the average speed (not measured)");
    bool measured = false;
    for (const FigureLine& line : figure_lines(report))
        measured = measured || line.label == "85th percentile speed";
    EXPECT_TRUE(measured);
    // Dates as stored, two-digit years included; a null field is empty.
    EXPECT_EQ(lines[2].value, "06/09/01");
    EXPECT_EQ(lines[3].caption, "Average speed of those above the limit");
    EXPECT_EQ(lines[3].value, "");
}

}  // namespace
}  // namespace quarvo
