// Reads in one snapshot, on a real SQLite file and a real PostgreSQL server: a writer's commit in
// the middle of a read is not seen by any statement of it, whether the read is on one connection
// or in two halves side by side.

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "database/query.h"
#include "database/read_snapshot.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::EngineTest;

class ReadSnapshotTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        prepared().execute(QStringLiteral("CREATE TABLE \"Marks\" (\"Mark\" INTEGER)"));
        mark();
    }

    // A row more, committed by a connection of its own.
    void mark() { db().execute(QStringLiteral("INSERT INTO \"Marks\" (\"Mark\") VALUES (1)")); }

    static long marks(Connection& connection) {
        auto query =
            Query::run(connection, QStringLiteral("SELECT count(*) AS \"N\" FROM \"Marks\""));
        EXPECT_TRUE(query.ok()) << query.error().message();
        if (!query) return -1;
        const Query::Column n = query->column("N");
        std::optional<std::string> counted;
        if (query->next()) counted = query->text(n);
        EXPECT_TRUE(query->finish().ok());
        return counted ? std::stol(*counted) : -1;
    }
};

TEST_P(ReadSnapshotTest, ACommitDuringTheReadIsSeenOnlyByTheNextRead) {
    {
        auto snapshot = ReadSnapshot::open(db().location());
        ASSERT_TRUE(snapshot.ok()) << snapshot.error().message();
        EXPECT_EQ(marks(snapshot->connection()), 1);
        mark();
        EXPECT_EQ(marks(snapshot->connection()), 1);
    }
    auto next = ReadSnapshot::open(db().location());
    ASSERT_TRUE(next.ok()) << next.error().message();
    EXPECT_EQ(marks(next->connection()), 2);
}

// A pause of this program's own between two statements of a read (a large survey's rows taken
// from the driver, a PDF drawn) outlasts the server's limit on sessions idle in a transaction,
// the stall time, and the read goes on.
TEST_P(ReadSnapshotTest, APauseLongerThanTheStallTimeDoesNotEndTheRead) {
    DatabaseLocation quick = db().location();
    quick.stall_timeout_ms = 1000;
    auto snapshot = ReadSnapshot::open(quick);
    ASSERT_TRUE(snapshot.ok()) << snapshot.error().message();
    EXPECT_EQ(marks(snapshot->connection()), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_EQ(marks(snapshot->connection()), 1);
}

// The writer commits once both halves have begun, while the first reads: neither sees it, and
// the second half ran on a connection and a thread of its own.
TEST_P(ReadSnapshotTest, TwoHalvesSideBySideReadOneSnapshot) {
    long first = -1;
    long second = -1;
    Connection* first_connection = nullptr;
    Connection* second_connection = nullptr;
    std::thread::id second_thread;
    auto read = read_side_by_side(
        db().location(),
        [&](Connection& connection) {
            first_connection = &connection;
            mark();
            first = marks(connection);
        },
        [&](Connection& connection) {
            second_connection = &connection;
            second_thread = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            second = marks(connection);
        });
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_NE(first_connection, second_connection);
    EXPECT_NE(second_thread, std::this_thread::get_id());
    auto after = ReadSnapshot::open(db().location());
    ASSERT_TRUE(after.ok()) << after.error().message();
    EXPECT_EQ(marks(after->connection()), 2);
}

QUARVO_ON_EACH_ENGINE(ReadSnapshotTest);

}  // namespace
}  // namespace quarvo
