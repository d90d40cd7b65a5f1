#pragma once

// The survey report as a PDF of A4 pages: the survey, the figures and the notes first; then the
// charts, the busiest clock hour and the peak hours, the vehicles and speeds of each clock hour,
// the days with the weekdays and weekends, the stored survey summary, the vehicles per quarter
// hour and the speed classes by hour, on pages turned to landscape where the classes are many.
// Needs a QGuiApplication (the offscreen platform will do).

#include <QString>

#include "base/result.h"
#include "report/survey/report.h"

namespace quarvo {

// Replaces `path` only once the whole PDF is written. The failure is in the operator's words.
Result<Done, QString> write_report_pdf(const SurveyReport& report, const QString& path);

}  // namespace quarvo
