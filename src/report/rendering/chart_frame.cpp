#include "report/rendering/chart_frame.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "dump/values.h"

namespace quarvo::chart {
namespace {

QString tick_text(double value, const QString& suffix) {
    return QString::fromStdString(number_text(value)) + suffix;
}

qreal mark_width(const LegendEntry& e, qreal box) {
    return e.mark == Mark::DashedLine || e.mark == Mark::Line ? box * 1.8 : box;
}

// The widest of the axis's tick labels.
qreal labels_width(const QFontMetricsF& metrics, const Axis& axis) {
    qreal widest = 0;
    for (double tick = 0; tick <= axis.top + axis.step / 2; tick += axis.step)
        widest = std::max(widest, metrics.horizontalAdvance(tick_text(tick, axis.suffix)));
    return widest;
}

void draw_ticks(QPainter& painter, const Plot& plot, const Axis& axis, bool right) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal s = plot.scale;
    const qreal width = labels_width(metrics, axis);
    for (double tick = 0; tick <= axis.top + axis.step / 2; tick += axis.step) {
        const qreal y = plot.area.bottom() - tick / axis.top * plot.area.height();
        if (!right) {
            painter.setPen(QPen(grid_colour, s));
            painter.drawLine(QPointF(plot.area.left(), y), QPointF(plot.area.right(), y));
        }
        painter.setPen(Qt::black);
        const qreal x = right ? plot.area.right() + 6 * s : plot.area.left() - 6 * s - width;
        const Qt::Alignment align = (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        painter.drawText(QRectF(x, y - metrics.height() / 2, width, metrics.height()),
                         static_cast<int>(align.toInt()), tick_text(tick, axis.suffix));
    }
}

void draw_legend_entry(QPainter& painter, const LegendEntry& e, const QRectF& room, qreal s) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal box = metrics.height() * 0.7;
    const qreal middle = room.center().y();
    const qreal mark = mark_width(e, box);
    if (e.mark == Mark::DashedLine || e.mark == Mark::Line) {
        painter.setPen(
            QPen(e.colour, 1.5 * s, e.mark == Mark::Line ? Qt::SolidLine : Qt::DashLine));
        painter.drawLine(QPointF(room.left(), middle), QPointF(room.left() + mark, middle));
    } else {
        fill_bar(painter, QRectF(room.left(), middle - box / 2, box, box), e.colour,
                 e.mark == Mark::Hatched);
    }
    painter.setPen(Qt::black);
    const QRectF words(room.left() + mark + 3 * s, room.top(), room.width() - mark - 3 * s,
                       room.height());
    painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(e.words, Qt::ElideRight, words.width()));
}

// Up the side of the plot, read from below, or along the bottom; cut with "..." to its room.
void draw_axis_title(QPainter& painter, const QRectF& room, const QString& words, bool upright) {
    if (words.isEmpty() || room.isEmpty()) return;
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.setPen(Qt::black);
    if (!upright) {
        // Wrapped over the lines the layout gave it, never cut.
        painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, words);
        return;
    }
    painter.save();
    painter.translate(room.center());
    painter.rotate(-90);
    const QRectF along(-room.height() / 2, -room.width() / 2, room.height(), room.width());
    painter.drawText(along, Qt::AlignCenter,
                     metrics.elidedText(words, Qt::ElideRight, along.width()));
    painter.restore();
}

}  // namespace

qreal scale_of(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device == nullptr ? 1.0 : device->logicalDpiY() / 96.0;
}

QFont font(qreal points, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

Axis axis_for(double largest, const QString& suffix) {
    // Headroom above the tallest bar keeps its label clear of the frame.
    const double wanted = std::max(largest, 0.0) * 1.12;
    double step = 1;
    if (wanted > 0) {
        const double rough = wanted / 5;
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        step = 10 * power;
        for (double factor : {1.0, 2.0, 5.0})
            if (rough <= factor * power) {
                step = factor * power;
                break;
            }
        step = std::max(1.0, step);
    }
    return {std::max(step, std::ceil(wanted / step) * step), step, suffix};
}

ChartLayout layout_chart(const QPainter& painter, const QRectF& area, const ChartPlan& plan) {
    const qreal s = scale_of(painter);
    ChartLayout layout;
    const QFontMetricsF title_metrics(font(9, true), painter.device());
    const qreal title_width = std::min(area.width(), title_metrics.horizontalAdvance(plan.title));
    layout.title = QRectF(area.left(), area.top(), title_width, title_metrics.height());

    const QFontMetricsF metrics(font(7), painter.device());
    const qreal box = metrics.height() * 0.7;
    const qreal gap = 10 * s;
    std::vector<qreal> widths;
    qreal total = 0;
    for (const LegendEntry& e : plan.legend) {
        widths.push_back(std::min(
            area.width(), mark_width(e, box) + 3 * s + metrics.horizontalAdvance(e.words) + s));
        total += widths.back() + (widths.size() > 1 ? gap : 0);
    }
    qreal bottom = layout.title.bottom();
    if (title_width + 16 * s + total <= area.width()) {
        // Beside the title, to the right.
        qreal x = area.right() - total;
        for (qreal w : widths) {
            layout.legend.emplace_back(x, area.top(), w, title_metrics.height());
            x += w + gap;
        }
    } else {
        // Rows of their own under the title, as many as the entries need.
        qreal x = area.left();
        qreal y = layout.title.bottom() + 3 * s;
        for (qreal w : widths) {
            if (x > area.left() && x + w > area.right()) {
                x = area.left();
                y += metrics.height() + 2 * s;
            }
            layout.legend.emplace_back(x, y, w, metrics.height());
            x += w + gap;
            bottom = y + metrics.height();
        }
    }
    // Half a label's height above the plot, where the top tick's number reaches.
    const qreal top = bottom + metrics.height() / 2 + 6 * s;
    // An axis title takes a line's height beside the numbers, or under the labels.
    const qreal title_room = metrics.height() + 3 * s;
    const qreal left_room = plan.left_title.isEmpty() ? 0 : title_room;
    const qreal right_room = plan.right_title.isEmpty() ? 0 : title_room;
    const qreal left = left_room + labels_width(metrics, plan.left) + 8 * s;
    const qreal right =
        right_room + (plan.right ? labels_width(metrics, *plan.right) + 10 * s : 6 * s);
    // The title under the plot takes as many lines as it needs at the plot's width.
    const qreal plot_width = std::max<qreal>(1, area.width() - left - right);
    const qreal bottom_lines =
        plan.bottom_title.isEmpty()
            ? 0
            : metrics
                  .boundingRect(QRectF(0, 0, plot_width, 1000), Qt::AlignHCenter | Qt::TextWordWrap,
                                plan.bottom_title)
                  .height();
    const qreal bottom_room = plan.bottom_title.isEmpty() ? 0 : bottom_lines + 2 * s;
    const qreal under = plan.x_label_lines * metrics.height() + 6 * s + bottom_room;
    layout.plot = QRectF(area.left() + left, top, std::max<qreal>(1, area.width() - left - right),
                         std::max<qreal>(1, area.bottom() - under - top));
    const QRectF& plot = layout.plot;
    if (left_room > 0)
        layout.left_title = QRectF(area.left(), plot.top(), metrics.height(), plot.height());
    if (right_room > 0)
        layout.right_title =
            QRectF(area.right() - metrics.height(), plot.top(), metrics.height(), plot.height());
    if (bottom_room > 0)
        layout.bottom_title =
            QRectF(plot.left(), area.bottom() - bottom_lines, plot.width(), bottom_lines);
    return layout;
}

Plot draw_frame(QPainter& painter, const ChartLayout& layout, const ChartPlan& plan) {
    Plot plot{layout.plot, plan.left, plan.right, scale_of(painter)};
    painter.setFont(font(9, true));
    painter.setPen(Qt::black);
    const QFontMetricsF title_metrics(painter.font(), painter.device());
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                     title_metrics.elidedText(plan.title, Qt::ElideRight, layout.title.width()));
    painter.setFont(font(7));
    for (std::size_t i = 0; i < plan.legend.size() && i < layout.legend.size(); ++i)
        draw_legend_entry(painter, plan.legend[i], layout.legend[i], plot.scale);
    draw_ticks(painter, plot, plot.left, false);
    if (plot.right) draw_ticks(painter, plot, *plot.right, true);
    draw_axis_title(painter, layout.left_title, plan.left_title, true);
    draw_axis_title(painter, layout.right_title, plan.right_title, true);
    draw_axis_title(painter, layout.bottom_title, plan.bottom_title, false);
    return plot;
}

void draw_axes(QPainter& painter, const Plot& plot) {
    painter.setPen(QPen(Qt::black, plot.scale));
    painter.drawLine(plot.area.bottomLeft(), plot.area.bottomRight());
    painter.drawLine(plot.area.bottomLeft(), plot.area.topLeft());
    if (plot.right) painter.drawLine(plot.area.bottomRight(), plot.area.topRight());
}

void nothing_to_draw(QPainter& painter, const QRectF& area, const QString& title,
                     const QString& why) {
    painter.setFont(font(9, true));
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, title);
    painter.setFont(font(8));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, why);
}

void fill_bar(QPainter& painter, const QRectF& bar, const QColor& colour, bool hatched) {
    painter.fillRect(bar, colour);
    if (hatched) painter.fillRect(bar, QBrush(Qt::white, Qt::BDiagPattern));
}

}  // namespace quarvo::chart
