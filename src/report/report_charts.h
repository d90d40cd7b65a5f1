#pragma once

// The report's two charts, drawn with QPainter on any paint device so that one drawing serves the
// window and the PDF: the speed histogram with the posted limit marked, and the vehicles per clock
// hour by direction.

#include <QRectF>

#include "report/report.h"

class QPainter;

namespace quarvo {

// Each draws into `area` of the painter's device; sizes follow the device's resolution, so the
// same call fills a widget or a PDF page.
void draw_speed_histogram(QPainter& painter, const QRectF& area, const SurveyReport& report);
void draw_hourly_volume(QPainter& painter, const QRectF& area, const SurveyReport& report);

}  // namespace quarvo
