#pragma once

// PostgreSQL: what may be done to a stored survey, held by the server itself, so that an office's
// account can do through psql no more than its role lets it do through quarvo
// (packaging/postgresql-roles.sql):
//   - a survey's rows (its vehicles, count, raw dump, summary, kept figures, kept digest and
//     corrections) are added only in the transaction that stores its Header row; to a survey
//     stored before, only an account that may correct surveys adds anything, and only to its
//     summary, kept figures, kept digest and corrections;
//   - of its Header row only the correctable fields change (schema.h); its other rows never
//     change in place once the transaction that stored it is over, its corrections not even
//     in it;
//   - its rows go only with the survey, in the transaction that deletes its Header row; its
//     summary, kept figures and kept digest also when an account that may correct it works them
//     out again.
// Triggers on the Header and on every table of ours hold these rules, with a table of the
// transaction that stored or deleted each Header row, which only the guard's own functions read
// and write, as the tables' owner: row security shuts every other account out of it. The owner,
// who makes the tables and brings them up to date, is not held. SQLite has no accounts and no
// guard.

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

namespace quarvo {

inline constexpr const char* survey_transactions_table = "Survey_Transactions";

// Whether a part of this version's guard is missing from the database's tables; false on SQLite.
Result<bool, DatabaseFailure> guard_outdated(Connection& connection);

// The missing parts added, the guard's functions made as this version has them; the account must
// own the tables.
Result<Done, DatabaseFailure> install_guard(Connection& connection);

}  // namespace quarvo
