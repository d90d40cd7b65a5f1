#pragma once

// A site's history as a workbook (xlsx_book.h): the site and its study period, the surveys one
// row each (all vehicles), the figures of each survey and group, the notes, and native charts of
// p85 and the mean by survey (a pair of series for each speed unit), of the share over the limit
// and of the vehicles.

#include <QString>

#include "base/result.h"
#include "report/history/site_history.h"

namespace quarvo {

// The file appears at `path` only when complete; failures are in the operator's words.
Result<Done, QString> write_history_workbook(const SiteHistory& history, const QString& path);

}  // namespace quarvo
