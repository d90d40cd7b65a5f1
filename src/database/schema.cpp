#include "database/schema.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <string>
#include <vector>

namespace quarvo {
namespace {

// SQLite resolves names without regard to case; PostgreSQL keeps quoted names exactly.
bool names_match(const Connection& connection, const QString& a, const char* b) {
    return a.compare(QLatin1String(b), connection.engine() == Engine::SQLite
                                           ? Qt::CaseInsensitive
                                           : Qt::CaseSensitive) == 0;
}

bool listed(const Connection& connection, const QStringList& names, const char* name) {
    for (const QString& candidate : names)
        if (names_match(connection, candidate, name)) return true;
    return false;
}

Result<QStringList, DatabaseFailure> table_names(Connection& connection) {
    const QString sql = connection.engine() == Engine::SQLite
                            ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                            : QStringLiteral(
                                  "SELECT table_name FROM information_schema.tables "
                                  "WHERE table_schema = current_schema()");
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(sql)) return fail(connection.failure(query.lastError()));
    QStringList names;
    while (query.next()) names << query.value(0).toString();
    if (query.lastError().isValid()) return fail(connection.failure(query.lastError()));
    return names;
}

Result<QStringList, DatabaseFailure> field_names(Connection& connection, const char* table) {
    QSqlQuery query(connection.database());
    if (!query.exec(QLatin1String("SELECT * FROM ") + quoted(table) + QLatin1String(" LIMIT 0")))
        return fail(connection.failure(query.lastError()));
    QStringList names;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
    return names;
}

QString text_columns(std::span<const char* const> fields) {
    QStringList columns;
    for (const char* field : fields) columns << quoted(field) + QLatin1String(" TEXT");
    return columns.join(QLatin1String(", "));
}

QStringList creation_statements(Engine engine) {
    // Offset and Speed are numbers: PostgreSQL's numeric refuses a text, and SQLite is made to
    // refuse one too, since its NUMERIC affinity would otherwise keep the text as it came.
    const auto number = [engine](const char* field) {
        QString column = quoted(field) + QLatin1String(" NUMERIC");
        if (engine == Engine::SQLite)
            column += QLatin1String(" CHECK (typeof(") + quoted(field) +
                      QLatin1String(") IN ('integer', 'real', 'null'))");
        return column;
    };
    const QString veh_data =
        quoted("Batch_Number") + QLatin1String(" TEXT, ") + number("Offset") + QLatin1String(", ") +
        quoted("Veh_Direction") + QLatin1String(" TEXT, ") + number("Speed") + QLatin1String(", ") +
        quoted("Time") + QLatin1String(" TEXT, ") + quoted("Date") + QLatin1String(" TEXT");
    const auto index = [](const char* name, const char* table, const char* columns,
                          bool unique = false) {
        return QLatin1String(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + quoted(name) +
               QLatin1String(" ON ") + quoted(table) + QLatin1String(" (") +
               QLatin1String(columns) + QLatin1Char(')');
    };
    return {
        QLatin1String("CREATE TABLE \"Header\" (") + text_columns(header_fields) + QLatin1Char(')'),
        QLatin1String("CREATE TABLE \"Radar\" (") + text_columns(radar_fields) + QLatin1Char(')'),
        QLatin1String("CREATE TABLE \"Veh_Data\" (") + veh_data + QLatin1Char(')'),
        QLatin1String("CREATE TABLE \"Summary\" (") + text_columns(summary_fields) +
            QLatin1Char(')'),
        // Exact: batch numbers that differ only in letter case are different batches.
        index("Header_Batch_Number", "Header", "\"Batch_Number\"", true),
        // Every index of Veh_Data leads with the batch; with the second column each summary
        // query reads only the index entries it counts, not the rows.
        index("Veh_Data_Batch_Number", "Veh_Data", "\"Batch_Number\", \"Speed\""),
        index("Veh_Data_Batch_Direction", "Veh_Data", "\"Batch_Number\", \"Veh_Direction\""),
        index("Veh_Data_Batch_Offset", "Veh_Data", "\"Batch_Number\", \"Offset\""),
    };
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
    QSqlQuery radar(connection.database());
    radar.prepare(QStringLiteral("INSERT INTO \"Radar\" (\"Radar_Mode\") VALUES (?)"));
    radar.addBindValue(QStringLiteral("MPH"));
    if (!radar.exec()) return fail(connection.failure(radar.lastError()));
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
    if (any_survey_table(connection, *tables)) return check_schema(connection, *tables);
    return create_schema(connection);
}

Result<Done, DatabaseFailure> prepare_database(const DatabaseLocation& location) {
    if (location.engine == Engine::SQLite && !QDir().mkpath(location.data_dir))
        return fail(DatabaseFailure{
            DatabaseProblem::CannotOpen, location.describe(),
            "its folder " + QDir::toNativeSeparators(location.data_dir).toLatin1().toStdString() +
                " cannot be created"});
    auto connection = Connection::open(location, /*create=*/true);
    if (!connection) return fail(std::move(connection).error());
    return ensure_schema(*connection);
}

}  // namespace quarvo
