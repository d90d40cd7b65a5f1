// Runs of clock hours without a vehicle: 24 or more in a row are one row of the tables of hours
// and quarter hours, fewer are listed hour by hour, and the days stay listed as they are. Small
// surveys worked out by hand.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/survey/kept_survey_figures.h"
#include "report/survey/quarter_hours.h"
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

struct Case {
    const char* name;
    std::string start_time;  // on 06/09/2001
    std::vector<Vehicle> vehicles;
    // The rows of the hour table: an hour's label, or a gap's remark.
    std::vector<std::string> hour_rows;
    std::vector<std::string> day_rows;  // label and all vehicles: "Sun 06/10/2001 0"
    std::size_t quarter_rows;
    std::size_t complete_days;
    std::optional<double> average_daily_traffic;
};
QUARVO_PRINT_CASE_BY_NAME(Case)

const Case cases[] = {
    // 10 AM on the 9th to 8 AM on the 10th: 23 quiet hours, each listed.
    {"TwentyThreeQuietHoursAreListed",
     "08:00",
     {{"09:10 AM", "06/09/01", "4200"}, {"09:10 AM", "06/10/01", "90600"}},
     {},
     {"Sat 06/09/2001 1", "Sun 06/10/2001 1"},
     (16 + 9) * 4 + 1,
     0,
     std::nullopt},
    // 10 AM on the 9th to 9 AM on the 10th: 24, one row.
    {"TwentyFourQuietHoursAreOneRow",
     "08:00",
     {{"09:10 AM", "06/09/01", "4200"}, {"10:10 AM", "06/10/01", "94200"}},
     {"06/09/2001 08:00 AM", "06/09/2001 09:00 AM",
      "no vehicle from 06/09/2001 10:00 AM to 06/10/2001 09:59 AM (24 hours)",
      "06/10/2001 10:00 AM"},
     {"Sat 06/09/2001 1", "Sun 06/10/2001 1"},
     4 + 4 + 1 + 1,
     0,
     std::nullopt},
    // The survey's start begins the run: 8 AM on the 9th to 9 AM on the 10th.
    {"TheQuietStartIsOneRow",
     "08:00",
     {{"10:20 AM", "06/10/01", "94800"}},
     {"no vehicle from 06/09/2001 08:00 AM to 06/10/2001 09:59 AM (26 hours)",
      "06/10/2001 10:00 AM"},
     {"Sat 06/09/2001 0", "Sun 06/10/2001 1"},
     1 + 2,
     0,
     std::nullopt},
    // A vehicle every 47 hours: each one's hour, then 46 quiet hours; the days without one are
    // listed among the days but lie in those runs, no complete days: the 11th alone is, with
    // its vehicle.
    {"AVehicleEveryFortySevenHours",
     "14:05",
     {{"02:05 PM", "06/09/01", "0"},
      {"01:05 PM", "06/11/01", "169200"},
      {"12:05 PM", "06/13/01", "338400"}},
     {"06/09/2001 02:00 PM",
      "no vehicle from 06/09/2001 03:00 PM to 06/11/2001 12:59 PM (46 hours)",
      "06/11/2001 01:00 PM",
      "no vehicle from 06/11/2001 02:00 PM to 06/13/2001 11:59 AM (46 hours)",
      "06/13/2001 12:00 PM"},
     {"Sat 06/09/2001 1", "Sun 06/10/2001 0", "Mon 06/11/2001 1", "Tue 06/12/2001 0",
      "Wed 06/13/2001 1"},
     4 + 1 + 4 + 1 + 1,
     1,
     1.0},
    // From midnight to midnight with a vehicle at the start and the end of each day: the quiet
    // day in the middle and the runs around it are one row, the figures over the days as ever.
    {"WholeDaysAroundAQuietRun",
     "00:00",
     {{"12:00 AM", "06/09/01", "0"},
      {"01:30 AM", "06/09/01", "5400"},
      {"11:10 PM", "06/10/01", "169800"},
      {"11:59 PM", "06/10/01", "172740"}},
     {"06/09/2001 12:00 AM", "06/09/2001 01:00 AM",
      "no vehicle from 06/09/2001 02:00 AM to 06/10/2001 10:59 PM (45 hours)",
      "06/10/2001 11:00 PM"},
     {"Sat 06/09/2001 2", "Sun 06/10/2001 2"},
     4 + 4 + 1 + 4,
     2,
     2.0},
};

std::vector<std::string> hour_rows(const SurveyReport& report) {
    std::vector<std::string> rows;
    for (const FigureLine& line : hourly_lines(report))
        rows.push_back(line.gap ? line.remark : line.label);
    return rows;
}

class QuietHours : public ::testing::TestWithParam<Case> {};

TEST_P(QuietHours, AsWorkedOutByHand) {
    const Case& c = GetParam();
    const SurveyReport report = survey_report({.time = c.start_time}, clocked_rows(c.vehicles));
    if (!c.hour_rows.empty()) {
        EXPECT_EQ(hour_rows(report), c.hour_rows);
    } else {
        for (const VehicleGap& gap : report.gaps) ADD_FAILURE() << gap_remark(gap);
    }
    // The speeds through the day say the same rows, each gap's as a quiet hour's.
    const std::vector<FigureLine> hours = hourly_lines(report);
    const std::vector<HourLines> speeds = hourly_speed_lines(report);
    ASSERT_EQ(speeds.size(), hours.size());
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        EXPECT_EQ(speeds[i].gap, hours[i].gap);
        if (speeds[i].gap) {
            EXPECT_EQ(hour_remarks(speeds[i], 0), hours[i].remark);
        }
    }
    std::vector<std::string> days;
    for (const FigureLine& line : daily_lines(report))
        days.push_back(line.label + " " + line.values[0]);
    EXPECT_EQ(days, c.day_rows);
    EXPECT_EQ(quarter_hour_lines(report).size(), c.quarter_rows);
    EXPECT_EQ(report.daily.complete_days, c.complete_days);
    EXPECT_EQ(report.daily.average_daily_traffic, c.average_daily_traffic);
    // Every vehicle is in a listed hour, and no gap is a gap of whole days.
    std::size_t counted = 0;
    for (const ClockHour& hour : report.hourly.hours) counted += hour.vehicles[0];
    EXPECT_EQ(counted, c.vehicles.size());
    EXPECT_FALSE(report.has_gaps_of_days());
    // The figures a history keeps, worked out without listing an hour, are the report's.
    EXPECT_EQ(survey_figures(survey_report({.time = c.start_time}, clocked_rows(c.vehicles),
                                           {.figures_only = true})),
              survey_figures(report));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuietHours, ::testing::ValuesIn(cases),
                         testing_support::CaseName());

TEST(QuietHours, AGapStandsInTheHoursJsonWithItsClockTimesAndNotInTheDays) {
    const SurveyReport report = survey_report({.time = "14:05"}, clocked_rows(cases[3].vehicles));
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(report_json(report))).object();
    const QJsonObject hourly = json["hourly"].toObject();
    const QJsonArray gaps = hourly["gaps"].toArray();
    ASSERT_EQ(gaps.size(), 2);
    const QJsonObject first = gaps[0].toObject();
    const QStringList keys = first.keys();
    EXPECT_EQ(std::set<QString>(keys.begin(), keys.end()),
              (std::set<QString>{"from", "from_time", "to", "to_time", "iso", "hours", "days",
                                 "before", "next_record"}));
    EXPECT_EQ(first["from"].toString(), "06/09/2001");
    EXPECT_EQ(first["from_time"].toString(), "03:00 PM");
    EXPECT_EQ(first["to"].toString(), "06/11/2001");
    EXPECT_EQ(first["to_time"].toString(), "12:59 PM");
    EXPECT_EQ(first["hours"].toInt(), 46);
    EXPECT_EQ(first["days"].toInt(), 1);  // the 10th, held whole
    EXPECT_EQ(first["before"].toInt(), 1);
    const QJsonObject next = first["next_record"].toObject();
    EXPECT_EQ(next["place"].toInt(), 2);
    EXPECT_EQ(next["offset"].toDouble(), 169200.0);
    EXPECT_EQ(next["previous_offset"].toDouble(), 0.0);
    EXPECT_EQ(next["time"].toString(), "01:05 PM");
    EXPECT_EQ(hourly["hours"].toArray().size(), 3);
    EXPECT_EQ(json["quarter_hours"].toArray().size(), 4 + 4 + 1);
    EXPECT_TRUE(json["daily"].toObject()["gaps"].toArray().isEmpty());
    EXPECT_EQ(json["daily"].toObject()["days"].toArray().size(), 5);
    // The clock note names the longest run, and says what the day table does.
    const std::string note = clock_note(report);
    EXPECT_NE(note.find("no vehicle passes from 06/09/2001 03:00 PM to 06/11/2001 12:59 PM"),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("the longest of 2 runs of 24 clock hours or more without a vehicle"),
              std::string::npos)
        << note;
}

// No peak hour reaches across a gap: 09:15 AM on the 9th to 10:14 AM on the 10th would hold all
// three vehicles.
TEST(QuietHours, NoPeakHourReachesAcrossAGap) {
    const SurveyReport report =
        survey_report({.time = "08:00"}, clocked_rows({{"09:50 AM", "06/09/01", "6600"},
                                                       {"10:05 AM", "06/10/01", "94500"},
                                                       {"10:10 AM", "06/10/01", "94800"}}));
    ASSERT_EQ(report.gaps.size(), 1u);
    const std::optional<PeakHour>& am = report.peak_hours.am[0];
    ASSERT_TRUE(am.has_value());
    EXPECT_EQ(am->vehicles, 1u);
    EXPECT_EQ(moment_text(am->start), "06/09/2001 09:00 AM");
}

}  // namespace
}  // namespace quarvo
