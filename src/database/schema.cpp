#include "database/schema.h"

#include <QDir>
#include <QStringList>

#include <string>
#include <vector>

#include "database/account_rights.h"
#include "database/catalog.h"
#include "database/header_corrections.h"
#include "database/kept_digests.h"
#include "database/kept_figures.h"
#include "database/schema_upgrade.h"
#include "database/statement.h"
#include "database/survey_counts.h"
#include "database/survey_dumps.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

QString text_columns(std::span<const char* const> fields) {
    QStringList columns;
    for (const char* field : fields) columns << quoted(field) + QLatin1String(" TEXT");
    return columns.join(QLatin1String(", "));
}

QStringList creation_statements(Engine engine) {
    const auto number = [engine](const char* field) { return number_column(engine, field); };
    const QString veh_data =
        quoted("Batch_Number") + QLatin1String(" TEXT, ") + number("Offset") + QLatin1String(", ") +
        quoted("Veh_Direction") + QLatin1String(" TEXT, ") + number("Speed") + QLatin1String(", ") +
        quoted("Time") + QLatin1String(" TEXT, ") + quoted("Date") + QLatin1String(" TEXT");
    QString radar = text_columns(radar_fields);
    if (engine == Engine::PostgreSQL) radar += QLatin1String(", ") + insertion_order_column();
    QStringList statements{
        QLatin1String("CREATE TABLE \"Header\" (") + text_columns(header_fields) + QLatin1Char(')'),
        QLatin1String("CREATE TABLE \"Radar\" (") + radar + QLatin1Char(')'),
        QLatin1String("CREATE TABLE \"Veh_Data\" (") + veh_data + QLatin1Char(')'),
        QLatin1String("CREATE TABLE \"Summary\" (") + text_columns(summary_fields) +
            QLatin1Char(')'),
        // Exact: batch numbers that differ only in letter case are different batches.
        QLatin1String("CREATE UNIQUE INDEX \"Header_Batch_Number\" ON \"Header\" "
                      "(\"Batch_Number\")"),
    };
    return statements + batch_index_statements() +
           QStringList{vehicle_counts_creation(), survey_dumps_creation(engine)} +
           survey_dumps_indexes() +
           QStringList{header_corrections_creation(), kept_figures_creation(),
                       kept_digests_creation()};
}

// What is missing, as the message names it; empty when nothing is.
Result<std::string, DatabaseFailure> missing_parts(Connection& connection,
                                                   const QStringList& tables) {
    std::vector<std::string> missing;
    for (const TableSchema& table : survey_tables) {
        if (!listed(connection, tables, table.name)) {
            missing.push_back(std::string("the table \"") + table.name + "\"");
            continue;
        }
        auto fields = field_names(connection, table.name);
        if (!fields) return fail(std::move(fields).error());
        for (const char* field : table.fields)
            if (!listed(connection, *fields, field))
                missing.push_back(std::string("the field \"") + field + "\" of the table \"" +
                                  table.name + "\"");
    }
    std::string words;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) words += i + 1 == missing.size() ? " and " : ", ";
        words += missing[i];
    }
    return words;
}

bool any_survey_table(const Connection& connection, const QStringList& tables) {
    for (const TableSchema& table : survey_tables)
        if (listed(connection, tables, table.name)) return true;
    return false;
}

Result<Done, DatabaseFailure> check_schema(Connection& connection, const QStringList& tables) {
    auto missing = missing_parts(connection, tables);
    if (!missing) return fail(std::move(missing).error());
    if (!missing->empty())
        return fail(connection.failure(DatabaseProblem::MissingSchema, *missing));
    return Done{};
}

Result<Done, DatabaseFailure> create_tables(Connection& connection) {
    for (const QString& statement : creation_statements(connection.engine()))
        if (auto done = connection.execute(statement); !done) return done;
    Statement radar(connection);
    radar.prepare(QStringLiteral("INSERT INTO \"Radar\" (\"Radar_Mode\") VALUES (?)"));
    radar.add_bind(QStringLiteral("MPH"));
    if (!radar.exec()) return fail(connection.failure(radar.error()));
    return Done{};
}

// Under the write lock, so that of several programs starting at once on a new database one
// creates the tables and the others find them made.
Result<Done, DatabaseFailure> create_schema(Connection& connection) {
    if (auto begun = connection.begin(); !begun) return begun;
    auto tables = table_names(connection);
    Result<Done, DatabaseFailure> done = Done{};
    if (!tables)
        done = fail(std::move(tables).error());
    else if (!any_survey_table(connection, *tables))
        done = create_tables(connection);
    else {
        connection.rollback();
        return check_schema(connection, *tables);
    }
    if (done) done = connection.commit();
    if (!done) connection.rollback();
    return done;
}

}  // namespace

Result<Done, DatabaseFailure> ensure_schema(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    const bool made = any_survey_table(connection, *tables);
    auto ready = made ? check_schema(connection, *tables) : create_schema(connection);
    // The first start is the window's or an import's: an account that may not make the tables,
    // or not even read them, is told so in those words.
    if (!ready && !made) return fail(tables_not_made(connection, std::move(ready).error()));
    if (!ready) return fail(refusal_for(connection, std::move(ready).error(), SurveyWork::Import));
    upgrade_schema(connection);
    return ready;
}

Result<Done, DatabaseFailure> prepare_database(const DatabaseLocation& location) {
    if (location.engine == Engine::SQLite && !QDir().mkpath(location.data_dir))
        return fail(DatabaseFailure{DatabaseProblem::CannotOpen, location.describe(),
                                    "its folder " +
                                        to_latin1(QDir::toNativeSeparators(location.data_dir)) +
                                        " cannot be created"});
    auto connection = Connection::open(location, /*create=*/true);
    if (!connection) return fail(std::move(connection).error());
    return ensure_schema(*connection);
}

}  // namespace quarvo
