#pragma once

// The comparison's chart: both speed histograms on one chart, as shares of each survey's measured
// vehicles, so that surveys of different lengths compare; each posted limit marked.

#include <QRectF>

#include "report/comparison/compare_surveys.h"
#include "report/rendering/chart_frame.h"

class QPainter;

namespace quarvo {

void draw_compared_histograms(QPainter& painter, const QRectF& area,
                              const SurveyComparison& comparison);
// Where its title, legend and plot go; none when neither survey has a measured speed.
std::optional<chart::ChartLayout> compared_histograms_layout(const QPainter& painter,
                                                             const QRectF& area,
                                                             const SurveyComparison& comparison);

}  // namespace quarvo
