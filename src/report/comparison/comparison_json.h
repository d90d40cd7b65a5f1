#pragma once

// A comparison as one JSON object, for scripts: what `quarvo compare` prints.

#include <string>

#include "report/comparison/compare_surveys.h"

namespace quarvo {

// {"before": R, "after": R, "groups": [...], "notes": [...]}, R being each survey's batch,
// posted limit, unit and its report's "groups". Differences and their intervals carry two
// decimals, shares are in per cent; a difference that is not computed is null. A line end
// follows.
std::string comparison_json(const SurveyComparison& comparison);

}  // namespace quarvo
