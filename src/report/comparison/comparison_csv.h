#pragma once

// A comparison's figures as CSV (RFC 4180 as csv_file.h has it, under Section, Figure, Direction,
// Before, After, Difference, Low (95 %), High (95 %), Unit). It replaces its file only once
// complete; failures are in the operator's words.

#include <QString>

#include "base/result.h"
#include "report/comparison/compare_surveys.h"

namespace quarvo {

Result<Done, QString> write_comparison_csv(const SurveyComparison& comparison, const QString& path);

}  // namespace quarvo
