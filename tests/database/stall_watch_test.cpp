// The stall time on a PostgreSQL connection counts only while a call waits on the server: a
// statement the server keeps working on past it ends as a lost connection, whatever the server is
// doing; time spent between calls is never counted; and a statement given patience may take
// longer. (A server whose processes are stopped: tests/app/stopped_server_test.cpp.)

#include <gtest/gtest.h>

#include <QThread>

#include <chrono>
#include <string>

#include "database/query.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int stall_ms = 1000;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class StallTime : public testing_support::EngineTest {
  protected:
    Connection connect() {
        DatabaseLocation location = db().location();
        location.stall_timeout_ms = stall_ms;
        auto connection = Connection::open(location);
        EXPECT_TRUE(connection.ok()) << connection.error().message();
        return std::move(connection).value();
    }
};

TEST_P(StallTime, AStatementTheServerWorksOnPastItEndsAsALostConnection) {
    Connection connection = connect();
    testing::internal::CaptureStderr();
    const Clock::time_point start = Clock::now();
    auto slept = connection.execute(QStringLiteral("SELECT pg_sleep(3)"));
    const double waited = seconds_since(start);
    // Every call after it fails the same way, without going to the server.
    auto after = Query::run(connection, QStringLiteral("SELECT 1 AS \"one\""));
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_FALSE(slept.ok());
    EXPECT_EQ(slept.error().problem, DatabaseProblem::ConnectionLost);
    EXPECT_EQ(slept.error().message(), "The connection to the survey database " +
                                           db().location().describe() +
                                           " was lost (the server has not answered for 1 second).");
    EXPECT_GE(waited, stall_ms / 1000.0 * 0.9);
    EXPECT_LE(waited, stall_ms / 1000.0 * 2.5);
    EXPECT_FALSE(connection.is_open());
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error().message(), slept.error().message());
    EXPECT_EQ(errors, "") << "only the failure tells what happened";
}

TEST_P(StallTime, TimeBetweenCallsIsNotCounted) {
    Connection connection = connect();
    // A reader that takes its time over each row, as a report being computed does.
    auto rows = Query::run(connection,
                           QStringLiteral("SELECT n AS \"n\" FROM generate_series(1, 5) AS s(n)"));
    ASSERT_TRUE(rows.ok()) << rows.error().message();
    const Query::Column n = rows->column("n");
    int read = 0;
    while (rows->next()) {
        EXPECT_EQ(rows->text(n), std::to_string(++read));
        QThread::msleep(stall_ms * 2 / 5);
    }
    ASSERT_TRUE(rows->finish().ok());
    EXPECT_EQ(read, 5);
    // An idle connection, as while the operator is asked a question.
    QThread::msleep(stall_ms * 3 / 2);
    EXPECT_TRUE(connection.is_open());
    auto done = connection.execute(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(done.ok()) << done.error().message();
}

TEST_P(StallTime, PatienceLetsALongStatementFinishAndEndsWithItsScope) {
    Connection connection = connect();
    {
        const auto patience = connection.patience(4);
        auto slept = connection.execute(QStringLiteral("SELECT pg_sleep(2)"));
        EXPECT_TRUE(slept.ok()) << slept.error().message();
    }
    auto slept = connection.execute(QStringLiteral("SELECT pg_sleep(2)"));
    ASSERT_FALSE(slept.ok());
    EXPECT_EQ(slept.error().problem, DatabaseProblem::ConnectionLost) << slept.error().message();
}

QUARVO_ON_POSTGRESQL(StallTime);

}  // namespace
}  // namespace quarvo
