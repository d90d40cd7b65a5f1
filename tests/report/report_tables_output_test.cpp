// The tables of the classic speed study as the JSON, the figures CSV and the PDF give them, on
// the small surveys of sample_reports.h worked out by hand.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <vector>

#include "report/survey/report.h"
#include "report/survey_documents/report_csv.h"
#include "report/survey_documents/report_json.h"
#include "report/survey_documents/report_pdf.h"
#include "tests/file_bytes.h"
#include "tests/report/gui_application.h"
#include "tests/report/sample_reports.h"

namespace quarvo::testing {
namespace {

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

// The worked example: from 8:10 PM, vehicles at 8:10 and 8:40 PM, 9:05, 10:30 and 11:59 PM, then
// 12:01 and 12:30 AM, 2:15, 2:20 and 2:45 AM.
TEST(ClassicTablesJson, QuarterHoursPeakHoursAndSpeedClasses) {
    const QJsonObject report = json_of(worked_report());
    const QJsonArray quarters = report["quarter_hours"].toArray();
    // 8:00 PM to 11:45 PM, then 12:00 AM to 2:45 AM.
    ASSERT_EQ(quarters.size(), 16 + 12);
    for (const QJsonValue& quarter : quarters)
        EXPECT_EQ(keys_of(quarter.toObject()),
                  (std::set<QString>{"date", "time", "iso", "all", "+", "-", "?"}));
    EXPECT_EQ(quarters[0].toObject()["date"].toString(), "06/09/2001");
    EXPECT_EQ(quarters[0].toObject()["time"].toString(), "08:00 PM");
    EXPECT_EQ(quarters[0].toObject()["iso"].toString(), "2001-06-09T20:00");
    EXPECT_EQ(quarters[0].toObject()["all"].toInt(), 1);
    EXPECT_EQ(quarters[0].toObject()["+"].toInt(), 1);
    EXPECT_EQ(quarters[0].toObject()["-"].toInt(), 0);
    const QJsonObject two_fifteen = quarters[16 + 9].toObject();
    EXPECT_EQ(two_fifteen["date"].toString(), "06/10/2001");
    EXPECT_EQ(two_fifteen["time"].toString(), "02:15 AM");
    EXPECT_EQ(two_fifteen["all"].toInt(), 2);
    EXPECT_EQ(two_fifteen["+"].toInt(), 1);
    EXPECT_EQ(two_fifteen["-"].toInt(), 1);

    const QJsonObject peaks = report["peak_hours"].toObject();
    EXPECT_EQ(keys_of(peaks), (std::set<QString>{"am", "pm"}));
    for (const char* half : {"am", "pm"})
        EXPECT_EQ(keys_of(peaks[half].toObject()), (std::set<QString>{"all", "+", "-", "?"}));
    // 11:59 PM, 12:01 AM and 12:30 AM: an hour that starts at 11:45 PM is a PM hour.
    const QJsonObject pm = peaks["pm"].toObject()["all"].toObject();
    EXPECT_EQ(keys_of(pm), (std::set<QString>{"date", "time", "iso", "vehicles", "peak_hour_factor",
                                              "few_vehicles"}));
    EXPECT_EQ(pm["date"].toString(), "06/09/2001");
    EXPECT_EQ(pm["time"].toString(), "11:45 PM");
    EXPECT_EQ(pm["iso"].toString(), "2001-06-09T23:45");
    EXPECT_EQ(pm["vehicles"].toInt(), 3);
    EXPECT_EQ(pm["peak_hour_factor"].toDouble(), 0.75);
    EXPECT_EQ(pm["few_vehicles"].toBool(), true);
    // The quarter from 2:45 AM ends with the last vehicle's minute, a partial quarter in no
    // hour; of the hours of 12:00 AM (12:01, 12:30) and 1:30 AM (2:15, 2:20), the earliest:
    // 2 / (4 x 1).
    const QJsonObject am = peaks["am"].toObject()["all"].toObject();
    EXPECT_EQ(am["date"].toString(), "06/10/2001");
    EXPECT_EQ(am["time"].toString(), "12:00 AM");
    EXPECT_EQ(am["vehicles"].toInt(), 2);
    EXPECT_EQ(am["peak_hour_factor"].toDouble(), 0.5);
    // The vehicle of unknown direction passes at 11:59 PM: no AM hour holds one.
    EXPECT_TRUE(peaks["am"].toObject()["?"].isNull());
    EXPECT_EQ(peaks["pm"].toObject()["?"].toObject()["time"].toString(), "11:00 PM");
    EXPECT_EQ(peaks["pm"].toObject()["?"].toObject()["peak_hour_factor"].toDouble(), 0.25);

    const QJsonArray classes = report["speed_classes_by_hour"].toArray();
    ASSERT_FALSE(classes.isEmpty());
    const QJsonObject first = classes[0].toObject();
    EXPECT_EQ(keys_of(first),
              (std::set<QString>{"date", "hour", "iso", "direction", "total", "classes"}));
    // As in hourly.hours, the first edition's two-digit year.
    EXPECT_EQ(first["date"].toString(), "06/09/01");
    EXPECT_EQ(first["hour"].toString(), "08:00 PM");
    EXPECT_EQ(first["iso"].toString(), "2001-06-09T20:00");
    EXPECT_EQ(first["direction"].toString(), "all");
    EXPECT_EQ(first["total"].toInt(), 2);
    const QJsonArray eight_pm = first["classes"].toArray();
    ASSERT_EQ(eight_pm.size(), 6);  // 28 and 30 mph: to the class over 25 to 30
    EXPECT_EQ(keys_of(eight_pm[0].toObject()),
              (std::set<QString>{"above", "up_to", "vehicles", "cumulative_percent"}));
    EXPECT_EQ(eight_pm[0].toObject()["above"].toDouble(), 0);
    EXPECT_EQ(eight_pm[0].toObject()["up_to"].toDouble(), 5);
    EXPECT_EQ(eight_pm[0].toObject()["vehicles"].toInt(), 0);
    EXPECT_EQ(eight_pm[5].toObject()["above"].toDouble(), 25);
    EXPECT_EQ(eight_pm[5].toObject()["vehicles"].toInt(), 2);
    EXPECT_EQ(eight_pm[5].toObject()["cumulative_percent"].toDouble(), 100.0);
    // 8 PM: all and +; 9 PM: all and -; no row for a direction without a vehicle.
    EXPECT_EQ(classes[1].toObject()["direction"].toString(), "+");
    EXPECT_EQ(classes[2].toObject()["hour"].toString(), "09:00 PM");
    EXPECT_EQ(classes[3].toObject()["direction"].toString(), "-");
    for (const QJsonValue& row : classes)
        EXPECT_GT(row.toObject()["total"].toInt(), 0)
            << row.toObject()["hour"].toString().toStdString();
}

TEST(ClassicTablesJson, TheAverageWeekdayAndWeekendDayOrNull) {
    // No day of the worked example is whole.
    const QJsonObject partly = json_of(worked_report())["daily"].toObject();
    for (const char* key : {"average_weekday_traffic", "average_weekend_traffic", "average_weekday",
                            "average_weekend_day"})
        EXPECT_TRUE(partly[key].isNull()) << key;
    // Saturday, Sunday and Monday whole, each hour h with h % 5 + 1 vehicles: 70 a day.
    const QJsonObject daily = json_of(several_days_report())["daily"].toObject();
    EXPECT_EQ(daily["average_weekday_traffic"].toDouble(), 70.0);
    EXPECT_EQ(daily["average_weekend_traffic"].toDouble(), 70.0);
    for (const char* key : {"average_weekday", "average_weekend_day"}) {
        const QJsonArray hours = daily[key].toArray();
        ASSERT_EQ(hours.size(), 24) << key;
        EXPECT_EQ(hours[0].toDouble(), 1.0) << key;
        EXPECT_EQ(hours[4].toDouble(), 5.0) << key;
        EXPECT_EQ(hours[23].toDouble(), 4.0) << key;
    }
    const QJsonArray days = daily["days"].toArray();
    EXPECT_EQ(days[0].toObject()["date"].toString(), "06/09/2001");  // without its day's name
}

class ClassicTablesFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        gui_application();
        ASSERT_TRUE(folder.isValid());
    }
    QString path(const char* name) const { return folder.filePath(QLatin1String(name)); }
    QTemporaryDir folder;
};

TEST_F(ClassicTablesFiles, TheFiguresCsvHasASectionForEachTable) {
    const QString csv = path("figures.csv");
    ASSERT_TRUE(write_figures_csv(worked_report(), csv).ok());
    const std::string text = testing_support::file_bytes(csv.toStdString());
    auto has = [&](const std::string& record) {
        return text.find("\r\n" + record + "\r\n") != std::string::npos;
    };
    EXPECT_TRUE(has("Peak hours,PM peak hour (60 minutes from),all,06/09/2001 11:45 PM,,"));
    EXPECT_TRUE(has("Peak hours,Vehicles in the PM peak hour,all,3,,"));
    EXPECT_TRUE(has("Peak hours,PM peak hour factor,all,0.75,,"));
    EXPECT_TRUE(has("Peak hours,AM peak hour factor,all,0.50,,"));
    EXPECT_TRUE(has("Peak hours,PM peak hour of fewer than 50 vehicles,all,yes,,"));
    EXPECT_TRUE(has("Peak hours,AM peak hour (60 minutes from),?,none,,"));
    EXPECT_TRUE(has("Quarter-hour volume,06/09/2001 08:00 PM,all,1,,"));
    EXPECT_TRUE(has("Quarter-hour volume,06/10/2001 02:15 AM,-,1,,"));
    EXPECT_TRUE(has("Quarter-hour volume,06/10/2001 02:30 AM,all,0,,"));
    EXPECT_TRUE(
        has("Speed classes by hour,06/09/2001 08:00 PM: Vehicles with a measured speed,all,2,,"));
    EXPECT_TRUE(has("Speed classes by hour,06/09/2001 08:00 PM: over 0 to 5,all,0,,0.0"));
    EXPECT_TRUE(has("Speed classes by hour,06/09/2001 08:00 PM: over 25 to 30,+,2,,100.0"));
    EXPECT_TRUE(has("Weekdays and weekends,Complete weekdays (Monday to Friday),all,0,,"));
    EXPECT_TRUE(
        has("Weekdays and weekends,Average weekday traffic (vehicles a complete "
            "weekday),all,none: no weekday is covered whole,,"));

    const QString days = path("days.csv");
    ASSERT_TRUE(write_figures_csv(several_days_report(), days).ok());
    const std::string several = testing_support::file_bytes(days.toStdString());
    EXPECT_NE(several.find("\r\nWeekdays and weekends,Average weekend day traffic (vehicles a "
                           "complete weekend day),all,70.0,,\r\n"),
              std::string::npos);
    EXPECT_NE(several.find("\r\nWeekdays and weekends,Average weekday: 04:00 AM,all,5.0,,\r\n"),
              std::string::npos);
    EXPECT_NE(several.find("\r\nDaily volume,Mon 06/11/2001,all,70,,\r\n"), std::string::npos);

    const QString garbled = path("garbled.csv");
    ASSERT_TRUE(write_figures_csv(garbled_offset_report(), garbled).ok());
    const std::string gap = testing_support::file_bytes(garbled.toStdString());
    EXPECT_NE(gap.find("\r\nQuarter-hour volume,No vehicle from 06/10/2001 to 12/10/2010,,3471,"
                       "days,\r\n"),
              std::string::npos);
    EXPECT_EQ(gap.find("Quarter-hour volume,06/10/2001 "), std::string::npos);
}

// What poppler reads of the pages from..to, each table's row in its order, on one line.
QString pdf_text(const QString& pdf, int from = 0, int to = 0) {
    QStringList arguments{"-layout"};
    if (from > 0) arguments << "-f" << QString::number(from) << "-l" << QString::number(to);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), arguments << pdf << "-");
    if (!text.waitForFinished(60000) || text.exitCode() != 0) return {};
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

// Each page's width and height in points, as pdfinfo gives them.
std::vector<std::pair<int, int>> page_sizes(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "999", pdf});
    std::vector<std::pair<int, int>> sizes;
    if (!info.waitForFinished(30000) || info.exitCode() != 0) return sizes;
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +(\\d+) x (\\d+)"));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    for (auto it = size.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return sizes;
}

TEST_F(ClassicTablesFiles, ThePdfHasEachTableAndTurnsItsPagesForManySpeedClasses) {
    struct Case {
        const char* name;
        SurveyReport report;
        bool turned;  // the speed classes on landscape pages
        std::vector<QString> words;
    };
    const Case cases[] = {
        // Speeds to 63 mph: 13 classes, too many to stand upright.
        {"worked",
         worked_report(),
         true,
         {"Busiest clock hour and peak hours", "PM peak hour factor 0.75",
          "The busiest clock hour is the clock hour, from hh:00 to hh:59",
          "The peak hour factor is the peak hour's vehicles divided by 4 times",
          "Vehicles per 15 minutes", "Speed classes by hour: measured vehicles in 5 mph classes",
          "in brackets", "2 (100.0 %)"}},
        // Speeds to 40 mph: 8 classes fit an upright page.
        {"several-days",
         several_days_report(),
         false,
         {"Sat 06/09/2001", "Mon 06/11/2001", "Complete weekdays (Monday to Friday) 1",
          // "traffic" comes out with its ligature.
          "Complete weekend days (Saturday and Sunday) 2", "(vehicles a complete weekend day) 70",
          "Every day Weekdays Weekend days", "under them"}},
        {"garbled",
         garbled_offset_report(),
         false,
         {"06/10/2001 to 12/10/2010", "Vehicles per 15 minutes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = path(c.name) + QStringLiteral(".pdf");
        ASSERT_TRUE(write_report_pdf(c.report, pdf).ok());
        const QString text = pdf_text(pdf);
        for (const QString& words : c.words)
            EXPECT_TRUE(text.contains(words)) << words.toStdString();
        const std::vector<std::pair<int, int>> sizes = page_sizes(pdf);
        ASSERT_FALSE(sizes.empty());
        // Upright pages, then, if any, the turned ones of the speed classes at the end.
        int last_upright = 0;
        for (std::size_t p = 0; p < sizes.size(); ++p)
            if (sizes[p] == std::pair{595, 842}) last_upright = static_cast<int>(p + 1);
        const int pages = static_cast<int>(sizes.size());
        EXPECT_EQ(last_upright, c.turned ? pages - 1 : pages);
        if (c.turned) {
            EXPECT_EQ(sizes.back(), (std::pair{842, 595}));
            EXPECT_TRUE(pdf_text(pdf, pages, pages).contains("Speed classes by hour"));
        }
    }
}

// The charts' axes say what they count and measure.
TEST_F(ClassicTablesFiles, TheChartsAxesHaveTitles) {
    const struct {
        const char* name;
        SurveyReport report;
        std::vector<QString> titles;
    } cases[] = {
        {"worked-charts",
         worked_report(),
         {"Vehicles", "Speed (mph); each bin: over its lower edge", "Speed (mph)",
          "Clock hour, and the date of its day"}},
        {"days-charts",
         several_days_report(),
         {"Vehicles", "Date", "Vehicles (mean)", "Clock hour"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = path(c.name) + QStringLiteral(".pdf");
        ASSERT_TRUE(write_report_pdf(c.report, pdf).ok());
        const QString charts = pdf_text(pdf, 2, 2);
        for (const QString& title : c.titles)
            EXPECT_TRUE(charts.contains(title))
                << title.toStdString() << " in " << charts.toStdString();
    }
}

}  // namespace
}  // namespace quarvo::testing
