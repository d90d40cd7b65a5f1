// No read of one batch touches another batch's rows: every statement that the import (its
// summary included), the report, the records in record order, the list of surveys, the question
// before a deletion, the summary computed again and the deletion run is traced as SQLite runs
// it, and the engine's own plan of each is read. On SQLite each batch table is searched by the
// batch number. On PostgreSQL, in a database with the statistics of many surveys, Veh_Data is
// read by its index on the batch number and never scanned; Header, Summary and the counts, one
// row a survey, sit on a page or two, which the server rightly reads whole.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/data_source.h"
#include "database/survey_delete.h"
#include "database/survey_import.h"
#include "report/survey/report_store.h"
#include "summary/recompute_summary.h"
#include "summary/summary.h"
#include "tests/database/database_test_support.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

using testing_support::RecordingOperator;
using testing_support::TestDatabase;

struct Traced {
    std::string sql;       // as written, with its parameters
    std::string expanded;  // with the values bound
};

// Every statement run on any SQLite connection of this process while `tracing` is set.
std::mutex traced_mutex;
bool tracing = false;
std::vector<Traced> traced;

int trace_statement(unsigned type, void*, void* statement, void* text) {
    if (type != SQLITE_TRACE_STMT) return 0;
    // A trigger's statements come as comments.
    if (std::string_view(static_cast<const char*>(text)).starts_with("--")) return 0;
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    char* expanded = sqlite3_expanded_sql(stmt);
    std::lock_guard lock(traced_mutex);
    if (tracing && expanded != nullptr) traced.push_back({sqlite3_sql(stmt), expanded});
    sqlite3_free(expanded);
    return 0;
}

// Run for every SQLite connection opened after it is registered, Qt's included: they share the
// system's SQLite with this program.
int trace_connection(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace_statement, nullptr);
    return SQLITE_OK;
}

void set_tracing(bool on) {
    std::lock_guard lock(traced_mutex);
    tracing = on;
    if (on) traced.clear();
}

// Untraced while it lives: a change the work needs that is no part of it.
struct Untraced {
    Untraced() {
        std::lock_guard lock(traced_mutex);
        was = std::exchange(tracing, false);
    }
    ~Untraced() {
        std::lock_guard lock(traced_mutex);
        tracing = was;
    }
    bool was = false;
};

const char* const batch_tables[] = {"\"Veh_Data\"", "\"Summary\"", "\"Header\"",
                                    "\"Survey_Vehicles\""};

bool touches_a_batch_table(const std::string& sql) {
    if (sql.find(" LIMIT 0") != std::string::npos) return false;  // reads the field names only
    for (const char* table : batch_tables)
        if (sql.find(table) != std::string::npos) return true;
    return false;
}

std::string survey(const std::string& month, int day, std::size_t records) {
    sign::DumpOptions options;
    options.seed = static_cast<uint32_t>(day);
    options.records = records;
    options.month = month;
    options.day = (day < 10 ? "0" : "") + std::to_string(day);
    std::string dump = sign::generate_dump(options).value().text;
    mark_capture_end(dump);
    return dump;
}

// Imported as the headless command imports, the summary its last step.
void store(const DatabaseLocation& location, const std::string& dump) {
    const SurveyHeader header = testing_support::completed_header(dump);
    DataSource Data1(location, "Summary");
    SummaryStatus summarised = SummaryStatus::Failed;
    RecordingOperator op;
    ASSERT_EQ(
        import_survey(header, dump, location, op, summary_step(header, Data1, summarised)).status,
        ImportStatus::Stored)
        << testing::PrintToString(op.told);
    ASSERT_EQ(summarised, SummaryStatus::Stored);
}

// Surveys as an office keeps them: many, each a few thousand vehicles.
void store_many(const DatabaseLocation& location, int surveys) {
    for (int day = 1; day <= surveys; ++day) store(location, survey("06", day, 1500));
}

const std::string traced_batch = "070401-A";

// Everything done with one batch, from its import to its deletion: where the counts of an import
// serve the summary and the rows lie in record order, as every survey of the sign's, the
// summary's statements and the records sorted by the engine are asked for too, as a survey
// stored otherwise has them.
void work_on_one_batch(const DatabaseLocation& location) {
    const std::string dump = survey("07", 4, 3000);
    store(location, dump);
    auto report = load_survey_report(location, traced_batch);
    ASSERT_TRUE(report.ok()) << report.error().message;
    {
        auto connection = Connection::open(location);
        ASSERT_TRUE(connection.ok());
        auto visited = visit_batch_vehicles(*connection, traced_batch, [](const StoredRow&) {});
        ASSERT_TRUE(visited.ok()) << visited.error().message();
    }
    {
        const SurveyHeader header = testing_support::completed_header(dump);
        DataSource Data1(location, "Summary");
        RecordingOperator op;
        ASSERT_EQ(summary(header, Data1, location, op), SummaryStatus::Stored);
    }
    {
        auto connection = Connection::open(location);
        ASSERT_TRUE(connection.ok());
        {
            const Untraced aside;
            ASSERT_TRUE(connection
                            ->execute(QString::fromStdString(
                                "UPDATE \"Veh_Data\" SET \"Offset\" = \"Offset\" + 1000000 "
                                "WHERE \"Batch_Number\" = '" +
                                traced_batch +
                                "' AND \"Offset\" = (SELECT min(\"Offset\") FROM \"Veh_Data\" "
                                "WHERE \"Batch_Number\" = '" +
                                traced_batch + "')"))
                            .ok());
        }
        auto visited = visit_batch_vehicles(*connection, traced_batch, [](const StoredRow&) {});
        ASSERT_TRUE(visited.ok()) << visited.error().message();
    }
    ASSERT_TRUE(stored_surveys(location).ok());
    auto found = find_survey(location, traced_batch);
    ASSERT_TRUE(found.ok() && found->has_value());
    {
        // A survey stored without its count is counted from its own rows.
        auto connection = Connection::open(location);
        ASSERT_TRUE(connection.ok());
        ASSERT_TRUE(connection
                        ->execute(QString::fromStdString("DELETE FROM \"Survey_Vehicles\" WHERE "
                                                         "\"Batch_Number\" = '" +
                                                         traced_batch + "'"))
                        .ok());
    }
    ASSERT_TRUE(stored_surveys(location).ok());
    RecordingOperator op;
    ASSERT_EQ(recompute_summary(location, traced_batch, op), RecomputeStatus::Stored);
    auto deleted = delete_survey(location, traced_batch);
    ASSERT_TRUE(deleted.ok() && deleted->headers == 1);
}

// The statements of that work on an SQLite database, each once, in the order first run.
std::vector<Traced> statements_of_one_batch(const DatabaseLocation& location) {
    static const bool registered =
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(trace_connection)) == SQLITE_OK;
    EXPECT_TRUE(registered);
    set_tracing(true);
    work_on_one_batch(location);
    set_tracing(false);
    std::vector<Traced> once;
    std::set<std::string> seen;
    std::lock_guard lock(traced_mutex);
    for (const Traced& statement : traced) {
        // The rows go in by one statement, whatever their values.
        const bool insert = statement.sql.starts_with("INSERT");
        if (touches_a_batch_table(statement.expanded) &&
            seen.insert(insert ? statement.sql : statement.expanded).second)
            once.push_back(statement);
    }
    return once;
}

// The engine's plan, line by line; on SQLite the detail of each step.
std::vector<std::string> plan_of(Connection& connection, const std::string& statement) {
    const bool sqlite = connection.engine() == Engine::SQLite;
    QString sql = QString::fromStdString(statement);
    // The same statements run on PostgreSQL, where the place of a row is its ctid.
    if (!sqlite) sql.replace(QRegularExpression("\\browid\\b"), "ctid");
    QSqlQuery plan(connection.database());
    EXPECT_TRUE(plan.exec((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + sql))
        << plan.lastError().text().toStdString() << "\nin " << statement;
    std::vector<std::string> lines;
    while (plan.next()) lines.push_back(plan.value(sqlite ? 3 : 0).toString().toStdString());
    return lines;
}

// The report's read of a batch's rows on SQLite's own statement: between the least and the
// greatest rowid of the batch, which the index gives, the batch number tested on each row.
bool reads_the_rowids_of_one_batch(const Traced& statement) {
    return statement.sql.find(
               "FROM \"Veh_Data\" NOT INDEXED WHERE rowid BETWEEN ? AND ? AND "
               "\"Batch_Number\" = ?") != std::string::npos;
}

// What a plan may hold: searches by the batch number, and the sort of the records in record order
// and the lookups of the list; only the list, which reads every survey's header, scans Header. The
// import's insert of many rows a statement scans its own list of values, no table.
bool reads_one_batch(const Traced& statement, const std::string& line) {
    static const QRegularExpression values("^SCAN \\d+ CONSTANT ROWS$");
    if (statement.sql.starts_with("INSERT INTO") &&
        values.match(QString::fromStdString(line)).hasMatch())
        return true;
    static const QRegularExpression allowed(
        "^(SEARCH \\S+ USING (COVERING )?INDEX \\S+ \\(Batch_Number=\\?.*\\)( LEFT-JOIN)?|USE "
        "TEMP B-TREE FOR ORDER BY|CORRELATED SCALAR SUBQUERY \\d+)$");
    if (allowed.match(QString::fromStdString(line)).hasMatch()) return true;
    if (reads_the_rowids_of_one_batch(statement))
        return line == "SEARCH Veh_Data USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)";
    const bool every_survey = statement.sql.find('?') == std::string::npos;
    return every_survey && line == "SCAN h";
}

// Each part of the work on one batch was traced.
void expect_every_part(const std::vector<Traced>& statements) {
    const char* parts[] = {
        "SELECT DISTINCT \"Batch_Number\" FROM \"Header\" WHERE",  // the duplicate check
        "AS \"TUnder\"",                                           // the summary
        "AS \"Ttime\"",
        // the report
        "SELECT \"Veh_Direction\", \"Speed\", \"Time\", \"Date\", \"Offset\" FROM \"Veh_Data\"",
        "ORDER BY \"Offset\", rowid",                         // the records
        "h.\"Batch_Number\" = '070401-A'",                    // the question before a deletion
        "DELETE FROM \"Veh_Data\" WHERE",                     // the deletion
        "INSERT INTO \"Survey_Vehicles\"",                    // the count
        "SELECT count(*) AS \"Vehicles\" FROM \"Veh_Data\"",  // a survey stored without it
    };
    for (const char* part : parts) {
        bool found = false;
        for (const Traced& statement : statements)
            found = found || statement.expanded.find(part) != std::string::npos;
        EXPECT_TRUE(found) << part;
    }
    bool list = false;
    for (const Traced& statement : statements)
        list = list || (statement.sql.find("FROM \"Header\" h LEFT JOIN") != std::string::npos &&
                        statement.sql.find('?') == std::string::npos);
    EXPECT_TRUE(list) << "the list of stored surveys";
}

TEST(BatchPlansOnSQLite, EveryStatementOnOneBatchSearchesByTheBatchNumber) {
    TestDatabase db(Engine::SQLite);
    ASSERT_TRUE(prepare_database(db.location()).ok());
    store_many(db.location(), 28);
    const std::vector<Traced> statements = statements_of_one_batch(db.location());
    expect_every_part(statements);
    Connection connection = db.connect();
    for (const Traced& statement : statements) {
        for (const std::string& line : plan_of(connection, statement.expanded))
            EXPECT_TRUE(reads_one_batch(statement, line)) << line << "\nin " << statement.expanded;
    }
}

TEST(BatchPlansOnPostgreSQL, NoStatementOnOneBatchScansTheVehicleRows) {
    if (const std::string why = testing_support::postgres_left_out(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(testing_support::postgres_unavailable(), "");
    // The statements, traced where SQLite can trace them: the reads are the same text on both
    // engines but for the place of a row.
    TestDatabase traced_on(Engine::SQLite);
    ASSERT_TRUE(prepare_database(traced_on.location()).ok());
    store_many(traced_on.location(), 3);
    const std::vector<Traced> statements = statements_of_one_batch(traced_on.location());
    expect_every_part(statements);

    TestDatabase db(Engine::PostgreSQL);
    ASSERT_TRUE(prepare_database(db.location()).ok());
    store_many(db.location(), 28);
    work_on_one_batch(db.location());
    store(db.location(), survey("07", 4, 3000));
    db.execute("ANALYZE");
    Connection connection = db.connect();
    for (Traced statement : statements) {
        // SQLite's own reads of the report's rows; on PostgreSQL the report reads them by the
        // batch number alone.
        if (statement.sql.starts_with("SELECT min(rowid), max(rowid)")) continue;
        if (reads_the_rowids_of_one_batch(statement)) {
            const std::size_t from = statement.expanded.find(" NOT INDEXED WHERE");
            const std::size_t to = statement.expanded.find("\"Batch_Number\"", from);
            statement.expanded.replace(from, to - from, " WHERE ");
        }
        const std::vector<std::string> plan = plan_of(connection, statement.expanded);
        std::string all;
        for (const std::string& line : plan) all += line + "\n";
        EXPECT_EQ(all.find("Seq Scan on \"Veh_Data\""), std::string::npos)
            << all << "for " << statement.expanded;
        const bool reads_rows = statement.expanded.find("\"Veh_Data\"") != std::string::npos &&
                                !statement.expanded.starts_with("INSERT");
        if (reads_rows) {
            EXPECT_NE(all.find("Veh_Data_By_Batch"), std::string::npos)
                << all << "for " << statement.expanded;
        }
    }
}

}  // namespace
}  // namespace quarvo
