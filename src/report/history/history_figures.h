#pragma once

// A site's history: each survey's kept figures as one table (kept_figure_table), which every
// output renders, and the texts it shows, the same rows for the window and the PDF. Texts are
// Latin-1, as the stored ones are.

#include <string>
#include <vector>

#include "report/history/site_history.h"
#include "report/rendering/figure_table.h"
#include "report/survey/report.h"

namespace quarvo {

using HistoryRow = std::vector<std::string>;

// "Site history: Elm Street", "History of 3 chosen surveys".
std::string history_title(const SiteHistory& history);
// "4 surveys from 06/09/2001 to 06/16/2002": what the history spans.
std::string history_subtitle(const SiteHistory& history);
// What the figures are worked out over; empty for the whole of each survey.
std::string history_period_heading(const SiteHistory& history);

// One row a survey: batch, location, first and last day, days, vehicles, average daily traffic,
// posted limit, unit, and how its download ended ("complete", "ended early (line lost)").
HistoryRow history_survey_headings();
std::vector<HistoryRow> history_survey_rows(const SiteHistory& history);

// The figures kept of a survey (its report's, kept_survey_figures.h), a column for each of its
// groups in the order kept (all vehicles, then each direction): vehicles, measured, average daily
// traffic, mean, p50, p85, over the limit with its share, the compliance (at or under it) with
// its share, whether it has few vehicles, and the free-flowing vehicles, their mean, p50, p85 and
// share over the limit (none for unknown direction). Every output of the history renders them
// from here.
FigureTable kept_figure_table(const KeptFigures& figures);

// One row a survey for one group: batch, first day, vehicles, measured, average daily traffic,
// mean, p50, p85, unit, over the limit and the compliance with their shares, few vehicles, then
// the free-flowing vehicles' figures.
HistoryRow history_group_headings();
std::vector<HistoryRow> history_group_rows(const SiteHistory& history, ReportDirection direction);

// What a reader needs to know to read the figures right: the surveys chosen, the units, the
// posted limits, the surveys whose download ended early, the surveys the charts leave out, the
// few vehicles, where the figures come from.
std::vector<std::string> history_notes(const SiteHistory& history);

// "mph", "km/h", "unit unknown": a unit as the charts and notes name it.
std::string unit_words(const std::string& unit);

}  // namespace quarvo
