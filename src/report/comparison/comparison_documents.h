#pragma once

// The kinds of document a comparison of two surveys is saved as (document_kinds.h): its JSON,
// its PDF, its figures as CSV and its workbook.

#include "report/comparison/compare_surveys.h"
#include "report/rendering/document_kinds.h"

namespace quarvo {

const DocumentKinds<SurveyComparison>& comparison_documents();

}  // namespace quarvo
