// The study period: its options read and refused, and the figures, hours and days of a period on
// small surveys worked out by hand.

#include "report/survey/study_period.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

#include "report/survey/report.h"
#include "report/survey/report_figures.h"
#include "report/survey_documents/report_json.h"
#include "tests/case_name.h"
#include "tests/report/sample_reports.h"

namespace quarvo {
namespace {

struct ReadCase {
    const char* name;
    PeriodTexts texts;
    // What the period gives back as options, or the refusal.
    PeriodTexts read_back;
    std::string refusal;
};
QUARVO_PRINT_CASE_BY_NAME(ReadCase)

std::vector<ReadCase> read_cases() {
    return {
        {"DatesAndTimes",
         {"2001-06-09", "2001-06-16 07:30", "", "", ""},
         {"2001-06-09 00:00", "2001-06-16 07:30", "", "", ""},
         ""},
        {"AYearBeforeAThousand",
         {"0999-01-01", "0999-12-31 23:59", "", "", ""},
         {"0999-01-01 00:00", "0999-12-31 23:59", "", "", ""},
         ""},
        {"TheFirstYear", {"0000-03-01", "", "", "", ""}, {"0000-03-01 00:00", "", "", "", ""}, ""},
        {"WindowsAndDays",
         {"", "", "07:00-09:00,14:30-16:00", "weekdays", ""},
         {"", "", "07:00-09:00,14:30-16:00", "weekdays", ""},
         ""},
        {"AWindowAcrossMidnightAndDaysByName",
         {"", "", "22:00-06:00", "Fri,sat", ""},
         {"", "", "22:00-06:00", "fri,sat", ""},
         ""},
        {"ToMidnightAndEveryWeekendDay",
         {"", "", "18:00-24:00", "weekends", ""},
         {"", "", "18:00-24:00", "weekends", ""},
         ""},
        {"WeekdaysAndASaturday",
         {"", "", "", "weekdays,sat", ""},
         {"", "", "", "mon,tue,wed,thu,fri,sat", ""},
         ""},
        {"AnHourThatIsNoClockTime",
         {"", "", "25:00-06:00", "", ""},
         {},
         "--hours 25:00-06:00 is not a clock time window: give HH:MM-HH:MM."},
        {"AWindowWithoutItsEnd",
         {"", "", "07:00-09:00,14:30", "", ""},
         {},
         "--hours 07:00-09:00,14:30 is not a clock time window: give HH:MM-HH:MM."},
        {"AWindowOfNoMinute",
         {"", "", "07:00-07:00", "", ""},
         {},
         "--hours 07:00-07:00 holds the window 07:00-07:00, which ends where it starts: give a "
         "window of at least a minute."},
        {"WindowsThatOverlap",
         {"", "", "22:00-06:00,05:00-07:00", "", ""},
         {},
         "--hours 22:00-06:00,05:00-07:00 has windows that overlap at 05:00: give each clock "
         "time in one window only."},
        {"ADateThatDoesNotExist",
         {"2001-02-30", "", "", "", ""},
         {},
         "--from 2001-02-30 is not a date: give YYYY-MM-DD or \"YYYY-MM-DD HH:MM\"."},
        {"ADateInAnotherOrder",
         {"", "06/16/2001", "", "", ""},
         {},
         "--to 06/16/2001 is not a date: give YYYY-MM-DD or \"YYYY-MM-DD HH:MM\"."},
        {"ATimeOfNoClock",
         {"2001-06-09 24:00", "", "", "", ""},
         {},
         "--from \"2001-06-09 24:00\" is not a date: give YYYY-MM-DD or \"YYYY-MM-DD HH:MM\"."},
        {"AnEndBeforeTheStart",
         {"2001-06-16", "2001-06-09", "", "", ""},
         {},
         "--to 2001-06-09 is not after --from 2001-06-16: the period ends before it starts."},
        {"ADayOfNoName",
         {"", "", "", "mon,someday", ""},
         {},
         "--days mon,someday is not a list of days: give weekdays, weekends, or days such as "
         "mon,tue,sat."},
        {"AFreeFlowHeadway", {"", "", "", "", "6"}, {"", "", "", "", "6"}, ""},
        // The default is no choice: it gives no option back.
        {"TheDefaultFreeFlowHeadway", {"", "", "", "", "4"}, {}, ""},
        {"TheLongestFreeFlowHeadway", {"", "", "", "", "3600"}, {"", "", "", "", "3600"}, ""},
        {"AFreeFlowHeadwayOfNoSecond",
         {"", "", "", "", "0"},
         {},
         "--free-flow 0 is not a headway: give whole seconds from 1 to 3600."},
        {"AFreeFlowHeadwayOfPartSeconds",
         {"", "", "", "", "4.5"},
         {},
         "--free-flow 4.5 is not a headway: give whole seconds from 1 to 3600."},
        {"AFreeFlowHeadwayOverAnHour",
         {"", "", "", "", "3601"},
         {},
         "--free-flow 3601 is not a headway: give whole seconds from 1 to 3600."},
    };
}

class PeriodOptionsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PeriodOptionsRead, AsTypedOrRefusedNamingTheOptionAndTheValue) {
    const ReadCase& c = GetParam();
    auto period = read_study_period(c.texts);
    if (!c.refusal.empty()) {
        ASSERT_FALSE(period.ok());
        EXPECT_EQ(period.error(), c.refusal);
        return;
    }
    ASSERT_TRUE(period.ok()) << period.error();
    // A free-flow headway is no part of the clock: alone, it restricts nothing.
    const bool clock = !(c.texts.from + c.texts.to + c.texts.hours + c.texts.days).empty();
    EXPECT_EQ(period->restricted(), clock);
    const PeriodTexts back = period_texts(*period);
    EXPECT_EQ(back.from, c.read_back.from);
    EXPECT_EQ(back.to, c.read_back.to);
    EXPECT_EQ(back.hours, c.read_back.hours);
    EXPECT_EQ(back.days, c.read_back.days);
    EXPECT_EQ(back.free_flow, c.read_back.free_flow);
    // What the options give back reads as the same period.
    EXPECT_EQ(read_study_period(back).value(), *period);
}

INSTANTIATE_TEST_SUITE_P(Texts, PeriodOptionsRead, ::testing::ValuesIn(read_cases()),
                         testing_support::CaseName());

TEST(StudyPeriodTest, AWindowAcrossMidnightBelongsToTheDayItStartsOn) {
    // 06/15/2001 was a Friday.
    const StudyPeriod friday_nights = read_study_period({"", "", "22:00-06:00", "fri", ""}).value();
    const std::int64_t friday = day_number(Date{2001, 6, 15});
    EXPECT_EQ(weekday_of(friday), 4);
    EXPECT_TRUE(friday_nights.contains(friday, 22 * 60));
    EXPECT_TRUE(friday_nights.contains(friday + 1, 5 * 60 + 59));  // Saturday 05:59
    EXPECT_FALSE(friday_nights.contains(friday + 1, 6 * 60));
    EXPECT_FALSE(friday_nights.contains(friday + 1, 22 * 60));  // Saturday night
    EXPECT_FALSE(friday_nights.contains(friday, 3 * 60));       // Thursday night's end
    EXPECT_EQ(friday_nights.day_of(friday + 1, 3 * 60), friday);
    EXPECT_EQ(period_words(friday_nights), "Friday only; 10:00 PM to 06:00 AM the next morning");
}

struct Hour {
    std::string label;
    std::size_t vehicles;
    bool partial;
};

struct Day {
    std::string date;
    std::size_t vehicles;
    bool partial;
};

using Vehicle = testing::SurveyRow;

struct FigureCase {
    const char* name;
    testing::HeaderFields header;
    std::vector<Vehicle> vehicles;  // none: the worked example, testing::worked_rows
    PeriodTexts period;
    std::size_t in_period;
    std::size_t in_survey;
    std::optional<double> mean;
    std::optional<double> p85;
    std::optional<std::size_t> over_limit;
    bool few;
    std::vector<Hour> hours;
    std::vector<Day> days;
    std::size_t complete_days;
    std::optional<double> average_daily_traffic;
    std::int64_t covered_minutes;
};
QUARVO_PRINT_CASE_BY_NAME(FigureCase)

// The worked example: 28 (+) 08:10 PM, 30 (+) 08:40 PM, 33 (-) 09:05 PM, 35 (+) 10:30 PM and
// 36 (?) 11:59 PM on Saturday 06/09/2001, then 40 (+) 12:01 AM, 41 (-) 12:30 AM, 45 (+) 02:15
// AM, 52 (-) 02:20 AM and 63 (+) 02:45 AM on Sunday; the survey starts at 08:10 PM.
std::vector<FigureCase> figure_cases() {
    const testing::HeaderFields worked = testing::worked_header();
    return {
        // 35, 36, 40 and 41: mean 38, p85 rank 4 = 41; three over 35 mph.
        {"APeriodAcrossMidnight",
         worked,
         {},
         {"2001-06-09 22:00", "2001-06-10 02:00", "", "", ""},
         4,
         10,
         38,
         41,
         3,
         true,
         {{"06/09/2001 10:00 PM", 1, false},
          {"06/09/2001 11:00 PM", 1, false},
          {"06/10/2001 12:00 AM", 2, false},
          {"06/10/2001 01:00 AM", 0, false}},
         // Neither day is held whole within --from and --to.
         {{"06/09/2001", 2, true}, {"06/10/2001", 2, true}},
         0,
         std::nullopt,
         4 * 60},
        // The same vehicles, and one night of Saturday's, held whole by the survey.
        {"AWindowAcrossMidnight",
         worked,
         {},
         {"", "", "22:00-02:00", "sat", ""},
         4,
         10,
         38,
         41,
         3,
         true,
         {{"06/09/2001 10:00 PM", 1, false},
          {"06/09/2001 11:00 PM", 1, false},
          {"06/10/2001 12:00 AM", 2, false},
          {"06/10/2001 01:00 AM", 0, false}},
         {{"06/09/2001", 4, false}},
         1,
         4.0,
         (24 * 60 - (20 * 60 + 10)) + 2 * 60 + 46},
        // Sunday night starts after the last vehicle: nothing in the period.
        {"APeriodWithNoVehicle",
         worked,
         {},
         {"", "", "22:00-02:00", "sun", ""},
         0,
         10,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         true,
         {},
         {},
         0,
         std::nullopt,
         (24 * 60 - (20 * 60 + 10)) + 2 * 60 + 46},
        // From Saturday 00:00: Monday is whole, Tuesday ends at 09:30 AM. Two vehicles at 08:00
        // each day and one at 12:00 on Saturday; --days weekdays leaves Saturday and Sunday out.
        {"ASurveyThatStartsOnASaturday",
         {.date = "06/09/2001", .time = "00:00"},
         {{"+", "30", "08:00 AM", "06/09/01"},
          {"+", "31", "12:00 PM", "06/09/01"},
          {"-", "32", "08:00 AM", "06/10/01"},
          {"+", "33", "08:00 AM", "06/11/01"},
          {"-", "39", "08:59 AM", "06/11/01"},
          {"+", "40", "08:15 AM", "06/12/01"},
          {"+", "41", "09:30 AM", "06/12/01"}},
         {"", "", "08:00-09:00", "weekdays", ""},
         3,
         7,
         (33 + 39 + 40) / 3.0,
         40,
         2,
         true,
         {{"06/11/2001 08:00 AM", 2, false}, {"06/12/2001 08:00 AM", 1, false}},
         {{"06/11/2001", 2, false}, {"06/12/2001", 1, false}},
         2,
         1.5,
         3 * 24 * 60 + 9 * 60 + 31},
        {"OneVehicle",
         {.date = "06/09/2001", .time = "08:30"},
         {{"+", "41", "08:45 AM", "06/09/01"}},
         {"", "", "08:00-09:00", "", ""},
         1,
         1,
         41,
         41,
         1,
         true,
         // The survey starts at 08:30: the hour and the day are partial.
         {{"06/09/2001 08:00 AM", 1, true}},
         {{"06/09/2001", 1, true}},
         0,
         std::nullopt,
         16},
        // km/h: a window of the morning and one that starts on the half hour.
        {"KilometresAnHour",
         {.date = "06/09/2001", .time = "07:00", .posted = "50", .mode = "KPH"},
         {{"+", "48", "07:10 AM", "06/09/01"},
          {"-", "62", "07:20 AM", "06/09/01"},
          {"+", "55", "08:40 AM", "06/09/01"},
          {"+", "70", "09:10 AM", "06/09/01"},
          {"-", "66", "10:59 AM", "06/09/01"}},
         {"", "", "07:00-08:00,08:30-09:00", "", ""},
         3,
         5,
         55,
         62,
         2,
         true,
         {{"06/09/2001 07:00 AM", 2, false}, {"06/09/2001 08:00 AM", 1, true}},
         // The survey ends within the day, but after the windows: the day is held whole.
         {{"06/09/2001", 3, false}},
         1,
         3.0,
         4 * 60},
    };
}

SurveyReport report_of(const FigureCase& c) {
    return testing::survey_report(c.header,
                                  c.vehicles.empty() ? testing::worked_rows() : c.vehicles,
                                  {.period = read_study_period(c.period).value()});
}

class PeriodFigures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(PeriodFigures, AsWorkedOutByHand) {
    const FigureCase& c = GetParam();
    const SurveyReport report = report_of(c);
    const GroupFigures& all = report.group(ReportDirection::All);
    EXPECT_EQ(all.vehicles, c.in_period);
    EXPECT_EQ(report.survey_vehicles.in_survey, c.in_survey);
    EXPECT_EQ(report.nothing_to_report(), c.in_period == 0);
    EXPECT_EQ(all.speeds.has_value(), c.mean.has_value());
    if (all.speeds && c.mean) {
        EXPECT_DOUBLE_EQ(all.speeds->mean, *c.mean);
        EXPECT_EQ(all.speeds->percentiles[2], *c.p85);
    }
    if (c.over_limit) {
        EXPECT_EQ(all.over_limit->vehicles, *c.over_limit);
    }
    EXPECT_EQ(few_vehicles(all), c.few);

    ASSERT_EQ(report.hourly.hours.size(), c.hours.size());
    for (std::size_t i = 0; i < c.hours.size(); ++i) {
        SCOPED_TRACE(c.hours[i].label);
        EXPECT_EQ(hour_label(report.hourly.hours[i]), c.hours[i].label);
        EXPECT_EQ(report.hourly.hours[i].vehicles[0], c.hours[i].vehicles);
        EXPECT_EQ(report.hourly.hours[i].partial, c.hours[i].partial);
    }
    ASSERT_EQ(report.daily.days.size(), c.days.size());
    for (std::size_t i = 0; i < c.days.size(); ++i) {
        SCOPED_TRACE(c.days[i].date);
        EXPECT_EQ(date_text(report.daily.days[i].date), c.days[i].date);
        EXPECT_EQ(report.daily.days[i].vehicles[0], c.days[i].vehicles);
        EXPECT_EQ(report.daily.days[i].partial, c.days[i].partial);
    }
    EXPECT_EQ(report.daily.complete_days, c.complete_days);
    EXPECT_EQ(report.daily.average_daily_traffic, c.average_daily_traffic);
    if (!c.hours.empty()) {
        EXPECT_EQ(report.hourly.covered_minutes, c.covered_minutes);
    }

    // The JSON tells the period and its vehicles beside the survey's.
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(report_json(report))).object();
    const QJsonObject period = json["period"].toObject();
    EXPECT_EQ(period["vehicles_in_period"].toInt(), static_cast<int>(c.in_period));
    EXPECT_EQ(period["vehicles_in_survey"].toInt(), static_cast<int>(c.in_survey));
    EXPECT_EQ(period["without_clock_time"].toInt(), 0);
    EXPECT_EQ(period["few_vehicles"].toBool(), c.few);
    EXPECT_EQ(json["groups"].toArray()[0].toObject()["few_vehicles"].toBool(), c.few);
    const PeriodTexts texts = period_texts(report.period);
    EXPECT_EQ(period["hours"].isNull(), texts.hours.empty());
    EXPECT_EQ(period["from"].isNull(), texts.from.empty());
}

INSTANTIATE_TEST_SUITE_P(Surveys, PeriodFigures, ::testing::ValuesIn(figure_cases()),
                         testing_support::CaseName());

TEST(PeriodReport, AVehicleWithoutAClockTimeIsOutsideAnyRestrictedPeriod) {
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted);
        const SurveyReport report = testing::survey_report(
            {.date = "06/09/2001", .time = "08:00"},
            {{"+", "30", "08:10 AM", "06/09/01"},
             {"+", "31", "8:10", "06/09/01"},
             {"-", "32", std::nullopt, "06/09/01"}},
            {.period =
                 restricted ? read_study_period({"", "", "", "sat", ""}).value() : StudyPeriod{}});
        EXPECT_EQ(report.survey_vehicles.without_clock, 2u);
        EXPECT_EQ(report.group(ReportDirection::All).vehicles, restricted ? 1u : 3u);
        EXPECT_EQ(report.hourly.without_clock, restricted ? 0u : 2u);
        const std::vector<std::string> notes = report_notes(report);
        const bool told = std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
            return note.find("2 vehicles have no readable clock time or date and are outside it") !=
                   std::string::npos;
        });
        EXPECT_EQ(told, restricted);
    }
}

TEST(PeriodReport, TheWholeSurveyIsNoPeriodAndSaysSoInItsJson) {
    const SurveyReport report = testing::worked_report();
    EXPECT_FALSE(report.period.restricted());
    EXPECT_TRUE(period_lines(report).empty());
    EXPECT_TRUE(period_heading(report).empty());
    const QJsonObject period =
        QJsonDocument::fromJson(QByteArray::fromStdString(report_json(report)))
            .object()["period"]
            .toObject();
    for (const char* key : {"from", "to", "hours", "days"})
        EXPECT_TRUE(period[key].isNull()) << key;
    EXPECT_EQ(period["vehicles_in_period"].toInt(), 10);
    EXPECT_EQ(period["vehicles_in_survey"].toInt(), 10);
}

TEST(PeriodReport, FewVehiclesAreToldForEachGroupThatHasThem) {
    const SurveyReport report = testing::worked_report();
    EXPECT_EQ(few_vehicles_warning(report),
              "Few vehicles: fewer than 50 with a measured speed (All vehicles 10, + approaching "
              "6, - receding 3 and ? unknown 1), so those columns' percentiles and pace are not "
              "reliable.");
    const std::vector<std::string> notes = report_notes(report);
    EXPECT_NE(std::find(notes.begin(), notes.end(), few_vehicles_warning(report)), notes.end());
}

// An average day's clock hour that no window of the period holds a minute of reads as outside
// the period where a person reads it; a file a program reads gives it as worked out. An hour the
// windows touch is in the period, even where it held no vehicle.
TEST(StudyPeriodAverageDay, HoursOutsideTheWindowsReadAsOutsideThePeriod) {
    auto period = read_study_period({"", "", "07:30-08:15,22:00-01:00", "", ""});
    ASSERT_TRUE(period.ok()) << period.error();
    EXPECT_TRUE(period_holds_hour(*period, 7));
    EXPECT_TRUE(period_holds_hour(*period, 8));
    EXPECT_FALSE(period_holds_hour(*period, 9));
    EXPECT_TRUE(period_holds_hour(*period, 22));
    EXPECT_TRUE(period_holds_hour(*period, 0));
    EXPECT_FALSE(period_holds_hour(*period, 1));
    EXPECT_TRUE(period_holds_hour(StudyPeriod{}, 13));

    const SurveyReport report = testing::several_days_report(*period);
    const std::vector<FigureLine> shown = average_day_lines(report);
    const std::vector<FigureLine> kept = average_day_lines(report, DayFigures::Kept);
    ASSERT_EQ(shown.size(), 24u);
    ASSERT_EQ(kept.size(), 24u);
    for (int h = 0; h < 24; ++h) {
        SCOPED_TRACE(h);
        const bool inside = h == 0 || h == 7 || h == 8 || h == 22 || h == 23;
        EXPECT_EQ(shown[static_cast<std::size_t>(h)].values[0] == "outside the period", !inside);
        EXPECT_NE(kept[static_cast<std::size_t>(h)].values[0], "outside the period");
        if (inside) {
            EXPECT_EQ(shown[static_cast<std::size_t>(h)].values[0],
                      kept[static_cast<std::size_t>(h)].values[0]);
        }
    }
    // 07:30-08:15 holds none of the hour's vehicles at 07:10 to 07:12: in the period, and 0.
    EXPECT_EQ(shown[7].values[0], "0.0");
    EXPECT_EQ(kept[9].values[0], "0.0");
}

}  // namespace
}  // namespace quarvo
