// quarvo copy under the faults of a real office: the copying process killed (SIGKILL) at random
// moments, the server shut down in the middle of a copy, the disk of the file copied to full.
// Whatever happened, each survey is in the target whole or not at all, and the next run copies
// what is missing.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sys/mount.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dump/survey_log.h"
#include "tests/app/random_kills.h"
#include "tests/database/batch_rows_text.h"
#include "tests/database/database_test_support.h"
#include "tests/database/throwaway_server.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::batch_row_count;
using testing_support::batch_rows_text;
using testing_support::BatchRows;
using testing_support::TestDatabase;

QString quarvo_binary() {
    return QString::fromStdString(testing_support::test_path("QUARVO_BINARY"));
}

struct Finished {
    int status = -1;  // -1: killed, or did not finish
    std::string out;
    std::string err;
};

Finished run(const QStringList& arguments) {
    QProcess process;
    process.start(quarvo_binary(), arguments);
    Finished finished;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        finished.status = process.exitCode();
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
}

// A laptop's file of `count` surveys of `records` vehicles, one a day from June 1st 2001, stored
// by quarvo import; their batch numbers.
std::vector<std::string> laptop(const TestDatabase& db, int count, std::size_t records) {
    std::vector<std::string> batches;
    for (int day = 1; day <= count; ++day) {
        sign::DumpOptions options;
        options.seed = static_cast<uint32_t>(day);
        options.records = records;
        options.day = "0" + std::to_string(day);
        const QString dump = db.folder() + QStringLiteral("/survey-%1.log").arg(day);
        EXPECT_TRUE(
            save_survey_log(dump.toStdString(), sign::generate_dump(options).value().text).ok());
        const Finished stored = run({"import", dump, "--location", "Elm Rd", "--direction", "North",
                                     "--zone", "School", "--data-dir", db.data_dir()});
        EXPECT_EQ(stored.status, 0) << stored.err;
        batches.push_back("060" + std::to_string(day) + "01-A");
    }
    return batches;
}

QStringList copy_arguments(const TestDatabase& source, const DatabaseLocation& target,
                           const QString& url) {
    QStringList arguments{"copy", "--all", "--data-dir", source.data_dir()};
    if (url.isEmpty()) return arguments + QStringList{"--to-data-dir", target.data_dir};
    return arguments + QStringList{"--to-database", url};
}

// How many of the surveys the target holds whole; a survey held in part fails the test.
int whole_surveys(const DatabaseLocation& target, const std::vector<std::string>& batches,
                  const std::vector<BatchRows>& source_rows) {
    int whole = 0;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const BatchRows there = batch_rows_text(target, batches[i]);
        if (batch_row_count(there) == 0) continue;
        EXPECT_EQ(there, source_rows[i]) << batches[i] << " is held in part";
        whole += there == source_rows[i];
    }
    return whole;
}

class KilledCopy : public testing_support::EngineTest {};

// Copies killed at random moments, several side by side, each into a database of its own.
TEST_P(KilledCopy, LeavesEachSurveyWholeOrAbsentAndTheNextRunCompletesIt) {
    constexpr int runs = 24;
    constexpr int at_once = 8;
    TestDatabase source(Engine::SQLite);
    const std::vector<std::string> batches = laptop(source, 4, 2000);
    std::vector<BatchRows> source_rows;
    for (const std::string& batch : batches) source_rows.push_back(batch_rows_text(source, batch));

    std::vector<std::unique_ptr<TestDatabase>> targets;
    for (int i = 0; i < at_once; ++i) {
        targets.push_back(std::make_unique<TestDatabase>(GetParam()));
        ASSERT_TRUE(prepare_database(targets.back()->location()).ok());
    }
    const auto empty_all = [&] {
        for (const auto& target : targets)
            for (const char* table :
                 {"Header", "Veh_Data", "Summary", "Survey_Vehicles", "Survey_Dumps",
                  "Header_Corrections", "Survey_Figures", "Survey_Digests"})
                target->execute(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
    };
    const auto arguments = [&](const TestDatabase& target) {
        return copy_arguments(source, target.location(), target.url());
    };

    // Undisturbed, side by side: how long the copies take.
    QElapsedTimer timer;
    timer.start();
    {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const auto& target : targets) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->start(quarvo_binary(), arguments(*target));
        }
        for (auto& process : processes) {
            ASSERT_TRUE(process->waitForFinished(120000));
            ASSERT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        }
    }
    const qint64 duration_ms = timer.elapsed();
    const unsigned seed = testing_support::kill_seed();
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 random(seed);

    int held = 0, finished_first = 0;
    for (int wave = 0; wave < runs / at_once; ++wave) {
        empty_all();
        std::vector<QStringList> copies;
        for (const auto& target : targets) copies.push_back(arguments(*target));
        const auto processes = testing_support::start_and_kill(copies, random, duration_ms);
        for (std::size_t i = 0; i < processes.size(); ++i) {
            ASSERT_TRUE(processes[i]->waitForFinished(60000));
            finished_first += processes[i]->exitStatus() == QProcess::NormalExit;
            held += whole_surveys(targets[i]->location(), batches, source_rows);
        }
        // Run again, side by side: each completes its target.
        for (std::size_t i = 0; i < processes.size(); ++i)
            processes[i]->start(quarvo_binary(), arguments(*targets[i]));
        for (std::size_t i = 0; i < processes.size(); ++i) {
            ASSERT_TRUE(processes[i]->waitForFinished(60000));
            EXPECT_EQ(processes[i]->exitCode(), 0)
                << processes[i]->readAllStandardError().toStdString();
            EXPECT_EQ(whole_surveys(targets[i]->location(), batches, source_rows),
                      static_cast<int>(batches.size()));
        }
    }
    std::cout << "[ figures  ] " << testing_support::engine_name(GetParam()) << ": " << runs
              << " copies of " << batches.size() << " surveys killed within the " << duration_ms
              << " ms they take undisturbed (seed " << seed << "): " << held
              << " surveys held whole at the kill, " << finished_first
              << " copies had finished; every rerun completed its target\n";
}

QUARVO_ON_EACH_ENGINE(KilledCopy);

// A server of the test's own, shut down at once in the middle of a copy to it, then started
// again: the copy says so and stops, nothing of the survey it was copying is there, and the next
// run completes the target.
TEST(CopyToAServerShutDown, StopsWithTheSurveyAbsentAndTheNextRunCompletesIt) {
    testing_support::ThrowawayServer server;
    const std::string why = server.start();
    if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
    TestDatabase source(Engine::SQLite);
    const std::vector<std::string> batches = laptop(source, 2, 30000);
    std::vector<BatchRows> source_rows;
    for (const std::string& batch : batches) source_rows.push_back(batch_rows_text(source, batch));
    const DatabaseLocation target = server.location(30000);
    ASSERT_TRUE(prepare_database(target).ok());
    const QStringList arguments = copy_arguments(source, target, server.url());
    // A copy started, with the time from its start to its first line (the first survey copied).
    const auto start_copy = [&](QProcess& copying, QElapsedTimer& since) {
        copying.start(quarvo_binary(), arguments);
        since.start();
        EXPECT_TRUE(copying.waitForStarted());
        while (!copying.canReadLine() && since.elapsed() < 60000) copying.waitForReadyRead(5);
        return since.elapsed();
    };

    const auto empty_target = [&] {
        for (const char* table :
             {"Header", "Veh_Data", "Summary", "Survey_Vehicles", "Survey_Dumps",
              "Header_Corrections", "Survey_Figures", "Survey_Digests"})
            server.psql("postgres", std::string("DELETE FROM \"") + table + "\"");
    };
    // Undisturbed, the copy completes.
    {
        QProcess copying;
        QElapsedTimer since;
        start_copy(copying, since);
        ASSERT_TRUE(copying.waitForFinished(60000));
        ASSERT_EQ(copying.exitCode(), 0) << copying.readAllStandardError().toStdString();
        empty_target();
    }
    // Shut down once the server's own progress report shows the second survey's rows arriving
    // (the first is copied when the first line comes): a time worked out from the undisturbed
    // run misses on a loaded machine, where the copy can end before it. A copy too quick to be
    // caught is tried again.
    const std::string rows_arriving =
        "SELECT count(*) FROM pg_stat_progress_copy WHERE tuples_processed > 0";
    QProcess copying;
    bool stopped = false;
    for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
        if (attempt > 0) empty_target();
        QElapsedTimer since;
        start_copy(copying, since);
        while (copying.state() != QProcess::NotRunning && !stopped) {
            if (server.psql("postgres", rows_arriving).rfind("1", 0) == 0)
                stopped = server.stop_immediately();
        }
        if (!stopped) {
            ASSERT_TRUE(copying.waitForFinished(60000));
        }
    }
    ASSERT_TRUE(stopped) << "five copies ended before their second survey's rows were seen";
    ASSERT_TRUE(copying.waitForFinished(60000));
    const std::string out = copying.readAllStandardOutput().toStdString();
    const std::string err = copying.readAllStandardError().toStdString();
    EXPECT_EQ(copying.exitCode(), 2) << out << err;
    EXPECT_NE(err.find("The connection to the survey database " + target.describe() + " was lost"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Nothing of batch " + batches[1] + " was copied; the copy stopped there."),
              std::string::npos)
        << err;

    ASSERT_TRUE(server.start_again());
    EXPECT_EQ(whole_surveys(target, batches, source_rows), 1);
    EXPECT_EQ(batch_row_count(batch_rows_text(target, batches[1])), 0u);
    const Finished again = run(arguments);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Batch " + batches[0] + " is already there."), std::string::npos);
    EXPECT_NE(again.out.find("Batch " + batches[1] + " copied: "), std::string::npos);
    EXPECT_EQ(whole_surveys(target, batches, source_rows), 2);
}

// The folder copied to on a small filesystem of its own, which fills up during the copy.
TEST(CopyToAFullDisk, KeepsTheSurveysBeforeAndNothingOfTheOneThatFilledIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small filesystem";
    QTemporaryDir folder;
    const std::string mount_point = folder.path().toStdString() + "/disk";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(mount_point)));
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=3m") != 0) {
        if (errno == EPERM) GTEST_SKIP() << "this machine lets no one mount a filesystem";
        FAIL() << "mount: " << std::strerror(errno);
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount_point};

    TestDatabase source(Engine::SQLite);
    const std::vector<std::string> batches = laptop(source, 3, 15000);
    std::vector<BatchRows> source_rows;
    for (const std::string& batch : batches) source_rows.push_back(batch_rows_text(source, batch));
    const DatabaseLocation target =
        database_location(QString::fromStdString(mount_point) + "/data").value();
    const QStringList arguments = copy_arguments(source, target, QString());
    const Finished full = run(arguments);
    EXPECT_EQ(full.status, 2) << full.out << full.err;
    EXPECT_NE(full.err.find("The disk of the survey database " + target.describe() + " is full."),
              std::string::npos)
        << full.err;

    ASSERT_EQ(::mount("tmpfs", mount_point.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0);
    const int before = whole_surveys(target, batches, source_rows);
    EXPECT_LT(before, 3);
    const Finished room = run(arguments);
    EXPECT_EQ(room.status, 0) << room.err;
    EXPECT_EQ(whole_surveys(target, batches, source_rows), 3);
    std::cout << "[ figures  ] the full disk held " << before << " of 3 surveys whole\n";
}

}  // namespace
}  // namespace quarvo
