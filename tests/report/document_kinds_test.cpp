// The tables of document kinds that every command and window saves through: each kind of each
// table is whole (an option, a caption, a writer and both messages for every file), writes the
// format it is listed as to the path it is given, files beside it included, and tells that path;
// and the file names the windows suggest keep only what a file name can hold.

#include "report/rendering/document_kinds.h"
#include "report/comparison/comparison_documents.h"
#include "report/history/history_documents.h"
#include "report/survey_documents/report_documents.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "database/read_snapshot.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "report/survey/report_store.h"
#include "tests/database/database_test_support.h"
#include "tests/file_bytes.h"
#include "tests/report/gui_application.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::RecordingOperator;
using testing_support::TestDatabase;

// Whether the bytes are those of the format: a PDF's and a workbook's (a zip archive) own start,
// the text of JSON and CSV, a heading row first.
bool of_format(DocumentFormat format, const std::string& bytes) {
    switch (format) {
        case DocumentFormat::Pdf:
            return bytes.starts_with("%PDF-");
        case DocumentFormat::Workbook:
            return bytes.starts_with("PK\x03\x04");
        case DocumentFormat::Json:
            return bytes.starts_with("{") && bytes.ends_with("}\n");
        case DocumentFormat::Csv:
            return !bytes.empty() && bytes.find('\0') == std::string::npos &&
                   bytes.find(',') < bytes.find("\r\n") && !bytes.starts_with("PK") &&
                   !bytes.starts_with("%PDF");
        case DocumentFormat::RawDump:
            break;
    }
    return false;
}

class DocumentKindsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        quarvo::testing::gui_application();
        ASSERT_TRUE(prepare_database(db_.location()).ok());
        sign::DumpOptions options;
        options.seed = 4;
        options.records = 120;
        std::string dump = sign::generate_dump(options).value().text;
        mark_capture_end(dump);
        for (const char* trailer : {"A", "B"}) {
            RecordingOperator op;
            op.store_again = true;
            const SurveyHeader header = testing_support::completed_header(dump, trailer);
            ASSERT_EQ(import_survey(header, dump, db_.location(), op).status, ImportStatus::Stored)
                << ::testing::PrintToString(op.told);
        }
    }

    // Every kind of `kinds` for `subject`: the printed one prints JSON, and each file is written
    // as a window writes it (in a snapshot of its own) and as a command does (in the command's),
    // in its format, its messages naming its path and the command's naming `named` too.
    template <class Subject>
    void expect_whole_and_true(const DocumentKinds<Subject>& kinds, const Subject& subject,
                               const QString& named) {
        const DocumentKind<Subject>& printed = kinds.printed();
        EXPECT_EQ(printed.format, DocumentFormat::Json);
        ASSERT_NE(printed.text, nullptr);
        EXPECT_TRUE(of_format(DocumentFormat::Json, printed.text(subject)));
        ASSERT_NE(printed.cannot_print, nullptr);
        EXPECT_TRUE(printed.cannot_print(subject, "Broken pipe").ends_with(": Broken pipe."));

        QSet<QString> options;
        auto snapshot = ReadSnapshot::open(db_.location());
        ASSERT_TRUE(snapshot.ok());
        for (const DocumentKind<Subject>& kind : kinds.files()) {
            const char* option = format_facts(kind.format).option;
            SCOPED_TRACE(option != nullptr ? option : "a file without an option");
            ASSERT_NE(option, nullptr);
            EXPECT_FALSE(options.contains(QLatin1String(option))) << "one option, one kind";
            options.insert(QLatin1String(option));
            EXPECT_NE(kind.option_help, nullptr);
            EXPECT_NE(kind.dialog_caption, nullptr);
            EXPECT_EQ(kind.reads_records, kind.working != nullptr);
            EXPECT_EQ(kind.beside != nullptr, kind.beside_name != nullptr);
            EXPECT_EQ(kind.beside != nullptr, kind.beside_opens_as != nullptr);
            ASSERT_NE(kind.write, nullptr);
            ASSERT_NE(kind.told_by_command, nullptr);
            ASSERT_NE(kind.told_in_window, nullptr);

            const QString path = folder_.filePath(kinds.file_name(subject, kind.format));
            const auto by_window = write_document(kind, subject, path, db_.location());
            ASSERT_TRUE(by_window.ok()) << by_window.error().toStdString();
            EXPECT_EQ(by_window->path, path);
            EXPECT_TRUE(of_format(kind.format, testing_support::file_bytes(path.toStdString())));
            if (kind.beside != nullptr) {
                EXPECT_EQ(by_window->beside, kind.beside(path));
                EXPECT_TRUE(of_format(
                    kind.format, testing_support::file_bytes(by_window->beside.toStdString())));
            }
            const QString told = kind.told_in_window(subject, *by_window);
            EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path))) << told.toStdString();

            const QString again = folder_.filePath(
                QStringLiteral("again") + QLatin1String(format_facts(kind.format).extension));
            const auto by_command =
                kind.write(subject, again, kind.reads_records ? &snapshot->connection() : nullptr);
            ASSERT_TRUE(by_command.ok()) << by_command.error().toStdString();
            EXPECT_TRUE(of_format(kind.format, testing_support::file_bytes(again.toStdString())));
            const QString line = kind.told_by_command(subject, *by_command);
            EXPECT_TRUE(line.contains(QDir::toNativeSeparators(again))) << line.toStdString();
            EXPECT_TRUE(line.contains(named)) << line.toStdString();
        }
    }

    TestDatabase db_{Engine::SQLite};
    QTemporaryDir folder_;
};

TEST_F(DocumentKindsTest, EveryKindOfTheReportIsWholeAndWritesItsFormat) {
    auto report = load_survey_report(db_.location(), "060901-A");
    ASSERT_TRUE(report.ok()) << report.error().message;
    expect_whole_and_true(report_documents(), *report, QStringLiteral("060901-A"));
}

TEST_F(DocumentKindsTest, EveryKindOfTheComparisonIsWholeAndWritesItsFormat) {
    auto comparison = load_comparison(db_.location(), "060901-A", "060901-B", {});
    ASSERT_TRUE(comparison.ok()) << comparison.error().message;
    expect_whole_and_true(comparison_documents(), *comparison,
                          QStringLiteral("batch 060901-A and batch 060901-B"));
}

TEST_F(DocumentKindsTest, EveryKindOfTheHistoryIsWholeAndWritesItsFormat) {
    auto site = load_site_history(db_.location(), "main st AT 5th", {});
    ASSERT_TRUE(site.ok()) << site.error().message;
    ASSERT_EQ(site->surveys.size(), 2u);
    expect_whole_and_true(history_documents(), *site, QStringLiteral("site Main St at 5th"));
    auto chosen = load_chosen_history(db_.location(), {"060901-B", "060901-A"}, {});
    ASSERT_TRUE(chosen.ok()) << chosen.error().message;
    expect_whole_and_true(history_documents(), *chosen, QStringLiteral("the 2 chosen surveys"));
}

// What a window suggests in the data folder: the batch numbers or the site, any character a
// file name cannot hold as "_", letters of Western European languages kept.
TEST(DocumentFileNames, KeepWhatAFileNameCanHold) {
    SurveyReport report;
    report.batch = "060901-A";
    EXPECT_EQ(report_documents().file_name(report, DocumentFormat::Pdf), "report-060901-A.pdf");
    report.batch = "06/09 A.\xC9";  // "É", as the database holds it
    EXPECT_EQ(report_documents().file_name(report, DocumentFormat::Csv),
              QStringLiteral("report-06_09_A_\u00C9.csv"));

    SurveyComparison comparison;
    comparison.before.batch = "060901-A";
    comparison.after.batch = "070901-A";
    EXPECT_EQ(comparison_documents().file_name(comparison, DocumentFormat::Workbook),
              "compare-060901-A-070901-A.xlsx");

    SiteHistory site;
    site.site = "Elm St/North";
    EXPECT_EQ(history_documents().file_name(site, DocumentFormat::Pdf), "history-Elm_St_North.pdf");
    SiteHistory chosen;
    chosen.chosen = {"060901-A", "060901-B"};
    EXPECT_EQ(history_documents().file_name(chosen, DocumentFormat::Csv), "history-chosen.csv");

    EXPECT_EQ(raw_dump_file_name("060901-A"), "dump-060901-A.log");
    EXPECT_EQ(raw_dump_file_name("..\\060901"), "dump-___060901.log");
}

}  // namespace
}  // namespace quarvo
