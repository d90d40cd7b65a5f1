#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <ostream>
#include <regex>
#include <string>

#include "tests/app/run_binary.h"
#include "tests/case_name.h"
#include "tests/test_paths.h"

namespace quarvo {
namespace {

using testing_support::run_quarvo;

struct TextCase {
    const char* name;
    QStringList arguments;
    std::string expected_start;
    std::string expected_part;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class AnswersWithoutADisplay : public testing::TestWithParam<TextCase> {};

// Neither a display nor an offscreen platform: the text must come all the same.
TEST_P(AnswersWithoutADisplay, PrintsTheTextAndEndsWithStatusZero) {
    const TextCase& c = GetParam();
    auto run = run_quarvo(c.arguments, 30000, /*without_platform=*/true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.expected_start, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.expected_part), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "") << "no warning of the platform";
}

INSTANTIATE_TEST_SUITE_P(
    Window, AnswersWithoutADisplay,
    testing::Values(TextCase{"Version", {"--version"}, "quarvo " QUARVO_VERSION "\n", ""},
                    TextCase{"ShortVersion", {"-v"}, "quarvo " QUARVO_VERSION "\n", ""},
                    TextCase{"Help", {"--help"}, "Usage: quarvo [options]\n", "--data-dir <DIR>"},
                    TextCase{"HelpAfterAnOption",
                             {"--port1", "/dev/ttyUSB0", "--help"},
                             "Usage: quarvo [options]\n",
                             "Headless commands"},
                    TextCase{
                        "HelpAll", {"--help-all"}, "Usage: quarvo [options]\n", "--port2 <DEVICE>"},
                    TextCase{"HelpAllWithQtsOptions",
                             {"--help-all"},
                             "Usage: quarvo [options]\n",
                             "\nQt's options for the window:\n  -platform <NAME> "}),
    testing_support::CaseName());

INSTANTIATE_TEST_SUITE_P(
    Headless, AnswersWithoutADisplay,
    testing::Values(
        TextCase{"InspectHelp",
                 {"inspect", "--help"},
                 "Usage: quarvo [options] inspect FILE\n",
                 "--trailer"},
        TextCase{"InspectVersion", {"inspect", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{"ImportHelp",
                 {"import", "--help"},
                 "Usage: quarvo [options] import ",
                 "--location <TEXT>"},
        TextCase{"ImportHelpOffersAgain",
                 {"import", "--help"},
                 "Usage: quarvo [options] import ",
                 "--again"},
        TextCase{"ImportVersion", {"import", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{
            "ReportHelp", {"report", "--help"}, "Usage: quarvo [options] report ", "--pdf <FILE>"},
        TextCase{"ReportVersion", {"report", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{"CompareHelp",
                 {"compare", "--help"},
                 "Usage: quarvo [options] compare BATCH_BEFORE BATCH_AFTER",
                 "--csv"},
        TextCase{"CompareVersion", {"compare", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{"DeleteHelp", {"delete", "--help"}, "Usage: quarvo [options] delete ", "--yes"},
        TextCase{"DeleteVersion", {"delete", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{"SummaryHelp",
                 {"summary", "--help"},
                 "Usage: quarvo [options] summary BATCH",
                 "--data-dir"},
        TextCase{"SummaryVersion", {"summary", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{"DumpHelp", {"dump", "--help"}, "Usage: quarvo [options] dump BATCH", "--out"},
        TextCase{"DumpVersion", {"dump", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{"EditHelp", {"edit", "--help"}, "Usage: quarvo [options] edit BATCH", "--zone"},
        TextCase{"EditVersion", {"edit", "--version"}, "quarvo " QUARVO_VERSION "\n", ""},
        TextCase{"ExportHelp",
                 {"export", "--help"},
                 "Usage: quarvo [options] export BATCH",
                 "--intervals <MINUTES>"},
        TextCase{"ExportVersion", {"export", "--version"}, "quarvo " QUARVO_VERSION "\n", ""}),
    testing_support::CaseName());

// A line the window cannot read is refused in our words alone, whatever Qt says while its GUI
// starts: on the offscreen platform without XDG_RUNTIME_DIR, Qt's "QStandardPaths:
// XDG_RUNTIME_DIR not set, defaulting to ..." came first. Qt's own options are taken as before.
TEST(WindowCommandLine, ALineItCannotReadIsRefusedInOurWordsAlone) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::string err;
    };
    const Case cases[] = {
        {"an unknown option", {"--bogus"}, "quarvo: Unknown option 'bogus'.\n"},
        {"after Qt's own option",
         {"-platform", "offscreen", "--bogus"},
         "quarvo: Unknown option 'bogus'.\n"},
        {"an option without its value", {"--port1"}, "quarvo: Missing value after '--port1'.\n"},
        {"Qt's own option, then help", {"-platform", "offscreen", "--help"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                      c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), c.err.empty() ? 0 : 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(), c.err);
        if (c.err.empty()) {
            EXPECT_EQ(process.readAllStandardOutput().toStdString().rfind("Usage: quarvo", 0), 0u);
        }
    }
}

// Every help names the program, not the path it was started by (the test starts the binary by
// its path in the build folder), and describes --help and --version in our words, not Qt's.
TEST(Help, DescribesHelpAndVersionInOurWords) {
    const QStringList lines[] = {{"--help"},
                                 {"inspect", "--help"},
                                 {"import", "--help"},
                                 {"report", "--help"},
                                 {"compare", "--help"},
                                 {"delete", "--help"},
                                 {"summary", "--help"},
                                 {"dump", "--help"},
                                 {"edit", "--help"},
                                 {"export", "--help"}};
    const std::regex help("\n  -h, --help +Show this help and exit\\.\n");
    const std::regex version("\n  -v, --version +Show the version and exit\\.\n");
    for (const QStringList& arguments : lines) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        auto run = run_quarvo(arguments, 30000, /*without_platform=*/true);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::regex_search(run.out, help)) << run.out;
        EXPECT_TRUE(std::regex_search(run.out, version)) << run.out;
        EXPECT_EQ(run.out.find("Displays"), std::string::npos) << run.out;
    }
}

// What the headless commands print to standard error is the operator's messages only: no warning
// of a GUI platform or a desktop session, which a server or a remote shell has not.
TEST(HeadlessCommands, PrintNoPlatformWarnings) {
    QTemporaryDir data;
    const QString fixture =
        QString::fromStdString(testing_support::test_path("QUARVO_FIXTURES")) + "/survey_small.log";
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"inspect", {"inspect", fixture}, 0, ""},
        {"import",
         {"import", fixture, "--location", "Elm Rd", "--direction", "North", "--zone", "School",
          "--data-dir", data.path()},
         0,
         "Batch 060901-A stored in MPH with a posted speed limit of 035.\n"},
        {"report of a batch not stored",
         {"report", "060901-Z", "--data-dir", data.path()},
         1,
         "Batch 060901-Z is not stored in the survey database.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = run_quarvo(c.arguments, 30000, /*without_platform=*/true);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err, c.err);
    }
}

// An empty --data-dir names no folder: each command says so in its own words, and nothing else
// reaches standard error (Qt's "QDir::mkpath: Empty or null file name" did).
TEST(HeadlessCommands, RefuseAnEmptyDataFolderInTheirOwnWords) {
    QTemporaryDir scratch;
    const QString fixture =
        QString::fromStdString(testing_support::test_path("QUARVO_FIXTURES")) + "/survey_small.log";
    const std::string refusal =
        "The data folder given with --data-dir is empty. Give the folder of the survey database, "
        "such as " +
        QDir::toNativeSeparators(QDir::home().filePath("quarvo")).toStdString() + ".";
    struct Case {
        const char* name;
        QStringList arguments;
        std::string err;
    };
    const Case cases[] = {
        {"import",
         {"import", fixture, "--location", "Elm Rd", "--direction", "North", "--zone", "School"},
         refusal + " Nothing of this survey was stored.\n"},
        {"report", {"report", "060901-A"}, refusal + "\n"},
        {"compare", {"compare", "060901-A", "060901-B"}, refusal + "\n"},
        {"delete", {"delete", "060901-A", "--yes"}, refusal + "\n"},
        {"summary", {"summary", "060901-A"}, refusal + "\n"},
        {"dump", {"dump", "060901-A"}, refusal + "\n"},
        {"edit", {"edit", "060901-A", "--zone", "Highway"}, refusal + "\n"},
        {"export", {"export", "060901-A", "--vehicles", "--csv", "vehicles.csv"}, refusal + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.setWorkingDirectory(scratch.path());
        process.start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                      c.arguments + QStringList{"--data-dir", ""});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(process.readAllStandardError().toStdString(), c.err);
    }
    // Nothing was made in the current folder either.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// A file option given as "" names no file: whichever command and option it is, the command prints
// its usage line and ends with status 2 before it opens the database or writes anything.
TEST(HeadlessCommands, RefuseAFileOptionGivenEmptyWithTheirUsageLine) {
    QTemporaryDir scratch;
    const QString data = scratch.filePath("data");
    struct Case {
        QStringList arguments;
        std::string usage;
    };
    const Case cases[] = {
        {{"report", "060901-A", "--pdf", ""}, "usage: quarvo report BATCH "},
        {{"report", "060901-A", "--csv", ""}, "usage: quarvo report BATCH "},
        {{"report", "060901-A", "--pdf", "r.pdf", "--xlsx", ""}, "usage: quarvo report BATCH "},
        {{"compare", "060901-A", "060901-B", "--csv", ""}, "usage: quarvo compare "},
        {{"compare", "060901-A", "060901-B", "--xlsx", ""}, "usage: quarvo compare "},
        {{"history", "--location", "Elm Rd", "--pdf", ""}, "usage: quarvo history "},
        {{"history", "060901-A", "--xlsx", ""}, "usage: quarvo history "},
        {{"dump", "060901-A", "--out", ""}, "usage: quarvo dump BATCH "},
        {{"export", "060901-A", "--vehicles", "--csv", ""}, "usage: quarvo export BATCH "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        auto run = run_quarvo(c.arguments + QStringList{"--data-dir", data});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.usage, 0), 0u) << run.err;
    }
    EXPECT_FALSE(QDir(data).exists()) << "no database was made";
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

}  // namespace
}  // namespace quarvo
