/*
 * Paints one of two charts, picked by the kind given at construction, straight from the shared
 * report at each repaint; nothing is cached, and the widget's shared pointer keeps the report
 * alive.
 */
#include "ui/report_chart.h"

#include <QPaintEvent>
#include <QPainter>

#include "report/report_charts.h"

namespace quarvo {

ReportChart::ReportChart(Kind kind, std::shared_ptr<const SurveyReport> report, QWidget* parent)
    : QWidget(parent), kind_(kind), report_(std::move(report)) {
    setMinimumSize(360, 200);
}

QSize ReportChart::sizeHint() const {
    return {560, 280};
}

void ReportChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // A 560 by 280 widget leaves 544 by 268 for the chart.
    const QRectF area = QRectF(rect()).adjusted(8, 6, -8, -6);
    if (kind_ == Kind::Histogram)
        draw_speed_histogram(painter, area, *report_);
    else
        draw_hourly_volume(painter, area, *report_);
}

}  // namespace quarvo
