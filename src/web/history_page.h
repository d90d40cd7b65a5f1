#pragma once

// A site's history as a page: a form for the location (and the study period), then what the
// history window shows: the surveys, the figures of each for all vehicles and each direction,
// the charts, the notes, and the downloads.

#include <QByteArray>

#include <string>

#include "report/history/site_history.h"
#include "report/survey/study_period.h"
#include "web/page_frame.h"

namespace quarvo::web {

QByteArray history_page(const PageFrame& frame, const std::string& location,
                        const PeriodTexts& period, const SiteHistory* history,
                        const std::string& message);

}  // namespace quarvo::web
