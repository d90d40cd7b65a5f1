#pragma once

// A site's history drawn with QPainter on any paint device, so that one drawing serves the window
// and the PDF: each survey at its middle on a time axis of dates. The speeds chart draws p85 and
// the mean by survey, a pair of lines for each speed unit, the first unit on the left axis and a
// second on the right, each axis titled with its unit, so that km/h and mph are never read on one
// scale; the share chart draws the share over each survey's own posted limit; the volume chart
// draws each survey's vehicles as a bar across its days, and its average daily traffic. A survey
// of fewer than 50 measured vehicles has a hollow mark.

#include <QRectF>

#include "report/history/site_history.h"
#include "report/survey/report.h"

class QPainter;

namespace quarvo {

enum class HistoryChartKind { Speeds, OverLimit, Volumes };

void draw_history_chart(QPainter& painter, const QRectF& area, HistoryChartKind kind,
                        const SiteHistory& history,
                        ReportDirection direction = ReportDirection::All);

// The chart's title, as the window's tooltips and the PDF name it.
QString history_chart_title(HistoryChartKind kind, const SiteHistory& history,
                            ReportDirection direction);

}  // namespace quarvo
