// Every value that a message or a question of the headless commands repeats (a stored location, a
// batch number, a file name, a posted speed, an option, a folder) is shown escaped: a control
// character as \xHH, a line feed inside a value too. A terminal shows such a value and never acts
// on it, and every line printed is a line of ours.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <string>

#include "tests/app/stored_surveys.h"
#include "tests/serial/pty_pair.h"
#include "tests/test_paths.h"

namespace quarvo {
namespace {

using testing_support::CommandRun;
using testing_support::run_program;
using testing_support::run_quarvo;

// Retitles the terminal, clears it and goes back to the start of the line.
const std::string hostile = "\x1b]0;pwned\x07\x1b[2J\r";
const std::string hostile_shown = "\\x1b]0;pwned\\x07\\x1b[2J\\x0d";

// The bytes a terminal would obey, but the line feeds that end the lines.
::testing::AssertionResult only_lines_of_ours(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1)
            return ::testing::AssertionFailure() << "a raw control character at " << i;
    }
    return ::testing::AssertionSuccess();
}

class EscapedValues : public testing_support::StoredSurveys {
  protected:
    QStringList import_of(const QString& file, const QStringList& more = {}) const {
        return QStringList{"import",      file,    "--location", "Elm Rd",
                           "--direction", "North", "--zone",     "School"} +
               more + where();
    }
};

TEST_P(EscapedValues, EveryMessageShowsTheValuesItRepeatsEscaped) {
    import("A");
    const long vehicles = count("Veh_Data", "060901-A");
    const QString f = db().folder();
    const std::string shown_f = f.toStdString();
    QFile empty(f + "/a\nb.log");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString missing = f + "/no" + QString::fromStdString(hostile) + ".log";
    const std::string missing_shown = shown_f + "/no" + hostile_shown + ".log";
    const QString folder_under_a_file = f + "/a\nb.log/data";
    const QString no_folder = f + "/no\nwhere";

    struct Case {
        const char* name;
        QStringList arguments;  // the whole command line
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"import: a posted speed", import_of(dump_path_, {"--posted", "35\n"}), 1, "",
         "The posted speed limit \"35\\x0a\" is not a number. Correct it and try again.\n"},
        {"import: a trailer letter",
         import_of(dump_path_, {"--trailer", QString::fromStdString(hostile)}), 1, "",
         "The trailer letter \"" + hostile_shown +
             "\" holds a control character, which cannot be part of a batch number. Use "
             "letters from A to Z.\n"},
        {"import: a file without a header", import_of(f + "/a\nb.log"), 1, "",
         "The file " + shown_f +
             "/a\\x0ab.log holds no survey header, so it is not a survey dump from the sign. "
             "Nothing was stored.\n"},
        {"import: a missing file", import_of(missing), 2, "",
         missing_shown + ": No such file or directory\n"},
        {"import: a folder that cannot be made",
         QStringList{"import", dump_path_, "--location", "L", "--direction", "N", "--zone", "Z",
                     "--data-dir", folder_under_a_file},
         2, "",
         "The survey database " + shown_f +
             "/a\\x0ab.log/data/quarvo.db cannot be opened (its folder " + shown_f +
             "/a\\x0ab.log/data cannot be created). Nothing of this survey was stored.\n"},
        {"inspect: a missing file",
         {"inspect", missing},
         2,
         "",
         missing_shown + ": No such file or directory\n"},
        {"delete: a batch",
         QStringList{"delete", QString::fromStdString("B" + hostile), "--yes"} + where(), 1, "",
         "Batch B" + hostile_shown + " is not stored in the survey database.\n"},
        {"delete: a folder",
         {"delete", "060901-A", "--yes", "--data-dir", no_folder},
         2,
         "",
         "The survey database " + shown_f +
             "/no\\x0awhere/quarvo.db cannot be opened (the file does not exist). Nothing of "
             "batch 060901-A was deleted.\n"},
        {"summary: a batch", QStringList{"summary", "B\n"} + where(), 1, "",
         "Batch B\\x0a is not stored in the survey database.\n"},
        {"report: a batch",
         QStringList{"report", QString::fromStdString("B\n" + hostile)} + where(), 1, "",
         "Batch B\\x0a" + hostile_shown + " is not stored in the survey database.\n"},
        {"report: the PDF saved",
         QStringList{"report", "060901-A", "--pdf", f + "/p\n.pdf"} + where(), 0,
         "The report of batch 060901-A is saved as " + shown_f + "/p\\x0a.pdf.\n", ""},
        {"report: the CSV files saved",
         QStringList{"report", "060901-A", "--csv", f + "/c\r.csv"} + where(), 0,
         std::to_string(vehicles) + " vehicle records of batch 060901-A are saved as " + shown_f +
             "/c\\x0d.csv, the figures as " + shown_f + "/c\\x0d-figures.csv.\n",
         ""},
        {"report: a file that cannot be written",
         QStringList{"report", "060901-A", "--pdf", f + "/no\nsuch/x.pdf"} + where(), 2, "",
         "The report cannot be written to " + shown_f +
             "/no\\x0asuch/x.pdf: No such file or directory\n"},
        {"report: two outputs in one file",
         QStringList{"report", "060901-A", "--pdf", f + "/x\n.csv", "--csv", f + "/x\n.csv"} +
             where(),
         2, "",
         "--pdf FILE and --csv FILE are one file, " + shown_f +
             "/x\\x0a.csv: give each a file of its own.\n"},
        {"report: an unknown option", QStringList{"report", "060901-A", "--x\x1b[2J"} + where(), 2,
         "", "Unknown option 'x\\x1b[2J'.\n"},
        {"compare: a batch", QStringList{"compare", "060901-A", "B\x1b[2J"} + where(), 1, "",
         "Batch B\\x1b[2J is not stored in the survey database.\n"},
        {"compare: the PDF saved",
         QStringList{"compare", "060901-A", "060901-A", "--pdf", f + "/k\n.pdf"} + where(), 0,
         "The comparison of batch 060901-A and batch 060901-A is saved as " + shown_f +
             "/k\\x0a.pdf.\n",
         ""},
        {"compare: a file that cannot be written",
         QStringList{"compare", "060901-A", "060901-A", "--csv", f + "/no\nsuch/x.csv"} + where(),
         2, "",
         "The file " + shown_f +
             "/no\\x0asuch/x.csv cannot be written: No such file or "
             "directory.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = run_quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(only_lines_of_ours(run.out));
        EXPECT_TRUE(only_lines_of_ours(run.err));
    }

    const CommandRun sign =
        run_program(QString::fromStdString(testing_support::test_path("QUARVO_SIGN_BINARY")),
                    {"--records", "10", "--out", f + "/no\nsuch/x.log"});
    EXPECT_EQ(sign.status, 1);
    EXPECT_EQ(sign.err, "quarvo-sign: cannot write " + shown_f + "/no\\x0asuch/x.log\n");
}

// The JSON of a report and of a dump holds a stored text's control characters as JSON escapes.
TEST_P(EscapedValues, TheJsonOfAStoredLocationHoldsNoRawControlCharacter) {
    import("A", {"--location", QString::fromStdString("Elm" + hostile + "\nRd")});
    const CommandRun report = quarvo({"report", "060901-A"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("\"Location\": \"Elm\\u001b]0;pwned\\u0007\\u001b[2J\\r\\nRd\""),
              std::string::npos)
        << report.out.substr(0, 300);
    // Its own line feed ends the object.
    EXPECT_TRUE(only_lines_of_ours(report.out));
    EXPECT_EQ(report.out.find('\n'), report.out.size() - 1);
}

// The question of quarvo delete on a terminal names the stored location escaped.
TEST_P(EscapedValues, TheQuestionOfDeleteShowsTheStoredLocationEscaped) {
    import("A", {"--location", QString::fromStdString("Elm" + hostile + "\nRd")});
    const long vehicles = count("Veh_Data", "060901-A");
    PtyPair terminal;
    ASSERT_TRUE(terminal.write("n\n"));
    QProcess process;
    process.setStandardInputFile(terminal.device());
    process.start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                  QStringList{"delete", "060901-A"} + where());
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(err,
              "Delete batch 060901-A (06/09/2001, Elm" + hostile_shown + "\\x0aRd, " +
                  std::to_string(vehicles) +
                  " vehicles)? Its header, vehicle records, summary and raw dump are removed "
                  "from the survey database for good. [y/N] Batch 060901-A was not deleted.\n");
    EXPECT_TRUE(only_lines_of_ours(err));
    EXPECT_EQ(count("Header", "060901-A"), 1);
}

// The messages do not depend on the engine.
INSTANTIATE_TEST_SUITE_P(Engines, EscapedValues, ::testing::Values(Engine::SQLite),
                         testing_support::EngineName());

}  // namespace
}  // namespace quarvo
