// A PostgreSQL server that stops answering in the middle of the work: the operation ends with a
// database failure after the connection's stall timeout, and nothing of it is stored.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "tests/database/cuttable_server.h"
#include "tests/database/database_test_support.h"

namespace quarvo {
namespace {

using testing_support::CuttableServer;
using testing_support::RecordingOperator;
using testing_support::survey_dump;
using Clock = std::chrono::steady_clock;

constexpr int stall_ms = 2000;

std::string many_records(int count) {
    std::string stream;
    for (int i = 0; i < count; ++i) stream += std::to_string(i * 10) + ",+,35,";
    return stream + "+++*";
}

class StalledServer : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = server_.start();
        if (!why.empty()) GTEST_SKIP() << "no server behind a link to cut: " << why;
        location_ = server_.location(stall_ms);
        auto prepared = prepare_database(location_);
        ASSERT_TRUE(prepared.ok()) << prepared.error().message();
    }

    long count(const char* table) {
        auto connection = Connection::open(location_);
        EXPECT_TRUE(connection.ok()) << connection.error().message();
        if (!connection) return -1;
        auto rows = open_dynaset(*connection,
                                 QStringLiteral("SELECT count(*) AS \"n\" FROM \"%1\"").arg(table));
        EXPECT_TRUE(rows.ok()) << rows.error().message();
        return rows ? std::stol(rows->Fields("n").Value.value_or("-1")) : -1;
    }

    static double seconds_since(Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    CuttableServer server_;
    DatabaseLocation location_;
};

TEST_F(StalledServer, AnImportEndsAfterTheStallTimeoutAndStoresNothing) {
    const std::string dump = survey_dump(many_records(2000));
    const SurveyHeader header = testing_support::completed_header(dump);
    RecordingOperator op;
    Clock::time_point cut_at;
    // The link goes while the import holds its transaction, every vehicle row sent.
    const ImportStep cut = [&](Connection& connection, Operator&) {
        server_.cut();
        cut_at = Clock::now();
        return connection.execute(QStringLiteral("SELECT count(*) FROM \"Veh_Data\""));
    };
    EXPECT_EQ(import_survey(header, dump, location_, op, cut).status, ImportStatus::Failed);
    const double waited = seconds_since(cut_at);
    EXPECT_GE(waited, stall_ms / 1000.0 * 0.5);
    EXPECT_LE(waited, stall_ms / 1000.0 * 5);
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_EQ(op.told[0].rfind(
                  "The connection to the survey database " + location_.describe() + " was lost", 0),
              0u)
        << op.told[0];
    EXPECT_TRUE(op.told[0].ends_with(" Nothing of this survey was stored.")) << op.told[0];
    EXPECT_EQ(op.pointers.back(), Pointer::Default);

    server_.restore();
    EXPECT_EQ(count("Header"), 0);
    EXPECT_EQ(count("Veh_Data"), 0);
    // The server has ended the session that was left behind, and with it its write lock: the
    // same survey imports again.
    op = {};
    EXPECT_EQ(import_survey(header, dump, location_, op).status, ImportStatus::Stored)
        << testing::PrintToString(op.told);
    EXPECT_EQ(count("Veh_Data"), 2000);
}

TEST_F(StalledServer, AReadEndsAfterTheStallTimeout) {
    auto connection = Connection::open(location_);
    ASSERT_TRUE(connection.ok()) << connection.error().message();
    // The server ends a session left idle in a transaction as long, and with it its locks.
    auto idle = open_dynaset(
        *connection,
        QStringLiteral("SELECT current_setting('idle_in_transaction_session_timeout')"));
    ASSERT_TRUE(idle.ok()) << idle.error().message();
    EXPECT_EQ(idle->fields().at(0).Value, "2s");
    ASSERT_TRUE(idle->Close().ok());
    server_.cut();
    const Clock::time_point cut_at = Clock::now();
    auto rows = open_dynaset(*connection, QStringLiteral("SELECT * FROM \"Veh_Data\""));
    const double waited = seconds_since(cut_at);
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.error().problem, DatabaseProblem::ConnectionLost) << rows.error().message();
    EXPECT_GE(waited, stall_ms / 1000.0 * 0.5);
    EXPECT_LE(waited, stall_ms / 1000.0 * 5);
}

}  // namespace
}  // namespace quarvo
