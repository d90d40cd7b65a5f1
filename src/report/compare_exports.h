#pragma once

// A comparison's files: the PDF (the surveys, the figures of each direction side by side with
// their differences, both histograms on one chart, the notes) and the CSV of its figures (RFC
// 4180 as csv_file.h has it, under Section, Figure, Direction, Before, After, Difference,
// Low (95 %), High (95 %), Unit). Each replaces its file only once complete; failures are in the
// operator's words. The PDF needs a QGuiApplication.

#include <QString>

#include "dump/result.h"
#include "report/compare_surveys.h"

namespace quarvo {

Result<Done, QString> write_comparison_pdf(const SurveyComparison& comparison, const QString& path);
Result<Done, QString> write_comparison_csv(const SurveyComparison& comparison, const QString& path);

}  // namespace quarvo
