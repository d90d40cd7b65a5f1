#pragma once

// The report's charts, drawn with QPainter on any paint device so that one drawing serves the
// window and the PDF: the speed histogram with the posted limit marked; the vehicles of each
// clock hour by direction with p50 and p85 as lines over them; and, for a survey longer than two
// days, the vehicles of each day and the average day.

#include <QRectF>

#include "report/rendering/chart_frame.h"
#include "report/survey/report.h"

class QPainter;

namespace quarvo {

// Each draws into `area` of the painter's device; sizes follow the device's resolution, so the
// same call fills a widget or a PDF page.
void draw_speed_histogram(QPainter& painter, const QRectF& area, const SurveyReport& report);
void draw_hourly_speeds(QPainter& painter, const QRectF& area, const SurveyReport& report);
void draw_daily_volume(QPainter& painter, const QRectF& area, const SurveyReport& report);
void draw_average_day(QPainter& painter, const QRectF& area, const SurveyReport& report);

enum class ReportChartKind { SpeedHistogram, HourlySpeeds, DailyVolume, AverageDay };
void draw_report_chart(QPainter& painter, const QRectF& area, ReportChartKind kind,
                       const SurveyReport& report);
// Where the chart's title, legend and plot go in `area`; none when it has nothing to draw.
std::optional<chart::ChartLayout> report_chart_layout(const QPainter& painter, const QRectF& area,
                                                      ReportChartKind kind,
                                                      const SurveyReport& report);

}  // namespace quarvo
