#pragma once

// A failure that libpq reports on a driver's connection (engine_handles.h), told as Qt's driver
// tells one, so that the operator reads the same words whichever way the statement went: the
// server's SQLSTATE and its message, and a connection that is gone as one that broke off.

#include "database/connection.h"
#include "database/database_failure.h"

struct pg_conn;
struct pg_result;

namespace quarvo {

// `result` may be none: the failure is then the connection's own. `what` is the driver's
// first words ("Unable to copy the rows").
DatabaseFailure server_failure(const Connection& connection, pg_conn* pg, const pg_result* result,
                               const char* what);

}  // namespace quarvo
