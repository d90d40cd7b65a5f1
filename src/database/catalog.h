#pragma once

// What a survey database holds, as its engine's own catalogue tells it: the tables, their fields
// and their indexes, for the checks of the schema and the upgrades of older databases.

#include <QString>
#include <QStringList>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

namespace quarvo {

Result<QStringList, DatabaseFailure> table_names(Connection& connection);
Result<QStringList, DatabaseFailure> field_names(Connection& connection, const char* table);
Result<QStringList, DatabaseFailure> index_names(Connection& connection, const char* table);

// SQLite resolves names without regard to case; PostgreSQL keeps quoted names exactly.
bool names_match(const Connection& connection, const QString& a, const char* b);
bool listed(const Connection& connection, const QStringList& names, const char* name);

}  // namespace quarvo
