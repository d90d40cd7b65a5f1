#pragma once

// A site's history as files: the PDF (the surveys, the figures of all vehicles and of each
// direction survey by survey, the charts, the notes) and the CSV, one record for each survey and
// group under a heading row, dates as YYYY-MM-DD, so that a spreadsheet reads every column as it
// is. Each replaces its file only once complete; failures are in the operator's words. The PDF
// needs a QGuiApplication.

#include <QString>

#include "dump/result.h"
#include "report/site_history.h"

namespace quarvo {

Result<Done, QString> write_history_pdf(const SiteHistory& history, const QString& path);
Result<Done, QString> write_history_csv(const SiteHistory& history, const QString& path);

}  // namespace quarvo
