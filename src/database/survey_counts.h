#pragma once

// How many vehicle rows each stored survey has, kept beside the survey in a table of the system's
// own, so that a list of the surveys reads one row a survey instead of counting the vehicle rows
// of all of them. The import writes the count in its transaction, the deletion removes it with the
// survey, and the upgrade of an older database counts once what it already holds. The table is
// not one of the four: a database without it still serves, and a survey without a count (stored
// by a program that keeps none) is counted from its own rows.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"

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

// For a select over "Header" named `header`: the join that brings each survey's stored count, and
// the column "Vehicles" that holds it, null where the survey has none.
struct StoredCounts {
    QString join;
    QString column;
};
Result<StoredCounts, DatabaseFailure> stored_counts(Connection& connection, const char* header);

// The survey's vehicles: the count stored with it, read by stored_counts, or else its rows
// counted, by the index of its batch.
Result<std::size_t, DatabaseFailure> vehicles_of(Connection& connection, const std::string& batch,
                                                 const std::optional<std::string>& stored);

}  // namespace quarvo
