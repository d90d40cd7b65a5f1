// The loss of an office's primary server: a primary and a streaming standby of it on this machine
// (pg_basebackup -R), replication synchronous, and an address that lists both with
// target_session_attrs=read-write. Imports run from several processes; the primary is shut down
// at once (pg_ctl -m immediate stop) while one of them streams its rows. Each import in flight
// ends with the database failure message and stores nothing; after the standby is promoted the
// same dumps import through the same address, and every survey told stored before the loss is
// there with all its rows.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dump/survey_log.h"
#include "tests/app/run_binary.h"
#include "tests/database/throwaway_server.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::ThrowawayServer;
using CommandRun = testing_support::Run;
using Clock = std::chrono::steady_clock;

bool wait_until(const std::function<bool()>& done, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// How one import ended, as its operator read it.
enum class Told { Stored, MayBeStored, NothingStored, Other };

struct Import {
    QString trailer;
    CommandRun run;
    Told told = Told::Other;
};

Told told_by(const CommandRun& run, const std::string& place) {
    // A stored survey is told on standard output, what it was stored with on standard error.
    if (run.status == 0 && run.out.ends_with(" records added\n") &&
        run.err.ends_with(" stored in MPH with a posted speed limit of 035.\n"))
        return Told::Stored;
    if (run.status != 2 || !run.out.empty()) return Told::Other;
    if (run.err.find("may have been stored all the same") != std::string::npos)
        return Told::MayBeStored;
    const bool database_failure =
        run.err.starts_with("The connection to the survey database " + place + " was lost") ||
        run.err.starts_with("The survey database " + place + " cannot be opened");
    return database_failure && run.err.ends_with(" Nothing of this survey was stored.\n") &&
                   run.err.find('\n') == run.err.size() - 1
               ? Told::NothingStored
               : Told::Other;
}

class Failover : public ::testing::Test {
  protected:
    void SetUp() override {
        // A program run outside CTest stops here, before it has servers to leave running.
        (void)testing_support::test_path("QUARVO_BINARY");
        if (auto why = primary_.start(); !why.empty())
            GTEST_SKIP() << "no server of the test's own: " << why;
        ASSERT_TRUE(sql(primary_, "postgres", "CREATE DATABASE office"));
        ASSERT_EQ(standby_.start_standby_of(primary_), "");
        ASSERT_TRUE(wait_until(
            [&] {
                return value(primary_,
                             "SELECT count(*) FROM pg_stat_replication "
                             "WHERE state = 'streaming'") == "1";
            },
            60))
            << "the standby does not stream";
        // Only once the standby is there: before, every commit would wait for it.
        ASSERT_TRUE(sql(primary_, "postgres", "ALTER SYSTEM SET synchronous_standby_names = '*'"));
        ASSERT_TRUE(sql(primary_, "postgres", "SELECT pg_reload_conf()"));
        ASSERT_TRUE(wait_until(
            [&] {
                return value(primary_,
                             "SELECT string_agg(sync_state, ',') "
                             "FROM pg_stat_replication") == "sync";
            },
            60))
            << "the standby is not synchronous";
        address_ = QStringLiteral(
                       "postgresql://quarvo@127.0.0.1:%1,127.0.0.1:%2/office?"
                       "target_session_attrs=read-write&connect_timeout=2")
                       .arg(primary_.port())
                       .arg(standby_.port());
        sign::DumpOptions options;
        options.seed = 11;
        options.records = 20000;
        dump_ = folder_.path() + QStringLiteral("/survey.log");
        ASSERT_TRUE(
            save_survey_log(dump_.toStdString(), sign::generate_dump(options).value().text).ok());
    }

    static bool sql(const ThrowawayServer& server, const std::string& database,
                    const std::string& statement) {
        int status = -1;
        const std::string said = server.psql(database, statement, &status);
        EXPECT_EQ(status, 0) << statement << ": " << said;
        return status == 0;
    }
    static std::string value(const ThrowawayServer& server, const std::string& select) {
        return server.psql("postgres", select);
    }

    // The one dump under one batch number after another: --again.
    Import import(const QString& trailer) const {
        Import done{trailer, testing_support::run_quarvo(
                                 {"import", dump_, "--location", "Elm Rd", "--direction", "North",
                                  "--zone", "School", "--trailer", trailer, "--again", "--data-dir",
                                  folder_.path(), "--database", address_})};
        done.told = told_by(done.run, address_.toStdString());
        return done;
    }

    // Batch 060901-<trailer> on the promoted standby: "Header Veh_Data Summary" rows.
    std::string rows_of(const QString& trailer) const {
        const std::string batch = "'060901-" + trailer.toStdString() + "'";
        return standby_.psql("office",
                             "SELECT (SELECT count(*) FROM \"Header\" WHERE "
                             "\"Batch_Number\" = " +
                                 batch +
                                 ") || ' ' || (SELECT count(*) FROM \"Veh_Data\" WHERE "
                                 "\"Batch_Number\" = " +
                                 batch +
                                 ") || ' ' || (SELECT count(*) FROM \"Summary\" WHERE "
                                 "\"Batch_Number\" = " +
                                 batch + ")");
    }

    ThrowawayServer primary_, standby_;
    QTemporaryDir folder_;
    QString address_, dump_;
};

TEST_F(Failover, EverySurveyToldStoredBeforeTheLossOfThePrimaryIsOnThePromotedStandby) {
    const Import first = import(QStringLiteral("F000"));
    ASSERT_EQ(first.told, Told::Stored) << first.run.err;
    const std::string records = first.run.out.substr(0, first.run.out.find(' '));
    const std::string whole = "1 " + records + " 1";

    // Imports from three processes at a time until the primary goes.
    std::vector<Import> imports{first};
    std::mutex held;
    std::atomic<bool> lost{false};
    std::atomic<int> next{1};
    std::atomic<int> stored{1};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            while (!lost) {
                const Import done = import(QStringLiteral("F%1").arg(next++, 3, 10, QChar('0')));
                stored += done.told == Told::Stored;
                const std::lock_guard lock(held);
                imports.push_back(done);
            }
        });
    // Gone once a few surveys are stored, while an import streams its rows.
    const bool streaming = wait_until(
        [&] {
            return stored >= 12 && value(primary_,
                                         "SELECT count(*) FROM pg_stat_activity WHERE query LIKE "
                                         "'COPY%' AND state = 'active'") != "0";
        },
        60);
    lost = true;
    ASSERT_TRUE(primary_.stop_immediately());
    for (std::thread& worker : workers) worker.join();
    ASSERT_TRUE(streaming) << "no import was streaming its rows";
    // Until it is promoted, the standby takes no surveys.
    const Import early = import(QStringLiteral("FSTB"));
    EXPECT_EQ(early.told, Told::NothingStored) << early.run.err;
    EXPECT_NE(early.run.err.find("the server is a standby, which takes no surveys until it is "
                                 "promoted to primary"),
              std::string::npos)
        << early.run.err;
    ASSERT_TRUE(standby_.promote());
    EXPECT_EQ(rows_of(QStringLiteral("FSTB")), "0 0 0");

    int told_stored = 0, found = 0, failed = 0, in_the_middle = 0, may = 0, may_found = 0;
    std::string one_lost;
    for (const Import& done : imports) {
        SCOPED_TRACE(done.trailer.toStdString() + ": " + done.run.err);
        ASSERT_NE(done.told, Told::Other);
        const std::string rows = rows_of(done.trailer);
        if (done.told == Told::Stored) {
            ++told_stored;
            found += rows == whole;
            EXPECT_EQ(rows, whole);
        } else if (done.told == Told::MayBeStored) {
            ++may;
            may_found += rows == whole;
            EXPECT_TRUE(rows == whole || rows == "0 0 0") << rows;
        } else {
            ++failed;
            if (done.run.err.find(" was lost") != std::string::npos) {
                ++in_the_middle;
                one_lost = done.run.err;
            }
            EXPECT_EQ(rows, "0 0 0");
        }
    }
    EXPECT_EQ(standby_.psql("office", "SELECT count(*) FROM \"Header\""),
              std::to_string(told_stored + may_found));
    std::cout << "[ figures  ] " << imports.size() << " imports: " << told_stored
              << " told stored before the loss of the primary, " << found
              << " of them found whole on the promoted standby; " << failed
              << " told nothing was stored (" << in_the_middle << " lost in the middle), all "
              << "absent; " << may << " told they may have been stored (" << may_found
              << " were)\n[ figures  ] " << one_lost;
    EXPECT_EQ(found, told_stored);
    EXPECT_GT(in_the_middle, 0) << "no import was in the middle when the primary went";

    // The same dumps, through the same address, on the promoted standby.
    for (const Import& done : imports) {
        if (done.told == Told::Stored) continue;
        SCOPED_TRACE(done.trailer.toStdString());
        const bool was_stored = done.told == Told::MayBeStored && rows_of(done.trailer) == whole;
        const Import again = import(done.trailer);
        if (was_stored) {
            EXPECT_EQ(again.run.status, 1) << "a duplicate: " << again.run.err;
        } else {
            EXPECT_EQ(again.told, Told::Stored) << again.run.err;
            EXPECT_EQ(again.run.out, records + " records added\n");
        }
        EXPECT_EQ(rows_of(done.trailer), whole);
    }
}

}  // namespace
}  // namespace quarvo
