#pragma once

// A site's history as CSV: one record for each survey and group under a heading row, dates as
// YYYY-MM-DD, so that a spreadsheet reads every column as it is (RFC 4180 as csv_file.h has it).
// It replaces its file only once complete; failures are in the operator's words.

#include <QString>

#include "base/result.h"
#include "report/history/site_history.h"

namespace quarvo {

Result<Done, QString> write_history_csv(const SiteHistory& history, const QString& path);

}  // namespace quarvo
