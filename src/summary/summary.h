#pragma once

// The summary statistics of a stored batch: one new Summary row, written through the bound
// fields of Data1 and stored by its commit. The last step of every import that stored a survey.

#include "database/data_source.h"
#include "database/database_location.h"
#include "dump/capture.h"
#include "dump/operator.h"

namespace quarvo {

enum class SummaryStatus {
    Stored,
    Refused,  // the header cannot be used: a posted limit too large, a start time or date unusable
    Failed,   // the database could not do its part
};

// Reads the batch, the posted speed, the radar mode and the start time and date from `header`;
// selects the batch's Veh_Data rows by exact batch number. Tells the operator only when no row
// could be stored, and leaves the default pointer.
SummaryStatus summary(const SurveyHeader& header, DataSource& Data1,
                      const DatabaseLocation& location, Operator& op);

}  // namespace quarvo
