// quarvo dump and quarvo edit, run as a script runs them, and what the report then says of a
// survey's download and its corrections; on an SQLite file and on a PostgreSQL database.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "database/survey_import.h"
#include "dump/capture.h"
#include "tests/app/stored_surveys.h"
#include "tests/file_bytes.h"
#include "tests/test_paths.h"
#include "tests/workbook_reader.h"

namespace quarvo {
namespace {

using testing_support::CommandRun;
using testing_support::file_bytes;
using testing_support::TestDatabase;

QJsonObject json_of(const CommandRun& run) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

QString first_page_of(const QString& pdf) {
    return QString::fromStdString(
               testing_support::run_program("pdftotext", {"-f", "1", "-l", "1", pdf, "-"}).out)
        .simplified();
}

class DumpCommand : public testing_support::StoredSurveys {
  protected:
    // A fixture with CR LF line ends and bytes above 127, stored as batch 060901-A.
    void import_fixture() {
        const CommandRun run = quarvo({"import", fixture(), "--location", "Elm Rd", "--direction",
                                       "North", "--zone", "School"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    static QString fixture() {
        return QString::fromStdString(testing_support::test_path("QUARVO_FIXTURES")) +
               "/survey_bytes.log";
    }
    // The capture the import finished from the file, as the window finishes a reload.
    static std::string finished_capture() {
        CaptureBuffer capture = file_bytes(fixture().toStdString());
        mark_capture_end(capture);
        return capture;
    }
};

TEST_P(DumpCommand, WritesTheStoredCaptureBackExactly) {
    import_fixture();
    const std::string capture = finished_capture();
    ASSERT_NE(capture.find("\r\n"), std::string::npos);
    ASSERT_NE(capture.find('\xff'), std::string::npos);

    const CommandRun out = quarvo({"dump", "060901-A"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, capture);
    EXPECT_EQ(out.err, "");

    const QString file = db().folder() + "/dump-060901-A.log";
    const CommandRun saved = quarvo({"dump", "060901-A", "--out", file});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "The raw dump of batch 060901-A is saved as " + file.toStdString() + " (" +
                             std::to_string(capture.size()) + " characters).\n");
    EXPECT_EQ(file_bytes(file.toStdString()), capture);

    // Where it came from and when, in the report.
    const QJsonObject download = json_of(quarvo({"report", "060901-A"}))["download"].toObject();
    EXPECT_EQ(download["ended_early"], false);
    EXPECT_TRUE(download["reason"].isNull());
    EXPECT_EQ(download["characters"].toInteger(), static_cast<qint64>(capture.size()));
    EXPECT_EQ(download["source"].toString(), fixture());
    EXPECT_EQ(download["received_at"].toString().size(), 20);
}

TEST_P(DumpCommand, ABatchWithoutItsDumpOrNotStoredIsToldWithStatusOne) {
    import_fixture();
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const QString unwritable = db().folder() + "/no such folder/dump.log";
    const Case cases[] = {
        {"not stored",
         {"dump", "060901-Z"},
         1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"letter-case twin",
         {"dump", "060901-a", "--out", db().folder() + "/a.log"},
         1,
         "Batch 060901-a is not stored in the survey database.\n"},
        {"no batch",
         {"dump"},
         2,
         "usage: quarvo dump BATCH [--out FILE] [--data-dir DIR] [--database URL]\n"},
        {"a file that cannot be written",
         {"dump", "060901-A", "--out", unwritable},
         2,
         "The file " + unwritable.toStdString() + " cannot be written: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
    EXPECT_FALSE(QFile::exists(db().folder() + "/a.log"));

    // Deleted, its dump goes with it.
    ASSERT_EQ(quarvo({"delete", "060901-A", "--yes"}).status, 0);
    const CommandRun gone = quarvo({"dump", "060901-A"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.out, "");
    EXPECT_EQ(gone.err, "Batch 060901-A is not stored in the survey database.\n");
    EXPECT_EQ(count("Survey_Dumps", "060901-A"), 0);
}

TEST_P(DumpCommand, ASurveyStoredByAnEarlierVersionSaysItHasNoDump) {
    import_fixture();
    // The database as the version before made it: no table of dumps.
    db().execute("DROP TABLE \"Survey_Dumps\"");
    const std::string none =
        "Batch 060901-A has no raw dump: it was stored by an earlier version of quarvo, which "
        "kept none.\n";
    CommandRun run = quarvo({"dump", "060901-A"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, none);
    const QJsonObject report = json_of(quarvo({"report", "060901-A"}));
    EXPECT_TRUE(report["download"].isNull());
    // This version's first import makes the table; the older survey still has none.
    import("B");
    run = quarvo({"dump", "060901-A"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, none);
    CaptureBuffer later = file_bytes(dump_path_.toStdString());
    mark_capture_end(later);
    EXPECT_EQ(quarvo({"dump", "060901-B"}).out, later);
}

QUARVO_ON_EACH_ENGINE(DumpCommand);

class EditCommand : public testing_support::StoredSurveys {
  protected:
    std::vector<TestDatabase::Row> header(const std::string& batch) const {
        return database_->rows(QString::fromStdString(
            "SELECT \"Location\", \"Direction\", \"Zone\", \"Violation_Alert\", \"Radar_Mode\", "
            "\"Date\", \"Time\" FROM \"Header\" WHERE \"Batch_Number\" = '" +
            batch + "'"));
    }
};

TEST_P(EditCommand, CorrectsEachFieldKeepsTheCorrectionAndComputesTheSummaryAgain) {
    import("A");
    struct Case {
        QStringList options;
        std::string line;
    };
    const Case cases[] = {
        {{"--location", "Oak St"}, "Batch 060901-A: survey location Elm Rd changed to Oak St."},
        {{"--direction", "South"}, "Batch 060901-A: direction of traffic North changed to South."},
        {{"--zone", "Highway"}, "Batch 060901-A: survey zone School changed to Highway."},
        {{"--posted", "025"}, "Batch 060901-A: posted speed limit 035 changed to 025."},
        {{"--mode", "KPH"}, "Batch 060901-A: radar mode MPH changed to KPH."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandRun run = quarvo(QStringList{"edit", "060901-A"} + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.line + "\nThe summary of batch 060901-A is stored.\n");
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(count("Header_Corrections", "060901-A"), 5);
    EXPECT_EQ(count("Summary", "060901-A"), 1);
    // A field given as it is stored is told unchanged, and nothing is written.
    const CommandRun same = quarvo({"edit", "060901-A", "--zone", "Highway"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out,
              "Batch 060901-A: survey zone Highway unchanged.\nNothing of batch 060901-A was "
              "changed.\n");
    EXPECT_EQ(count("Header_Corrections", "060901-A"), 5);

    // The same survey imported afresh with that header has the same summary and report.
    import("B", {"--location", "Oak St", "--direction", "South", "--zone", "Highway", "--posted",
                 "025", "--mode", "KPH"});
    EXPECT_EQ(header("060901-A"), header("060901-B"));
    auto without_batch = [&](const std::string& batch) {
        auto rows = summaries(batch);
        for (auto& row : rows) row.erase(row.begin());
        return rows;
    };
    EXPECT_EQ(without_batch("060901-A"), without_batch("060901-B"));
    const QJsonObject a = json_of(quarvo({"report", "060901-A"}));
    const QJsonObject b = json_of(quarvo({"report", "060901-B"}));
    for (const char* key : {"groups", "unit", "posted_limit", "histogram", "hourly"})
        EXPECT_EQ(a[key], b[key]) << key;
    EXPECT_EQ(a["unit"], "km/h");
    EXPECT_EQ(a["posted_limit"], 25);

    // The comparison reads the corrected header too.
    import("C", {"--mode", "MPH"});
    const QJsonObject compared = json_of(quarvo({"compare", "060901-A", "060901-C"}));
    EXPECT_EQ(compared["before"].toObject()["posted_limit"], 25);
    EXPECT_EQ(compared["before"].toObject()["unit"], "km/h");
    EXPECT_EQ(compared["after"].toObject()["unit"], "mph");
}

TEST_P(EditCommand, TheReportListsTheCorrectionsInItsJsonCsvAndPdf) {
    import("A");
    ASSERT_EQ(quarvo({"edit", "060901-A", "--posted", "025"}).status, 0);
    ASSERT_EQ(quarvo({"edit", "060901-A", "--posted", "035", "--zone", "Parks & Rec"}).status, 0);
    const QJsonArray corrections = json_of(quarvo({"report", "060901-A"}))["corrections"].toArray();
    ASSERT_EQ(corrections.size(), 3);
    const QJsonObject first = corrections[0].toObject();
    EXPECT_EQ(first["field"], "Violation_Alert");
    EXPECT_EQ(first["old"], "035");
    EXPECT_EQ(first["new"], "025");
    EXPECT_EQ(first["at"].toString().size(), 20);
    // The fields of one edit in the order of the header.
    EXPECT_EQ(corrections[1].toObject()["field"], "Zone");
    EXPECT_EQ(corrections[2].toObject()["old"], "025");
    const std::string day = first["at"].toString().left(10).toStdString();

    const QString pdf = db().folder() + "/report.pdf";
    const QString csv = db().folder() + "/report.csv";
    ASSERT_EQ(quarvo({"report", "060901-A", "--pdf", pdf, "--csv", csv}).status, 0);
    const std::string figures = file_bytes((db().folder() + "/report-figures.csv").toStdString());
    const QString page = first_page_of(pdf);
    for (const std::string& line :
         {"Posted speed limit corrected from 035 to 025 on " + day + ".",
          "Posted speed limit corrected from 025 to 035 on " + day + ".",
          "Survey zone corrected from School to Parks & Rec on " + day + "."}) {
        EXPECT_NE(figures.find("Corrections," + line), std::string::npos) << line;
        EXPECT_TRUE(page.contains(QString::fromStdString(line)))
            << line << "\nin " << page.toStdString();
    }
}

// The compass names of + and -: kept in the corrections trail alone (no figure, no Header field
// and no summary changes), said by the report's every output, the comparison and the history.
TEST_P(EditCommand, NamesTheDirectionsThatEveryOutputThenSays) {
    import("A");
    import("B");
    const auto header_before = header("060901-A");
    const auto summary_before = summaries("060901-A");
    const QJsonObject unnamed = json_of(quarvo({"report", "060901-A"}));
    EXPECT_FALSE(unnamed.contains("direction_names"));

    const CommandRun named =
        quarvo({"edit", "060901-A", "--approaching", "Northbound", "--receding", "Southbound"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out,
              "Batch 060901-A: name of direction + (approaching) set to Northbound.\n"
              "Batch 060901-A: name of direction - (receding) set to Southbound.\n");
    EXPECT_EQ(header("060901-A"), header_before);
    EXPECT_EQ(summaries("060901-A"), summary_before);
    EXPECT_EQ(count("Header_Corrections", "060901-A"), 2);

    // Typed text is checked as the import checks it.
    for (const QStringList& refused :
         {QStringList{"--approaching", ""},
          QStringList{"--receding", QStringLiteral("\u0141\u00f3d\u017a")}}) {
        const CommandRun run = quarvo(QStringList{"edit", "060901-A"} + refused);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("Nothing of batch 060901-A was changed."), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(count("Header_Corrections", "060901-A"), 2);

    const QJsonObject report = json_of(quarvo({"report", "060901-A"}));
    EXPECT_EQ(report["direction_names"].toObject(),
              (QJsonObject{{"+", "Northbound"}, {"-", "Southbound"}}));
    // Figures and keys stay those of the unnamed survey.
    for (const char* key : {"groups", "histogram", "hourly", "daily"})
        EXPECT_EQ(report[key], unnamed[key]) << key;
    const QJsonArray corrections = report["corrections"].toArray();
    ASSERT_EQ(corrections.size(), 2);
    EXPECT_EQ(corrections[0].toObject()["field"], "Approaching_Name");
    EXPECT_TRUE(corrections[0].toObject()["old"].isNull());

    const QString pdf = db().folder() + "/named.pdf";
    const QString book = db().folder() + "/named.xlsx";
    ASSERT_EQ(quarvo({"report", "060901-A", "--pdf", pdf, "--xlsx", book}).status, 0);
    const QString page = first_page_of(pdf);
    for (const char* words : {"All vehicles + Northbound - Southbound ? unknown",
                              "Name of direction + (approaching) set to Northbound on "})
        EXPECT_TRUE(page.contains(QString::fromLatin1(words)))
            << words << "\nin " << page.toStdString();
    const QJsonObject figures =
        testing_support::sheet_named(testing_support::openpyxl_reading(book), "Figures");
    const QJsonArray headings = figures["rows"].toArray().at(0).toArray();
    QStringList texts;
    for (const QJsonValue& cell : headings) texts << cell.toObject()["v"].toString();
    EXPECT_TRUE(texts.contains("+ Northbound")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("- Southbound (%)")) << texts.join("|").toStdString();

    // Beside a survey that names neither, the comparison says both; the history gives each
    // survey's names.
    const QJsonObject compared = json_of(quarvo({"compare", "060901-A", "060901-B"}));
    EXPECT_EQ(compared["before"].toObject()["direction_names"].toObject()["+"], "Northbound");
    EXPECT_FALSE(compared["after"].toObject().contains("direction_names"));
    const QString compared_pdf = db().folder() + "/compared.pdf";
    ASSERT_EQ(quarvo({"compare", "060901-A", "060901-B", "--pdf", compared_pdf}).status, 0);
    const QString compared_text =
        QString::fromStdString(testing_support::run_program("pdftotext", {compared_pdf, "-"}).out);
    EXPECT_TRUE(compared_text.contains("+ Northbound / approaching"))
        << compared_text.toStdString();
    const QJsonArray surveys =
        json_of(quarvo({"history", "--location", "Elm Rd"}))["surveys"].toArray();
    ASSERT_EQ(surveys.size(), 2);
    EXPECT_EQ(surveys[0].toObject()["direction_names"].toObject()["-"], "Southbound");
    EXPECT_FALSE(surveys[1].toObject().contains("direction_names"));

    // A new name replaces the last; the trail keeps both.
    const CommandRun renamed = quarvo({"edit", "060901-A", "--approaching", "Eastbound"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    EXPECT_EQ(renamed.out,
              "Batch 060901-A: name of direction + (approaching) Northbound changed to "
              "Eastbound.\n");
    EXPECT_EQ(json_of(quarvo({"report", "060901-A"}))["direction_names"].toObject(),
              (QJsonObject{{"+", "Eastbound"}, {"-", "Southbound"}}));
    EXPECT_EQ(count("Header_Corrections", "060901-A"), 3);
}

TEST_P(EditCommand, RefusesWhatTheImportRefusesAndChangesNothing) {
    import("A");
    const auto before = header("060901-A");
    const auto summary_before = summaries("060901-A");
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const std::string nothing = " Nothing of batch 060901-A was changed.\n";
    const Case cases[] = {
        {"posted speed not a number",
         {"edit", "060901-A", "--posted", "3S", "--zone", "Highway"},
         1,
         "The posted speed limit \"3S\" is not a number. Correct it and try again." + nothing},
        {"posted speed of half a mile an hour",
         {"edit", "060901-A", "--posted", ".5"},
         1,
         "The posted speed limit \".5\" is not a speed limit: it is less than 1. Correct it and "
         "try again." +
             nothing},
        {"empty location",
         {"edit", "060901-A", "--location", ""},
         1,
         "You must input a valid location!" + nothing},
        {"another mode",
         {"edit", "060901-A", "--mode", "mph"},
         1,
         "The radar mode \"mph\" is neither MPH nor KPH." + nothing},
        {"beyond Latin-1",
         {"edit", "060901-A", "--location", QStringLiteral("\u0141\u00f3d\u017a")},
         1,
         "The survey location holds \"\u0141\", which the survey database cannot keep. Use only "
         "letters of Western European languages." +
             nothing},
        {"a posted speed the summary cannot use",
         {"edit", "060901-A", "--posted", "99999999999"},
         1,
         "The posted speed limit \"99999999999\" is too large to compare the speeds with. The "
         "summary of batch 060901-A was not stored.\nNothing of batch 060901-A was changed.\n"},
        {"not stored",
         {"edit", "060901-Z", "--zone", "Highway"},
         1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"no field", {"edit", "060901-A"}, 2, "usage: quarvo edit BATCH"},
        {"no database",
         {"edit", "060901-A", "--zone", "Highway", "--data-dir", ""},
         2,
         "The data folder given with --data-dir is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = testing_support::run_quarvo(
            std::string(c.name) == "no database" ? c.arguments : c.arguments + where());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(header("060901-A"), before);
        EXPECT_EQ(summaries("060901-A"), summary_before);
        EXPECT_EQ(count("Header_Corrections", "060901-A"), 0);
    }
}

QUARVO_ON_EACH_ENGINE(EditCommand);

class EarlyEnd : public testing_support::StoredSurveys {};

// A download that the line's loss cut short, stored as the window stores it.
TEST_P(EarlyEnd, IsToldByTheReportInItsJsonCsvAndFirstPage) {
    ASSERT_TRUE(prepare_database(db().location()).ok());
    CaptureBuffer capture = file_bytes(dump_path_.toStdString());
    capture.resize(capture.size() * 2 / 3);
    mark_capture_end(capture);
    SurveyHeader header = testing_support::completed_header(capture);
    testing_support::RecordingOperator op;
    const CaptureOrigin origin{"/dev/ttyUSB0", "2026-12-25T14:03:07Z", quarvo::EarlyEnd::LineLost};
    ASSERT_EQ(import_survey(header, capture, db().location(), op, {}, origin).status,
              ImportStatus::Stored)
        << (op.told.empty() ? "" : op.told[0]);
    EXPECT_EQ(db_value("SELECT \"Early_End\" FROM \"Survey_Dumps\""), "line lost");

    const QJsonObject download = json_of(quarvo({"report", "060901-A"}))["download"].toObject();
    EXPECT_EQ(download["ended_early"], true);
    EXPECT_EQ(download["reason"], "line lost");
    EXPECT_EQ(download["characters"].toInteger(), static_cast<qint64>(capture.size()));
    EXPECT_EQ(download["source"], "/dev/ttyUSB0");
    EXPECT_EQ(download["received_at"], "2026-12-25T14:03:07Z");

    const QString pdf = db().folder() + "/early.pdf";
    const QString csv = db().folder() + "/early.csv";
    ASSERT_EQ(quarvo({"report", "060901-A", "--pdf", pdf, "--csv", csv}).status, 0);
    const std::string figures = file_bytes((db().folder() + "/early-figures.csv").toStdString());
    EXPECT_NE(figures.find("Download,Ended early,,yes,,\r\n"), std::string::npos) << figures;
    EXPECT_NE(figures.find("Download,Reason,,line lost,,\r\n"), std::string::npos);
    EXPECT_NE(figures.find("Download,Characters,," + std::to_string(capture.size())),
              std::string::npos);
    const QString page = first_page_of(pdf);
    EXPECT_TRUE(
        page.contains("The download of this survey ended early (line lost): this survey "
                      "may be incomplete. Its raw dump holds " +
                      QString::number(capture.size()) +
                      " characters from /dev/ttyUSB0, received 2026-12-25 14:03:07 UTC."))
        << page.toStdString();
}

QUARVO_ON_EACH_ENGINE(EarlyEnd);

}  // namespace
}  // namespace quarvo
