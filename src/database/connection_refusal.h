#pragma once

// Why a PostgreSQL server could not be connected to, in the operator's words.

#include <QString>

#include <string>

#include "database/database_location.h"

namespace quarvo {

// From libpq's message, which tells of each host and address it tried: the causes an office
// meets (the server's certificate, the host name it is made out to, the server's refusal of a
// connection without encryption, a password, a standby that takes no writes) said plainly, and
// libpq's own words for any other. One line.
std::string connection_refusal(const QString& libpq_message, const DatabaseLocation& location);

}  // namespace quarvo
