// quarvo history, run as a script runs it, on surveys stored by quarvo import: the site's surveys
// in date order with the figures of each one's `quarvo report`, from the figures kept with each
// survey, on an SQLite file and a PostgreSQL database.

#include <gtest/gtest.h>
#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

#include "database/schema.h"
#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/database_test_support.h"
#include "tests/workbook_reader.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;
using testing_support::run_quarvo;
using CommandRun = testing_support::Run;

// A survey of the fixtures: its dump and what the operator types at its import.
struct Fixture {
    const char* batch;
    const char* location;
    const char* mode;
    sign::DumpOptions dump;
};

sign::DumpOptions dump_of(uint32_t seed, std::size_t records, uint32_t mean_gap, const char* month,
                          const char* day, const char* hour, const char* year = "01") {
    sign::DumpOptions options;
    options.seed = seed;
    options.records = records;
    options.mean_gap = mean_gap;
    options.month = month;
    options.day = day;
    options.hour = hour;
    options.year = year;
    return options;
}

// One site under letter-case, space and Latin-1 variants of its name, in mph and km/h: a
// survey of one day (no complete day), one of four days from midnight (complete days), one of
// few vehicles a year later; and a survey at another site.
const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = {
        {"061601-A",
         "  \xC9"
         "COLE   street ",
         "KPH", dump_of(12, 3000, 120, "06", "16", "00")},
        {"060901-A",
         "\xC9"
         "cole Street",
         "MPH", dump_of(11, 400, 15, "06", "09", "14")},
        {"090102-A",
         "\xE9"
         "cole street\t",
         "MPH", dump_of(13, 40, 60, "09", "01", "08", "02")},
        {"061001-A", "Oak Road", "MPH", dump_of(14, 300, 15, "06", "10", "09")},
    };
    return all;
}

QJsonObject json_of(const CommandRun& run) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

class HistoryCommand : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const Fixture& f : fixtures()) {
            const QString dump = db().folder() + "/" + f.batch + ".log";
            ASSERT_TRUE(
                save_survey_log(dump.toStdString(), sign::generate_dump(f.dump).value().text).ok());
            const CommandRun run =
                quarvo({"import", dump, "--location", QString::fromLatin1(f.location),
                        "--direction", "North", "--zone", "School", "--mode", f.mode});
            ASSERT_EQ(run.status, 0) << run.err;
        }
    }

    QStringList where() const {
        QStringList options{"--data-dir", database_->data_dir()};
        if (!database_->url().isEmpty()) options << "--database" << database_->url();
        return options;
    }
    CommandRun quarvo(const QStringList& arguments) const {
        return run_quarvo(arguments + where());
    }
    QJsonObject history(const QStringList& arguments) const {
        const CommandRun run = quarvo(QStringList{"history"} + arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return json_of(run);
    }
    long kept_rows(const std::string& batch) const {
        return std::stol(db_value("SELECT count(*) FROM \"Survey_Figures\" WHERE "
                                  "\"Batch_Number\" = '" +
                                  batch + "'")
                             .value_or("-1"));
    }
    bool figures_table() const {
        return db_value(database_->engine() == Engine::SQLite
                            ? "SELECT count(*) FROM sqlite_master WHERE name = 'Survey_Figures'"
                            : "SELECT count(*) FROM information_schema.tables WHERE table_name "
                              "= 'Survey_Figures'") == "1";
    }
    std::optional<std::string> db_value(const std::string& select) const {
        return database_->value(QString::fromStdString(select));
    }

    // Every survey of the history against `quarvo report` of its batch with the same options:
    // each figure as the report's JSON prints it.
    void expect_the_reports_figures(const QJsonObject& history,
                                    const QStringList& period = {}) const {
        for (const QJsonValue& entry : history["surveys"].toArray()) {
            const QJsonObject survey = entry.toObject();
            const QString batch = survey["batch"].toString();
            SCOPED_TRACE(batch.toStdString());
            const CommandRun run = quarvo(QStringList{"report", batch} + period);
            ASSERT_EQ(run.status, 0) << run.err;
            const QJsonObject report = json_of(run);
            const QJsonObject daily = report["daily"].toObject();
            EXPECT_EQ(survey["location"], report["header"]["Location"]);
            EXPECT_EQ(survey["unit"], report["unit"]);
            EXPECT_EQ(survey["posted_limit"], report["posted_limit"]);
            EXPECT_EQ(survey["average_daily_traffic"], daily["average_daily_traffic"]);
            EXPECT_EQ(survey["days"], daily["calendar_days"]);
            EXPECT_EQ(survey["vehicles"], report["groups"][0]["vehicles"]);
            if (period.isEmpty()) {
                // A survey without a vehicle has no days.
                const QJsonArray days = daily["days"].toArray();
                EXPECT_EQ(survey["first_day"],
                          days.isEmpty() ? QJsonValue() : days.first()["date"]);
                EXPECT_EQ(survey["last_day"], days.isEmpty() ? QJsonValue() : days.last()["date"]);
            }
            const QJsonArray groups = survey["groups"].toArray();
            const QJsonArray reported = report["groups"].toArray();
            ASSERT_EQ(groups.size(), 4);
            for (qsizetype g = 0; g < groups.size(); ++g) {
                const QJsonObject kept = groups[g].toObject();
                const QJsonObject r = reported[g].toObject();
                SCOPED_TRACE(r["direction"].toString().toStdString());
                for (const char* key :
                     {"direction", "vehicles", "measured", "mean", "over_limit", "few_vehicles"})
                    EXPECT_EQ(kept[key], r[key]) << key;
                const QJsonValue percentiles = r["percentiles"];
                EXPECT_EQ(kept["p50"], percentiles.isNull() ? QJsonValue() : percentiles["p50"]);
                EXPECT_EQ(kept["p85"], percentiles.isNull() ? QJsonValue() : percentiles["p85"]);
            }
        }
    }

    static std::vector<std::string> batches_of(const QJsonObject& history) {
        std::vector<std::string> batches;
        for (const QJsonValue& survey : history["surveys"].toArray())
            batches.push_back(survey["batch"].toString().toStdString());
        return batches;
    }
};

const std::vector<std::string> site = {"060901-A", "061601-A", "090102-A"};

TEST_P(HistoryCommand, ListsTheSitesSurveysInDateOrderWithEachOnesReportFigures) {
    for (const char* asked : {"\xC9"
                              "cole street",
                              "  \xE9"
                              "COLE STREET  ",
                              "\xE9"
                              "cole\tstreet"}) {
        SCOPED_TRACE(asked);
        const QJsonObject h = history({"--location", QString::fromLatin1(asked)});
        EXPECT_EQ(h["site"].toString(), QString::fromLatin1("\xC9"
                                                            "cole Street"));
        EXPECT_TRUE(h["chosen"].isNull());
        EXPECT_EQ(batches_of(h), site);
    }
    const QJsonObject h = history({"--location", QString::fromLatin1("\xC9"
                                                                     "cole Street")});
    expect_the_reports_figures(h);
    // The fixtures read as they were made to: two units, complete days only in the long survey,
    // few vehicles in the last.
    const QJsonArray surveys = h["surveys"].toArray();
    EXPECT_EQ(surveys[0]["unit"], "mph");
    EXPECT_EQ(surveys[1]["unit"], "km/h");
    EXPECT_TRUE(surveys[0]["average_daily_traffic"].isNull());
    EXPECT_TRUE(surveys[1]["average_daily_traffic"].isDouble());
    EXPECT_TRUE(surveys[2]["groups"][0]["few_vehicles"].toBool());
    EXPECT_FALSE(surveys[0]["groups"][0]["few_vehicles"].toBool());
    // Each import kept the figures of its survey: one row for all vehicles and each direction.
    for (const Fixture& f : fixtures()) EXPECT_EQ(kept_rows(f.batch), 4) << f.batch;
}

TEST_P(HistoryCommand, ChosenSurveysAreThoseGivenWhateverTheirLocations) {
    const QJsonObject h = history({"061001-A", "090102-A", "060901-A", "061001-A"});
    EXPECT_TRUE(h["site"].isNull());
    EXPECT_EQ(h["chosen"].toArray(), QJsonArray({"061001-A", "090102-A", "060901-A"}));
    EXPECT_EQ(batches_of(h), (std::vector<std::string>{"060901-A", "061001-A", "090102-A"}));
    EXPECT_EQ(h["surveys"][1]["location"], "Oak Road");
    expect_the_reports_figures(h);
}

TEST_P(HistoryCommand, ReadsTheKeptFiguresAndWorksOutThoseMissingOnceFromTheVehicleRows) {
    const QJsonObject before = history({"--location", "oak road"});
    ASSERT_EQ(before["surveys"][0]["vehicles"].toInt(), 292);
    // Without its vehicle rows the survey's kept figures still stand: the history reads those,
    // not the rows.
    db().execute("DELETE FROM \"Veh_Data\" WHERE \"Batch_Number\" = '061001-A'");
    EXPECT_EQ(history({"--location", "oak road"}), before);
    // Figures missing are worked out from the rows at the first read, and kept.
    db().execute("DELETE FROM \"Survey_Figures\" WHERE \"Batch_Number\" = '061001-A'");
    const QJsonObject worked_out = history({"--location", "oak road"});
    EXPECT_EQ(worked_out["surveys"][0]["vehicles"].toInt(), 0);
    EXPECT_EQ(kept_rows("061001-A"), 4);
    EXPECT_EQ(db_value("SELECT \"Vehicles\" FROM \"Survey_Figures\" WHERE \"Batch_Number\" = "
                       "'061001-A' AND \"Direction\" = 'all'"),
              "0");
    expect_the_reports_figures(worked_out);
}

TEST_P(HistoryCommand, ASurveyEditedAfterItsImportShowsTheFiguresOfItsCorrectedHeader) {
    // What a correction of the header changes: the posted limit and the mode.
    db().execute(
        "UPDATE \"Header\" SET \"Violation_Alert\" = '045', \"Radar_Mode\" = 'KPH' "
        "WHERE \"Batch_Number\" = '060901-A'");
    // Before the figures are kept again, those kept from the header as it was are not shown.
    QJsonObject h = history({"060901-A"});
    EXPECT_EQ(h["surveys"][0]["posted_limit"].toInt(), 45);
    EXPECT_EQ(h["surveys"][0]["unit"], "km/h");
    expect_the_reports_figures(h);
    // The summary computed again keeps the figures again in its transaction, as the edit will.
    db().execute("DELETE FROM \"Survey_Figures\" WHERE \"Batch_Number\" = '060901-A'");
    const CommandRun summary = quarvo({"summary", "060901-A"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    EXPECT_EQ(kept_rows("060901-A"), 4);
    EXPECT_EQ(db_value("SELECT \"Violation_Alert\" || ' ' || \"Radar_Mode\" || ' ' || "
                       "\"Posted_Limit\" || ' ' || \"Unit\" FROM \"Survey_Figures\" WHERE "
                       "\"Batch_Number\" = '060901-A' AND \"Direction\" = 'all'"),
              "045 KPH 45 km/h");
    EXPECT_EQ(history({"060901-A"}), h);
}

TEST_P(HistoryCommand, AnOlderDatabaseGetsTheFiguresOfEachSurveyAtItsFirstRead) {
    const QJsonObject kept = history({"--location", QString::fromLatin1("\xE9"
                                                                        "cole street")});
    // As a database made by an earlier version is: no table of kept figures.
    db().execute("DROP TABLE \"Survey_Figures\"");
    const QJsonObject older = history({"--location", QString::fromLatin1("\xE9"
                                                                         "cole street")});
    EXPECT_EQ(older, kept);
    // A reading command changes no schema.
    EXPECT_FALSE(figures_table());
    // The first start of this version makes the table, empty; the first read fills it.
    ASSERT_TRUE(prepare_database(db().location()).ok());
    EXPECT_EQ(db().count("Survey_Figures"), 0);
    EXPECT_EQ(history({"--location", QString::fromLatin1("\xE9"
                                                         "cole street")}),
              kept);
    for (const std::string& batch : site) EXPECT_EQ(kept_rows(batch), 4) << batch;
    EXPECT_EQ(kept_rows("061001-A"), 0);
    EXPECT_EQ(history({"--location", QString::fromLatin1("\xE9"
                                                         "cole street")}),
              kept);
}

TEST_P(HistoryCommand, AStudyPeriodWorksEachSurveyOutOverItAsItsReportDoes) {
    const QStringList period{"--days", "weekends", "--hours", "07:00-09:00,22:00-06:00"};
    const QJsonObject h = history(QStringList{"--location", QString::fromLatin1("\xC9"
                                                                                "cole street")} +
                                  period);
    EXPECT_EQ(h["period"]["days"].toArray(), QJsonArray({"sat", "sun"}));
    EXPECT_EQ(h["period"]["hours"].toArray(), QJsonArray({"07:00-09:00", "22:00-06:00"}));
    EXPECT_EQ(batches_of(h), site);
    expect_the_reports_figures(h, period);
    // 06/09/2001 was a Saturday, but its survey of two hours from 02:05 PM holds no vehicle of
    // the period: it has no days of the period, yet keeps its place in date order.
    EXPECT_EQ(h["surveys"][0]["vehicles"].toInt(), 0);
    EXPECT_TRUE(h["surveys"][0]["first_day"].isNull());
    EXPECT_GT(h["surveys"][1]["vehicles"].toInt(), 0);
    // The kept figures are the whole survey's, whatever a period reads.
    EXPECT_EQ(db_value("SELECT \"Vehicles\" FROM \"Survey_Figures\" WHERE \"Batch_Number\" = "
                       "'060901-A' AND \"Direction\" = 'all'"),
              "392");
}

TEST_P(HistoryCommand, DeletingASurveyRemovesItsKeptFigures) {
    const CommandRun deleted = quarvo({"delete", "090102-A", "--yes"});
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(kept_rows("090102-A"), 0);
    EXPECT_EQ(batches_of(history({"--location", QString::fromLatin1("\xE9"
                                                                    "cole street")})),
              (std::vector<std::string>{"060901-A", "061601-A"}));
}

TEST_P(HistoryCommand, RefusesWhatNamesNoStoredSurvey) {
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const std::string usage =
        "usage: quarvo history (--location TEXT | BATCH...) [--pdf FILE] [--csv FILE] [--xlsx "
        "FILE] [--from WHEN] [--to WHEN] [--hours WINDOWS] [--days DAYS] [--free-flow SECONDS] "
        "[--data-dir DIR] [--database URL]\n";
    const Case cases[] = {
        {"no survey there",
         {"--location", "Elm  Street "},
         1,
         "No stored survey has the location \"Elm Street\".\n"},
        {"a batch not stored",
         {"060901-A", "060901-Z"},
         1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"no location",
         {"--location", "  "},
         1,
         "--location \"  \" names no location: give the survey location, such as Elm Street.\n"},
        {"a location beyond Latin-1",
         {"--location", QString::fromUtf8("\xE2\x84\xA6 Road")},
         1,
         "The location \xE2\x84\xA6 Road holds \"\xE2\x84\xA6\", which the survey database "
         "cannot keep, so no survey is stored there. Use only letters of Western European "
         "languages.\n"},
        {"a period it cannot read",
         {"060901-A", "--days", "someday"},
         1,
         "--days someday is not a list of days: give weekdays, weekends, or days such as "
         "mon,tue,sat.\n"},
        {"a free-flow headway it cannot read",
         {"060901-A", "--free-flow", "3601"},
         1,
         "--free-flow 3601 is not a headway: give whole seconds from 1 to 3600.\n"},
        {"both a location and batches", {"060901-A", "--location", "Oak Road"}, 2, usage},
        {"neither", {}, 2, usage},
        {"one file twice",
         {"060901-A", "--pdf", "/tmp/h.x", "--csv", "/tmp/h.x"},
         2,
         "--pdf FILE and --csv FILE are one file, /tmp/h.x: give each a file of its own.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = quarvo(QStringList{"history"} + c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

// The files of a history: the PDF's words as pdftotext reads them, the CSV's records, the
// workbook as openpyxl reads it.
TEST_P(HistoryCommand, WritesItsPdfCsvAndWorkbook) {
    const QString folder = db().folder();
    const CommandRun run = quarvo({"history", "--location",
                                   QString::fromLatin1("\xC9"
                                                       "cole street"),
                                   "--pdf", folder + "/h.pdf", "--csv", folder + "/h.csv", "--xlsx",
                                   folder + "/h.xlsx"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string site_words =
        "The history of the site \xC3\x89"
        "cole Street";
    EXPECT_EQ(run.out, site_words + " is saved as " + folder.toStdString() + "/h.pdf.\n" +
                           site_words + ": its figures are saved as " + folder.toStdString() +
                           "/h.csv.\n" + site_words + " is saved as a workbook, " +
                           folder.toStdString() + "/h.xlsx.\n");

    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", folder + "/h.pdf", "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* words :
         {"Site history: \xC3\x89"
          "cole Street",
          "3 surveys from 06/09/2001 to 09/01/2002", "p85 and mean speed by survey", "Speed (mph)",
          "Speed (km/h)", "Share over the posted limit by survey",
          // "traffic" comes out with its ligature.
          "Average daily tra\xEF\xAC\x83"
          "c by survey",
          "Vehicles a complete day", "Date (each survey at its middle)",
          "mph and km/h: each survey keeps its own unit"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words;
    // Each group's headings whole on one line, none cut inside a word for want of room (the
    // ligature of "fl" read as its letters).
    QString plain = text;
    plain.replace(QChar(0xFB02), QStringLiteral("fl"));
    const auto a_line_holds = [&plain](const QStringList& headings) {
        for (const QString& line : plain.split('\n')) {
            if (std::all_of(headings.begin(), headings.end(),
                            [&line](const QString& h) { return line.contains(h); }))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(a_line_holds({"Batch", "First day", "Vehicles", "Measured", "Mean",
                              "Over the limit", "Compliance", "Few vehicles"}))
        << text.toStdString();
    EXPECT_TRUE(a_line_holds({"Free-flowing mean", "Free-flowing p50", "Free-flowing p85",
                              "Free-flowing over the limit"}));

    QFile csv(folder + "/h.csv");
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = csv.readAll().split('\n');
    ASSERT_EQ(records.size(), 1 + 3 * 4 + 1);  // the heading, a record a group, the last CR LF
    EXPECT_TRUE(records[0].startsWith("Batch,Location,First day,Last day,Days,Direction,"));
    EXPECT_TRUE(
        records[1].startsWith("060901-A,\xC3\x89"
                              "cole Street,2001-06-09,2001-06-09,1,all,392,392,"))
        << records[1].toStdString();

    const QJsonObject book = testing_support::openpyxl_reading(folder + "/h.xlsx");
    const QJsonObject surveys = testing_support::sheet_named(book, "Surveys");
    const QJsonArray rows = surveys["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1][0]["v"], "060901-A");
    EXPECT_EQ(rows[1][2]["t"], "d");  // the first day, a date
    EXPECT_EQ(rows[1][6]["t"], "n");  // the vehicles, a number
    EXPECT_EQ(rows[1][6]["v"].toInt(), 392);
    const QJsonArray charts = testing_support::sheet_named(book, "Charts")["charts"].toArray();
    ASSERT_EQ(charts.size(), 3);
    // The speeds of each unit are series of their own.
    QStringList names;
    for (const QJsonValue& s : charts[0]["series"].toArray()) names << s["name"].toString();
    EXPECT_EQ(names,
              QStringList({"p85 (mph)", "Mean speed (mph)", "p85 (km/h)", "Mean speed (km/h)"}));
}

QUARVO_ON_EACH_ENGINE(HistoryCommand);

}  // namespace
}  // namespace quarvo
