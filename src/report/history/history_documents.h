#pragma once

// The kinds of document a site's history is saved as (document_kinds.h): its JSON, its PDF,
// its figures as CSV and its workbook.

#include "report/history/site_history.h"
#include "report/rendering/document_kinds.h"

namespace quarvo {

const DocumentKinds<SiteHistory>& history_documents();

}  // namespace quarvo
