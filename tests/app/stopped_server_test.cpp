// The operations of quarvo import, report, summary and delete against a PostgreSQL server whose
// processes are stopped in the middle of the work, so that its kernel still answers for it: each
// ends after the stall time with the database failure, says nothing else on standard error, and
// leaves nothing half-stored; once the server goes on, the same work succeeds.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "database/data_source.h"
#include "database/query.h"
#include "database/schema.h"
#include "database/survey_delete.h"
#include "database/survey_import.h"
#include "report/survey/report_store.h"
#include "summary/recompute_summary.h"
#include "summary/summary.h"
#include "tests/database/database_test_support.h"
#include "tests/database/stoppable_server.h"

namespace quarvo {
namespace {

using testing_support::RecordingOperator;
using testing_support::StoppableServer;
using testing_support::survey_dump;
using Clock = std::chrono::steady_clock;

constexpr int stall_ms = 2000;

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string many_records(int count) {
    std::string stream;
    for (int i = 0; i < count; ++i) stream += std::to_string(i * 10) + ",+,35,";
    return stream + "+++*";
}

// Another client's statement on the database: the monitor's own and the server's processes
// aside, a backend whose last statement matches `condition`.
QString other_backends(const QString& condition) {
    return QStringLiteral(
               "SELECT count(*) AS \"n\" FROM pg_stat_activity WHERE datname = "
               "current_database() AND pid <> pg_backend_pid() AND backend_type = 'client "
               "backend' AND (%1)")
        .arg(condition);
}

// Waiting for a lock that the test holds.
const QString waiting_for_a_lock = QStringLiteral("wait_event_type = 'Lock'");

class StoppedServer : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = server_.start();
        if (!why.empty()) GTEST_SKIP() << "no server of its own to stop: " << why;
        location_ = server_.location(stall_ms);
        auto prepared = prepare_database(location_);
        ASSERT_TRUE(prepared.ok()) << prepared.error().message();
    }

    // Imports `dump` as quarvo import does, its summary the import's last step.
    ImportOutcome import(const std::string& dump, RecordingOperator& op,
                         const ImportStep& before_summary = {}) {
        const SurveyHeader header = testing_support::completed_header(dump);
        DataSource Data1(location_, QStringLiteral("Summary"));
        SummaryStatus summarised = SummaryStatus::Failed;
        const ImportStep summarise = summary_step(header, Data1, summarised);
        const ImportStep last = [&](Connection& connection, Operator& later) {
            if (before_summary) {
                if (auto done = before_summary(connection, later); !done) return done;
            }
            return summarise(connection, later);
        };
        return import_survey(header, dump, location_, op, last);
    }

    // The number "n" of the one row of a select; -1 when it cannot be read.
    static long number(Connection& connection, const QString& select,
                       const std::vector<QVariant>& parameters = {}) {
        auto rows = Query::run(connection, select, parameters);
        if (!rows) return -1;
        const Query::Column n = rows->column("n");
        long value = -1;
        if (rows->next()) value = std::stol(rows->text(n).value_or("-1"));
        if (!rows->finish()) return -1;
        return value;
    }

    // What is stored of the batch, read once the server answers again: its Header, Veh_Data,
    // Summary and count rows.
    std::string stored(const std::string& batch) {
        auto connection = Connection::open(location_);
        if (!connection) return connection.error().message();
        std::string all;
        for (const char* table : {"Header", "Veh_Data", "Summary", "Survey_Vehicles"}) {
            const long rows = number(*connection,
                                     QStringLiteral("SELECT count(*) AS \"n\" FROM \"%1\" WHERE "
                                                    "\"Batch_Number\" = ?")
                                         .arg(QLatin1String(table)),
                                     {text_parameter(batch)});
            all += std::string(all.empty() ? "" : ", ") + table + " " + std::to_string(rows);
        }
        return all;
    }

    std::string lost_message() const {
        return "The connection to the survey database " + location_.describe() +
               " was lost (the server has not answered for 2 seconds).";
    }

    void stop_server() {
        server_.stop();
        stopped_at_ = Clock::now();
        stopped_ = true;
    }

    // Runs `operation` on a thread of its own, stops the server as soon as one of the
    // operation's statements matches `condition` (or when the operation calls stop_server(),
    // without one), and continues it once the operation has ended, or after ten stall times if it
    // does not end. While the operation runs, the test's own transaction holds the lock that
    // `hold` takes, if any, so that the operation is known to be waiting in the middle of its work
    // when the server stops. How long the operation went on after the stop; what it printed on
    // standard error goes to `errors_`.
    std::optional<double> stopped_during(const QString& condition,
                                         const std::function<void()>& operation,
                                         const QString& hold = {}) {
        DatabaseLocation watching = location_;
        watching.stall_timeout_ms = 600000;  // it waits only while the server runs
        auto monitor = Connection::open(watching);
        if (!monitor) {
            ADD_FAILURE() << monitor.error().message();
            return std::nullopt;
        }
        // The backends of the connections before have gone.
        const Clock::time_point asked = Clock::now();
        while (number(*monitor, other_backends(QStringLiteral("true"))) > 0 &&
               Clock::now() - asked < std::chrono::seconds(10)) {
        }
        // Of a connection of its own: inside a transaction, the monitor would see the server's
        // activity as it was at its start.
        std::optional<Connection> holder;
        if (!hold.isEmpty()) {
            auto opened = Connection::open(watching);
            if (!opened) {
                ADD_FAILURE() << opened.error().message();
                return std::nullopt;
            }
            holder.emplace(std::move(*opened));
            for (const QString& statement : {QStringLiteral("BEGIN"), hold}) {
                if (auto held = holder->execute(statement); !held) {
                    ADD_FAILURE() << held.error().message();
                    return std::nullopt;
                }
            }
        }
        std::atomic<bool> ended{false};
        Clock::time_point ended_at;
        testing::internal::CaptureStderr();
        auto running = std::async(std::launch::async, [&] {
            operation();
            ended_at = Clock::now();
            ended = true;
        });
        while (!ended && !stopped_) {
            if (condition.isEmpty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else if (number(*monitor, other_backends(condition)) > 0)
                stop_server();
        }
        const bool ended_in_time =
            running.wait_for(std::chrono::milliseconds(10 * stall_ms)) == std::future_status::ready;
        server_.resume();
        if (holder) holder->rollback();
        running.wait();
        errors_ = testing::internal::GetCapturedStderr();
        if (!stopped_) {
            ADD_FAILURE() << "the operation ended before the server was stopped";
            return std::nullopt;
        }
        if (!ended_in_time) {
            ADD_FAILURE() << "the operation still waited ten stall times after the stop";
            return std::nullopt;
        }
        return seconds_between(stopped_at_, ended_at);
    }

    static void expect_within_the_stall_time(const std::string& what, double waited) {
        std::cout << "[ figures  ] " << what << " ended " << waited
                  << " s after the server stopped (stall time " << stall_ms / 1000.0 << " s)\n";
        EXPECT_GE(waited, stall_ms / 1000.0 * 0.5);
        EXPECT_LE(waited, stall_ms / 1000.0 * 3);
    }

    StoppableServer server_;
    DatabaseLocation location_;
    std::atomic<bool> stopped_{false};
    Clock::time_point stopped_at_;
    std::string errors_;
};

TEST_F(StoppedServer, AnImportStoppedAfterItsVehicleRowsStoresNothingAndImportsAfterwards) {
    const std::string dump = survey_dump(many_records(2000));
    const std::string batch = testing_support::completed_header(dump).Input_Batch_Number;
    RecordingOperator op;
    // Every vehicle row has been copied; the summary is next, in the same transaction.
    const ImportStep stop = [&](Connection&, Operator&) -> Result<Done, DatabaseFailure> {
        stop_server();
        return Done{};
    };
    ImportOutcome outcome;
    const auto waited = stopped_during({}, [&] { outcome = import(dump, op, stop); });
    ASSERT_TRUE(waited.has_value());

    EXPECT_EQ(outcome.status, ImportStatus::Failed);
    expect_within_the_stall_time("An import stopped after its rows", *waited);
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_EQ(op.told[0], lost_message() + " Nothing of this survey was stored.");
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(stored(batch), "Header 0, Veh_Data 0, Summary 0, Survey_Vehicles 0");

    // The server has dropped the transaction and its write lock with the connection.
    op = {};
    EXPECT_EQ(import(dump, op).status, ImportStatus::Stored) << testing::PrintToString(op.told);
    EXPECT_EQ(stored(batch), "Header 1, Veh_Data 2000, Summary 1, Survey_Vehicles 1");
}

TEST_F(StoppedServer, AnImportStoppedAtItsCommitSaysItMayBeStored) {
    const std::string dump = survey_dump(many_records(2000));
    const SurveyHeader header = testing_support::completed_header(dump);
    const std::string batch = header.Input_Batch_Number;
    DataSource Data1(location_, QStringLiteral("Summary"));
    SummaryStatus summarised = SummaryStatus::Failed;
    const ImportStep summarise = summary_step(header, Data1, summarised);
    // The summary done, the commit is all that is left: it reaches a server that has stopped.
    const ImportStep last = [&](Connection& connection, Operator& later) {
        auto done = summarise(connection, later);
        stop_server();
        return done;
    };
    RecordingOperator op;
    ImportOutcome outcome;
    const auto waited =
        stopped_during({}, [&] { outcome = import_survey(header, dump, location_, op, last); });
    ASSERT_TRUE(waited.has_value());

    EXPECT_EQ(outcome.status, ImportStatus::Failed);
    expect_within_the_stall_time("An import stopped at its commit", *waited);
    ASSERT_EQ(op.told.size(), 1u);
    EXPECT_EQ(op.told[0], lost_message() +
                              " It was lost while the survey was being committed, so batch " +
                              batch +
                              " may have been stored all the same: look for it among the "
                              "stored surveys before importing the dump again.");
    EXPECT_EQ(errors_, "");
    // The server had the commit in hand: going on, it carries it out, or drops the transaction
    // first as it finds it idle too long; all of the survey or nothing, as the message says.
    const std::string found = stored(batch);
    EXPECT_TRUE(found == "Header 1, Veh_Data 2000, Summary 1, Survey_Vehicles 1" ||
                found == "Header 0, Veh_Data 0, Summary 0, Survey_Vehicles 0")
        << found;
}

TEST_F(StoppedServer, AnImportStoppedWhileItsRowsStreamStoresNothing) {
    // Rows enough to fill the buffers of both ends, so that sending them waits on the server.
    const std::string dump = survey_dump(many_records(400000));
    const std::string batch = testing_support::completed_header(dump).Input_Batch_Number;
    RecordingOperator op;
    ImportOutcome outcome;
    const auto waited =
        stopped_during(QStringLiteral("query LIKE 'COPY %'"), [&] { outcome = import(dump, op); });
    ASSERT_TRUE(waited.has_value());

    EXPECT_EQ(outcome.status, ImportStatus::Failed);
    ASSERT_EQ(op.told.size(), 1u);
    // Rows go on into the sockets' buffers after the stop without a wait, so the stall is counted
    // only once those are full. A client slow enough to take longer than the stall over that (a
    // loaded machine) meets the kernel's own timeout first: the server has taken nothing for
    // twice the stall time, and the kernel ends the connection. Either way it is lost, and
    // nothing of the survey is stored.
    const std::string ending = " Nothing of this survey was stored.";
    const std::string ended_by_the_kernel = "The connection to the survey database " +
                                            location_.describe() +
                                            " was lost (server closed the connection unexpectedly)";
    if (op.told[0] == ended_by_the_kernel + "." + ending) {
        std::cout << "[ figures  ] the kernel ended the connection " << *waited
                  << " s after the server stopped, before the stall was counted out\n";
        EXPECT_GE(*waited, stall_ms / 1000.0 * 1.8);
        EXPECT_LE(*waited, stall_ms / 1000.0 * 5);
    } else {
        EXPECT_EQ(op.told[0], lost_message() + ending);
        expect_within_the_stall_time("An import stopped while its rows streamed", *waited);
    }
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(stored(batch), "Header 0, Veh_Data 0, Summary 0, Survey_Vehicles 0");
}

// An operation on the stored batch 060901-A, as its command runs it: what it tells the operator.
struct BatchOperation {
    const char* name;
    std::function<std::string(const DatabaseLocation&, const std::string& batch)> run;
    // What the message says after the failure, as the command promises.
    std::string ending;
    // What it tells once the server answers again.
    std::string done;
};

void PrintTo(const BatchOperation& operation, std::ostream* os) {
    *os << operation.name;
}

const BatchOperation batch_operations[] = {
    {"report",
     [](const DatabaseLocation& location, const std::string& batch) {
         auto report = load_survey_report(location, batch);
         return report ? std::string("the report was read") : report.error().message;
     },
     "", "the report was read"},
    {"summary",
     [](const DatabaseLocation& location, const std::string& batch) {
         RecordingOperator op;
         const RecomputeStatus status = recompute_summary(location, batch, op);
         if (status == RecomputeStatus::Stored) return std::string("the summary was stored");
         return op.told.empty() ? std::string("nothing was told") : op.told.back();
     },
     " The summary of batch 060901-A was not stored.", "the summary was stored"},
    {"delete",
     [](const DatabaseLocation& location, const std::string& batch) {
         auto deleted = delete_survey(location, batch);
         return deleted ? deleted_message(batch, *deleted)
                        : not_deleted_message(batch, deleted.error());
     },
     " Nothing of batch 060901-A was deleted.",
     "Batch 060901-A deleted: 1 header, 100000 vehicle rows, 1 summary row."},
};

class StoppedDuringAnOperation : public StoppedServer,
                                 public ::testing::WithParamInterface<BatchOperation> {};

TEST_P(StoppedDuringAnOperation, EndsAfterTheStallTimeChangesNothingAndSucceedsAfterwards) {
    const BatchOperation& operation = GetParam();
    const std::string dump = survey_dump(many_records(100000));
    const std::string batch = testing_support::completed_header(dump).Input_Batch_Number;
    ASSERT_EQ(batch, "060901-A");
    RecordingOperator op;
    ASSERT_EQ(import(dump, op).status, ImportStatus::Stored) << testing::PrintToString(op.told);
    const std::string before = stored(batch);

    // Each reads or changes the vehicle rows in its course, the report after the batch's Header
    // and Summary rows, the summary and the deletion inside their transactions.
    std::string told;
    const auto waited = stopped_during(
        waiting_for_a_lock, [&] { told = operation.run(location_, batch); },
        QStringLiteral("LOCK TABLE \"Veh_Data\" IN ACCESS EXCLUSIVE MODE"));
    ASSERT_TRUE(waited.has_value());
    expect_within_the_stall_time(std::string("The ") + operation.name, *waited);
    EXPECT_EQ(told, lost_message() + operation.ending);
    EXPECT_EQ(errors_, "");
    EXPECT_EQ(stored(batch), before);

    // The server has dropped the transaction and its write lock with the connection.
    EXPECT_EQ(operation.run(location_, batch), operation.done);
}

INSTANTIATE_TEST_SUITE_P(Commands, StoppedDuringAnOperation, ::testing::ValuesIn(batch_operations),
                         [](const ::testing::TestParamInfo<BatchOperation>& operation) {
                             return std::string(operation.param.name);
                         });

}  // namespace
}  // namespace quarvo
