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

// The server's notices on a QPSQL connection ("WARNING: terminating connection due to immediate
// shutdown command") are dropped instead of going to standard error through libpq's default
// notice processor: what they announce, the failure that follows says in our words.
void drop_server_notices(const QSqlDatabase& database);

// Opens a QPSQL connection. A notice that comes while the connection is being made (a server
// shutting down says so to the sessions it is starting) libpq writes on standard error before
// there is a connection to ask otherwise: standard error is put aside meanwhile, if the program
// asked for that (standard_error_aside.h).
bool open_server_connection(QSqlDatabase& database);

}  // namespace quarvo
