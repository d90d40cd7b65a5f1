#include "database/schema_upgrade.h"

#include <QStringList>

#include <array>
#include <functional>
#include <utility>

#include "database/catalog.h"
#include "database/header_corrections.h"
#include "database/kept_digests.h"
#include "database/kept_figures.h"
#include "database/query.h"
#include "database/schema.h"
#include "database/statement.h"
#include "database/survey_counts.h"
#include "database/survey_dumps.h"
#include "database/survey_guard.h"

namespace quarvo {
namespace {

QString number_check(const char* field, const char* condition) {
    return quoted(field) + QLatin1String(" NUMERIC CHECK (typeof(") + quoted(field) +
           QLatin1String(") ") + QLatin1String(condition) + QLatin1Char(')');
}

// The check of databases made before: SQLite builds a small table for an IN list of three texts
// for every row it checks, which made it the largest cost of storing a vehicle row.
QString older_number_column(const char* field) {
    return number_check(field, "IN ('integer', 'real', 'null')");
}

// The same types allowed, the one list SQLite compares without building anything.
QString faster_number_column(const char* field) {
    return number_check(field, "NOT IN ('text', 'blob')");
}

// Every read of a batch finds its rows by the batch number, and none needs more of the index: the
// summary is worked out from counts of the rows, and the report and the records read the rows
// in the table's order. The index's entries of one import follow one another, so the import
// appends to it: against an index by the batch number, the speed, the direction and the offset,
// whose entries of one import are spread over a page for every speed and direction, an import of
// 1,000,000 vehicles took 0.69 times as long on SQLite and 0.32 times on PostgreSQL, and its
// deletion 0.42 and 0.46 times, no read slower.
constexpr const char* vehicle_index = "Veh_Data_By_Batch";
constexpr const char* vehicle_index_columns = "\"Batch_Number\"";
// The indexes of databases made before: one B-tree each for the speed, the direction and the
// offset of every row, then one of the four columns.
constexpr std::array<const char*, 4> older_vehicle_indexes = {
    "Veh_Data_Batch_Number", "Veh_Data_Batch_Direction", "Veh_Data_Batch_Offset", "Veh_Data_Batch"};
// The report and the deletion find a batch's Summary rows by it, not by reading every survey's.
constexpr const char* summary_index = "Summary_Batch_Number";

// The upgrades below build an index over every vehicle row and count every survey's rows, once
// for each database, at its first start with this version: on a server holding 10,000,000 rows
// they took 19 s and 56 s, and a larger database rightly takes minutes. Such a statement may keep
// the server busy for this many stall times (10 minutes by default); one that takes longer is
// given up like any other, and the upgrade, best effort as ever, is left for the next start.
constexpr int whole_table_patience = 20;

using Needed = std::function<Result<bool, DatabaseFailure>()>;
using Change = std::function<Result<Done, DatabaseFailure>()>;

// Under the write lock, so that of several programs starting at once on an older database one
// upgrades it and the others find it done.
void upgrade(Connection& connection, const Needed& needed, const Change& change) {
    if (auto first = needed(); !first || !*first) return;
    if (!connection.begin()) return;
    auto still = needed();
    Result<Done, DatabaseFailure> done = Done{};
    if (!still)
        done = fail(std::move(still).error());
    else if (*still)
        done = change();
    if (done) done = connection.commit();
    if (!done) connection.rollback();
}

Result<Done, DatabaseFailure> run_all(Connection& connection, const QStringList& statements) {
    for (const QString& statement : statements)
        if (auto done = connection.execute(statement); !done) return done;
    return Done{};
}

// A PostgreSQL database made before Radar counted its rows gets the column, numbering the rows in
// the order the server holds them. Without it the first row is whichever the server returns
// first, as it always was there.
void count_radar_rows(Connection& connection) {
    if (connection.engine() != Engine::PostgreSQL) return;
    upgrade(
        connection,
        [&connection]() -> Result<bool, DatabaseFailure> {
            auto fields = field_names(connection, "Radar");
            if (!fields) return fail(std::move(fields).error());
            return !listed(connection, *fields, insertion_order_field);
        },
        [&connection] {
            return connection.execute(QLatin1String("ALTER TABLE \"Radar\" ADD COLUMN ") +
                                      insertion_order_column());
        });
}

Result<QString, DatabaseFailure> vehicle_table_sql(Connection& connection) {
    Statement query(connection);
    if (!query.exec(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Veh_Data'")))
        return fail(connection.failure(query.error()));
    return query.next() ? query.value(0).toString() : QString();
}

// SQLite: the older checks of Offset and Speed become the faster ones. The rows stored keep
// satisfying them, so only the table's definition changes, the way SQLite documents for changing
// a CHECK constraint: the definition is rewritten and the schema's version counted up, so that
// every connection reads it again.
void faster_number_checks(Connection& connection) {
    if (connection.engine() != Engine::SQLite) return;
    const QString older_offset = older_number_column("Offset");
    const QString older_speed = older_number_column("Speed");
    upgrade(
        connection,
        [&]() -> Result<bool, DatabaseFailure> {
            auto sql = vehicle_table_sql(connection);
            if (!sql) return fail(std::move(sql).error());
            return sql->contains(older_offset) || sql->contains(older_speed);
        },
        [&]() -> Result<Done, DatabaseFailure> {
            auto sql = vehicle_table_sql(connection);
            if (!sql) return fail(std::move(sql).error());
            QString faster = *sql;
            faster.replace(older_offset, faster_number_column("Offset"));
            faster.replace(older_speed, faster_number_column("Speed"));
            Statement version(connection);
            if (!version.exec(QStringLiteral("PRAGMA schema_version")) || !version.next())
                return fail(connection.failure(version.error()));
            const qlonglong next = version.value(0).toLongLong() + 1;
            version.finish();
            if (auto on = connection.execute(QStringLiteral("PRAGMA writable_schema = ON")); !on)
                return on;
            auto rewritten = connection.change(
                QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = "
                               "'Veh_Data'"),
                {faster});
            Result<Done, DatabaseFailure> done = Done{};
            if (!rewritten)
                done = fail(std::move(rewritten).error());
            else
                done = connection.execute(QStringLiteral("PRAGMA schema_version = %1").arg(next));
            auto off = connection.execute(QStringLiteral("PRAGMA writable_schema = OFF"));
            if (done && !off) return off;
            return done;
        });
}

// The older indexes of Veh_Data give way to the one index; Summary gets its index.
void batch_indexes(Connection& connection) {
    const auto missing = [&connection]() -> Result<std::pair<bool, bool>, DatabaseFailure> {
        auto vehicles = index_names(connection, "Veh_Data");
        if (!vehicles) return fail(std::move(vehicles).error());
        auto summaries = index_names(connection, "Summary");
        if (!summaries) return fail(std::move(summaries).error());
        bool older = false;
        for (const char* name : older_vehicle_indexes)
            older = older || listed(connection, *vehicles, name);
        return std::pair{older || !listed(connection, *vehicles, vehicle_index),
                         !listed(connection, *summaries, summary_index)};
    };
    upgrade(
        connection,
        [&missing]() -> Result<bool, DatabaseFailure> {
            auto which = missing();
            if (!which) return fail(std::move(which).error());
            return which->first || which->second;
        },
        [&connection] {
            QStringList statements = batch_index_statements();
            for (QString& statement : statements)
                statement.replace(QLatin1String("CREATE INDEX "),
                                  QLatin1String("CREATE INDEX IF NOT EXISTS "));
            for (const char* name : older_vehicle_indexes)
                statements << QLatin1String("DROP INDEX IF EXISTS ") + quoted(name);
            const auto patience = connection.patience(whole_table_patience);
            return run_all(connection, statements);
        });
}

// The count of every survey already stored, once, when the table of counts is made.
void keep_vehicle_counts(Connection& connection) {
    upgrade(
        connection,
        [&connection]() -> Result<bool, DatabaseFailure> {
            auto kept = counts_kept(connection);
            if (!kept) return fail(std::move(kept).error());
            return !*kept;
        },
        [&connection] {
            const auto patience = connection.patience(whole_table_patience);
            return run_all(connection, {vehicle_counts_creation(), vehicle_counts_fill()});
        });
}

// The tables of each survey's raw dump and of its header's corrections, once; the surveys already
// stored have neither.
void keep_dumps_and_corrections(Connection& connection) {
    const auto missing = [&connection]() -> Result<std::pair<bool, bool>, DatabaseFailure> {
        auto dumps = dumps_kept(connection);
        if (!dumps) return fail(std::move(dumps).error());
        auto corrections = corrections_kept(connection);
        if (!corrections) return fail(std::move(corrections).error());
        return std::pair{!*dumps, !*corrections};
    };
    upgrade(
        connection,
        [&missing]() -> Result<bool, DatabaseFailure> {
            auto which = missing();
            if (!which) return fail(std::move(which).error());
            return which->first || which->second;
        },
        [&connection, &missing]() -> Result<Done, DatabaseFailure> {
            auto which = missing();
            if (!which) return fail(std::move(which).error());
            QStringList statements;
            if (which->first)
                statements << survey_dumps_creation(connection.engine()) << survey_dumps_indexes();
            if (which->second) statements << header_corrections_creation();
            return run_all(connection, statements);
        });
}

// The dumps' digests and the indexes of the table, once; then the digest of each dump stored
// without one, read back from the dump: those stored before, and any stored since by an earlier
// version. Found by the digest's index, so that a database whose dumps all have one reads no
// dump here.
void keep_dump_digests(Connection& connection) {
    const auto needed = [&connection]() -> Result<bool, DatabaseFailure> {
        auto dumps = dumps_kept(connection);
        if (!dumps || !*dumps) return dumps;
        auto digests = digests_kept(connection);
        if (!digests || !*digests) {
            if (!digests) return fail(std::move(digests).error());
            return true;
        }
        auto without = Query::run(connection, QLatin1String("SELECT \"Batch_Number\" FROM ") +
                                                  quoted(survey_dumps_table) +
                                                  QLatin1String(" WHERE \"Digest\" IS NULL"));
        if (!without) return fail(std::move(without).error());
        const bool any = without->next();
        if (auto finished = without->finish(); !finished) return fail(std::move(finished).error());
        return any;
    };
    upgrade(connection, needed, [&connection]() -> Result<Done, DatabaseFailure> {
        auto digests = digests_kept(connection);
        if (!digests) return fail(std::move(digests).error());
        const auto patience = connection.patience(whole_table_patience);
        if (!*digests) {
            QStringList statements{QLatin1String("ALTER TABLE ") + quoted(survey_dumps_table) +
                                   QLatin1String(" ADD COLUMN \"Digest\" TEXT")};
            for (QString statement : survey_dumps_indexes())
                statements << statement.replace(QLatin1String("CREATE INDEX "),
                                                QLatin1String("CREATE INDEX IF NOT EXISTS "));
            if (auto added = run_all(connection, statements); !added) return added;
        }
        return fill_dump_digests(connection);
    });
}

// The table of the kept figures, empty: each survey already stored gets its figures the first
// time it is read, rather than all of them at once here.
void keep_figures_table(Connection& connection) {
    upgrade(
        connection,
        [&connection]() -> Result<bool, DatabaseFailure> {
            auto kept = figures_kept(connection);
            if (!kept) return fail(std::move(kept).error());
            return !*kept;
        },
        [&connection] { return connection.execute(kept_figures_creation()); });
}

// The columns of the free-flowing vehicles in a table of kept figures made before them, once; the
// rows kept before are of an earlier version and are worked out again when read.
void keep_free_flowing_columns(Connection& connection) {
    upgrade(
        connection,
        [&connection]() -> Result<bool, DatabaseFailure> {
            auto kept = figures_kept(connection);
            if (!kept || !*kept) return kept;
            auto whole = free_flowing_kept(connection);
            if (!whole) return fail(std::move(whole).error());
            return !*whole;
        },
        [&connection] { return run_all(connection, free_flowing_columns_addition()); });
}

// The table of the kept digests, empty: each survey's digest is worked out when a copy first
// reads it, rather than all of them at once here.
void keep_digests_table(Connection& connection) {
    upgrade(
        connection,
        [&connection]() -> Result<bool, DatabaseFailure> {
            auto kept = kept_digests_there(connection);
            if (!kept) return fail(std::move(kept).error());
            return !*kept;
        },
        [&connection] { return connection.execute(kept_digests_creation()); });
}

// PostgreSQL: the server's guard of the stored surveys (survey_guard.h), once every table of ours
// is there, and again when a later version adds a table or changes the guard.
void guard_stored_surveys(Connection& connection) {
    if (connection.engine() != Engine::PostgreSQL) return;
    upgrade(
        connection, [&connection] { return guard_outdated(connection); },
        [&connection] { return install_guard(connection); });
}

}  // namespace

QString number_column(Engine engine, const char* field) {
    if (engine == Engine::SQLite) return faster_number_column(field);
    return quoted(field) + QLatin1String(" NUMERIC");
}

QStringList batch_index_statements() {
    return {QLatin1String("CREATE INDEX ") + quoted(vehicle_index) +
                QLatin1String(" ON \"Veh_Data\" (") + QLatin1String(vehicle_index_columns) +
                QLatin1Char(')'),
            QLatin1String("CREATE INDEX ") + quoted(summary_index) +
                QLatin1String(" ON \"Summary\" (\"Batch_Number\")")};
}

// PostgreSQL moves a row when it is updated and returns rows in no set order, so the Radar row
// stored first is known by a number that counts the rows as they are stored.
QString insertion_order_column() {
    return quoted(insertion_order_field) +
           QLatin1String(" BIGINT GENERATED BY DEFAULT AS IDENTITY");
}

void upgrade_schema(Connection& connection) {
    count_radar_rows(connection);
    faster_number_checks(connection);
    // The index first, so that counting the surveys already stored reads it.
    batch_indexes(connection);
    keep_vehicle_counts(connection);
    keep_dumps_and_corrections(connection);
    keep_dump_digests(connection);
    keep_figures_table(connection);
    keep_free_flowing_columns(connection);
    keep_digests_table(connection);
    guard_stored_surveys(connection);
}

}  // namespace quarvo
