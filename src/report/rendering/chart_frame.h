#pragma once

// What every chart of the report shares: its colours and fonts, and its frame laid out from the
// top down: the title, the legend on the title's row when both fit and on rows of its own below
// it otherwise, then the plot with its axes. A legend is thus never over the title or the data.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace quarvo::chart {

inline const QColor approaching_colour(70, 130, 180);
inline const QColor receding_colour(230, 145, 56);
inline const QColor unknown_colour(165, 165, 165);
inline const QColor limit_colour(200, 0, 0);
inline const QColor grid_colour(220, 220, 220);
inline const QColor p50_colour(30, 30, 120);
inline const QColor p85_colour(150, 20, 90);
inline const QColor few_vehicles_colour(250, 240, 200);

// Device pixels of one pixel on a 96 dpi screen: sizes follow the device's resolution.
qreal scale_of(const QPainter& painter);
QFont font(qreal points, bool bold = false);

enum class Mark { Box, Hatched, DashedLine, Line };

struct LegendEntry {
    QColor colour;
    QString words;
    Mark mark = Mark::Box;
};

// An axis from 0 to `top` in ticks of `step`; `suffix` follows each tick's number (" %").
struct Axis {
    double top = 1;
    double step = 1;
    QString suffix;
};
// Ticks of 1, 2 or 5 times a power of ten, with headroom above `largest`.
Axis axis_for(double largest, const QString& suffix = {});

struct ChartPlan {
    QString title;
    std::vector<LegendEntry> legend;
    Axis left;                  // vehicles, or shares
    std::optional<Axis> right;  // speeds, where a chart has them
    int x_label_lines = 2;      // lines of labels under the plot
    // What each axis counts or measures, written along it: up the left and the right side and
    // under the labels below the plot; none where empty.
    QString left_title;
    QString right_title;
    QString bottom_title;
};

struct ChartLayout {
    QRectF title;
    std::vector<QRectF> legend;  // one a legend entry, in the order of the plan
    QRectF plot;
    // Where the axes' titles go; empty for an axis without one.
    QRectF left_title;
    QRectF right_title;
    QRectF bottom_title;
};

ChartLayout layout_chart(const QPainter& painter, const QRectF& area, const ChartPlan& plan);

struct Plot {
    QRectF area;
    Axis left;
    std::optional<Axis> right;
    qreal scale = 1;

    qreal y(double value) const { return area.bottom() - value / left.top * area.height(); }
    qreal y_right(double value) const { return area.bottom() - value / right->top * area.height(); }
};

// The title, the legend, the grid, the axes' numbers and titles; the plot to draw the data into.
Plot draw_frame(QPainter& painter, const ChartLayout& layout, const ChartPlan& plan);
// The axis lines over the data.
void draw_axes(QPainter& painter, const Plot& plot);
// The title and, in the middle, why there is nothing to draw.
void nothing_to_draw(QPainter& painter, const QRectF& area, const QString& title,
                     const QString& why);
// A bar's fill; a hatched one is marked partial.
void fill_bar(QPainter& painter, const QRectF& bar, const QColor& colour, bool hatched);

}  // namespace quarvo::chart
