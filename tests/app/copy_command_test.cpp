// quarvo copy as a script runs it, between two real databases in every direction: surveys stored
// by `quarvo import` and corrected by `quarvo edit` arrive with every field of every table as
// stored, their corrections and the same report; a second run copies nothing; another survey
// under a batch number is refused with nothing changed there and the others go on; the surveys
// are chosen by number, all, --since or --location; and each outcome has its line and its exit
// status.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/batch_rows_text.h"
#include "tests/database/database_test_support.h"
#include "tests/database/engine_pairs.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"

// Runs the quarvo program as a separate process against real databases and judges it by exit
// status, exact output and the rows read back afterwards. Each test first fills source_ (and at
// times target_) through import, then copies with the options that to() and where() build from
// those two databases. Expected text is put together from counts read out of the source, so import
// has to come before anything is expected. CopyCommand holds the tests repeated for pairs of
// engines, and CopyChoice reuses its helpers for tests of the command line on one pair. The
// terminal test starts the program itself, because it needs standard error on a pseudo-terminal.
extern char** environ;

namespace quarvo {
namespace {

using testing_support::batch_row_count;
using testing_support::batch_rows_text;
using testing_support::run_quarvo;
using testing_support::TestDatabase;

// The options that name `db` as the database worked on, for import, edit and report as well as the
// source of a copy. The data directory is given even when there is a URL, unlike in to(), which
// gives one or the other because copy refuses both.
QStringList where(const TestDatabase& db) {
    QStringList options{"--data-dir", db.data_dir()};
    if (!db.url().isEmpty()) options << "--database" << db.url();
    return options;
}

// The options that name `db` as the database to copy to.
QStringList to(const TestDatabase& db) {
    if (!db.url().isEmpty()) return {"--to-database", db.url()};
    return {"--to-data-dir", db.data_dir()};
}

// The tests replace target_ when they need an empty one, so copy() looks up both databases at each
// call.
class CopyCommand : public testing_support::EnginePairTest {
  protected:
    // A survey of `records` vehicles on day `day` of June 2001, batch 06DD01-<trailer>, stored
    // by quarvo import at `location`.
    void import(const TestDatabase& db, int day, const char* location, std::size_t records = 400,
                uint32_t seed = 5, const QString& trailer = "A") const {
        // The same day, seed and record count are meant to give the same survey. Another seed on
        // the same day gives other contents under the same batch number, which is how a conflict
        // is set up.
        sign::DumpOptions options;
        options.seed = seed;
        options.records = records;
        // Padded to two digits: day 3 becomes "03", and the batch is 060301-A.
        options.day = (day < 10 ? "0" : "") + std::to_string(day);
        // Day and seed are both in the name, so surveys of different days or seeds imported into
        // one database do not overwrite each other's dump.
        const QString dump = db.folder() + QStringLiteral("/survey-%1-%2.log").arg(day).arg(seed);
        ASSERT_TRUE(
            save_survey_log(dump.toStdString(), sign::generate_dump(options).value().text).ok());
        const auto run =
            run_quarvo(QStringList{"import", dump, "--location", location, "--direction", "North",
                                   "--zone", "School", "--trailer", trailer, "--again"} +
                       where(db));
        // A failed ASSERT returns from this helper only; the test that called it goes on and is
        // still marked as failed.
        ASSERT_EQ(run.status, 0) << run.err;
    }

    testing_support::Run copy(const QStringList& arguments) const {
        return run_quarvo(QStringList{"copy"} + arguments + to(*target_) + where(*source_));
    }
};

TEST_P(CopyCommand, AnEditedSurveyArrivesWithItsCorrectionsAndTheSameReport) {
    import(*source_, 1, "Elm Rd", 2000);
    import(*source_, 2, "Oak Ave");
    // Changes the location and the zone and names a direction, so that the copy has corrections to
    // carry as well as the imported rows.
    const auto edited =
        run_quarvo(QStringList{"edit", "060101-A", "--location", "Elm Road", "--zone",
                               "Residential", "--approaching", "Northbound"} +
                   where(*source_));
    ASSERT_EQ(edited.status, 0) << edited.err;

    const auto copied = copy({"--all"});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_EQ(copied.err, "");
    // Counts the rows of one table for one batch; a table without an entry counts as 0.
    const auto rows = [](const TestDatabase& db, const char* table, const std::string& batch) {
        return batch_rows_text(db, batch)[table].size();
    };
    // Compared whole, so the order of the surveys, the wording and the sum in the last line are
    // all fixed.
    EXPECT_EQ(copied.out,
              "Batch 060101-A copied: " + std::to_string(rows(*source_, "Veh_Data", "060101-A")) +
                  " vehicles.\nBatch 060201-A copied: " +
                  std::to_string(rows(*source_, "Veh_Data", "060201-A")) +
                  " vehicles.\n2 surveys copied (" +
                  std::to_string(rows(*source_, "Veh_Data", "060101-A") +
                                 rows(*source_, "Veh_Data", "060201-A")) +
                  " vehicles), 0 already there, 0 not copied.\n");
    for (const char* batch : {"060101-A", "060201-A"}) {
        const auto stored = batch_rows_text(*source_, batch);
        EXPECT_EQ(batch_rows_text(*target_, batch), stored) << batch;
        // Two empty tables would also compare equal, so these must hold rows. Header_Corrections
        // is not among them because the second survey was never edited.
        for (const char* table :
             {"Header", "Summary", "Survey_Vehicles", "Survey_Dumps", "Survey_Figures"})
            EXPECT_FALSE(stored.at(table).empty()) << table;
    }
    // The two corrections and the naming of a direction.
    EXPECT_EQ(rows(*target_, "Header_Corrections", "060101-A"), 3u);

    for (const char* command : {"report", "dump"}) {
        const auto here = run_quarvo(QStringList{command, "060101-A"} + where(*source_));
        const auto there = run_quarvo(QStringList{command, "060101-A"} + where(*target_));
        // The source must succeed first, or two failed runs with the same empty output would pass
        // as equal.
        ASSERT_EQ(here.status, 0) << here.err;
        EXPECT_EQ(there.status, 0) << there.err;
        EXPECT_EQ(there.out, here.out) << command;
        if (std::string(command) == "report") {
            EXPECT_NE(there.out.find(R"("direction_names": {"+": "Northbound"})"),
                      std::string::npos);
        }
    }

    // Finding every survey already there is a success: the status stays 0.
    const auto again = copy({"--all"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out,
              "Batch 060101-A is already there.\nBatch 060201-A is already there.\n0 surveys "
              "copied (0 vehicles), 2 already there, 0 not copied.\n");
}

TEST_P(CopyCommand, AnotherSurveyUnderANumberChangesNothingThereAndTheOthersGoOn) {
    import(*source_, 1, "Elm Rd");
    import(*source_, 2, "Oak Ave");
    import(*target_, 1, "Elm Rd", 400, /*seed=*/6);
    // Taken before the copy, to show afterwards that the refused survey's rows in the target were
    // left as they were.
    const auto there = batch_rows_text(*target_, "060101-A");

    // One survey in conflict, one that can be copied and one that is stored nowhere, in that
    // order: the good one comes after the refusal and must still arrive. Any survey not copied
    // makes the status 1.
    const auto copied = copy({"060101-A", "060201-A", "060301-A"});
    EXPECT_EQ(copied.status, 1) << copied.err;
    EXPECT_EQ(copied.out,
              "Batch 060101-A not copied: the survey database " + target_->location().describe() +
                  " holds another survey under that number.\nBatch 060201-A copied: " +
                  std::to_string(batch_rows_text(*source_, "060201-A")["Veh_Data"].size()) +
                  " vehicles.\nBatch 060301-A not copied: it is not stored in the survey "
                  "database " +
                  source_->location().describe() + ".\n1 survey copied (" +
                  std::to_string(batch_rows_text(*source_, "060201-A")["Veh_Data"].size()) +
                  " vehicles), 0 already there, 2 not copied.\n");
    EXPECT_EQ(batch_rows_text(*target_, "060101-A"), there);
    EXPECT_EQ(batch_rows_text(*target_, "060201-A"), batch_rows_text(*source_, "060201-A"));
}

TEST_P(CopyCommand, AMoveLeavesTheSourceWithoutTheSurveysOnceTheyAreChecked) {
    import(*source_, 1, "Elm Rd");
    import(*source_, 2, "Oak Ave");
    // Kept before the move, since the source has nothing left to compare with afterwards.
    const auto moved = batch_rows_text(*source_, "060101-A");
    const auto run = copy({"--all", "--move"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Batch 060101-A moved: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; 2 surveys removed from the survey database copied from.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(batch_rows_text(*target_, "060101-A"), moved);
    // The whole tables are counted, which works because --all moved both surveys stored there.
    EXPECT_EQ(source_->count("Header"), 0);
    EXPECT_EQ(source_->count("Veh_Data"), 0);
}

QUARVO_IN_EVERY_DIRECTION(CopyCommand);

// A suite of its own, so that it can be given its own parameters below; the tests of CopyCommand
// are not run again for it.
class CopyChoice : public CopyCommand {};

// The surveys each way of choosing them copies, in the order they started.
TEST_P(CopyChoice, CopiesTheSurveysChosenInTheOrderTheyStarted) {
    import(*source_, 3, "Elm Street");
    import(*source_, 1, "  ELM   street ");
    import(*source_, 2, "Oak Ave");
    struct Choice {
        QStringList arguments;
        std::vector<std::string> batches;
    };
    // A day given to --since is itself included, and --since with --location takes the surveys
    // that meet both. Locations match despite case and extra spaces. Batches given by number keep
    // the order of the command line and a repeat is dropped: 060201-A, 060101-A, 060201-A copies
    // two surveys, 060201-A first.
    const std::vector<Choice> choices = {
        {{"--location", "elm street"}, {"060101-A", "060301-A"}},
        {{"--since", "2001-06-02"}, {"060201-A", "060301-A"}},
        {{"--since", "2001-06-02", "--location", "Elm Street"}, {"060301-A"}},
        {{"060201-A", "060101-A", "060201-A"}, {"060201-A", "060101-A"}},
        {{"--all"}, {"060101-A", "060201-A", "060301-A"}},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.arguments.join(' ').toStdString());
        // A new target for each choice, or surveys copied by an earlier one would be reported as
        // already there.
        target_ = std::make_unique<TestDatabase>(GetParam().to);
        const auto run = copy(choice.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string lines;
        for (const std::string& batch : choice.batches)
            lines += "Batch " + batch + " copied: " +
                     std::to_string(batch_rows_text(*source_, batch)["Veh_Data"].size()) +
                     " vehicles.\n";
        // Only the start is compared, as the summary line follows; the count of Header rows then
        // shows that no further survey was copied.
        EXPECT_EQ(run.out.substr(0, lines.size()), lines);
        EXPECT_EQ(target_->count("Header"), static_cast<long>(choice.batches.size()));
    }
}

TEST_P(CopyChoice, RefusesALineThatChoosesNoWayOrNoTarget) {
    import(*source_, 1, "Elm Rd");
    struct Refused {
        QStringList arguments;
        int status;
        std::string err;
    };
    const std::string usage =
        "usage: quarvo copy (BATCH... | --all | --since YYYY-MM-DD | --location TEXT) "
        "(--to-database URL | --to-data-dir DIR) [--move] [--data-dir DIR] [--database URL]\n";
    // A line of the wrong shape gets the usage text and status 2; one of the right shape whose
    // value is no day or matches no survey gets its own message and status 1.
    const std::vector<Refused> lines = {
        {QStringList{"copy"} + to(*target_) + where(*source_), 2, usage},
        {QStringList{"copy", "--all", "060101-A"} + to(*target_) + where(*source_), 2, usage},
        {QStringList{"copy", "--all"} + where(*source_), 2, usage},
        {QStringList{"copy", "--all", "--to-data-dir", "/tmp", "--to-database",
                     "postgresql://x@y/z"} +
             where(*source_),
         2, usage},
        {QStringList{"copy", "--since", "06/02/2001"} + to(*target_) + where(*source_), 1,
         "--since 06/02/2001 is not a day: give it as YYYY-MM-DD.\n"},
        {QStringList{"copy", "--location", "Nowhere"} + to(*target_) + where(*source_), 1,
         "No survey is stored at \"Nowhere\" in the survey database " +
             source_->location().describe() + ".\n"},
    };
    for (const Refused& line : lines) {
        SCOPED_TRACE(line.arguments.join(' ').toStdString());
        const auto run = run_quarvo(line.arguments);
        EXPECT_EQ(run.status, line.status);
        EXPECT_EQ(run.err, line.err);
        EXPECT_EQ(run.out, "");
    }
    // Refused before the database to copy to is made.
    EXPECT_FALSE(QFile::exists(target_->location().file));
}

// Standard error on a pseudo-terminal, standard output in a file: what a terminal showed.
struct OnATerminal {
    std::string err;
    std::string out;
    // Stays -1 when no terminal could be opened, the program did not start, or a signal ended it.
    int status = -1;
};

OnATerminal run_on_a_terminal(const QStringList& arguments, const QString& out_file) {
    int master = -1;
    int slave = -1;
    OnATerminal shown;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return shown;
    const std::string program = testing_support::test_path("QUARVO_BINARY");
    // argv points into these strings, so all of them are added before the first pointer is taken
    // and they must outlive the spawn.
    std::vector<std::string> words{program};
    for (const QString& argument : arguments) words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.toLocal8Bit().constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    // The parent's slave end is closed by now; while it stayed open, the read below would never
    // see the end of the output.
    if (spawned == 0) {
        char bytes[4096];
        // Once the child has exited and no slave end is open, Linux makes this read fail rather
        // than return 0, so any result not above 0 ends the loop. Reading comes before waitpid
        // because a child blocked on a full terminal buffer would never exit.
        for (ssize_t n; (n = ::read(master, bytes, sizeof bytes)) > 0;)
            shown.err.append(bytes, static_cast<std::size_t>(n));
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            shown.status = WEXITSTATUS(status);
    }
    ::close(master);
    QFile out(out_file);
    if (out.open(QIODevice::ReadOnly)) shown.out = out.readAll().toStdString();
    return shown;
}

// 20000 records are asked for so that the survey goes past the 16384 rows at which the first
// progress line appears.
TEST_P(CopyChoice, OnATerminalALineFollowsTheVehicleRowsAndIsWipedBeforeTheSurveysOwn) {
    import(*source_, 1, "Elm Rd", 20000);
    const std::string vehicles =
        std::to_string(batch_rows_text(*source_, "060101-A")["Veh_Data"].size());
    const OnATerminal shown = run_on_a_terminal(
        QStringList{"copy", "--all"} + to(*target_) + where(*source_), source_->folder() + "/out");
    EXPECT_EQ(shown.status, 0) << shown.err;
    const std::string progress = "\rBatch 060101-A: 16384 vehicle rows of " + vehicles;
    EXPECT_EQ(shown.err.substr(0, progress.size()), progress);
    const std::string last = "\rBatch 060101-A: " + vehicles + " vehicle rows of " + vehicles;
    EXPECT_NE(shown.err.find(last), std::string::npos) << shown.err;
    // Wiped with as many spaces as it had characters.
    EXPECT_EQ(shown.err.substr(shown.err.size() - last.size() - 1),
              "\r" + std::string(last.size() - 1, ' ') + "\r");
    EXPECT_EQ(shown.out, "Batch 060101-A copied: " + vehicles + " vehicles.\n1 survey copied (" +
                             vehicles + " vehicles), 0 already there, 0 not copied.\n");
    // Without a terminal, no such line.
    target_ = std::make_unique<TestDatabase>(GetParam().to);
    // The target is new again, so this run does copy the rows and would have progress to show.
    EXPECT_EQ(copy({"--all"}).err, "");
}

INSTANTIATE_TEST_SUITE_P(Direction, CopyChoice,
                         ::testing::Values(testing_support::Direction{
                             "SQLiteToSQLite", Engine::SQLite, Engine::SQLite}),
                         testing_support::DirectionName());

}  // namespace
}  // namespace quarvo
