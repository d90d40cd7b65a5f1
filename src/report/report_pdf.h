#pragma once

// The survey report as a PDF of A4 pages: the survey, the figures and the notes first; then the
// charts, the vehicles and speeds of each clock hour, the days, and the stored survey summary.
// Needs a QGuiApplication (the offscreen platform will do).

#include <QString>

#include "dump/result.h"
#include "report/report.h"

namespace quarvo {

// Replaces `path` only once the whole PDF is written. The failure is in the operator's words.
Result<Done, QString> write_report_pdf(const SurveyReport& report, const QString& path);

}  // namespace quarvo
