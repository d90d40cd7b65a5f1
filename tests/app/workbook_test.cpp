// The workbooks of quarvo report --xlsx and quarvo compare --xlsx, as real readers open them:
// openpyxl finds numbers as numbers, dates and times as dates, the frozen headings and the
// charts; LibreOffice converts every sheet, and the values of both readers are the JSON's.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tests/file_bytes.h"
#include "tests/workbook_reader.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::CsvRows;
using testing_support::EngineTest;
using testing_support::run_quarvo;
using testing_support::sheet_named;
using CommandRun = testing_support::Run;

// The rows of each group on the comparison's Figures sheet: twelve of all its vehicles (the
// compliance's two after the share over the limit), six of its free-flowing ones.
constexpr int compared_figures = 18;

const QString location = QString::fromUtf8("Rue de l'\xc3\x89glise, by the \"school\"");

class WorkbookReaders : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // About thirty hours from 06:05 PM, past midnight; then a shorter survey a week later.
        store(77, "09", 1200, "--posted", "35");
        store(5, "16", 600, "--posted", "30");
    }

    void store(uint32_t seed, const char* day, std::size_t records, const char* option,
               const char* value) {
        sign::DumpOptions options;
        options.seed = seed;
        options.records = records;
        options.mean_gap = 90;
        options.hour = "18";
        options.day = day;
        auto dump = sign::generate_dump(options);
        ASSERT_TRUE(dump.ok());
        const QString path = db().folder() + QStringLiteral("/survey-%1.log").arg(seed);
        ASSERT_TRUE(save_survey_log(path.toStdString(), dump->text).ok());
        const CommandRun imported =
            run_quarvo(with_database({"import", path, "--location", location, "--direction",
                                      "North", "--zone", "School", option, value}));
        ASSERT_EQ(imported.status, 0) << imported.err;
    }

    QStringList with_database(QStringList arguments) {
        arguments << "--data-dir" << db().data_dir();
        if (!db().url().isEmpty()) arguments << "--database" << db().url();
        return arguments;
    }

    QJsonObject json_of(const QStringList& arguments) {
        const CommandRun run = run_quarvo(with_database(arguments));
        EXPECT_EQ(run.status, 0) << run.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    }

    // The workbook the command writes, by the name given.
    QString workbook(QStringList arguments, const QString& name) {
        const QString path = db().folder() + "/" + name;
        const CommandRun run = run_quarvo(with_database(arguments << "--xlsx" << path));
        EXPECT_EQ(run.status, 0) << run.err;
        return path;
    }
};

// "06/09/01" (or "06/09/2001") and "06:00 PM" as ISO 8601: "2001-06-09T18:00".
QString iso_of(const QString& date, const QString& time = "12:00 AM") {
    const QStringList mdy = date.split('/');
    const QString year = mdy[2].size() == 2 ? "20" + mdy[2] : mdy[2];
    int hour = time.left(2).toInt() % 12 + (time.endsWith("PM") ? 12 : 0);
    return QStringLiteral("%1-%2-%3T%4:%5")
        .arg(year, mdy[0], mdy[1])
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(time.mid(3, 2));
}

QJsonObject cell(const QJsonArray& row, int column) {
    return row.size() > column ? row[column].toObject() : QJsonObject();
}

// A number cell holding the value; `places` the decimals the JSON gives it with.
void expect_number(const QJsonObject& cell, const QJsonValue& json, int places = -1) {
    if (json.isNull() || json.isUndefined()) {
        EXPECT_TRUE(cell.isEmpty()) << QJsonDocument(cell).toJson().toStdString();
        return;
    }
    ASSERT_EQ(cell["t"].toString(), "n") << QJsonDocument(cell).toJson().toStdString();
    if (places < 0)
        EXPECT_EQ(cell["v"].toDouble(), json.toDouble());
    else
        EXPECT_LE(std::abs(cell["v"].toDouble() - json.toDouble()),
                  0.5 * std::pow(10.0, -places) + 1e-9);
}

void expect_date(const QJsonObject& cell, const QString& iso) {
    EXPECT_EQ(cell["t"].toString(), "d") << QJsonDocument(cell).toJson().toStdString();
    EXPECT_EQ(cell["v"].toString(), iso);
}

// The rows of a sheet below its heading, each by the text of its first cell.
std::map<QString, QJsonArray> rows_by_label(const QJsonObject& sheet) {
    std::map<QString, QJsonArray> rows;
    const QJsonArray all = sheet["rows"].toArray();
    for (qsizetype r = 1; r < all.size(); ++r)
        rows[cell(all[r].toArray(), 0)["v"].toString()] = all[r].toArray();
    return rows;
}

QJsonArray body(const QJsonObject& sheet) {
    QJsonArray rows = sheet["rows"].toArray();
    if (!rows.isEmpty()) rows.removeFirst();
    return rows;
}

void check_tables(const QJsonObject& book, const QStringList& names) {
    QStringList found;
    for (const QJsonValue& sheet : book["sheets"].toArray()) {
        const QJsonObject s = sheet.toObject();
        found << s["name"].toString();
        if (s["name"].toString() == "Charts") continue;
        SCOPED_TRACE(s["name"].toString().toStdString());
        // A frozen heading row, and every column of the heading as wide as its cells.
        EXPECT_EQ(s["frozen"].toString(), "A2");
        const QJsonArray heading = s["rows"].toArray()[0].toArray();
        EXPECT_EQ(s["widths"].toObject().size(), heading.size());
        for (const QJsonValue& width : s["widths"].toObject()) EXPECT_GE(width.toDouble(), 4);
    }
    EXPECT_EQ(found, names);
}

void check_figures(const QJsonObject& sheet, const QJsonObject& report) {
    const std::map<QString, QJsonArray> rows = rows_by_label(sheet);
    const QJsonArray groups = report["groups"].toArray();
    auto figure = [&](const QString& label, auto json_of, int places = -1) {
        SCOPED_TRACE(label.toStdString());
        ASSERT_TRUE(rows.count(label));
        for (int g = 0; g < 4; ++g)
            expect_number(cell(rows.at(label), 2 + g), json_of(groups[g].toObject()), places);
    };
    figure("Vehicles", [](const QJsonObject& g) { return g["vehicles"]; });
    figure("Vehicles with a measured speed", [](const QJsonObject& g) { return g["measured"]; });
    figure(
        "Mean speed", [](const QJsonObject& g) { return g["mean"]; }, 1);
    figure(
        "Standard deviation (sample, n-1)",
        [](const QJsonObject& g) { return g["standard_deviation"]; }, 1);
    figure("Lowest speed", [](const QJsonObject& g) { return g["minimum"]; });
    figure("Highest speed", [](const QJsonObject& g) { return g["maximum"]; });
    figure("85th percentile speed",
           [](const QJsonObject& g) { return g["percentiles"].toObject()["p85"]; });
    figure("15th percentile speed",
           [](const QJsonObject& g) { return g["percentiles"].toObject()["p15"]; });
    figure("10 mph pace: from", [](const QJsonObject& g) { return g["pace"].toObject()["low"]; });
    figure("Over the posted limit of 35 mph",
           [](const QJsonObject& g) { return g["over_limit"].toObject()["vehicles"]; });
    const QJsonArray over = rows.at("Over the posted limit of 35 mph");
    for (int g = 0; g < 4; ++g)
        expect_number(cell(over, 6 + g), groups[g].toObject()["over_limit"].toObject()["percent"],
                      1);
    // The busiest clock hour is a date and time.
    const QJsonObject peak = report["hourly"].toObject()["peak"].toObject()["all"].toObject();
    expect_date(cell(rows.at("Busiest clock hour"), 2),
                iso_of(peak["date"].toString(), peak["hour"].toString()));
}

void check_hours(const QJsonObject& sheet, const QJsonObject& report) {
    const QJsonArray rows = body(sheet);
    const QJsonArray hours = report["hourly"].toObject()["hours"].toArray();
    ASSERT_EQ(rows.size(), hours.size());
    ASSERT_GE(rows.size(), 25);
    const char* keys[] = {"all", "+", "-", "?"};
    for (qsizetype h = 0; h < rows.size(); ++h) {
        const QJsonArray row = rows[h].toArray();
        const QJsonObject hour = hours[h].toObject();
        SCOPED_TRACE(h);
        expect_date(cell(row, 0), iso_of(hour["date"].toString(), hour["hour"].toString()));
        EXPECT_EQ(cell(row, 2)["v"].toBool(), hour["partial"].toBool());
        for (int g = 0; g < 4; ++g) {
            const QJsonObject s = hour["speeds"].toObject()[keys[g]].toObject();
            const int at = 3 + 8 * g;
            expect_number(cell(row, at), hour[keys[g]]);
            expect_number(cell(row, at + 1), s["measured"]);
            expect_number(cell(row, at + 2), s["mean"], 1);
            expect_number(cell(row, at + 3), s["p50"]);
            expect_number(cell(row, at + 4), s["p85"]);
            expect_number(cell(row, at + 5), s["over_limit"].toObject()["vehicles"]);
            EXPECT_EQ(cell(row, at + 7)["t"].toString(), "b");
            EXPECT_EQ(cell(row, at + 7)["v"].toBool(), s["few_vehicles"].toBool());
        }
    }
}

void check_days_and_bins(const QJsonObject& book, const QJsonObject& report) {
    const QJsonArray days = body(sheet_named(book, "Days"));
    const QJsonArray json_days = report["daily"].toObject()["days"].toArray();
    ASSERT_EQ(days.size(), json_days.size());
    for (qsizetype d = 0; d < days.size(); ++d) {
        const QJsonObject day = json_days[d].toObject();
        expect_date(cell(days[d].toArray(), 0), iso_of(day["date"].toString()));
        expect_number(cell(days[d].toArray(), 1), day["all"]);
        EXPECT_EQ(cell(days[d].toArray(), 5)["v"].toBool(), day["partial"].toBool());
    }
    const QJsonArray bins = body(sheet_named(book, "Speed histogram"));
    const QJsonArray json_bins = report["histogram"].toObject()["bins"].toArray();
    ASSERT_EQ(bins.size(), json_bins.size());
    for (qsizetype b = 0; b < bins.size(); ++b) {
        expect_number(cell(bins[b].toArray(), 1), json_bins[b].toObject()["above"]);
        expect_number(cell(bins[b].toArray(), 2), json_bins[b].toObject()["up_to"]);
        expect_number(cell(bins[b].toArray(), 3), json_bins[b].toObject()["vehicles"]);
    }
}

void check_stored_summary(const QJsonObject& sheet, const QJsonObject& report) {
    const QJsonObject stored = report["stored_summary"].toObject();
    const QJsonArray rows = body(sheet);
    ASSERT_EQ(rows.size(), stored.size());
    for (const QJsonValue& row : rows) {
        const QString column = cell(row.toArray(), 1)["v"].toString();
        const QJsonObject value = cell(row.toArray(), 2);
        SCOPED_TRACE(column.toStdString());
        bool number = false;
        const double as_number = stored[column].toString().toDouble(&number);
        // The limit as typed stays text, " 025 " as stored.
        if (number && column != "Posted_Limit")
            expect_number(value, as_number);
        else
            EXPECT_EQ(value["v"].toString(), stored[column].toString());
    }
}

// Each vehicle's record as the records CSV has it, its date and time worked out here.
void check_vehicles(const QJsonObject& sheet, const std::string& records_csv) {
    const CsvRows records = testing_support::csv_rows(QByteArray::fromStdString(records_csv));
    const QJsonArray rows = body(sheet);
    ASSERT_EQ(rows.size() + 1, static_cast<qsizetype>(records.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        const std::vector<std::string>& record = records[static_cast<std::size_t>(r) + 1];
        const QString time = QString::fromStdString(record[4]);
        expect_date(cell(row, 0), iso_of(QString::fromStdString(record[5]), time));
        expect_number(cell(row, 1), std::stod(record[1]));
        EXPECT_EQ(cell(row, 2)["v"].toString().toStdString(), record[2]);
        expect_number(cell(row, 3), std::stod(record[3]));
        EXPECT_EQ(cell(row, 4)["v"].toString(), time);
    }
}

const QStringList report_sheets = {
    "Survey",         "Figures",    "Charts",  "Speeds by hour", "Speed classes by hour",
    "15 minutes",     "Peak hours", "Days",    "Average day",    "Speed histogram",
    "Stored summary", "Notes",      "Vehicles"};

TEST_P(WorkbookReaders, OpenpyxlFindsTheReportsNumbersDatesAndCharts) {
    const QJsonObject report = json_of({"report", "060901-A"});
    const QString records = db().folder() + "/records.csv";
    ASSERT_EQ(run_quarvo(with_database({"report", "060901-A", "--csv", records})).status, 0);
    const QJsonObject book =
        testing_support::openpyxl_reading(workbook({"report", "060901-A"}, "report.xlsx"));
    check_tables(book, report_sheets);

    const std::map<QString, QJsonArray> survey = rows_by_label(sheet_named(book, "Survey"));
    EXPECT_EQ(cell(survey.at("Location"), 1)["v"].toString(), location);
    expect_date(cell(survey.at("Start date"), 1), "2001-06-09T00:00");
    expect_date(cell(survey.at("Start time"), 1), "18:05");
    expect_number(cell(survey.at("Posted speed limit"), 1), 35);
    expect_number(cell(survey.at("Vehicles"), 1),
                  report["groups"].toArray()[0].toObject()["vehicles"]);
    expect_date(cell(survey.at("Survey starts"), 1), "2001-06-09T18:05");

    check_figures(sheet_named(book, "Figures"), report);
    check_hours(sheet_named(book, "Speeds by hour"), report);
    check_days_and_bins(book, report);
    check_stored_summary(sheet_named(book, "Stored summary"), report);
    QStringList notes;
    for (const QJsonValue& row : body(sheet_named(book, "Notes")))
        notes << cell(row.toArray(), 0)["v"].toString();
    EXPECT_EQ(QJsonArray::fromStringList(notes), report["notes"].toArray());
    check_vehicles(sheet_named(book, "Vehicles"),
                   testing_support::file_bytes(records.toStdString()));

    // The spreadsheet's own charts, drawn from the cells of the sheets.
    const QJsonArray charts = sheet_named(book, "Charts")["charts"].toArray();
    ASSERT_EQ(charts.size(), 3);
    const QString last = QString::number(report["hourly"].toObject()["hours"].toArray().size() + 1);
    const QJsonObject volume = charts[0].toObject(), speeds = charts[1].toObject(),
                      histogram = charts[2].toObject();
    EXPECT_EQ(volume["type"].toString(), "BarChart");
    EXPECT_EQ(volume["title"].toString(), "Vehicles by clock hour");
    EXPECT_EQ(volume["series"].toArray()[0].toObject()["values"].toString(),
              "'Speeds by hour'!$D$2:$D$" + last);
    EXPECT_EQ(volume["series"].toArray()[0].toObject()["categories"].toString(),
              "'Speeds by hour'!$B$2:$B$" + last);
    EXPECT_EQ(speeds["type"].toString(), "LineChart");
    EXPECT_EQ(speeds["y_title"].toString(), "Speed (mph)");
    ASSERT_EQ(speeds["series"].toArray().size(), 3);
    EXPECT_EQ(speeds["series"].toArray()[2].toObject()["values"].toString(),
              "'Speeds by hour'!$H$2:$H$" + last);
    EXPECT_EQ(histogram["type"].toString(), "BarChart");
    EXPECT_EQ(histogram["series"].toArray()[0].toObject()["values"].toString(),
              QStringLiteral("'Speed histogram'!$D$2:$D$%1")
                  .arg(report["histogram"].toObject()["bins"].toArray().size() + 1));
}

TEST_P(WorkbookReaders, OpenpyxlFindsTheComparisonsNumbersAndChart) {
    const QJsonObject comparison = json_of({"compare", "060901-A", "061601-A"});
    const QJsonObject book = testing_support::openpyxl_reading(
        workbook({"compare", "060901-A", "061601-A"}, "compare.xlsx"));
    check_tables(book, {"Surveys", "Figures", "Charts", "Speed histograms", "Notes"});
    const std::map<QString, QJsonArray> surveys = rows_by_label(sheet_named(book, "Surveys"));
    expect_number(cell(surveys.at("Posted speed limit"), 1), 35);
    expect_number(cell(surveys.at("Posted speed limit"), 2), 30);
    expect_date(cell(surveys.at("Start date"), 2), "2001-06-16T00:00");

    // compared_figures for each group, in the JSON's order of groups: each percentile's
    // estimate after it, with the interval built on it; the compliance after the share over the
    // limit.
    const QJsonArray rows = body(sheet_named(book, "Figures"));
    const QJsonArray groups = comparison["groups"].toArray();
    ASSERT_EQ(rows.size(), 4 * compared_figures);
    for (qsizetype g = 0; g < 4; ++g) {
        const QJsonObject group = groups[g].toObject();
        auto row = [&](int figure) { return rows[g * compared_figures + figure].toArray(); };
        SCOPED_TRACE(group["direction"].toString().toStdString());
        expect_number(cell(row(2), 5), group["mean_difference"], 2);
        const QJsonArray ci = group["mean_difference_ci95"].toArray();
        expect_number(cell(row(2), 6), ci.isEmpty() ? QJsonValue() : ci[0], 2);
        expect_number(cell(row(2), 7), ci.isEmpty() ? QJsonValue() : ci[1], 2);
        expect_number(cell(row(4), 5), group["p50_difference"], 2);
        expect_number(cell(row(6), 5), group["p85_difference"], 2);
        for (const auto& [at, key] : {std::pair{5, "p50"}, std::pair{7, "p85"}}) {
            const QString name = QString::fromLatin1(key);
            expect_number(cell(row(at), 5), group[name + "_difference_estimate"], 2);
            const QJsonArray interval = group[name + "_difference_ci95"].toArray();
            expect_number(cell(row(at), 6), interval.isEmpty() ? QJsonValue() : interval[0], 2);
            expect_number(cell(row(at), 7), interval.isEmpty() ? QJsonValue() : interval[1], 2);
        }
        expect_number(cell(row(8), 5), group["over_limit_share_difference"], 2);
        expect_number(cell(row(10), 5), group["compliance_share_difference"], 2);
        EXPECT_EQ(cell(row(2), 5)["f"].toString(), "+0.00;-0.00;0.00");
        expect_number(cell(row(13), 5), group["free_flowing_mean_difference"], 2);
        expect_number(cell(row(15), 5), group["free_flowing_p85_difference"], 2);
        expect_number(cell(row(16), 5), group["free_flowing_over_limit_share_difference"], 2);
    }
    const QJsonArray charts = sheet_named(book, "Charts")["charts"].toArray();
    ASSERT_EQ(charts.size(), 1);
    EXPECT_EQ(charts[0].toObject()["series"].toArray().size(), 2);
    EXPECT_EQ(charts[0].toObject()["series"].toArray()[1].toObject()["name"].toString(),
              "After: batch 061601-A");
}

// A cell of a CSV row; empty past its end.
std::string field(const std::vector<std::string>& row, std::size_t column) {
    return column < row.size() ? row[column] : std::string();
}

// LibreOffice's text of a number against the JSON's value, at the JSON's places.
void expect_shown(const std::string& shown, const QJsonValue& json, int places = 0) {
    if (json.isNull() || json.isUndefined()) {
        EXPECT_EQ(shown, "");
        return;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(std::abs(std::stod(shown) - json.toDouble()), 0.5 * std::pow(10.0, -places) + 1e-9)
        << shown;
}

TEST_P(WorkbookReaders, LibreOfficeConvertsEverySheetToTheJsonsValues) {
    const QJsonObject report = json_of({"report", "060901-A"});
    const auto sheets =
        testing_support::libreoffice_sheets(workbook({"report", "060901-A"}, "report.xlsx"));
    std::vector<std::string> names;
    for (const QString& name : report_sheets) names.push_back(name.toStdString());
    std::vector<std::string> converted;
    for (const auto& [name, rows] : sheets) converted.push_back(name);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(converted, names);

    const CsvRows& figures = sheets.at("Figures");
    const QJsonArray groups = report["groups"].toArray();
    for (const std::vector<std::string>& row : figures)
        for (int g = 0; g < 4; ++g) {
            const QJsonObject group = groups[g].toObject();
            if (row[0] == "Mean speed")
                expect_shown(field(row, static_cast<std::size_t>(2 + g)), group["mean"], 1);
            if (row[0] == "95th percentile speed")
                expect_shown(field(row, static_cast<std::size_t>(2 + g)),
                             group["percentiles"].toObject()["p95"]);
            if (row[0] == "Vehicles in the pace")
                expect_shown(field(row, static_cast<std::size_t>(6 + g)),
                             group["pace"].toObject()["percent"], 1);
        }

    const CsvRows& hours = sheets.at("Speeds by hour");
    const QJsonArray json_hours = report["hourly"].toObject()["hours"].toArray();
    ASSERT_EQ(static_cast<qsizetype>(hours.size()), json_hours.size() + 1);
    for (qsizetype h = 0; h < json_hours.size(); ++h) {
        const std::vector<std::string>& row = hours[static_cast<std::size_t>(h) + 1];
        const QJsonObject hour = json_hours[h].toObject();
        const QJsonObject all = hour["speeds"].toObject()["all"].toObject();
        EXPECT_EQ(QString::fromStdString(row[0]).replace(' ', 'T').left(16),
                  iso_of(hour["date"].toString(), hour["hour"].toString()));
        expect_shown(field(row, 3), hour["all"]);
        expect_shown(field(row, 5), all["mean"], 1);
        expect_shown(field(row, 7), all["p85"]);
        expect_shown(field(row, 9), all["over_limit"].toObject()["percent"], 1);
    }
    // The quarter hours, the peak hours and the speed classes of each hour as the JSON has them.
    const CsvRows& quarters = sheets.at("15 minutes");
    const QJsonArray json_quarters = report["quarter_hours"].toArray();
    ASSERT_EQ(static_cast<qsizetype>(quarters.size()), json_quarters.size() + 1);
    for (qsizetype q = 0; q < json_quarters.size(); ++q) {
        const std::vector<std::string>& row = quarters[static_cast<std::size_t>(q) + 1];
        const QJsonObject quarter = json_quarters[q].toObject();
        EXPECT_EQ(QString::fromStdString(row[0]).replace(' ', 'T').left(16),
                  iso_of(quarter["date"].toString(), quarter["time"].toString()));
        expect_shown(field(row, 1), quarter["all"]);
        expect_shown(field(row, 2), quarter["+"]);
    }
    const CsvRows& peaks = sheets.at("Peak hours");
    ASSERT_EQ(peaks.size(), 9u);
    const QJsonObject am = report["peak_hours"].toObject()["am"].toObject()["all"].toObject();
    EXPECT_EQ(field(peaks[1], 0), "AM");
    EXPECT_EQ(field(peaks[1], 1), "all");
    if (!am.isEmpty()) {
        EXPECT_EQ(QString::fromStdString(peaks[1][2]).replace(' ', 'T').left(16),
                  iso_of(am["date"].toString(), am["time"].toString()));
        expect_shown(field(peaks[1], 3), am["vehicles"]);
        expect_shown(field(peaks[1], 4), am["peak_hour_factor"], 2);
    }
    const CsvRows& classes = sheets.at("Speed classes by hour");
    const QJsonArray json_classes = report["speed_classes_by_hour"].toArray();
    ASSERT_EQ(static_cast<qsizetype>(classes.size()), json_classes.size() + 1);
    for (qsizetype c = 0; c < json_classes.size(); ++c) {
        const std::vector<std::string>& row = classes[static_cast<std::size_t>(c) + 1];
        const QJsonObject hour = json_classes[c].toObject();
        expect_shown(field(row, 2), hour["total"]);
        const QJsonArray cells = hour["classes"].toArray();
        for (qsizetype k = 0; k < cells.size(); ++k)
            expect_shown(field(row, static_cast<std::size_t>(3 + k)),
                         cells[k].toObject()["vehicles"]);
    }

    const QJsonArray bins = report["histogram"].toObject()["bins"].toArray();
    ASSERT_EQ(static_cast<qsizetype>(sheets.at("Speed histogram").size()), bins.size() + 1);
    for (qsizetype b = 0; b < bins.size(); ++b)
        expect_shown(field(sheets.at("Speed histogram")[static_cast<std::size_t>(b) + 1], 3),
                     bins[b].toObject()["vehicles"]);
    EXPECT_EQ(static_cast<long>(sheets.at("Vehicles").size()) - 1,
              groups[0].toObject()["vehicles"].toInt());
}

TEST_P(WorkbookReaders, LibreOfficeConvertsTheComparisonToTheJsonsValues) {
    const QJsonObject comparison = json_of({"compare", "060901-A", "061601-A"});
    const auto sheets = testing_support::libreoffice_sheets(
        workbook({"compare", "060901-A", "061601-A"}, "compare.xlsx"));
    ASSERT_EQ(sheets.size(), 5u);
    const CsvRows& figures = sheets.at("Figures");
    ASSERT_EQ(figures.size(), 1u + 4 * std::size_t{compared_figures});
    const QJsonArray groups = comparison["groups"].toArray();
    for (std::size_t g = 0; g < 4; ++g) {
        const QJsonObject group = groups[static_cast<qsizetype>(g)].toObject();
        const std::size_t first = 1 + g * std::size_t{compared_figures};
        const std::vector<std::string>& mean = figures[first + 2];
        EXPECT_EQ(mean[1], "Mean speed");
        expect_shown(field(mean, 5), group["mean_difference"], 2);
        const std::vector<std::string>& free_mean = figures[first + 13];
        EXPECT_EQ(free_mean[1], "Free-flowing mean speed");
        expect_shown(field(free_mean, 5), group["free_flowing_mean_difference"], 2);
        const QJsonArray ci = group["over_limit_share_difference_ci95"].toArray();
        const std::vector<std::string>& share = figures[first + 8];
        const std::vector<std::string>& p85 = figures[first + 7];
        const QJsonArray p85_ci = group["p85_difference_ci95"].toArray();
        expect_shown(field(p85, 5), group["p85_difference_estimate"], 2);
        expect_shown(field(p85, 6), p85_ci.isEmpty() ? QJsonValue() : p85_ci[0], 2);
        expect_shown(field(p85, 7), p85_ci.isEmpty() ? QJsonValue() : p85_ci[1], 2);
        expect_shown(field(share, 5), group["over_limit_share_difference"], 2);
        expect_shown(field(share, 6), ci.isEmpty() ? QJsonValue() : ci[0], 2);
        expect_shown(field(share, 7), ci.isEmpty() ? QJsonValue() : ci[1], 2);
    }
    const QJsonObject before = comparison["before"].toObject();
    const std::vector<std::string>& vehicles = sheets.at("Surveys").back();
    EXPECT_EQ(vehicles[0], "Vehicles");
    expect_shown(vehicles[1], before["groups"].toArray()[0].toObject()["vehicles"]);
}

// The temporary folder on a small filesystem of its own, full before the workbook is whole:
// standard error holds our message alone, not libxlsxwriter's own ("[ERROR] workbook_close():").
TEST_P(WorkbookReaders, AFullTemporaryFolderIsToldInOurWordsAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small filesystem";
    const QString temporary = db().folder() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(temporary));
    if (::mount("tmpfs", temporary.toLocal8Bit().constData(), "tmpfs", 0, "size=4k") != 0) {
        if (errno == EPERM) GTEST_SKIP() << "this machine lets no one mount a filesystem";
        FAIL() << "mount: " << std::strerror(errno);
    }
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.toLocal8Bit());
    const QString book = db().folder() + "/book.xlsx";
    const QStringList commands[] = {
        {"report", "060901-A"},
        {"compare", "060901-A", "061601-A"},
        {"history", "060901-A", "061601-A"},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const CommandRun run = run_quarvo(with_database(command + QStringList{"--xlsx", book}));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "The file " + book.toStdString() +
                               " cannot be written: the workbook cannot be put together in the "
                               "temporary folder " +
                               temporary.toStdString() + " (No space left on device).\n");
        EXPECT_FALSE(QFileInfo::exists(book));
    }
    before.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", before);
    ::umount2(temporary.toLocal8Bit().constData(), MNT_DETACH);
}

QUARVO_ON_EACH_ENGINE(WorkbookReaders);

}  // namespace
}  // namespace quarvo
