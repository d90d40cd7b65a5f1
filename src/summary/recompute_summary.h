#pragma once

// The summary of a batch already stored, computed again: for a batch whose summary is missing,
// or was stored from a header since corrected.

#include <string>

#include "database/database_location.h"
#include "database/survey_import.h"
#include "dump/operator.h"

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

}  // namespace quarvo
