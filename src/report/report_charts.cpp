#include "report/report_charts.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/latin1_text.h"
#include "dump/values.h"
#include "report/report_figures.h"

namespace quarvo {
namespace {

const QColor approaching_colour(70, 130, 180);
const QColor receding_colour(230, 145, 56);
const QColor unknown_colour(165, 165, 165);
const QColor limit_colour(200, 0, 0);
const QColor grid_colour(220, 220, 220);

// Device pixels of one pixel on a 96 dpi screen.
qreal scale_of(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device == nullptr ? 1.0 : device->logicalDpiY() / 96.0;
}

QFont chart_font(qreal points, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// 1, 2 or 5 times a power of ten, so that about `ticks` steps reach `top`.
double tick_step(double top, int ticks) {
    if (top <= 0) return 1;
    const double rough = top / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (rough <= factor * power) return std::max(1.0, factor * power);
    return std::max(1.0, 10 * power);
}

struct Plot {
    QRectF area;  // where the bars go
    double top = 1;
    qreal scale = 1;

    qreal y(double vehicles) const { return area.bottom() - vehicles / top * area.height(); }
};

// Title, the vehicles axis with its grid, and the room left for the bars.
Plot frame(QPainter& painter, const QRectF& area, const QString& title, double largest,
           int x_label_lines) {
    Plot plot;
    plot.scale = scale_of(painter);
    const qreal s = plot.scale;
    // Headroom above the tallest bar keeps its label clear of the frame.
    const double wanted = largest * 1.12;
    const double step = tick_step(wanted, 5);
    plot.top = std::max(step, std::ceil(wanted / step) * step);

    painter.setFont(chart_font(9, true));
    const QFontMetricsF title_metrics(painter.font(), painter.device());
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), title_metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);

    painter.setFont(chart_font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal label_width = metrics.horizontalAdvance(from_latin1(number_text(plot.top)));
    plot.area = QRectF(
        area.left() + label_width + 8 * s, area.top() + title_metrics.height() + 8 * s,
        area.width() - label_width - 14 * s,
        area.height() - title_metrics.height() - 8 * s - x_label_lines * metrics.height() - 6 * s);

    for (double tick = 0; tick <= plot.top + step / 2; tick += step) {
        const qreal y = plot.y(tick);
        painter.setPen(QPen(grid_colour, s));
        painter.drawLine(QPointF(plot.area.left(), y), QPointF(plot.area.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(
            QRectF(area.left(), y - metrics.height() / 2, label_width, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, from_latin1(number_text(tick)));
    }
    return plot;
}

void axes(QPainter& painter, const Plot& plot) {
    painter.setPen(QPen(Qt::black, plot.scale));
    painter.drawLine(plot.area.bottomLeft(), plot.area.bottomRight());
    painter.drawLine(plot.area.bottomLeft(), plot.area.topLeft());
}

void nothing_to_draw(QPainter& painter, const QRectF& area, const QString& title,
                     const QString& why) {
    painter.setFont(chart_font(9, true));
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, title);
    painter.setFont(chart_font(8));
    painter.drawText(area, Qt::AlignCenter, why);
}

struct LegendEntry {
    QColor colour;
    QString words;
    bool dashed_line = false;
};

// Small coloured squares (or a dashed line) and their words, right-aligned on the title's row.
void legend(QPainter& painter, const Plot& plot, const QRectF& area,
            const std::vector<LegendEntry>& entries) {
    const qreal s = plot.scale;
    painter.setFont(chart_font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal box = metrics.height() * 0.7;
    auto mark_width = [&](const LegendEntry& e) { return e.dashed_line ? box * 1.6 : box; };
    qreal total = 0;
    for (const LegendEntry& e : entries)
        total += mark_width(e) + 3 * s + metrics.horizontalAdvance(e.words) + 10 * s;
    qreal x = area.right() - total;
    const qreal top = area.top() + 2 * s;
    const qreal middle = top + metrics.height() / 2;
    for (const LegendEntry& e : entries) {
        if (e.dashed_line) {
            painter.setPen(QPen(e.colour, 1.5 * s, Qt::DashLine));
            painter.drawLine(QPointF(x, middle), QPointF(x + mark_width(e), middle));
        } else {
            painter.fillRect(QRectF(x, middle - box / 2, box, box), e.colour);
        }
        x += mark_width(e) + 3 * s;
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x, top + metrics.ascent()), e.words);
        x += metrics.horizontalAdvance(e.words) + 10 * s;
    }
}

std::string hour_words(int hour) {
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return number_text(h12) + (hour < 12 ? " AM" : " PM");
}

}  // namespace

void draw_speed_histogram(QPainter& painter, const QRectF& area, const SurveyReport& report) {
    painter.save();
    const std::string unit = report.unit.empty() ? std::string() : " " + report.unit;
    const QString title =
        from_latin1("Speed histogram, " + number_text(histogram_bin_width) + unit + " bins");
    if (report.histogram.empty()) {
        nothing_to_draw(painter, area, title, QStringLiteral("No vehicle has a measured speed."));
        painter.restore();
        return;
    }
    std::size_t largest = 0;
    for (const HistogramBin& bin : report.histogram) largest = std::max(largest, bin.vehicles);
    const Plot plot = frame(painter, area, title, static_cast<double>(largest), 2);
    const qreal s = plot.scale;

    // The speed axis spans the bins and the posted limit.
    const double width = histogram_bin_width;
    double low = report.histogram.front().low;
    double high = report.histogram.back().low + width;
    if (report.limit) {
        low = std::min(low, std::floor(*report.limit / width) * width);
        high = std::max(high, std::ceil(*report.limit / width) * width);
    }
    const std::size_t edges = static_cast<std::size_t>(std::lround((high - low) / width));
    const qreal bin_px = plot.area.width() / static_cast<qreal>(std::max<std::size_t>(edges, 1));
    auto x_of = [&](double speed) { return plot.area.left() + (speed - low) / width * bin_px; };

    for (const HistogramBin& bin : report.histogram) {
        if (bin.vehicles == 0) continue;
        const qreal left = x_of(bin.low);
        painter.fillRect(
            QRectF(left + 0.5 * s, plot.y(static_cast<double>(bin.vehicles)), bin_px - 1 * s,
                   plot.area.bottom() - plot.y(static_cast<double>(bin.vehicles))),
            approaching_colour);
    }
    axes(painter, plot);

    // Speeds under the edges, as many as fit side by side.
    painter.setFont(chart_font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal label_px = metrics.horizontalAdvance(from_latin1(number_text(high))) + 6 * s;
    const std::size_t every = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(label_px / std::max<qreal>(bin_px, 1))));
    painter.setPen(Qt::black);
    for (std::size_t edge = 0; edge <= edges; edge += every) {
        const double speed = low + static_cast<double>(edge) * width;
        const qreal x = x_of(speed);
        painter.drawLine(QPointF(x, plot.area.bottom()), QPointF(x, plot.area.bottom() + 3 * s));
        const bool open = report.histogram.back().open_ended && edge == edges;
        painter.drawText(
            QRectF(x - label_px, plot.area.bottom() + 3 * s, 2 * label_px, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, from_latin1((open ? "> " : "") + number_text(speed)));
    }
    painter.drawText(
        QRectF(plot.area.left(), plot.area.bottom() + 3 * s + metrics.height(), plot.area.width(),
               metrics.height()),
        Qt::AlignHCenter | Qt::AlignTop,
        from_latin1("Speed" + (report.unit.empty() ? std::string() : " (" + report.unit + ")") +
                    "; each bin: over its lower edge up to and including its upper edge"));

    if (report.limit) {
        const qreal x = x_of(*report.limit);
        painter.setPen(QPen(limit_colour, 1.5 * s, Qt::DashLine));
        painter.drawLine(QPointF(x, plot.area.top()), QPointF(x, plot.area.bottom()));
        legend(painter, plot, area,
               {{limit_colour, from_latin1("posted limit " + number_text(*report.limit) + unit),
                 true}});
    }
    painter.restore();
}

namespace {

// Stacked by direction; vehicles of another direction sit on top, in the unknown colour.
const std::pair<std::size_t, QColor> hourly_layers[] = {
    {static_cast<std::size_t>(ReportDirection::Approaching), approaching_colour},
    {static_cast<std::size_t>(ReportDirection::Receding), receding_colour},
    {static_cast<std::size_t>(ReportDirection::Unknown), unknown_colour},
};

void draw_hour_bars(QPainter& painter, const Plot& plot, const std::vector<ClockHour>& hours,
                    qreal bar_px) {
    const qreal gap = bar_px > 4 * plot.scale ? 1 * plot.scale : 0;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const qreal left = plot.area.left() + static_cast<qreal>(i) * bar_px;
        double stacked = 0;
        for (const auto& [group, colour] : hourly_layers) {
            std::size_t count = hours[i].vehicles[group];
            if (group == static_cast<std::size_t>(ReportDirection::Unknown)) {
                const std::size_t directed =
                    hours[i].vehicles[1] + hours[i].vehicles[2] + hours[i].vehicles[3];
                count += hours[i].vehicles[0] - directed;
            }
            if (count == 0) continue;
            const qreal top = plot.y(stacked + static_cast<double>(count));
            painter.fillRect(QRectF(left + gap / 2, top, bar_px - gap, plot.y(stacked) - top),
                             colour);
            stacked += static_cast<double>(count);
        }
    }
}

// Hour labels at a whole step of hours that leaves room between them, and the date under the
// first hour and under each midnight.
void draw_hour_labels(QPainter& painter, const Plot& plot, const std::vector<ClockHour>& hours,
                      qreal bar_px) {
    const qreal s = plot.scale;
    painter.setFont(chart_font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal label_px = metrics.horizontalAdvance(QStringLiteral("12 AM")) + 6 * s;
    int every = 24;
    for (int step : {1, 2, 3, 6, 12, 24})
        if (step * bar_px >= label_px) {
            every = step;
            break;
        }
    const qreal date_px = metrics.horizontalAdvance(QStringLiteral("00/00/00")) + 10 * s;
    qreal last_date_right = -1e9;
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const qreal x = plot.area.left() + static_cast<qreal>(i) * bar_px;
        if (hours[i].hour % every == 0 || i == 0) {
            painter.drawLine(QPointF(x, plot.area.bottom()),
                             QPointF(x, plot.area.bottom() + 3 * s));
            if (hours[i].hour % every == 0)
                painter.drawText(QRectF(x - label_px / 2, plot.area.bottom() + 3 * s, label_px,
                                        metrics.height()),
                                 Qt::AlignHCenter | Qt::AlignTop,
                                 from_latin1(hour_words(hours[i].hour)));
        }
        if ((i == 0 || hours[i].hour == 0) && x >= last_date_right) {
            painter.drawText(
                QRectF(x, plot.area.bottom() + 3 * s + metrics.height(), date_px, metrics.height()),
                Qt::AlignLeft | Qt::AlignTop, from_latin1(format_short_date(hours[i].date)));
            last_date_right = x + date_px;
        }
    }
}

}  // namespace

void draw_hourly_volume(QPainter& painter, const QRectF& area, const SurveyReport& report) {
    painter.save();
    const QString title = QStringLiteral("Vehicles per clock hour");
    const std::vector<ClockHour>& hours = report.hourly.hours;
    if (hours.empty()) {
        nothing_to_draw(painter, area, title, QStringLiteral("No vehicle has a clock time."));
        painter.restore();
        return;
    }
    std::size_t largest = 0;
    for (const ClockHour& hour : hours) largest = std::max(largest, hour.vehicles[0]);
    const Plot plot = frame(painter, area, title, static_cast<double>(largest), 2);
    const qreal s = plot.scale;
    const qreal bar_px = plot.area.width() / static_cast<qreal>(hours.size());
    draw_hour_bars(painter, plot, hours, bar_px);
    axes(painter, plot);
    draw_hour_labels(painter, plot, hours, bar_px);

    // The peak hour of all vehicles, marked above its bar.
    if (const auto& peak = report.hourly.peak[0]) {
        const QFontMetricsF metrics(painter.font(), painter.device());
        const qreal x = plot.area.left() + (static_cast<qreal>(*peak) + 0.5) * bar_px;
        const qreal y = plot.y(static_cast<double>(hours[*peak].vehicles[0]));
        painter.setPen(limit_colour);
        painter.drawText(QRectF(x - 40 * s, y - metrics.height() - 2 * s, 80 * s, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("peak"));
    }

    std::vector<LegendEntry> entries;
    for (const auto& [group, colour] : hourly_layers)
        entries.push_back(
            {colour, from_latin1(direction_words(static_cast<ReportDirection>(group)))});
    legend(painter, plot, area, entries);
    painter.restore();
}

}  // namespace quarvo
