#pragma once

// A survey's report as a page: what the report window shows, section by section (the survey, its
// download and corrections, the figures, the charts, the speeds by hour, the speed classes, the
// hourly volume, the peak hours and quarter hours, the days, the histogram, the stored summary
// and the notes), the study period form, the downloads and the links to the site's history and
// to a comparison.

#include <QByteArray>

#include "report/survey/report.h"
#include "report/survey/study_period.h"
#include "web/page_frame.h"

namespace quarvo::web {

// "/surveys/060901-A": a batch's report page; the downloads add their extension.
std::string report_path(const std::string& batch);

QByteArray report_page(const PageFrame& frame, const SurveyReport& report,
                       const PeriodTexts& period);

}  // namespace quarvo::web
