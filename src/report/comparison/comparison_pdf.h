#pragma once

// A comparison as a PDF: the surveys, the figures of each direction side by side with their
// differences, both histograms on one chart, the notes. It replaces its file only once complete;
// failures are in the operator's words. Needs a QGuiApplication.

#include <QString>

#include "base/result.h"
#include "report/comparison/compare_surveys.h"

namespace quarvo {

Result<Done, QString> write_comparison_pdf(const SurveyComparison& comparison, const QString& path);

}  // namespace quarvo
