#pragma once

// The kinds of document a site's history is saved as (document_kinds.h): its JSON, its PDF,
// its figures as CSV and its workbook.

#include "report/document_kinds.h"
#include "report/site_history.h"

namespace quarvo {

const DocumentKinds<SiteHistory>& history_documents();

}  // namespace quarvo
