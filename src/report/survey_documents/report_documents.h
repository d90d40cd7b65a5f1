#pragma once

// The kinds of document a survey report is saved as (document_kinds.h): its JSON, its PDF, its
// vehicle records as CSV with its figures beside them, and its workbook.

#include "report/rendering/document_kinds.h"
#include "report/survey/report.h"

namespace quarvo {

const DocumentKinds<SurveyReport>& report_documents();

}  // namespace quarvo
