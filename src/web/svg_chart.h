#pragma once

// A chart of the report, the comparison or the history as SVG, drawn by the same drawing code as
// the window and the PDF (QPainter on a QSvgGenerator), and as the image of a page: inline data,
// so that a page is worked out once, its charts with it.

#include <QByteArray>
#include <QRectF>
#include <QSize>

#include <functional>
#include <string>

class QPainter;

namespace quarvo::web {

using ChartDrawing = std::function<void(QPainter&, const QRectF&)>;

inline constexpr QSize chart_size{960, 420};

QByteArray svg_of(const ChartDrawing& draw, QSize size = chart_size);

// <img> of the chart, its alternative text `title` (Latin-1).
QByteArray chart_image(const ChartDrawing& draw, const std::string& title, const char* id);

}  // namespace quarvo::web
