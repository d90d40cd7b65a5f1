#pragma once

// A site's history as a PDF: the surveys, the figures of all vehicles and of each direction
// survey by survey, the charts, the notes. It replaces its file only once complete; failures are
// in the operator's words. Needs a QGuiApplication.

#include <QString>

#include "base/result.h"
#include "report/history/site_history.h"

namespace quarvo {

Result<Done, QString> write_history_pdf(const SiteHistory& history, const QString& path);

}  // namespace quarvo
