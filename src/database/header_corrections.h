#pragma once

// Every correction made to a stored survey's header, kept beside it in a table of the system's
// own: when, which field, its old and its new value, in the order they were made. The edit
// writes them in its transaction; the deletion removes them with the survey. A database without
// the table still serves for reading: its surveys have no corrections.

#include <QString>

#include <string>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/download_facts.h"

namespace quarvo {

inline constexpr const char* header_corrections_table = "Header_Corrections";

QString header_corrections_creation();

Result<bool, DatabaseFailure> corrections_kept(Connection& connection);

// After the batch's earlier corrections. A database without the table refuses them, naming it.
Result<Done, DatabaseFailure> store_corrections(Connection& connection, const std::string& batch,
                                                const std::vector<HeaderCorrection>& corrections);
Result<Done, DatabaseFailure> remove_corrections(Connection& connection, const std::string& batch);

// In the order they were made.
Result<std::vector<HeaderCorrection>, DatabaseFailure> stored_corrections(Connection& connection,
                                                                          const std::string& batch);

}  // namespace quarvo
