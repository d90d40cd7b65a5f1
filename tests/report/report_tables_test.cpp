// The tables of the classic speed study on small surveys worked out by hand: the vehicles of each
// quarter hour, the AM and PM peak hours with their peak hour factors, the speed classes of each
// clock hour, and the average weekday and weekend day.

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <optional>
#include <string>
#include <vector>

#include "report/survey/quarter_hours.h"
#include "report/survey/report.h"
#include "report/survey/report_figures.h"
#include "report/survey/speed_classes.h"
#include "report/survey/weekdays.h"
#include "tests/case_name.h"
#include "tests/report/sample_reports.h"
#include "tests/report/survey_builder.h"

namespace quarvo {
namespace {

using Row = testing::SurveyRow;
using testing::survey_report;

// A peak hour of all vehicles: its start, its vehicles and its factor as the report prints it.
struct Peak {
    std::string start;
    std::size_t vehicles;
    std::string factor;
};

std::optional<Peak> peak_of(const std::optional<PeakHour>& peak) {
    if (!peak) return std::nullopt;
    return Peak{moment_text(peak->start), peak->vehicles,
                peak_hour_factor_text(peak->peak_hour_factor)};
}

void expect_peak(const std::optional<PeakHour>& got, const std::optional<Peak>& expected,
                 const char* which) {
    SCOPED_TRACE(which);
    const std::optional<Peak> peak = peak_of(got);
    ASSERT_EQ(peak.has_value(), expected.has_value()) << (peak ? peak->start : std::string("none"));
    if (!peak) return;
    EXPECT_EQ(peak->start, expected->start);
    EXPECT_EQ(peak->vehicles, expected->vehicles);
    EXPECT_EQ(peak->factor, expected->factor);
}

struct Case {
    const char* name;
    std::string start_date, start_time;
    std::vector<Row> rows;
    // Every quarter hour of the survey, labelled, with its vehicles of all directions.
    std::vector<std::pair<std::string, std::size_t>> quarters;
    std::optional<Peak> am, pm;
    std::vector<std::string> days;
    std::size_t weekdays, weekend_days;
    std::optional<double> weekday_traffic, weekend_traffic;
};
QUARVO_PRINT_CASE_BY_NAME(Case)

using Quarters = std::vector<std::pair<std::string, std::size_t>>;

// The quarter hours of one day from `from` (hh:mm on the 24-hour clock, on a quarter), each
// holding the vehicles given, in order.
Quarters quarters_from(const char* date, int hour, int minute,
                       const std::vector<std::size_t>& all) {
    Quarters quarters;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int at = hour * 60 + minute + static_cast<int>(i) * 15;
        quarters.emplace_back(std::string(date) + " " + clock_text(at / 60 % 24, at % 60), all[i]);
    }
    return quarters;
}

Quarters joined(Quarters a, const Quarters& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Case> cases() {
    return {
        // Two quarter hours are no hour: no peak hour at all.
        {"OneVehicle",
         "06/09/2001",
         "08:30",
         {{"+", "41", "08:45 AM"}},
         quarters_from("06/09/2001", 8, 30, {0, 1}),
         std::nullopt,
         std::nullopt,
         {"Sat 06/09/2001"},
         0,
         0,
         std::nullopt,
         std::nullopt},
        // One vehicle in the survey's only hour: all of it in one quarter, a factor of 0.25.
        {"OneVehicleInAWholeHour",
         "06/09/2001",
         "08:00",
         {{"+", "41", "08:59 AM"}},
         quarters_from("06/09/2001", 8, 0, {0, 0, 0, 1}),
         Peak{"06/09/2001 08:00 AM", 1, "0.25"},
         std::nullopt,
         {"Sat 06/09/2001"},
         0,
         0,
         std::nullopt,
         std::nullopt},
        // 8:15 holds none. Four hours hold four vehicles each: the earliest, from 8:00, with its
        // busiest quarter of two, 4 / (4 x 2).
        {"AQuarterHourWithNoVehicle",
         "06/09/2001",
         "08:00",
         {{"+", "30", "08:05 AM"},
          {"-", "31", "08:10 AM"},
          {"+", "32", "08:35 AM"},
          {"+", "33", "08:50 AM"},
          {"+", "34", "09:05 AM"},
          {"+", "35", "09:20 AM"},
          {"-", "36", "09:40 AM"},
          {"+", "37", "09:59 AM"}},
         quarters_from("06/09/2001", 8, 0, {2, 0, 1, 1, 1, 1, 1, 1}),
         Peak{"06/09/2001 08:00 AM", 4, "0.50"},
         std::nullopt,
         {"Sat 06/09/2001"},
         0,
         0,
         std::nullopt,
         std::nullopt},
        // The busiest hour is the survey's first: 6 / (4 x 4) = 0.375, printed 0.38.
        {"PeakHourAtTheStart",
         "06/09/2001",
         "07:00",
         {{"+", "30", "07:01 AM"},
          {"+", "30", "07:05 AM"},
          {"-", "30", "07:10 AM"},
          {"+", "30", "07:14 AM"},
          {"+", "30", "07:20 AM"},
          {"-", "30", "07:50 AM"},
          {"+", "30", "08:30 AM"},
          {"+", "30", "09:10 AM"},
          {"+", "30", "09:59 AM"}},
         quarters_from("06/09/2001", 7, 0, {4, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}),
         Peak{"06/09/2001 07:00 AM", 6, "0.38"},
         std::nullopt,
         {"Sat 06/09/2001"},
         0,
         0,
         std::nullopt,
         std::nullopt},
        // The busiest hour is the survey's last, its last vehicle in its last minute.
        {"PeakHourAtTheEnd",
         "06/09/2001",
         "16:00",
         {{"+", "30", "04:10 PM"},
          {"+", "30", "05:20 PM"},
          {"+", "30", "06:00 PM"},
          {"-", "30", "06:05 PM"},
          {"+", "30", "06:20 PM"},
          {"+", "30", "06:35 PM"},
          {"+", "30", "06:40 PM"},
          {"+", "30", "06:59 PM"}},
         quarters_from("06/09/2001", 16, 0, {1, 0, 0, 0, 0, 1, 0, 0, 2, 1, 2, 1}),
         std::nullopt,
         Peak{"06/09/2001 06:00 PM", 6, "0.75"},
         {"Sat 06/09/2001"},
         0,
         0,
         std::nullopt,
         std::nullopt},
        // An hour from 11:30 PM is a PM hour of the day it starts on; from midnight there are
        // only three quarter hours, so no AM hour.
        {"AcrossMidnight",
         "06/09/2001",
         "23:00",
         {{"+", "30", "11:10 PM"},
          {"+", "30", "11:40 PM"},
          {"-", "30", "11:50 PM"},
          {"+", "30", "12:05 AM", "06/10/01"},
          {"+", "30", "12:20 AM", "06/10/01"},
          {"?", "30", "12:35 AM", "06/10/01"}},
         joined(quarters_from("06/09/2001", 23, 0, {1, 0, 1, 1}),
                quarters_from("06/10/2001", 0, 0, {1, 1, 1})),
         std::nullopt,
         Peak{"06/09/2001 11:30 PM", 4, "1.00"},
         {"Sat 06/09/2001", "Sun 06/10/2001"},
         0,
         0,
         std::nullopt,
         std::nullopt},
        // From midnight of a Saturday to the last minute of Monday: two whole weekend days and
        // a whole weekday. The busiest hours hold two vehicles; the earliest is the one that
        // starts three quarters before 8:00 AM on Saturday and ends with its busy quarter.
        {"StartsOnASaturday",
         "06/09/2001",
         "00:00",
         {{"+", "30", "08:10 AM"},
          {"-", "30", "08:10 AM"},
          {"+", "30", "05:20 PM"},
          {"+", "30", "08:40 AM", "06/10/01"},
          {"+", "30", "08:05 AM", "06/11/01"},
          {"+", "30", "08:10 AM", "06/11/01"},
          {"+", "30", "06:00 PM", "06/11/01"},
          {"+", "30", "11:59 PM", "06/11/01"}},
         {},
         Peak{"06/09/2001 07:15 AM", 2, "0.25"},
         Peak{"06/09/2001 04:30 PM", 1, "0.25"},
         {"Sat 06/09/2001", "Sun 06/10/2001", "Mon 06/11/2001"},
         1,
         2,
         4.0,
         2.0},
    };
}

class ClassicTables : public ::testing::TestWithParam<Case> {};

TEST_P(ClassicTables, QuarterHoursPeakHoursAndWeekPartsAsWorkedOutByHand) {
    const Case& c = GetParam();
    const SurveyReport report = survey_report({.date = c.start_date, .time = c.start_time}, c.rows);
    const std::vector<FigureLine> quarters = quarter_hour_lines(report);
    if (!c.quarters.empty()) {
        ASSERT_EQ(quarters.size(), c.quarters.size());
        for (std::size_t i = 0; i < quarters.size(); ++i) {
            EXPECT_EQ(quarters[i].label, c.quarters[i].first);
            EXPECT_EQ(quarters[i].values[0], std::to_string(c.quarters[i].second))
                << quarters[i].label;
        }
    } else {
        // Three whole days of quarter hours.
        EXPECT_EQ(quarters.size(), 3u * 96);
    }
    expect_peak(report.peak_hours.am[0], c.am, "AM");
    expect_peak(report.peak_hours.pm[0], c.pm, "PM");

    const std::vector<FigureLine> days = daily_lines(report);
    std::vector<std::string> labels;
    for (const FigureLine& day : days) labels.push_back(day.label);
    EXPECT_EQ(labels, c.days);
    EXPECT_EQ(report.daily.weekdays.complete_days, c.weekdays);
    EXPECT_EQ(report.daily.weekend_days.complete_days, c.weekend_days);
    EXPECT_EQ(report.daily.weekdays.complete_days + report.daily.weekend_days.complete_days,
              report.daily.complete_days);
    EXPECT_EQ(report.daily.weekdays.average_daily_traffic, c.weekday_traffic);
    EXPECT_EQ(report.daily.weekend_days.average_daily_traffic, c.weekend_traffic);
    EXPECT_EQ(report.daily.weekdays.average_day.has_value(), c.weekday_traffic.has_value());
    EXPECT_EQ(report.daily.weekend_days.average_day.has_value(), c.weekend_traffic.has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassicTables, ::testing::ValuesIn(cases()),
                         testing_support::CaseName());

TEST(ClassicTables, EachDirectionHasItsOwnPeakHour) {
    // The approaching vehicles: 8:05 | - | 8:35 | 8:50 | 9:05 | 9:20 | - | 9:59: one hour of
    // four from 8:30 AM. The receding ones pass at 8:10 AM and 9:40 AM, an hour and a half
    // apart: hours of one each, the earliest from 8:00 AM.
    const SurveyReport report =
        survey_report({.date = "06/09/2001", .time = "08:00"}, cases()[2].rows);
    expect_peak(report.peak_hours.am[1], Peak{"06/09/2001 08:30 AM", 4, "1.00"}, "+");
    expect_peak(report.peak_hours.am[2], Peak{"06/09/2001 08:00 AM", 1, "0.25"}, "-");
    expect_peak(report.peak_hours.am[3], std::nullopt, "?");
    for (std::size_t g = 0; g < report_groups; ++g)
        expect_peak(report.peak_hours.pm[g], std::nullopt, "PM");
}

TEST(ClassicTables, TheAverageWeekdayAndWeekendDayByClockHour) {
    const SurveyReport report =
        survey_report({.date = "06/09/2001", .time = "00:00"}, cases()[6].rows);
    const auto& weekday = report.daily.weekdays.average_day;
    const auto& weekend = report.daily.weekend_days.average_day;
    ASSERT_TRUE(weekday && weekend);
    // Monday: 8:05 and 8:10 AM, 6:00 PM, 11:59 PM.
    EXPECT_EQ((*weekday)[8], 2.0);
    EXPECT_EQ((*weekday)[18], 1.0);
    EXPECT_EQ((*weekday)[23], 1.0);
    EXPECT_EQ((*weekday)[17], 0.0);
    // Saturday: two at 8:10 AM and one at 5:20 PM; Sunday: one at 8:40 AM.
    EXPECT_EQ((*weekend)[8], 1.5);
    EXPECT_EQ((*weekend)[17], 0.5);
    EXPECT_EQ((*weekend)[18], 0.0);
    const std::vector<WeekPartHour> hours = week_part_hour_lines(report);
    ASSERT_EQ(hours.size(), 24u);
    EXPECT_EQ(hours[8].label, "08:00 AM");
    EXPECT_EQ(hours[8].weekday, "2.0");
    EXPECT_EQ(hours[8].weekend_day, "1.5");
    // Shown to whole vehicles; a file a script reads keeps the decimal.
    EXPECT_EQ(week_part_lines(report),
              (std::vector<LabelledText>{
                  {"Complete weekdays (Monday to Friday)", "1"},
                  {"Average weekday traffic (vehicles a complete weekday)", "4"},
                  {"Complete weekend days (Saturday and Sunday)", "2"},
                  {"Average weekend day traffic (vehicles a complete weekend day)", "2"}}));
    EXPECT_EQ(week_part_lines(report, DayFigures::Kept),
              (std::vector<LabelledText>{
                  {"Complete weekdays (Monday to Friday)", "1"},
                  {"Average weekday traffic (vehicles a complete weekday)", "4.0"},
                  {"Complete weekend days (Saturday and Sunday)", "2"},
                  {"Average weekend day traffic (vehicles a complete weekend day)", "2.0"}}));
    // Without a complete day of a kind, the lines say so and its hours are blank.
    const SurveyReport partly =
        survey_report({.date = "06/09/2001", .time = "08:30"}, cases()[0].rows);
    EXPECT_TRUE(week_part_hour_lines(partly).empty());
    EXPECT_EQ(week_part_lines(partly)[1].second, "none: no weekday is covered whole");
}

TEST(ClassicTables, DayNamesAgreeWithQtsCalendar) {
    for (QDate day(1970, 1, 1); day.year() < 2040; day = day.addDays(37)) {
        const Date date{day.year(), day.month(), day.day()};
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(weekday_of(day_number(date)), day.dayOfWeek() - 1);  // Qt counts from 1, Monday
        EXPECT_EQ(std::string(weekday_name(date)),
                  QLocale::c().dayName(day.dayOfWeek(), QLocale::ShortFormat).toStdString());
    }
    EXPECT_EQ(day_label({2001, 6, 9}), "Sat 06/09/2001");
    EXPECT_EQ(weekday_of(day_number({1969, 12, 31})), 2);  // before the epoch: a Wednesday
    // The weekend days of a run, by counting the days one by one with Qt.
    const QDate first(2001, 6, 10);
    for (int length : {0, 1, 5, 6, 7, 8, 13, 14, 100, 3471}) {
        std::int64_t weekend = 0;
        for (int i = 0; i < length; ++i) weekend += first.addDays(i).dayOfWeek() >= 6 ? 1 : 0;
        const std::int64_t from = day_number({2001, 6, 10});
        EXPECT_EQ(weekend_days_between(from, from + length - 1), weekend) << length;
    }
}

// Six vehicles, the fourth's offset garbled: 3471 days without a vehicle between 06/09/2001 and
// 12/11/2010, one line of the quarter hours, which no hour reaches across.
TEST(ClassicTables, AGapIsOneLineOfTheQuarterHoursAndNoHourCrossesIt) {
    const SurveyReport report = testing::garbled_offset_report();
    const std::vector<FigureLine> quarters = quarter_hour_lines(report);
    // 2:00 PM to 11:45 PM on the first day, the gap, midnight to 7:15 PM on the last.
    ASSERT_EQ(quarters.size(), 40u + 1 + 78);
    EXPECT_EQ(quarters[0].label, "06/09/2001 02:00 PM");
    EXPECT_EQ(quarters[0].remark, "partial quarter hour");  // from 2:05 PM
    EXPECT_EQ(quarters[39].label, "06/09/2001 11:45 PM");
    EXPECT_EQ(quarters[40].gap, 0u);
    EXPECT_EQ(quarters[40].label, "06/10/2001 to 12/10/2010");
    EXPECT_EQ(quarters[40].remark, "no vehicle from 06/10/2001 to 12/10/2010 (3471 days)");
    EXPECT_EQ(quarters[41].label, "12/11/2010 12:00 AM");
    EXPECT_EQ(quarters.back().label, "12/11/2010 07:15 PM");
    EXPECT_EQ(quarters.back().remark, "partial quarter hour");  // to the end of 7:25 PM
    EXPECT_EQ(quarters.back().values[3], "1");
    // From 2:05 PM the first quarter is partial: the hours start from 2:15 PM. 2:15 2:25 | - |
    // - | 3:05: the first hour holds three, its busiest quarter two.
    expect_peak(report.peak_hours.pm[0], Peak{"06/09/2001 02:15 PM", 3, "0.38"}, "all");
    expect_peak(report.peak_hours.pm[1], Peak{"06/09/2001 02:15 PM", 2, "0.50"}, "+");
    expect_peak(report.peak_hours.pm[2], Peak{"06/09/2001 02:15 PM", 1, "0.25"}, "-");
    // The unknown vehicle at 7:25 PM is in the survey's last quarter, which ends with its
    // minute: a partial quarter, in no peak hour.
    expect_peak(report.peak_hours.pm[3], std::nullopt, "?");
    EXPECT_TRUE(report.peak_hours.pm_possible);
    for (std::size_t g = 0; g < report_groups; ++g)
        expect_peak(report.peak_hours.am[g], std::nullopt, "AM");
    // The days of the gap lie in a run without a vehicle: no complete days, of either kind.
    EXPECT_EQ(report.daily.weekend_days.complete_days, 0u);
    EXPECT_EQ(report.daily.weekdays.complete_days, 0u);
    EXPECT_EQ(report.daily.weekdays.average_daily_traffic, std::nullopt);
    EXPECT_EQ(report.daily.weekend_days.average_daily_traffic, std::nullopt);
}

std::vector<std::size_t> class_vehicles(const SpeedClassRow& row) {
    std::vector<std::size_t> vehicles;
    for (const SpeedClassCell& cell : row.classes) vehicles.push_back(cell.vehicles);
    return vehicles;
}

std::vector<std::string> cumulative(const SpeedClassRow& row) {
    std::vector<std::string> shares;
    for (const SpeedClassCell& cell : row.classes)
        shares.push_back(one_decimal(cell.cumulative_percent));
    return shares;
}

TEST(ClassicTables, SpeedClassesOfTenKilometresAnHour) {
    const SurveyReport report = survey_report(
        {.date = "06/09/2001", .time = "08:00", .mode = "KPH"}, {{"+", "5", "08:10 AM"},
                                                                 {"+", "10", "08:10 AM"},
                                                                 {"-", "11", "08:20 AM"},
                                                                 {"-", "55", "08:30 AM"},
                                                                 {"?", std::nullopt, "08:40 AM"}});
    EXPECT_EQ(report.speed_class_width, 10);
    EXPECT_EQ(report.speed_classes, 6u);
    EXPECT_EQ(speed_class_words(report), "10 km/h classes");
    const std::vector<SpeedClassRow> rows = speed_class_rows(report);
    // All, + and -: the unknown vehicle has no speed, so its direction has no row.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].direction, ReportDirection::All);
    EXPECT_EQ(rows[0].total, 4u);
    EXPECT_EQ(class_vehicles(rows[0]), (std::vector<std::size_t>{2, 1, 0, 0, 0, 1}));
    EXPECT_EQ(cumulative(rows[0]),
              (std::vector<std::string>{"50.0", "75.0", "75.0", "75.0", "75.0", "100.0"}));
    EXPECT_EQ(speed_class_label(rows[0].classes[0]), "over 0 to 10");
    EXPECT_EQ(speed_class_label(rows[0].classes[5]), "over 50 to 60");
    // Each direction's classes reach its own fastest vehicle.
    EXPECT_EQ(rows[1].direction, ReportDirection::Approaching);
    EXPECT_EQ(class_vehicles(rows[1]), (std::vector<std::size_t>{2}));
    EXPECT_EQ(cumulative(rows[1]), (std::vector<std::string>{"100.0"}));
    EXPECT_EQ(rows[2].direction, ReportDirection::Receding);
    EXPECT_EQ(class_vehicles(rows[2]), (std::vector<std::size_t>{0, 1, 0, 0, 0, 1}));
}

TEST(ClassicTables, SpeedClassEdgesAndTheOpenLastClass) {
    // A speed on an edge belongs to the class below it; 0 to the first; 400 mph to the last,
    // open upwards, over 95.
    const SurveyReport report =
        survey_report({.date = "06/09/2001", .time = "08:00"},
                      {{"+", "0", "08:10 AM"},
                       {"+", "5", "08:10 AM"},
                       {"+", "5.5", "08:10 AM"},
                       {"+", "35", "08:10 AM"},
                       {"+", "36", "08:10 AM"},
                       {"+", "400", "08:10 AM"},
                       // Two hours later: the hour between has no vehicle and no row.
                       {"-", "30", "10:15 AM"}});
    EXPECT_EQ(report.speed_classes, speed_classes_at_most);
    const std::vector<SpeedClassRow> rows = speed_class_rows(report);
    ASSERT_EQ(rows.size(), 4u);  // 8 AM: all and +; 10 AM: all and -
    const std::vector<std::size_t> vehicles = class_vehicles(rows[0]);
    ASSERT_EQ(vehicles.size(), speed_classes_at_most);
    EXPECT_EQ(vehicles[0], 2u);
    EXPECT_EQ(vehicles[1], 1u);
    EXPECT_EQ(vehicles[6], 1u);  // 35: over 30 to 35
    EXPECT_EQ(vehicles[7], 1u);  // 36: over 35 to 40
    EXPECT_EQ(vehicles.back(), 1u);
    EXPECT_FALSE(rows[0].classes.back().up_to.has_value());
    EXPECT_EQ(speed_class_label(rows[0].classes.back()), "over 95");
    EXPECT_EQ(rows[0].classes[18].up_to, 95.0);
    EXPECT_EQ(rows[2].hour, 2u);
    EXPECT_EQ(report.hourly.hours[rows[2].hour].hour, 10);
    EXPECT_EQ(rows[3].direction, ReportDirection::Receding);
    EXPECT_EQ(class_vehicles(rows[3]), (std::vector<std::size_t>{0, 0, 0, 0, 0, 1}));
}

}  // namespace
}  // namespace quarvo
