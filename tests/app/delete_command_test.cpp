// quarvo delete, run as a script runs it, and on a terminal that asks first.

#include <gtest/gtest.h>

#include <QProcess>

#include <string>

#include "tests/app/stored_surveys.h"
#include "tests/serial/pty_pair.h"
#include "tests/test_paths.h"

namespace quarvo {
namespace {

using testing_support::CommandRun;

class DeleteCommand : public testing_support::StoredSurveys {
  protected:
    // The batch's rows, Header, Veh_Data and Summary.
    std::vector<long> rows_of(const std::string& batch) const {
        return {count("Header", batch), count("Veh_Data", batch), count("Summary", batch)};
    }
};

TEST_P(DeleteCommand, RemovesTheBatchExactlyAsSpelledWhichCanThenBeImportedAgain) {
    import("A", {"--mode", "KPH"});
    import("a");
    const long vehicles = count("Veh_Data", "060901-A");
    ASSERT_GT(vehicles, 250);

    const CommandRun run = quarvo({"delete", "060901-A", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Batch 060901-A deleted: 1 header, " + std::to_string(vehicles) +
                           " vehicle rows, 1 summary row.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(rows_of("060901-A"), (std::vector<long>{0, 0, 0}));
    // The letter-case twin is another batch, and Radar is left alone.
    EXPECT_EQ(rows_of("060901-a"), (std::vector<long>{1, vehicles, 1}));
    EXPECT_EQ(db().rows("SELECT \"Radar_Mode\" FROM \"Radar\""),
              std::vector<testing_support::TestDatabase::Row>{{"KPH"}});

    import("A");
    EXPECT_EQ(rows_of("060901-A"), (std::vector<long>{1, vehicles, 1}));
}

TEST_P(DeleteCommand, RefusesWhatIsNotStoredOrNotConfirmedAndFailsWithoutADatabase) {
    import("A");
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"not stored",
         {"delete", "060901-Z", "--yes"},
         1,
         "Batch 060901-Z is not stored in the survey database.\n"},
        {"letter-case twin not stored",
         {"delete", "060901-a", "--yes"},
         1,
         "Batch 060901-a is not stored in the survey database.\n"},
        // The test's standard input is no terminal.
        {"no terminal to ask on",
         {"delete", "060901-A"},
         1,
         "Batch 060901-A was not deleted: without a terminal to ask on, give --yes to delete "
         "it.\n"},
        {"no batch",
         {"delete", "--yes"},
         2,
         "usage: quarvo delete BATCH [--yes] [--data-dir DIR] [--database URL]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = quarvo(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(count("Header", "060901-A"), 1);

    QTemporaryDir nowhere;
    const CommandRun failed =
        testing_support::run_quarvo({"delete", "060901-A", "--yes", "--data-dir", nowhere.path()});
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.err.rfind("The survey database ", 0), 0u) << failed.err;
    EXPECT_NE(failed.err.find("cannot be opened"), std::string::npos) << failed.err;
}

QUARVO_ON_EACH_ENGINE(DeleteCommand);

class DeleteOnATerminal : public testing_support::StoredSurveys {};

TEST_P(DeleteOnATerminal, AsksNamingTheSurveyAndDeletesOnlyOnYes) {
    import("A");
    const long vehicles = count("Veh_Data", "060901-A");
    const std::string question =
        "Delete batch 060901-A (06/09/2001, Elm Rd, " + std::to_string(vehicles) +
        " vehicles)? Its header, vehicle records, summary and raw dump are "
        "removed from the survey database for good. [y/N] ";
    struct Case {
        const char* answer;
        int status;
        std::string err;  // after the question
        long headers;
    };
    const Case cases[] = {
        {"\n", 1, "Batch 060901-A was not deleted.\n", 1},
        {"no\n", 1, "Batch 060901-A was not deleted.\n", 1},
        {"y\n", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        PtyPair terminal;
        ASSERT_TRUE(terminal.write(c.answer));
        QProcess process;
        process.setStandardInputFile(terminal.device());
        process.start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                      QStringList{"delete", "060901-A"} + where());
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), c.status);
        EXPECT_EQ(process.readAllStandardError().toStdString(), question + c.err);
        EXPECT_EQ(count("Header", "060901-A"), c.headers);
    }
}

// The question does not depend on the engine.
INSTANTIATE_TEST_SUITE_P(Engines, DeleteOnATerminal, ::testing::Values(Engine::SQLite),
                         testing_support::EngineName());

}  // namespace
}  // namespace quarvo
