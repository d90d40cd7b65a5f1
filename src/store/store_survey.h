#pragma once

// Storing a survey: the import of a finished capture with its header, followed in the import's
// transaction by the summary of its batch and then by the figures kept for its site's history.
// "Process Data To Database >>" and `quarvo import` both store through here, so that what they
// store and in what order cannot differ.

#include <string_view>

#include "base/operator.h"
#include "database/data_source.h"
#include "database/database_location.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "dump/capture_origin.h"
#include "summary/summary.h"

namespace quarvo {

struct StoreOutcome {
    ImportOutcome import;
    // How the summary ended; Failed where the import never came to it.
    SummaryStatus summary = SummaryStatus::Failed;
};

// The import (survey_import.h) with the summary written through Data1, then the survey's kept
// figures, as its last step. Every message goes to `op`, the summary's after the import's count.
// The capture is kept with the survey as its raw dump, described by `origin`.
StoreOutcome store_survey(const SurveyHeader& header, std::string_view capture,
                          const CaptureOrigin& origin, const DatabaseLocation& location,
                          DataSource& Data1, Operator& op);

}  // namespace quarvo
