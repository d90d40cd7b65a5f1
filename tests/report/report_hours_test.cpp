// The speeds through the day and the whole days of a survey, on small tables worked out by hand.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "report/survey/report.h"
#include "report/survey/report_figures.h"
#include "report/survey_documents/report_json.h"
#include "tests/case_name.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Row = testing::SurveyRow;
using testing::survey_report;

// One clock hour's figures for all vehicles.
struct Hour {
    std::string label;
    std::array<std::size_t, 4> vehicles;  // all, +, -, ?
    std::size_t measured;
    std::optional<double> mean, p50, p85;
    std::optional<std::size_t> over_limit;
    bool partial;
    bool few;
};

struct Day {
    std::string date;
    std::size_t vehicles;
    bool partial;
};

struct Case {
    const char* name;
    std::string start_date, start_time;
    std::vector<Row> rows;
    std::vector<Hour> hours;
    std::vector<Day> days;
    std::optional<double> average_daily_traffic;
    std::int64_t covered_minutes;
    bool shows_days;
};
QUARVO_PRINT_CASE_BY_NAME(Case)

std::vector<Row> speeds_in_hour(int from, int to, const char* time, int unmeasured = 0) {
    std::vector<Row> rows;
    for (int speed = from; speed <= to; ++speed)
        rows.push_back({"+", std::to_string(speed), time, "06/09/01"});
    for (int i = 0; i < unmeasured; ++i) rows.push_back({"-", std::nullopt, time, "06/09/01"});
    return rows;
}

std::vector<Row> joined(std::vector<Row> a, const std::vector<Row>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Case> cases() {
    return {
        {"OneVehicle",
         "06/09/2001",
         "08:30",
         {{"+", "41", "08:45 AM", "06/09/01"}},
         {{"06/09/2001 08:00 AM", {1, 1, 0, 0}, 1, 41, 41, 41, 1, true, true}},
         {{"06/09/2001", 1, true}},
         std::nullopt,
         16,  // 08:30 to the end of 08:45
         false},
        // Starting on the hour, the first hour is whole; the quiet hour is listed with nothing
        // measured. Two speeds: p50 is rank 1, p85 rank 2.
        {"AnHourWithNone",
         "06/09/2001",
         "08:00",
         {{"+", "30", "08:10 AM", "06/09/01"},
          {"-", "40", "08:20 AM", "06/09/01"},
          {"+", "50", "10:05 AM", "06/09/01"}},
         {{"06/09/2001 08:00 AM", {2, 1, 1, 0}, 2, 35, 30, 40, 1, false, true},
          {"06/09/2001 09:00 AM",
           {0, 0, 0, 0},
           0,
           std::nullopt,
           std::nullopt,
           std::nullopt,
           std::nullopt,
           false,
           true},
          {"06/09/2001 10:00 AM", {1, 1, 0, 0}, 1, 50, 50, 50, 1, true, true}},
         {{"06/09/2001", 3, true}},
         std::nullopt,
         126,
         false},
        // A last vehicle in the hour's last minute covers the hour to its end.
        {"AcrossMidnight",
         "06/09/2001",
         "23:30",
         {{"+", "30", "11:40 PM", "06/09/01"},
          {"-", "40", "11:50 PM", "06/09/01"},
          {"+", "36", "12:05 AM", "06/10/01"},
          {"+", "20", "12:59 AM", "06/10/01"}},
         {{"06/09/2001 11:00 PM", {2, 1, 1, 0}, 2, 35, 30, 40, 1, true, true},
          {"06/10/2001 12:00 AM", {2, 2, 0, 0}, 2, 28, 20, 36, 1, false, true}},
         {{"06/09/2001", 2, true}, {"06/10/2001", 2, true}},
         std::nullopt,
         90,
         false},
        // From midnight on the 29th: two whole days, then part of July 1st.
        {"AcrossAMonthEndWithWholeDays",
         "06/29/2001",
         "00:00",
         {{"+", "30", "01:15 AM", "06/29/01"},
          {"-", "40", "01:20 PM", "06/29/01"},
          {"+", "30", "01:05 AM", "06/30/01"},
          {"?", "20", "11:00 PM", "06/30/01"},
          {"+", "45", "02:10 AM", "07/01/01"}},
         {},
         {{"06/29/2001", 2, false}, {"06/30/2001", 2, false}, {"07/01/2001", 1, true}},
         2.0,
         50 * 60 + 11,
         true},
        // Exactly two days is not longer than two days. The 10th lies in the 47 quiet hours
        // between the two vehicles: no complete day.
        {"TwoDaysToTheMinute",
         "06/09/2001",
         "08:00",
         {{"+", "30", "08:00 AM", "06/09/01"}, {"+", "30", "07:59 AM", "06/11/01"}},
         {},
         {{"06/09/2001", 1, true}, {"06/10/2001", 0, false}, {"06/11/2001", 1, true}},
         std::nullopt,
         2 * 24 * 60,
         false},
        // Fifty measured speeds are enough; forty-nine and one unmeasured are few. Speeds 1 to
        // 50: p50 is rank 25, p85 rank 43 (42.5 rounded up).
        {"FewVehiclesAtFortyNine",
         "06/09/2001",
         "08:00",
         joined(speeds_in_hour(1, 50, "08:30 AM"), speeds_in_hour(1, 49, "09:59 AM", 1)),
         {{"06/09/2001 08:00 AM", {50, 50, 0, 0}, 50, 25.5, 25, 43, 15, false, false},
          {"06/09/2001 09:00 AM", {50, 49, 1, 0}, 49, 25, 25, 42, 14, false, true}},
         {{"06/09/2001", 100, true}},
         std::nullopt,
         120,
         false},
    };
}

class SpeedsThroughTheDay : public ::testing::TestWithParam<Case> {};

TEST_P(SpeedsThroughTheDay, HoursAndDaysAsWorkedOutByHand) {
    const Case& c = GetParam();
    const SurveyReport report = survey_report({.date = c.start_date, .time = c.start_time}, c.rows);
    EXPECT_TRUE(report.hourly.starts_at_header);
    EXPECT_EQ(report.hourly.covered_minutes, c.covered_minutes);
    EXPECT_EQ(report.shows_days(), c.shows_days);
    if (!c.hours.empty()) {
        ASSERT_EQ(report.hourly.hours.size(), c.hours.size());
        for (std::size_t i = 0; i < c.hours.size(); ++i) {
            const Hour& e = c.hours[i];
            const ClockHour& hour = report.hourly.hours[i];
            SCOPED_TRACE(e.label);
            EXPECT_EQ(hour_label(hour), e.label);
            EXPECT_EQ(hour.vehicles, e.vehicles);
            const HourSpeeds& all = hour.speeds[0];
            EXPECT_EQ(all.measured, e.measured);
            EXPECT_EQ(all.mean, e.mean);
            EXPECT_EQ(all.p50, e.p50);
            EXPECT_EQ(all.p85, e.p85);
            EXPECT_EQ(all.over_limit.has_value(), e.over_limit.has_value());
            if (all.over_limit && e.over_limit) {
                EXPECT_EQ(all.over_limit->vehicles, *e.over_limit);
                EXPECT_DOUBLE_EQ(
                    all.over_limit->percent,
                    100.0 * static_cast<double>(*e.over_limit) / static_cast<double>(e.measured));
            }
            EXPECT_EQ(hour.partial, e.partial);
            EXPECT_EQ(all.few_vehicles(), e.few);
        }
    }
    ASSERT_EQ(report.daily.days.size(), c.days.size());
    for (std::size_t i = 0; i < c.days.size(); ++i) {
        SCOPED_TRACE(c.days[i].date);
        EXPECT_EQ(date_text(report.daily.days[i].date), c.days[i].date);
        EXPECT_EQ(report.daily.days[i].vehicles[0], c.days[i].vehicles);
        EXPECT_EQ(report.daily.days[i].partial, c.days[i].partial);
    }
    EXPECT_EQ(report.daily.average_daily_traffic, c.average_daily_traffic);
    EXPECT_EQ(report.daily.average_day.has_value(), c.average_daily_traffic.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedsThroughTheDay, ::testing::ValuesIn(cases()),
                         testing_support::CaseName());

TEST(SpeedsThroughTheDay, EachDirectionHasItsOwnSpeeds) {
    const SurveyReport report =
        survey_report({.date = "06/09/2001", .time = "23:30"}, cases()[2].rows);
    const ClockHour& after_midnight = report.hourly.hours[1];
    const HourSpeeds& approaching = after_midnight.speeds[1];
    EXPECT_EQ(approaching.measured, 2u);
    EXPECT_EQ(approaching.mean, 28);
    EXPECT_EQ(approaching.p50, 20);
    EXPECT_EQ(approaching.p85, 36);
    ASSERT_TRUE(approaching.over_limit.has_value());
    EXPECT_EQ(approaching.over_limit->vehicles, 1u);
    // Nobody receded after midnight: nothing measured, no share over the limit.
    const HourSpeeds& receding = after_midnight.speeds[2];
    EXPECT_EQ(receding.measured, 0u);
    EXPECT_FALSE(receding.mean.has_value());
    EXPECT_FALSE(receding.over_limit.has_value());
    EXPECT_EQ(report.hourly.hours[0].speeds[2].p85, 40);
}

TEST(SpeedsThroughTheDay, TheAverageDayIsTakenOverTheCompleteDays) {
    const SurveyReport report =
        survey_report({.date = "06/29/2001", .time = "00:00"}, cases()[3].rows);
    ASSERT_TRUE(report.daily.average_day.has_value());
    const std::array<double, 24>& day = *report.daily.average_day;
    // 1:15 AM on the 29th and 1:05 AM on the 30th; 1:20 PM and 11:00 PM once each; July 1st
    // is partial and counts in no hour.
    EXPECT_EQ(day[1], 1.0);
    EXPECT_EQ(day[13], 0.5);
    EXPECT_EQ(day[23], 0.5);
    EXPECT_EQ(day[2], 0.0);
    EXPECT_EQ(report.daily.complete_days, 2u);
    EXPECT_EQ(report.daily.days[0].vehicles, (std::array<std::size_t, 4>{2, 1, 1, 0}));
    EXPECT_EQ(report.daily.days[1].vehicles, (std::array<std::size_t, 4>{2, 1, 0, 1}));
    EXPECT_EQ(report.hourly.hours.size(), 51u);
}

TEST(SpeedsThroughTheDay, AStartThatDoesNotReadOrComesLateIsTheFirstVehicles) {
    const std::vector<Row> rows = {{"+", "30", "09:00 AM", "06/09/01"},
                                   {"+", "30", "09:20 AM", "06/09/01"}};
    for (const std::string& time : {std::string(""), std::string("09:10"), std::string("25:00")}) {
        SCOPED_TRACE(time);
        const SurveyReport report = survey_report({.date = "06/09/2001", .time = time}, rows);
        EXPECT_FALSE(report.hourly.starts_at_header);
        ASSERT_EQ(report.hourly.hours.size(), 1u);
        // Even on the hour: what came before the first vehicle is not known.
        EXPECT_TRUE(report.hourly.hours[0].partial);
        EXPECT_TRUE(report.daily.days[0].partial);
        EXPECT_EQ(report.hourly.covered_minutes, 21);
        bool noted = false;
        for (const std::string& note : report_notes(report))
            noted =
                noted || note.find("taken to start with its first vehicle") != std::string::npos;
        EXPECT_TRUE(noted);
    }
}

TEST(SpeedsThroughTheDay, TheShownTextsOfAnHour) {
    const SurveyReport report =
        survey_report({.date = "06/09/2001", .time = "08:00"}, cases()[1].rows);
    EXPECT_EQ(hourly_speed_headings(report),
              (std::vector<std::string>{"Hour", "Vehicles", "Measured", "Mean (mph)", "p50 (mph)",
                                        "p85 (mph)", "Over 35 mph", "Remarks"}));
    const std::vector<HourLines> hours = hourly_speed_lines(report);
    ASSERT_EQ(hours.size(), 3u);
    std::vector<std::string> all;
    for (const FigureLine& line : hours[0].figures) all.push_back(line_cell(line, 0));
    EXPECT_EQ(all, (std::vector<std::string>{"2", "2", "35.0", "30", "40", "1 (50.0 %)"}));
    std::vector<std::string> quiet;
    for (const FigureLine& line : hours[1].figures) quiet.push_back(line_cell(line, 0));
    EXPECT_EQ(quiet, (std::vector<std::string>{"0", "0", "", "", "", ""}));
    EXPECT_EQ(hour_remarks(hours[0], 0), "fewer than 50 measured");
    EXPECT_EQ(hour_remarks(hours[2], 0), "partial hour, fewer than 50 measured");

    const std::vector<FigureLine> days =
        daily_lines(survey_report({.date = "06/29/2001", .time = "00:00"}, cases()[3].rows));
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].label, "Fri 06/29/2001");
    EXPECT_EQ(days[0].remark, "");
    EXPECT_EQ(days[2].remark, "partial day");
    EXPECT_EQ(days[1].values, (std::array<std::string, 4>{"2", "1", "0", "1"}));
}

QJsonObject json_of(const SurveyReport& report) {
    QJsonParseError error;
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromStdString(report_json(report)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

TEST(SpeedsThroughTheDayJson, TheNewKeysBesideTheFirstEditionsOnes) {
    const QJsonObject report =
        json_of(survey_report({.date = "06/29/2001", .time = "00:00"}, cases()[3].rows));
    for (const char* key :
         {"batch", "nothing_to_report", "header", "unit", "posted_limit", "groups",
          "other_direction", "histogram", "hourly", "stored_summary", "notes", "daily"})
        EXPECT_TRUE(report.contains(key)) << key;

    const QJsonArray hours = report["hourly"].toObject()["hours"].toArray();
    ASSERT_EQ(hours.size(), 51);
    const QJsonObject first = hours[1].toObject();  // 1 AM on the 29th
    for (const char* key : {"date", "hour", "all", "+", "-", "?", "speeds", "partial"})
        EXPECT_TRUE(first.contains(key)) << key;
    EXPECT_EQ(first["date"].toString(), "06/29/01");
    EXPECT_EQ(first["hour"].toString(), "01:00 AM");
    EXPECT_FALSE(first["partial"].toBool());
    const QJsonObject all = first["speeds"].toObject()["all"].toObject();
    EXPECT_EQ(all["vehicles"].toInt(), 1);
    EXPECT_EQ(all["measured"].toInt(), 1);
    EXPECT_EQ(all["mean"].toDouble(), 30);
    EXPECT_EQ(all["p50"].toDouble(), 30);
    EXPECT_EQ(all["p85"].toDouble(), 30);
    EXPECT_EQ(all["over_limit"].toObject()["vehicles"].toInt(), 0);
    EXPECT_EQ(all["over_limit"].toObject()["percent"].toDouble(), 0);
    EXPECT_TRUE(all["few_vehicles"].toBool());
    const QJsonObject nobody = first["speeds"].toObject()["-"].toObject();
    for (const char* key : {"mean", "p50", "p85", "over_limit"})
        EXPECT_TRUE(nobody[key].isNull()) << key;
    EXPECT_TRUE(hours.last().toObject()["partial"].toBool());

    const QJsonObject daily = report["daily"].toObject();
    const QJsonArray days = daily["days"].toArray();
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].toObject()["date"].toString(), "06/29/2001");
    EXPECT_EQ(days[0].toObject()["all"].toInt(), 2);
    EXPECT_EQ(days[0].toObject()["-"].toInt(), 1);
    EXPECT_FALSE(days[0].toObject()["partial"].toBool());
    EXPECT_TRUE(days[2].toObject()["partial"].toBool());
    EXPECT_EQ(daily["average_daily_traffic"].toDouble(), 2.0);
    const QJsonArray average = daily["average_day"].toArray();
    ASSERT_EQ(average.size(), 24);
    EXPECT_EQ(average[1].toDouble(), 1.0);
    EXPECT_EQ(average[13].toDouble(), 0.5);

    // Without a complete day, both are null.
    const QJsonObject partly =
        json_of(survey_report({.date = "06/09/2001", .time = "08:30"}, cases()[0].rows));
    EXPECT_TRUE(partly["daily"].toObject()["average_daily_traffic"].isNull());
    EXPECT_TRUE(partly["daily"].toObject()["average_day"].isNull());
}

}  // namespace
}  // namespace quarvo
