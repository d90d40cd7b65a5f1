// Days without a vehicle: a run of two or more is one row of the hour and day tables, a single
// one is listed as any other day in the day table, and the figures over the days are the same
// either way. Small surveys worked out by hand.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/survey/report.h"
#include "report/survey/report_figures.h"
#include "report/survey_documents/report_json.h"
#include "tests/case_name.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Vehicle = testing::ClockedVehicle;
using testing::clocked_rows;
using testing::survey_report;

// A line of the day table as it is shown.
struct DayLine {
    std::string label;
    std::string vehicles;  // all vehicles
    std::string remark;
};

struct Gap {
    std::string first, last;
    std::int64_t days;
    std::size_t hour, day;  // where it stands among the hours and the days
    std::int64_t complete_days;
};

struct Case {
    const char* name;
    std::string start_time;  // on 06/09/2001
    std::vector<Vehicle> vehicles;
    std::size_t hours;  // clock hours listed
    std::vector<DayLine> days;
    std::vector<Gap> gaps;
    std::size_t complete_days;
    std::optional<double> average_daily_traffic;
    std::int64_t calendar_days;
    std::int64_t covered_minutes;
    // Runs of gap_hours_at_least quiet hours or more, one row of the hour tables each.
    std::size_t hour_gaps = 0;
};
QUARVO_PRINT_CASE_BY_NAME(Case)

std::vector<Case> cases() {
    return {
        // One day alone is listed in the day table; its quiet hours, with those around it, are
        // one row of the hour table: 10 AM on the 9th to 9 AM on the 11th. The day lies in that
        // run: no complete day.
        {"OneEmptyDayIsListedAmongTheDaysAndItsHoursAreOneRow",
         "08:00",
         {{"09:10 AM", "06/09/01", "4200"}, {"10:20 AM", "06/11/01", "181200"}},
         3,
         {{"Sat 06/09/2001", "1", "partial day"},
          {"Sun 06/10/2001", "0", "in a run without a vehicle: no complete day"},
          {"Mon 06/11/2001", "1", "partial day"}},
         {},
         0,
         std::nullopt,
         3,
         2 * 1440 + 621 - 480,
         1},
        {"TwoEmptyDaysAreOneRow",
         "08:00",
         {{"09:10 AM", "06/09/01", "4200"}, {"10:20 AM", "06/12/01", "267600"}},
         16 + 11,
         {{"Sat 06/09/2001", "1", "partial day"},
          {"06/10/2001 to 06/11/2001", "0", "no vehicle from 06/10/2001 to 06/11/2001 (2 days)"},
          {"Tue 06/12/2001", "1", "partial day"}},
         {{"06/10/2001", "06/11/2001", 2, 16, 1, 2}},
         0,
         std::nullopt,
         4,
         3 * 1440 + 621 - 480},
        // The start's own day, covered whole from midnight, begins the gap.
        {"AGapFromAStartAtMidnight",
         "00:00",
         {{"10:20 AM", "06/12/01", "296400"}},
         11,
         {{"06/09/2001 to 06/11/2001", "0", "no vehicle from 06/09/2001 to 06/11/2001 (3 days)"},
          {"Tue 06/12/2001", "1", "partial day"}},
         {{"06/09/2001", "06/11/2001", 3, 0, 0, 3}},
         0,
         std::nullopt,
         4,
         3 * 1440 + 621},
        // From 8 AM the start's day is partial: the gap holds two complete days of its three.
        {"AGapFromAPartialStart",
         "08:00",
         {{"10:20 AM", "06/12/01", "267600"}},
         11,
         {{"06/09/2001 to 06/11/2001", "0", "no vehicle from 06/09/2001 to 06/11/2001 (3 days)"},
          {"Tue 06/12/2001", "1", "partial day"}},
         {{"06/09/2001", "06/11/2001", 3, 0, 0, 2}},
         0,
         std::nullopt,
         4,
         3 * 1440 + 621 - 480},
        // Five days covered whole, two of them in the gap, which are left out: 5 vehicles / 3
        // days.
        {"TheAverageLeavesTheGapsDaysOut",
         "00:00",
         {{"01:15 AM", "06/09/01", "4500"},
          {"11:00 PM", "06/09/01", "82800"},
          {"01:05 AM", "06/12/01", "263100"},
          {"01:30 AM", "06/13/01", "351000"},
          {"11:59 PM", "06/13/01", "431940"}},
         72,
         {{"Sat 06/09/2001", "2", ""},
          {"06/10/2001 to 06/11/2001", "0", "no vehicle from 06/10/2001 to 06/11/2001 (2 days)"},
          {"Tue 06/12/2001", "1", ""},
          {"Wed 06/13/2001", "2", ""}},
         {{"06/10/2001", "06/11/2001", 2, 24, 1, 2}},
         3,
         5.0 / 3,
         5,
         5 * 1440},
        {"TwoGapsEachInItsPlace",
         "08:00",
         {{"09:10 AM", "06/09/01", "4200"},
          {"09:10 AM", "06/12/01", "263400"},
          {"09:50 AM", "06/12/01", "265800"},
          {"11:00 AM", "06/20/01", "961200"}},
         16 + 24 + 12,
         {{"Sat 06/09/2001", "1", "partial day"},
          {"06/10/2001 to 06/11/2001", "0", "no vehicle from 06/10/2001 to 06/11/2001 (2 days)"},
          {"Tue 06/12/2001", "2", ""},
          {"06/13/2001 to 06/19/2001", "0", "no vehicle from 06/13/2001 to 06/19/2001 (7 days)"},
          {"Wed 06/20/2001", "1", "partial day"}},
         {{"06/10/2001", "06/11/2001", 2, 16, 1, 2}, {"06/13/2001", "06/19/2001", 7, 40, 2, 7}},
         1,
         2.0,
         12,
         11 * 1440 + 661 - 480},
    };
}

class SurveyGaps : public ::testing::TestWithParam<Case> {};

TEST_P(SurveyGaps, RunsOfEmptyDaysAreOneRowAndTheFiguresStay) {
    const Case& c = GetParam();
    const SurveyReport report = survey_report({.time = c.start_time}, clocked_rows(c.vehicles));
    EXPECT_EQ(report.hourly.hours.size(), c.hours);
    std::vector<DayLine> shown;
    for (const FigureLine& line : daily_lines(report))
        shown.push_back({line.label, line.values[0], line.remark});
    ASSERT_EQ(shown.size(), c.days.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(c.days[i].label);
        EXPECT_EQ(shown[i].label, c.days[i].label);
        EXPECT_EQ(shown[i].vehicles, c.days[i].vehicles);
        EXPECT_EQ(shown[i].remark, c.days[i].remark);
    }
    std::vector<VehicleGap> day_gaps;
    for (const VehicleGap& gap : report.gaps)
        if (gap.whole_days) day_gaps.push_back(gap);
    EXPECT_EQ(report.gaps.size() - day_gaps.size(), c.hour_gaps);
    ASSERT_EQ(day_gaps.size(), c.gaps.size());
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
        const VehicleGap& gap = day_gaps[i];
        const Gap& e = c.gaps[i];
        SCOPED_TRACE(e.first);
        EXPECT_EQ(date_text(gap.first), e.first);
        EXPECT_EQ(date_text(gap.last), e.last);
        EXPECT_EQ(gap.days, e.days);
        EXPECT_EQ(gap.hour, e.hour);
        EXPECT_EQ(gap.day, e.day);
        EXPECT_EQ(gap.complete_days, e.complete_days);
        // The hours on either side: the last of the day before, the first of the day after,
        // which the survey covers whole.
        if (gap.hour > 0) {
            EXPECT_EQ(report.hourly.hours[gap.hour - 1].date, add_days(gap.first, -1));
            EXPECT_EQ(report.hourly.hours[gap.hour - 1].hour, 23);
        }
        EXPECT_EQ(report.hourly.hours[gap.hour].date, add_days(gap.last, 1));
        EXPECT_EQ(report.hourly.hours[gap.hour].hour, 0);
        EXPECT_FALSE(report.hourly.hours[gap.hour].partial);
    }
    EXPECT_EQ(report.daily.complete_days, c.complete_days);
    EXPECT_EQ(report.daily.average_daily_traffic, c.average_daily_traffic);
    EXPECT_EQ(report.daily.calendar_days, c.calendar_days);
    EXPECT_EQ(report.hourly.covered_minutes, c.covered_minutes);
    // Every vehicle in one listed hour, and a survey with a gap shows its days.
    std::size_t counted = 0;
    for (const ClockHour& hour : report.hourly.hours) counted += hour.vehicles[0];
    EXPECT_EQ(counted, c.vehicles.size());
    if (!day_gaps.empty()) {
        EXPECT_TRUE(report.shows_days());
    }
    // A gap's row says so in the hour table too; an hour's row never does.
    std::size_t gap_rows = 0;
    for (const HourLines& hour : hourly_speed_lines(report)) {
        if (!hour.gap) continue;
        ++gap_rows;
        EXPECT_EQ(hour_remarks(hour, 0), gap_remark(report.gaps[*hour.gap]));
        EXPECT_EQ(hour.figures[0].values[0], "0");
    }
    EXPECT_EQ(gap_rows, c.gaps.size() + c.hour_gaps);
    EXPECT_EQ(hourly_lines(report).size(), c.hours + c.gaps.size() + c.hour_gaps);
}

INSTANTIATE_TEST_SUITE_P(Cases, SurveyGaps, ::testing::ValuesIn(cases()),
                         testing_support::CaseName());

TEST(SurveyGapFigures, TheAverageDayLeavesTheGapsDaysOut) {
    const SurveyReport report = survey_report({.time = "00:00"}, clocked_rows(cases()[4].vehicles));
    ASSERT_TRUE(report.daily.average_day.has_value());
    const std::array<double, 24>& day = *report.daily.average_day;
    // 1 AM: one vehicle on each of the 9th, 12th and 13th; 11 PM on the 9th and 13th; three
    // days, the gap's two left out.
    EXPECT_DOUBLE_EQ(day[1], 1.0);
    EXPECT_DOUBLE_EQ(day[23], 2.0 / 3);
    EXPECT_EQ(day[0], 0.0);
    EXPECT_EQ(report.hourly.peak[0], 1u);
}

// The six vehicles of a survey whose fourth record's offset a line error turned from 3000 into
// 300000000, in the order the dump holds them, their clocks as the import writes them.
std::vector<Vehicle> garbled_vehicles() {
    return {{"02:05 PM", "06/09/01", "0"},    {"02:15 PM", "06/09/01", "600", "-"},
            {"02:25 PM", "06/09/01", "1200"}, {"07:25 PM", "12/11/10", "300000000", "?"},
            {"03:05 PM", "06/09/01", "3600"}, {"03:15 PM", "06/09/01", "4200"}};
}

TEST(SurveyGapFigures, TheRecordAfterAGapByItsPlaceInRecordOrder) {
    const SurveyReport report = survey_report({.time = "14:05"}, clocked_rows(garbled_vehicles()));
    ASSERT_EQ(report.gaps.size(), 1u);
    const VehicleGap& gap = report.gaps[0];
    EXPECT_EQ(gap_dates(gap), "06/10/2001 to 12/10/2010");
    EXPECT_EQ(gap.days, 3471);
    // Sixth by offset, the fourth of the dump.
    EXPECT_EQ(gap.next.place, 6u);
    EXPECT_EQ(gap.next.offset, 300000000.0);
    EXPECT_EQ(gap.next.previous_offset, 4200.0);
    EXPECT_EQ(moment_text(gap.next.at), "12/11/2010 07:25 PM");
    EXPECT_EQ(report.hourly.hours.size(), 10u + 20u);
    EXPECT_EQ(report.daily.days.size(), 2u);
    EXPECT_EQ(report.daily.calendar_days, 3473);
    // Every day between is covered whole but lies in the gap: no complete day.
    EXPECT_EQ(report.daily.complete_days, 0u);
    EXPECT_EQ(report.daily.average_daily_traffic, std::nullopt);

    const std::string note = clock_note(report);
    for (const char* words :
         {"The survey's clock runs over 3473 days, from 06/09/2001 02:05 PM to 12/11/2010 07:25 PM",
          "no vehicle passes from 06/10/2001 to 12/10/2010",
          "the offset jumps from 4200 to 300000000 seconds at record 6 in record order",
          "look at that record in the survey dump"})
        EXPECT_NE(note.find(words), std::string::npos) << words << "\n" << note;
    EXPECT_EQ(report_notes(report).front(), note);

    // A record without a clock still has its place by offset; one without an offset has none.
    std::vector<Vehicle> more = garbled_vehicles();
    more.push_back({"", "", "50"});
    more.push_back({"03:20 PM", "06/09/01", std::nullopt});
    const SurveyReport placed = survey_report({.time = "14:05"}, clocked_rows(more));
    ASSERT_EQ(placed.gaps.size(), 1u);
    EXPECT_EQ(placed.gaps[0].next.place, 7u);
    EXPECT_EQ(placed.gaps[0].next.previous_offset, 4200.0);
}

// Three days from 8 AM on the 9th to 10 AM on the 11th, a vehicle at most 23 hours after the one
// before: no gap.
std::vector<Vehicle> three_quiet_days() {
    return {{"09:10 AM", "06/09/01", "4200"},
            {"08:10 AM", "06/10/01", "86400"},
            {"08:10 PM", "06/10/01", "129600"},
            {"10:20 AM", "06/11/01", "181200"}};
}

TEST(SurveyGapFigures, TheClockNoteNamesTheLongestGap) {
    const SurveyReport report = survey_report({.time = "08:00"}, clocked_rows(cases()[5].vehicles));
    const std::string note = clock_note(report);
    EXPECT_NE(note.find("no vehicle passes from 06/13/2001 to 06/19/2001"), std::string::npos)
        << note;
    EXPECT_NE(note.find("from 265800 to 961200 seconds at record 4 in record order"),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("the longest of 2 runs of two or more days without a vehicle"),
              std::string::npos)
        << note;
    // Without a gap there is no such note, however long the survey.
    EXPECT_EQ(clock_note(survey_report({.time = "08:00"}, clocked_rows(three_quiet_days()))), "");
    for (const std::string& n :
         report_notes(survey_report({.time = "08:00"}, clocked_rows(three_quiet_days()))))
        EXPECT_EQ(n.find("clock runs"), std::string::npos) << n;
}

QJsonObject json_of(const SurveyReport& report) {
    QJsonParseError error;
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromStdString(report_json(report)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

std::set<QString> keys_of(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return {keys.begin(), keys.end()};
}

TEST(SurveyGapJson, AnOrdinarySurveyKeepsTheShapesOfItsHoursAndDays) {
    const QJsonObject report =
        json_of(survey_report({.time = "08:00"}, clocked_rows(three_quiet_days())));
    const QJsonObject hourly = report["hourly"].toObject();
    const QJsonObject daily = report["daily"].toObject();
    EXPECT_EQ(keys_of(hourly), (std::set<QString>{"hours", "peak", "without_clock_time", "gaps"}));
    EXPECT_EQ(
        keys_of(daily),
        (std::set<QString>{"days", "average_daily_traffic", "average_day", "complete_days",
                           "calendar_days", "gaps", "average_weekday_traffic",
                           "average_weekend_traffic", "average_weekday", "average_weekend_day"}));
    const QJsonArray hours = hourly["hours"].toArray();
    ASSERT_EQ(hours.size(), 51);
    for (const QJsonValue& hour : hours)
        EXPECT_EQ(keys_of(hour.toObject()), (std::set<QString>{"date", "hour", "iso", "all", "+",
                                                               "-", "?", "speeds", "partial"}));
    const QJsonArray days = daily["days"].toArray();
    ASSERT_EQ(days.size(), 3);
    for (const QJsonValue& day : days)
        EXPECT_EQ(keys_of(day.toObject()),
                  (std::set<QString>{"date", "iso", "all", "+", "-", "?", "partial"}));
    EXPECT_EQ(days[1].toObject()["date"].toString(), "06/10/2001");
    EXPECT_EQ(days[1].toObject()["iso"].toString(), "2001-06-10");
    EXPECT_EQ(hours[0].toObject()["iso"].toString(), "2001-06-09T08:00");
    EXPECT_EQ(days[1].toObject()["all"].toInt(), 2);
    EXPECT_TRUE(hourly["gaps"].toArray().isEmpty());
    EXPECT_TRUE(daily["gaps"].toArray().isEmpty());
    EXPECT_EQ(daily["complete_days"].toInt(), 1);
    EXPECT_EQ(daily["calendar_days"].toInt(), 3);
}

TEST(SurveyGapJson, AGapStandsInAListBesideTheEntriesItComesBefore) {
    const QJsonObject report =
        json_of(survey_report({.time = "14:05"}, clocked_rows(garbled_vehicles())));
    const QJsonObject hourly = report["hourly"].toObject();
    const QJsonObject daily = report["daily"].toObject();
    const QJsonArray hours = hourly["hours"].toArray();
    const QJsonArray days = daily["days"].toArray();
    ASSERT_EQ(hours.size(), 30);
    ASSERT_EQ(days.size(), 2);
    for (const auto& [gaps, entries, before] : {std::tuple{hourly["gaps"].toArray(), hours, 10},
                                                std::tuple{daily["gaps"].toArray(), days, 1}}) {
        ASSERT_EQ(gaps.size(), 1);
        const QJsonObject gap = gaps[0].toObject();
        EXPECT_EQ(keys_of(gap),
                  (std::set<QString>{"from", "to", "iso", "days", "before", "next_record"}));
        EXPECT_EQ(gap["iso"].toString(), "2001-06-10/2010-12-10");
        EXPECT_EQ(gap["from"].toString(), "06/10/2001");
        EXPECT_EQ(gap["to"].toString(), "12/10/2010");
        EXPECT_EQ(gap["days"].toInt(), 3471);
        EXPECT_EQ(gap["before"].toInt(), before);
        const QJsonObject next = gap["next_record"].toObject();
        EXPECT_EQ(next["place"].toInt(), 6);
        EXPECT_EQ(next["offset"].toDouble(), 300000000.0);
        EXPECT_EQ(next["previous_offset"].toDouble(), 4200.0);
        EXPECT_EQ(next["date"].toString(), "12/11/2010");
        EXPECT_EQ(next["time"].toString(), "07:25 PM");
        EXPECT_EQ(next["iso"].toString(), "2010-12-11T19:25");
        // The entry it comes before is the first of the day after it.
        const QJsonObject after = entries[before].toObject();
        EXPECT_TRUE(after["date"].toString() == "12/11/10" ||
                    after["date"].toString() == "12/11/2010")
            << after["date"].toString().toStdString();
    }
    EXPECT_EQ(hours[9].toObject()["hour"].toString(), "11:00 PM");
    EXPECT_EQ(hours[10].toObject()["hour"].toString(), "12:00 AM");
    EXPECT_EQ(daily["complete_days"].toInt(), 0);
    EXPECT_EQ(daily["calendar_days"].toInt(), 3473);
    EXPECT_TRUE(daily["average_daily_traffic"].isNull());
    EXPECT_EQ(report["notes"].toArray()[0].toString().toStdString(),
              clock_note(survey_report({.time = "14:05"}, clocked_rows(garbled_vehicles()))));
}

}  // namespace
}  // namespace quarvo
