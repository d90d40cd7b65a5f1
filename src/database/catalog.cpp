#include "database/catalog.h"

#include <QSqlRecord>

#include <vector>

#include "database/query.h"
#include "database/statement.h"

namespace quarvo {
namespace {

Result<QStringList, DatabaseFailure> names_of(Connection& connection, const QString& select,
                                              const std::vector<QVariant>& parameters = {}) {
    Statement query(connection);
    query.set_forward_only();
    if (!query.prepare(select)) return fail(connection.failure(query.error()));
    for (std::size_t i = 0; i < parameters.size(); ++i)
        query.bind(static_cast<int>(i), parameters[i]);
    if (!query.exec()) return fail(connection.failure(query.error()));
    QStringList names;
    while (query.next()) names << query.value(0).toString();
    if (query.error().isValid()) return fail(connection.failure(query.error()));
    return names;
}

}  // namespace

Result<QStringList, DatabaseFailure> table_names(Connection& connection) {
    return names_of(connection,
                    connection.engine() == Engine::SQLite
                        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                        // The catalog lists every table, also those the account has no right
                        // on, which information_schema leaves out.
                        : QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN "
                                         "pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE n.nspname = current_schema() AND c.relkind IN "
                                         "('r', 'p', 'v', 'm', 'f')"));
}

Result<QStringList, DatabaseFailure> field_names(Connection& connection, const char* table) {
    Statement query(connection);
    // Read forward only, the driver does not ask the server for each column's table.
    query.set_forward_only();
    if (!query.exec(QLatin1String("SELECT * FROM ") + quoted(table) + QLatin1String(" LIMIT 0")))
        return fail(connection.failure(query.error()));
    QStringList names;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
    return names;
}

Result<QStringList, DatabaseFailure> index_names(Connection& connection, const char* table) {
    return names_of(connection,
                    connection.engine() == Engine::SQLite
                        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                         "tbl_name = ? COLLATE NOCASE")
                        : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                         "current_schema() AND tablename = ?"),
                    {text_parameter(table)});
}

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

}  // namespace quarvo
