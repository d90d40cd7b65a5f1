#pragma once

// A site's history as one JSON object, as `quarvo history` prints it:
// {"site": TEXT or null, "chosen": [BATCH, ...] or null, "period": {"from", "to", "hours",
// "days"}, "surveys": [{"batch", "location", "first_day", "last_day", "days", "vehicles",
// "average_daily_traffic", "unit", "posted_limit", "groups": [{"direction", "vehicles",
// "measured", "mean", "p50", "p85", "over_limit": {"vehicles", "percent"}, "few_vehicles"}]}]}.
// Each figure is printed as the report's JSON prints it (mean, shares and the average daily
// traffic with one decimal, p50 and p85 as they are), so that a survey's entry reads as its
// `quarvo report` does.

#include <string>

#include "report/history/site_history.h"

namespace quarvo {

std::string history_json(const SiteHistory& history);

}  // namespace quarvo
