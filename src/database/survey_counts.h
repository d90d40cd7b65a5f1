#pragma once

// How many vehicle rows each stored survey has, kept beside the survey in a table of the system's
// own, so that a list of the surveys reads one row a survey instead of counting the vehicle rows
// of all of them. The import writes the count in its transaction, the deletion removes it with the
// survey, and the upgrade of an older database counts once what it already holds. The table is
// not one of the four: a database without it still serves, and a survey without a count (stored
// by a program that keeps none) is counted from its own rows.

#include <QString>

#include <cstddef>
#include <string>

#include "database/connection.h"
#include "database/database_failure.h"
#include "dump/result.h"

namespace quarvo {

inline constexpr const char* vehicle_counts_table = "Survey_Vehicles";

// The table, and the statement that fills it from the surveys already stored.
QString vehicle_counts_creation();
QString vehicle_counts_fill();

// Whether the database keeps the counts.
Result<bool, DatabaseFailure> counts_kept(Connection& connection);

// The batch's count, in place of any it had; nothing where the counts are not kept.
Result<Done, DatabaseFailure> store_vehicle_count(Connection& connection, const std::string& batch,
                                                  std::size_t vehicles);
Result<Done, DatabaseFailure> remove_vehicle_count(Connection& connection,
                                                   const std::string& batch);

// An expression, in a select over "Header" named `header`, for the vehicles of its survey.
Result<QString, DatabaseFailure> vehicles_of_header(Connection& connection, const char* header);

}  // namespace quarvo
