#pragma once

// The summary of a batch already stored, computed again: for a batch whose summary is missing,
// or was stored from a header since corrected.

#include <string>

#include "base/operator.h"
#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"
#include "database/survey_edit.h"
#include "database/survey_import.h"

namespace quarvo {

enum class RecomputeStatus {
    Stored,
    NotStored,  // no Header row holds the batch number
    Refused,    // the summary cannot use the stored header
    Failed,     // the database could not do its part
};

// The inputs come from the batch's Header row: the posted speed as Violation_Alert holds it, the
// radar mode, the start time and date. In one write transaction the batch's Summary rows are
// replaced by the one computed. A refusal or a failure is told to `op` and changes nothing;
// NotStored is told to nobody. `then`, when given, is the caller's step of the same transaction,
// run once the summary is stored (the figures kept of the survey, which the summary cannot
// compute itself); its failure undoes the whole transaction.
RecomputeStatus recompute_summary(const DatabaseLocation& location, const std::string& batch,
                                  Operator& op, const ImportStep& then = {});

// The same on a connection whose write transaction the caller holds and ends; a refusal is told
// to `op`.
Result<RecomputeStatus, DatabaseFailure> replace_summary(Connection& connection,
                                                         const DatabaseLocation& location,
                                                         const std::string& batch, Operator& op,
                                                         const ImportStep& then = {});

// The last step of a correction of the batch's header (survey_edit.h): its summary computed again
// from the corrected Header row, and then `then` (the figures kept of the survey), stored with
// the corrections or not at all.
EditStep summary_after_edit(const DatabaseLocation& location, const std::string& batch,
                            const ImportStep& then = {});

}  // namespace quarvo
