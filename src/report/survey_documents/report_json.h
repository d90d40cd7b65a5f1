#pragma once

// The report's figures as one JSON object, for scripts: what `quarvo report BATCH` prints.

#include <string>

#include "report/rendering/figure_table.h"
#include "report/survey/report.h"

namespace quarvo {

// UTF-8 JSON with a line end after it. Speeds are numbers in the report's unit; means,
// deviations and shares carry one decimal, as the report shows them; a figure that does not
// apply is null.
std::string report_json(const SurveyReport& report);

// The entry of one group in the report's "groups": its vehicles and every speed figure.
std::string group_json(const SurveyReport& report, ReportDirection direction);
// The same from the report's figure table (survey_figure_table).
std::string group_json(const SurveyReport& report, const FigureTable& figures,
                       ReportDirection direction);

// The study period's parts as its options give them (null when not given), its vehicles beside
// the survey's, and whether it has few measured vehicles.
std::string period_json(const SurveyReport& report);

}  // namespace quarvo
