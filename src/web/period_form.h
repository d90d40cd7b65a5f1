#pragma once

// The study period of a page: the report's --from, --to, --hours, --days and --free-flow as the
// query's fields "from", "to", "hours", "days" and "free_flow", read by the report's own reader,
// and the form that asks for them.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "report/survey/study_period.h"
#include "web/html.h"
#include "web/web_request.h"

namespace quarvo::web {

// The texts of the query's period fields; a field left empty is not given.
PeriodTexts period_texts_of(const WebRequest& request);
// The period, or the report's refusal of a field ("--hours 25:00 is not ...").
Result<StudyPeriod, std::string> period_of(const WebRequest& request);

// The form, its fields holding `texts`, after the fields that `leading` writes (the surveys of a
// comparison, a site's location); a GET to `action`.
void period_form(Html& html, const std::string& action, const PeriodTexts& texts,
                 const std::function<void(Html&)>& leading = {},
                 const char* button = "Work out over this period");

// "&from=...&to=..." for the fields given, to keep the period in a page's links.
std::string period_query(const PeriodTexts& texts);

}  // namespace quarvo::web
