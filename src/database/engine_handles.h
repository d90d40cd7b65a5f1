#pragma once

// The engines' own connections behind Qt's drivers, for what the drivers do not offer: SQLite's
// settings, statements bound without Qt's conversions, and PostgreSQL's COPY.
//
// Calling an engine library on a driver's handle is sound only when the driver uses that same
// library. Debian's Qt drivers use the system's SQLite and libpq, which this program links too;
// Qt's Windows builds carry a copy of SQLite inside the driver and load a libpq of their own, so
// there the build leaves QUARVO_DRIVERS_SHARE_ENGINES unset, drivers_share_engines() is false, and
// the writers take Qt's own way.

class QSqlDatabase;
struct sqlite3;
struct pg_conn;

namespace quarvo {

bool drivers_share_engines();

// None when the connection is not an open QSQLITE one.
sqlite3* sqlite_handle(const QSqlDatabase& database);
// None when the connection is not an open QPSQL one, or without shared engines.
pg_conn* postgres_handle(const QSqlDatabase& database);
// The socket of an open QPSQL connection; -1 when there is none or it cannot be known.
int postgres_socket(const QSqlDatabase& database);

}  // namespace quarvo
