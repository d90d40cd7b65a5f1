#include "ui/documents/report_chart_widget.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace quarvo {

ReportChart::ReportChart(Draw draw, QWidget* parent) : QWidget(parent), draw_(std::move(draw)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize ReportChart::sizeHint() const {
    return {560, 280};
}

// Small enough for a 1024 x 768 screen with three charts stacked; the drawing lays itself out.
QSize ReportChart::minimumSizeHint() const {
    return {280, 150};
}

QRectF ReportChart::drawing_area() const {
    return QRectF(rect()).adjusted(8, 6, -8, -6);
}

void ReportChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    draw_(painter, drawing_area());
}

}  // namespace quarvo
