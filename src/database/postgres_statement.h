#pragma once

// One statement run on the PostgreSQL driver's own connection with its values bound as the
// engine takes them: a text as a text, bytes as bytes. Qt's driver sends a QByteArray as the
// hexadecimal text of a bytea inside the statement, twice its size on the wire and several times
// its size in memory while it is built; here bytes go as they are.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

struct pg_conn;
struct pg_result;

namespace quarvo {

struct StatementValue {
    std::optional<std::string_view> value;  // none: null; a text is Latin-1
    bool bytes = false;
};

// Runs `sql`, whose places are $1, $2, ..., with `values` in order. None when the driver's own
// connection cannot be used (see engine_handles.h), or its encoding is not one a Latin-1 text
// can be sent in: the caller then takes Qt's way.
std::optional<Result<Done, DatabaseFailure>> run_on_server(Connection& connection,
                                                           const std::string& sql,
                                                           std::span<const StatementValue> values);

// A failure of a statement run on the driver's own connection, as Qt's driver reports one: the
// server's SQLSTATE and its message, a connection that is gone told as one that broke off.
DatabaseFailure server_failure(const Connection& connection, pg_conn* pg, const pg_result* result,
                               const char* what);

}  // namespace quarvo
