#pragma once

// Before and after as a page: a form to choose the two surveys (and the study period), then what
// the comparison window shows: both surveys, the figures side by side with the differences and
// their intervals for all vehicles and each direction, the histograms, the notes, and the
// downloads.

#include <QByteArray>

#include <string>
#include <vector>

#include "report/comparison/compare_surveys.h"
#include "report/survey/study_period.h"
#include "web/page_frame.h"
#include "web/survey_list.h"

namespace quarvo::web {

struct CompareChoice {
    std::string before;  // as given, Latin-1; empty when not chosen yet
    std::string after;
    PeriodTexts period;
};

// The comparison, or none with the form alone and `message` (why there is none) above it; the
// surveys to choose from in the form's lists.
QByteArray compare_page(const PageFrame& frame, const CompareChoice& choice,
                        const SurveyComparison* comparison, const std::string& message,
                        const std::vector<ListedSurvey>& surveys);

}  // namespace quarvo::web
