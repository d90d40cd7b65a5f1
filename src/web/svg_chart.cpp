#include "web/svg_chart.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

#include "web/html.h"

namespace quarvo::web {

QByteArray svg_of(const ChartDrawing& draw, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // One pixel at 96 dpi is the drawing code's unit, as on a screen.
    svg.setResolution(96);
    QPainter painter(&svg);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    // A margin as around a chart of the window, so that no title or label meets the edge.
    constexpr qreal margin = 14;
    draw(painter, QRectF(QPointF(0, 0), size).adjusted(margin, margin, -margin, -margin));
    painter.end();
    return bytes;
}

QByteArray chart_image(const ChartDrawing& draw, const std::string& title, const char* id) {
    Html html;
    html.empty("img",
               {{"id", id},
                {"class", "chart"},
                {"alt", title},
                {"src", "data:image/svg+xml;base64," + svg_of(draw).toBase64().toStdString()}});
    return html.take();
}

}  // namespace quarvo::web
