#pragma once

// The summary statistics of a stored batch: one new Summary row, written through the bound
// fields of Data1 and stored by its commit. The last step of every import that stored a survey.

#include <string>

#include "base/operator.h"
#include "base/result.h"
#include "database/connection.h"
#include "database/data_source.h"
#include "database/database_failure.h"
#include "database/database_location.h"
#include "database/survey_import.h"
#include "database/vehicle_tally.h"
#include "dump/capture.h"

namespace quarvo {

enum class SummaryStatus {
    Stored,
    Refused,  // the header cannot be used: a posted limit too large, a start time or date unusable
    Failed,   // the database could not do its part
};

// Reads the batch, the posted speed, the radar mode and the start time and date from `header`;
// selects the batch's Veh_Data rows by exact batch number. Tells the operator only when no row
// could be stored, and leaves the default pointer. On a connection of its own, in a write
// transaction of its own.
SummaryStatus summary(const SurveyHeader& header, DataSource& Data1,
                      const DatabaseLocation& location, Operator& op);

// The same on `connection`, inside a write transaction its caller holds, the Summary row stored
// through Data1 on that connection. A header it cannot use is told to `op` (Refused, no row); a
// database failure is told to nobody but returned, for the caller to undo its transaction.
// With an exact `tally` of the batch's rows, the figures come from its counts, the same to the
// last character as the statements over the rows give them; otherwise from those statements.
Result<SummaryStatus, DatabaseFailure> summary(const SurveyHeader& header, DataSource& Data1,
                                               Connection& connection, Operator& op,
                                               const VehicleTally* tally = nullptr);

// " The summary of batch B was not stored.", told after what stopped it.
std::string summary_not_stored(const std::string& batch);

// The summary as an import's last step, in the import's transaction: stored with the survey or
// not at all, from the counts the import kept of its rows. `status` receives how it ended; Data1
// and `status` must outlive the import.
ImportStep summary_step(const SurveyHeader& header, DataSource& Data1, SummaryStatus& status);

}  // namespace quarvo
