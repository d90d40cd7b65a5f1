#pragma once

// A comparison as a workbook (xlsx_book.h): both surveys, the figures of all vehicles and each
// direction side by side with the differences (after minus before) and their 95 % intervals,
// both speed histograms as shares, and the notes; the histograms drawn on one native chart.

#include <QString>

#include "base/result.h"
#include "report/comparison/compare_surveys.h"

namespace quarvo {

// The file appears at `path` only when complete; failures are in the operator's words.
Result<Done, QString> write_comparison_workbook(const SurveyComparison& comparison,
                                                const QString& path);

}  // namespace quarvo
