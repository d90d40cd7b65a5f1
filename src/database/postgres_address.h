#pragma once

// A postgresql:// address read as libpq's documentation defines its connection URI,
//     postgresql://[USER@][HOST[:PORT][,HOST[:PORT]...]][/DBNAME][?KEY=VALUE[&KEY=VALUE...]]
// each part percent-decoded, an IPv6 address in brackets; and written back for messages. Only the
// options an office needs are taken; a password, in the user part or as an option, never is.

#include <QString>

#include <span>
#include <string>

#include "base/result.h"
#include "database/database_location.h"

namespace quarvo {

// Fills the PostgreSQL parts of `location`; why the address cannot be used, in the operator's
// words, never repeating a password.
Result<Done, std::string> read_postgres_address(const QString& address, DatabaseLocation& location);

// The address of `location`, written as read_postgres_address reads it.
std::string postgres_address_text(const DatabaseLocation& location);

// The options an address may hold after its database name, beside host, port, user and dbname.
std::span<const char* const> address_option_keys();

// A part of an address as a message shows it: percent-encoded where it is not plain, so that a
// control character is never written out as it is.
std::string address_part_shown(const QString& part);

// A value as libpq's key=value connection string takes it: in single quotes, with a backslash
// before each quote and backslash.
QString conninfo_quoted(const QString& value);

}  // namespace quarvo
