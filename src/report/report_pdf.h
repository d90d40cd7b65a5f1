#pragma once

// The survey report as a PDF: the survey, the figures and the notes on the first A4 page, both
// charts and the stored survey summary on the second. Needs a QGuiApplication (the offscreen
// platform will do).

#include <QString>

#include <string>

#include "dump/result.h"
#include "report/report.h"

namespace quarvo {

// Replaces `path` only once the whole PDF is written. The failure is in the operator's words.
Result<Done, std::string> write_report_pdf(const SurveyReport& report, const QString& path);

}  // namespace quarvo
