#pragma once

// A survey's figures as a site's history shows them, taken from its report, and kept with the
// survey (database/kept_figures.h) by whatever writes it: the import, the summary computed again
// and a correction of the header each run keep_survey_figures inside their transaction, so that
// the figures kept are those of the survey as it is stored, or nothing of the change is.

#include <string>
#include <string_view>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/kept_figures.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "report/survey/report.h"

namespace quarvo {

// The report's own figures, for all vehicles and each direction: nothing is worked out here.
KeptFigures survey_figures(const SurveyReport& report);

// The Header fields of `header` that decide the figures.
FiguresSource figures_source_of(const StoredRow& header);

// Works the batch's report out on `connection` (the whole survey, no study period) and keeps its
// figures in place of any; inside the caller's write transaction, whose failure it hands back for
// the caller to undo it. A batch that is not stored keeps none; a database without the table of
// kept figures is left as it is, and nothing is worked out for it.
Result<Done, DatabaseFailure> keep_survey_figures(Connection& connection, const std::string& batch);

// The figures of the survey an import of `capture` stores, from its records as the import makes
// its Veh_Data rows of them (the same texts, in the same order, read by the same report); none
// when a record cannot be stored, as the import then stores no vehicle row.
std::optional<KeptFigures> figures_of_records(const SurveyHeader& header, std::string_view capture);

// `first` (the summary), then the survey's figures kept, as one last step of the import of
// `capture` with `header`. The figures are worked out from the records on a thread of their own
// while the import writes its rows, so that they cost the import next to nothing; the step keeps
// them once the stored Header row is found to be the one they were worked out from, and works
// them out again from the stored rows (keep_survey_figures) otherwise. `capture` must outlive the
// step.
ImportStep with_kept_figures(ImportStep first, const SurveyHeader& header,
                             std::string_view capture);

}  // namespace quarvo
