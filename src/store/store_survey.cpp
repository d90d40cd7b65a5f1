#include "store/store_survey.h"

#include "report/survey/kept_survey_figures.h"

namespace quarvo {

StoreOutcome store_survey(const SurveyHeader& header, std::string_view capture,
                          const CaptureOrigin& origin, const DatabaseLocation& location,
                          DataSource& Data1, Operator& op) {
    StoreOutcome stored;
    stored.import = import_survey(
        header, capture, location, op,
        with_kept_figures(summary_step(header, Data1, stored.summary), header, capture), origin);
    return stored;
}

}  // namespace quarvo
