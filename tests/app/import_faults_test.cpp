// quarvo import under the faults of a real office: imports racing for one database, an import
// killed at any point, and a disk that fills up. Each import ends as if it had run alone: stored
// in full with its summary, or with nothing of it stored.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/survey_log.h"
#include "tests/app/random_kills.h"
#include "tests/database/database_test_support.h"
#include "tests/database/throwaway_server.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::TestDatabase;

// A dump of its own for each seed, dated by it so that each has its own batch number.
QString write_dump(const QString& folder, uint32_t seed, std::size_t records) {
    sign::DumpOptions options;
    options.seed = seed;
    options.records = records;
    options.day = (seed < 10 ? "0" : "") + std::to_string(seed);
    const QString path = folder + QStringLiteral("/survey-%1.log").arg(seed);
    EXPECT_TRUE(
        save_survey_log(path.toStdString(), sign::generate_dump(options).value().text).ok());
    return path;
}

QStringList import_arguments(const QString& dump, const TestDatabase& db) {
    QStringList arguments{"import", dump,     "--location", "Elm Rd",     "--direction",
                          "North",  "--zone", "School",     "--data-dir", db.data_dir()};
    if (!db.url().isEmpty()) arguments << "--database" << db.url();
    return arguments;
}

struct Finished {
    int status = -1;  // -1: killed, or did not finish
    std::string err;
};

// Starts every import at once and waits for all of them.
std::vector<Finished> run_at_once(const std::vector<QStringList>& runs) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& arguments : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                                arguments);
    }
    std::vector<Finished> finished;
    for (auto& process : processes) {
        Finished f;
        if (process->waitForFinished(120000) && process->exitStatus() == QProcess::NormalExit)
            f.status = process->exitCode();
        f.err = process->readAllStandardError().toStdString();
        finished.push_back(std::move(f));
    }
    return finished;
}

class ImportRace : public testing_support::EngineTest {};

// A day's surveys imported by a script in parallel into a database that the first of them
// creates.
TEST_P(ImportRace, TenDifferentDumpsAtOnceOnANewDatabaseAreAllStored) {
    constexpr int imports = 10;
    std::vector<QStringList> runs;
    for (int seed = 1; seed <= imports; ++seed)
        runs.push_back(
            import_arguments(write_dump(db().folder(), static_cast<uint32_t>(seed), 800), db()));
    const auto finished = run_at_once(runs);
    int stored = 0;
    for (const Finished& f : finished) {
        stored += f.status == 0;
        EXPECT_EQ(f.status, 0) << f.err;
    }
    std::cout << "[ figures  ] " << testing_support::engine_name(GetParam()) << ": " << stored
              << " of " << imports << " different dumps imported at once stored\n";
    EXPECT_EQ(db().count("Header"), imports);
    EXPECT_EQ(db().count("Summary"), imports);
    EXPECT_EQ(db().value("SELECT count(DISTINCT \"Batch_Number\") FROM \"Veh_Data\""),
              std::to_string(imports));
}

TEST_P(ImportRace, TheSameDumpTenTimesAtOnceIsStoredOnceAndRefusedNineTimes) {
    constexpr int imports = 10;
    const QString dump = write_dump(db().folder(), 1, 800);
    const auto finished =
        run_at_once(std::vector<QStringList>(imports, import_arguments(dump, db())));
    std::vector<int> statuses;
    for (const Finished& f : finished) {
        statuses.push_back(f.status);
        if (f.status == 1) {
            EXPECT_EQ(f.err, std::string(duplicate_batch_message) + "\n");
        }
    }
    std::sort(statuses.begin(), statuses.end());
    std::vector<int> expected(imports, 1);
    expected[0] = 0;
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(db().count("Header"), 1);
    EXPECT_EQ(db().count("Summary"), 1);
}

QUARVO_ON_EACH_ENGINE(ImportRace);

class KilledImport : public testing_support::EngineTest {};

// An import killed (SIGKILL) at a random point of a large dump leaves nothing of its batch or all
// of it with its summary, and the same dump then imports, or is a duplicate.
TEST_P(KilledImport, LeavesNothingOfItsBatchOrAllOfItWithItsSummary) {
    constexpr int runs = 30;
    constexpr int at_once = 15;
    // Large enough for the kills to fall on every step, small enough for a short test.
    const QString dump = write_dump(db().folder(), 9, GetParam() == Engine::SQLite ? 10000 : 5000);

    // One database for each import of a wave, emptied before each wave.
    std::vector<std::unique_ptr<TestDatabase>> databases;
    for (int i = 0; i < at_once; ++i) {
        databases.push_back(std::make_unique<TestDatabase>(GetParam()));
        ASSERT_TRUE(prepare_database(databases.back()->location()).ok());
    }
    const auto empty_all = [&] {
        for (const auto& database : databases)
            for (const char* table : {"Header", "Veh_Data", "Summary"})
                database->execute(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(table)));
    };

    // A wave of imports side by side, undisturbed: how long they take, and what each stores.
    qint64 duration_ms = 0;
    long vehicles = 0;
    std::vector<TestDatabase::Row> summary_row;
    {
        std::vector<QStringList> undisturbed;
        for (const auto& database : databases)
            undisturbed.push_back(import_arguments(dump, *database));
        QElapsedTimer timer;
        timer.start();
        for (const Finished& f : run_at_once(undisturbed)) ASSERT_EQ(f.status, 0) << f.err;
        duration_ms = timer.elapsed();
        vehicles = databases[0]->count("Veh_Data");
        summary_row = databases[0]->rows("SELECT * FROM \"Summary\"");
        ASSERT_EQ(summary_row.size(), 1u);
    }
    const unsigned seed = testing_support::kill_seed();
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 random(seed);

    int nothing = 0, all = 0, half = 0, finished_first = 0;
    for (int wave = 0; wave < runs / at_once; ++wave) {
        empty_all();
        std::vector<QStringList> imports;
        for (const auto& database : databases) imports.push_back(import_arguments(dump, *database));
        const auto processes = testing_support::start_and_kill(imports, random, duration_ms);
        for (std::size_t i = 0; i < processes.size(); ++i) {
            ASSERT_TRUE(processes[i]->waitForFinished(60000));
            if (processes[i]->exitStatus() == QProcess::NormalExit) ++finished_first;
        }

        std::vector<QStringList> again;
        std::vector<int> expected;
        for (const auto& database : databases) {
            const long headers = database->count("Header");
            const long rows = database->count("Veh_Data");
            const auto summaries = database->rows("SELECT * FROM \"Summary\"");
            if (headers == 0 && rows == 0 && summaries.empty()) {
                ++nothing;
                expected.push_back(0);
            } else if (headers == 1 && rows == vehicles && summaries == summary_row) {
                ++all;
                expected.push_back(1);  // a duplicate now
            } else {
                ++half;
                ADD_FAILURE() << "half stored: " << headers << " headers, " << rows
                              << " vehicle rows, " << summaries.size() << " summaries";
                expected.push_back(-2);
            }
            again.push_back(import_arguments(dump, *database));
        }
        const auto second = run_at_once(again);
        for (std::size_t i = 0; i < second.size(); ++i) {
            EXPECT_EQ(second[i].status, expected[i]) << second[i].err;
            EXPECT_EQ(databases[i]->count("Veh_Data"), vehicles);
            EXPECT_EQ(databases[i]->rows("SELECT * FROM \"Summary\""), summary_row);
        }
    }
    std::cout << "[ figures  ] " << testing_support::engine_name(GetParam()) << ": " << runs
              << " imports of " << vehicles << " records, " << at_once
              << " at a time, killed within the " << duration_ms
              << " ms they take undisturbed (seed " << seed << "): " << nothing << " left nothing, "
              << all << " all with the summary (" << finished_first << " had finished), " << half
              << " half\n";
    EXPECT_EQ(half, 0);
}

QUARVO_ON_EACH_ENGINE(KilledImport);

// The SQLite folder on a small filesystem of its own that fills up during the import.
class FullDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small filesystem";
        ASSERT_TRUE(folder_.isValid());
        mount_point_ = folder_.path().toStdString() + "/disk";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(mount_point_)));
        if (::mount("tmpfs", mount_point_.c_str(), "tmpfs", 0, "size=1m") != 0) {
            if (errno == EPERM) GTEST_SKIP() << "this machine lets no one mount a filesystem";
            FAIL() << "mount: " << std::strerror(errno);
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
    }

    // The rows of Header, Veh_Data and Summary.
    static std::vector<std::string> counts(const DatabaseLocation& location) {
        auto connection = Connection::open(location);
        EXPECT_TRUE(connection.ok());
        std::vector<std::string> found;
        if (!connection) return found;
        for (const char* table : {"Header", "Veh_Data", "Summary"}) {
            auto rows = open_dynaset(
                *connection,
                QStringLiteral("SELECT count(*) AS \"n\" FROM \"%1\"").arg(QLatin1String(table)));
            EXPECT_TRUE(rows.ok());
            found.push_back(rows ? rows->Fields("n").Value.value_or("?") : "?");
        }
        return found;
    }

    QTemporaryDir folder_;
    std::string mount_point_;
    bool mounted_ = false;
};

TEST_F(FullDisk, LeavesNothingOfTheImportAndTheSameDumpImportsOnceThereIsRoom) {
    const QString data_dir = QString::fromStdString(mount_point_) + "/data";
    const auto location = database_location(data_dir).value();
    ASSERT_TRUE(prepare_database(location).ok());
    const QString dump = write_dump(folder_.path(), 1, 20000);
    const QStringList arguments{"import", dump,     "--location", "Elm Rd",     "--direction",
                                "North",  "--zone", "School",     "--data-dir", data_dir};

    const Finished full = run_at_once({arguments}).front();
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "The disk of the survey database " + location.describe() +
                            " is full. Make room and try again. Nothing of this survey was "
                            "stored.\n");
    EXPECT_EQ(counts(location), (std::vector<std::string>{"0", "0", "0"}));

    ASSERT_EQ(::mount("tmpfs", mount_point_.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0);
    const Finished room = run_at_once({arguments}).front();
    EXPECT_EQ(room.status, 0) << room.err;
    EXPECT_EQ(counts(location)[2], "1");
}

// Leaves exactly `bytes` free on the filesystem of `filler`, whatever else it holds.
::testing::AssertionResult leave_free(const std::string& filler, unsigned long bytes) {
    std::remove(filler.c_str());
    struct statvfs disk {};
    if (::statvfs(filler.substr(0, filler.rfind('/')).c_str(), &disk) != 0)
        return ::testing::AssertionFailure() << "statvfs: " << std::strerror(errno);
    const unsigned long available = disk.f_bavail * disk.f_frsize;
    if (available < bytes) return ::testing::AssertionFailure() << available << " bytes free";
    std::ofstream(filler, std::ios::binary) << std::string(available - bytes, '\0');
    ::statvfs(filler.substr(0, filler.rfind('/')).c_str(), &disk);
    if (disk.f_bavail * disk.f_frsize != bytes)
        return ::testing::AssertionFailure() << disk.f_bavail * disk.f_frsize << " bytes free";
    return ::testing::AssertionSuccess();
}

// With almost no room left, the engine fails before the first row, as the log's files beside the
// database cannot grow: that is the full disk's message too, with the import's ending.
TEST_F(FullDisk, ANearlyFullDiskIsToldAsFullAndStoresNothing) {
    const QString data_dir = QString::fromStdString(mount_point_) + "/data";
    const auto location = database_location(data_dir).value();
    ASSERT_TRUE(prepare_database(location).ok());
    const QString dump = write_dump(folder_.path(), 1, 200);
    const QStringList arguments{"import", dump,     "--location", "Elm Rd",     "--direction",
                                "North",  "--zone", "School",     "--data-dir", data_dir};
    const std::string filler = mount_point_ + "/filler";
    for (const unsigned long free_bytes : {0ul, 4096ul, 8192ul, 12288ul, 16384ul}) {
        SCOPED_TRACE(std::to_string(free_bytes) + " bytes free");
        ASSERT_TRUE(leave_free(filler, free_bytes));
        const Finished full = run_at_once({arguments}).front();
        EXPECT_EQ(full.status, 2);
        EXPECT_EQ(full.err, "The disk of the survey database " + location.describe() +
                                " is full. Make room and try again. Nothing of this survey was "
                                "stored.\n");
        // Counted with room again: reading needs the log's files too.
        std::remove(filler.c_str());
        EXPECT_EQ(counts(location), (std::vector<std::string>{"0", "0", "0"}));
    }
    const Finished room = run_at_once({arguments}).front();
    EXPECT_EQ(room.status, 0) << room.err;
    const auto stored = counts(location);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], "1");
    EXPECT_NE(stored[1], "0");
    EXPECT_EQ(stored[2], "1");
}

// A server of the test's own, shut down at once (pg_ctl -m immediate stop) at points all along
// an import. Whatever the point, the import stores all or nothing, and its standard error holds
// its own message alone, with its ending: no notice of the server's, no warning of Qt's. A
// shutdown that falls on the COMMIT leaves the import unable to know the outcome: it says the
// survey may have been stored, and the survey is then there whole or not at all.
TEST(ServerShutDown, AnImmediateShutdownDuringAnImportIsToldInOurWordsAlone) {
    testing_support::ThrowawayServer server;
    const std::string why = server.start();
    if (!why.empty()) GTEST_SKIP() << "no server of the test's own: " << why;
    QTemporaryDir folder;
    const DatabaseLocation location = database_location(folder.path(), server.url()).value();
    const QString dump = write_dump(folder.path(), 1, 60000);
    // One dump under a batch number for each point: --again.
    const auto arguments = [&](const QString& trailer) {
        return QStringList{"import",  dump,         "--location",  "Elm Rd",     "--direction",
                           "North",   "--zone",     "School",      "--trailer",  trailer,
                           "--again", "--data-dir", folder.path(), "--database", server.url()};
    };
    // What the batch holds, its own number left out so that two batches of one dump compare
    // equal: its row counts, then a digest of its header, vehicle rows, summary and raw dump.
    const auto stored = [&](const QString& trailer) {
        auto connection = Connection::open(location);
        EXPECT_TRUE(connection.ok()) << connection.error().message();
        std::vector<std::string> found;
        if (!connection) return found;
        const QString batch = QStringLiteral("'060101-%1'").arg(trailer);
        const QString where = QStringLiteral(" WHERE \"Batch_Number\" = ") + batch;
        const auto value = [&](const QString& select) {
            auto rows = open_dynaset(*connection, select);
            EXPECT_TRUE(rows.ok()) << select.toStdString();
            return rows ? rows->Fields("n").Value.value_or("null") : std::string("?");
        };
        for (const char* table : {"Header", "Veh_Data", "Summary", "Survey_Dumps"})
            found.push_back(value(
                QStringLiteral("SELECT count(*) AS \"n\" FROM \"%1\"").arg(QLatin1String(table)) +
                where));
        // Every field but the batch number, each row as one text, rows in a fixed order.
        const auto digest = [&](const char* table, const QString& row) {
            return value(QStringLiteral("SELECT md5(string_agg(%1, '|' ORDER BY %1)) AS \"n\" "
                                        "FROM (SELECT * FROM \"%2\"%3) AS t")
                             .arg(row, QLatin1String(table), where));
        };
        const auto fields_of = [](std::span<const char* const> fields) {
            QStringList parts;
            for (const char* field : fields)
                if (std::string_view(field) != "Batch_Number")
                    parts << QStringLiteral("coalesce(t.\"%1\"::text, '~')").arg(field);
            return parts.join(QLatin1String(" || ',' || "));
        };
        found.push_back(digest("Header", fields_of(header_fields)));
        found.push_back(digest("Veh_Data", fields_of(veh_data_fields)));
        found.push_back(digest("Summary", fields_of(summary_fields)));
        found.push_back(digest("Survey_Dumps", QStringLiteral("md5(t.\"Dump\")")));
        return found;
    };
    const std::vector<std::string> nothing{"0", "0", "0", "0", "null", "null", "null", "null"};

    QElapsedTimer timer;
    timer.start();
    const Finished undisturbed = run_at_once({arguments("A")}).front();
    const qint64 duration_ms = timer.elapsed();
    ASSERT_EQ(undisturbed.status, 0) << undisturbed.err;
    const std::vector<std::string> whole = stored("A");
    ASSERT_EQ(whole.size(), nothing.size());
    // One header, summary and dump; the records up to the end marks that the finishing writes.
    ASSERT_EQ(whole[0] + whole[2] + whole[3], "111");
    ASSERT_GT(std::stol(whole[1]), 59900);

    const std::string place = location.describe();
    int lost = 0, at_commit = 0;
    constexpr int points = 8;
    for (int point = 1; point <= points; ++point) {
        const QString trailer(QChar('A' + point));
        SCOPED_TRACE("stopped at " + std::to_string(point) + "/" + std::to_string(points + 1) +
                     " of " + std::to_string(duration_ms) + " ms");
        QProcess import;
        import.start(QString::fromStdString(testing_support::test_path("QUARVO_BINARY")),
                     arguments(trailer));
        QThread::msleep(static_cast<unsigned long>(duration_ms * point / (points + 1)));
        ASSERT_TRUE(server.stop_immediately());
        ASSERT_TRUE(import.waitForFinished(60000));
        ASSERT_TRUE(server.start_again());
        const std::string out = import.readAllStandardOutput().toStdString();
        const std::string err = import.readAllStandardError().toStdString();
        const std::string batch = "060101-" + trailer.toStdString();
        if (import.exitCode() == 0) {
            // What it stored the survey with, alone.
            EXPECT_EQ(err, "Batch " + batch + " stored in MPH with a posted speed limit of 035.\n");
            EXPECT_EQ(stored(trailer), whole);
            continue;
        }
        EXPECT_EQ(import.exitCode(), 2);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        const bool was_lost =
            err.starts_with("The connection to the survey database " + place + " was lost");
        lost += was_lost;
        EXPECT_TRUE(was_lost ||
                    err.starts_with("The survey database " + place + " cannot be opened"))
            << err;
        if (was_lost && err.ends_with(" may have been stored all the same: look for it among the "
                                      "stored surveys before importing the dump again.\n")) {
            // The third outcome: the commit's answer never came. Whole, or nothing at all.
            ++at_commit;
            EXPECT_NE(err.find("while the survey was being committed, so batch " + batch),
                      std::string::npos)
                << err;
            const auto found = stored(trailer);
            EXPECT_TRUE(found == whole || found == nothing)
                << "stored in part: " << ::testing::PrintToString(found);
            continue;
        }
        EXPECT_TRUE(err.ends_with(" Nothing of this survey was stored.\n")) << err;
        EXPECT_EQ(stored(trailer), nothing);
    }
    std::cout << "[ figures  ] " << lost << " of " << points
              << " imports lost their connection to a server shut down under them, " << at_commit
              << " of them at the commit\n";
    EXPECT_GT(lost, 0) << "no shutdown fell during the import";
}

}  // namespace
}  // namespace quarvo
