/*
 * Draws the two speed histograms as pairs of bars over one speed axis, with a dashed line at each
 * readable limit. Shares are worked out first, as they settle both the height of the left axis and
 * the range of speeds. The layout function and the drawing function build the same shares and
 * plan, so the places told to a caller match what is drawn. While drawing, the frame must come
 * first because it yields the Plot from which the Scale from speed to pixels is made; the limit
 * lines come last, over the bars.
 */
#include "report/comparison/comparison_chart_drawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>

#include "dump/values.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

using namespace chart;

const QColor before_colour(150, 150, 150);
const QColor after_colour(70, 130, 180);
const QColor before_limit_colour(90, 90, 90);

// The share of each survey's measured vehicles in each bin, by the bin's lower edge.
struct Shares {
    // First is before, second is after. A bin that only one survey has keeps 0 for the other. The
    // map's order by speed is what lets scale_of take the range from its first and last keys.
    std::map<double, std::pair<double, double>> bins;
    double largest = 0;
};

Shares shares_of(const SurveyComparison& c) {
    Shares shares;
    auto add = [&](const SurveyReport& r, bool after) {
        const double measured = static_cast<double>(r.group(ReportDirection::All).measured);
        for (const HistogramBin& bin : r.histogram) {
            // Divided by the survey's own measured vehicles, so 30 of 120 and 300 of 1200 both
            // stand at 25.
            const double share = 100.0 * static_cast<double>(bin.vehicles) / measured;
            auto& pair = shares.bins[bin.low];
            (after ? pair.second : pair.first) = share;
            shares.largest = std::max(shares.largest, share);
        }
    };
    add(c.before, false);
    add(c.after, true);
    return shares;
}

// Needs a limit to be present; plan_of asks for the words only after checking that.
QString limit_words(const SurveyReport& r) {
    return QString::number(*r.limit) +
           (r.unit.empty() ? QString() : QStringLiteral(" ") + from_latin1(r.unit));
}

ChartPlan plan_of(const SurveyComparison& c, const Shares& shares) {
    ChartPlan plan;
    plan.title =
        QStringLiteral("Speed histograms as shares, %1").arg(histogram_bin_width) +
        (c.same_unit && !c.before.unit.empty() ? QStringLiteral(" ") + from_latin1(c.before.unit)
                                               : QStringLiteral("-unit")) +
        QStringLiteral(" bins");
    plan.legend.push_back(
        {before_colour, QStringLiteral("before: ") + from_latin1(c.before.batch)});
    plan.legend.push_back({after_colour, QStringLiteral("after: ") + from_latin1(c.after.batch)});
    // One entry is enough when both lines will fall on the same speed. Otherwise each readable
    // limit gets its own entry, in the colour its line has in draw_compared_histograms, so the two
    // places must change together.
    if (c.before.limit && c.after.limit && c.same_limit && c.same_unit) {
        plan.legend.push_back({limit_colour, QStringLiteral("posted limit ") + limit_words(c.after),
                               Mark::DashedLine});
    } else {
        if (c.before.limit)
            plan.legend.push_back({before_limit_colour,
                                   QStringLiteral("limit before ") + limit_words(c.before),
                                   Mark::DashedLine});
        if (c.after.limit)
            plan.legend.push_back({limit_colour,
                                   QStringLiteral("limit after ") + limit_words(c.after),
                                   Mark::DashedLine});
    }
    // Scaled to the larger of all shares in both surveys, so no bar outgrows the plot.
    plan.left = axis_for(shares.largest, QStringLiteral(" %"));
    plan.x_label_lines = 1;
    plan.left_title = QStringLiteral("Share of measured vehicles");
    const QString unit = c.same_unit
                             ? from_latin1(c.before.unit)
                             : from_latin1(c.before.unit + " before, " + c.after.unit + " after");
    plan.bottom_title =
        QStringLiteral("Speed") + (unit.isEmpty() ? QString() : QStringLiteral(" (") + unit + ')');
    return plan;
}

struct Scale {
    double low = 0;
    std::size_t bins = 1;
    qreal bin_px = 1;
    qreal left = 0;
    // Linear from the left edge: a speed half a bin above low lands half of bin_px to the right.
    // Bars, ticks and limit lines all use it, which keeps them aligned.
    qreal x(double speed) const { return left + (speed - low) / histogram_bin_width * bin_px; }
};

// Needs at least one bin, since it reads the first and last of the map; draw_compared_histograms
// returns earlier when there are none.
Scale scale_of(const SurveyComparison& c, const Shares& shares, const Plot& plot) {
    const double width = histogram_bin_width;
    double low = shares.bins.begin()->first;
    double high = shares.bins.rbegin()->first + width;
    for (const SurveyReport* r : {&c.before, &c.after})
        if (r->limit) {
            // Widens the range to take in a limit beyond the bars, in whole bins so that the edges
            // stay on the grid. With bins 5 wide, a limit of 52 above all bars would move the
            // right end to 55.
            low = std::min(low, std::floor(*r->limit / width) * width);
            high = std::max(high, std::ceil(*r->limit / width) * width);
        }
    // Rounded rather than cut, as a quotient of doubles can come out just under the whole number
    // and lose a bin.
    Scale scale{low, static_cast<std::size_t>(std::lround((high - low) / width))};
    scale.bin_px = plot.area.width() / static_cast<qreal>(std::max<std::size_t>(scale.bins, 1));
    scale.left = plot.area.left();
    return scale;
}

void draw_bars(QPainter& painter, const Plot& plot, const Scale& scale, const Shares& shares) {
    const qreal s = plot.scale;
    // A gap between the bins keeps each pair of bars together.
    const qreal gap = std::max<qreal>(scale.bin_px * 0.2, 2 * s);
    // With bins of 20 pixels at scale 1 the gap is 4 and each bar 8 wide: before covers 2 to 10
    // from the bin's edge, after 10 to 18. The floor of 0.5 keeps very narrow bars from vanishing
    // or turning negative.
    const qreal half = std::max<qreal>((scale.bin_px - gap) / 2, 0.5);
    for (const auto& [low, pair] : shares.bins) {
        const qreal left = scale.x(low) + gap / 2;
        for (const auto& [share, colour, offset] : {std::tuple{pair.first, before_colour, 0.0},
                                                    std::tuple{pair.second, after_colour, 1.0}}) {
            if (share <= 0) continue;
            const qreal top = plot.y(share);
            painter.fillRect(QRectF(left + offset * half, top, half, plot.area.bottom() - top),
                             colour);
        }
    }
}

void draw_labels(QPainter& painter, const Plot& plot, const Scale& scale) {
    const qreal s = plot.scale;
    painter.setFont(font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double high = scale.low + static_cast<double>(scale.bins) * histogram_bin_width;
    const qreal label_px = metrics.horizontalAdvance(QString::number(high)) + 6 * s;
    // Labels only as many edges as have room: a label needing 33 pixels over bins of 10 gives 4,
    // so each fourth edge is marked. The width is measured on the text of the highest edge, with
    // the font already set.
    const auto every = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(label_px / std::max<qreal>(scale.bin_px, 1))));
    painter.setPen(Qt::black);
    // Up to and including bins, because n bins have n + 1 edges.
    for (std::size_t edge = 0; edge <= scale.bins; edge += every) {
        const double speed = scale.low + static_cast<double>(edge) * histogram_bin_width;
        const qreal x = scale.x(speed);
        painter.drawLine(QPointF(x, plot.area.bottom()), QPointF(x, plot.area.bottom() + 3 * s));
        painter.drawText(
            QRectF(x - label_px, plot.area.bottom() + 3 * s, 2 * label_px, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, QString::number(speed));
    }
}

}  // namespace

std::optional<ChartLayout> compared_histograms_layout(const QPainter& painter, const QRectF& area,
                                                      const SurveyComparison& comparison) {
    const Shares shares = shares_of(comparison);
    if (shares.bins.empty()) return std::nullopt;
    return layout_chart(painter, area, plan_of(comparison, shares));
}

void draw_compared_histograms(QPainter& painter, const QRectF& area,
                              const SurveyComparison& comparison) {
    // Each way out of the function must restore, or the caller's pen and font would stay changed.
    painter.save();
    const Shares shares = shares_of(comparison);
    if (shares.bins.empty()) {
        nothing_to_draw(painter, area, QStringLiteral("Speed histograms"),
                        QStringLiteral("Neither survey has a vehicle with a measured speed."));
        painter.restore();
        return;
    }
    const ChartPlan plan = plan_of(comparison, shares);
    const Plot plot = draw_frame(painter, layout_chart(painter, area, plan), plan);
    const Scale scale = scale_of(comparison, shares, plot);
    draw_bars(painter, plot, scale, shares);
    draw_axes(painter, plot);
    draw_labels(painter, plot, scale);
    // With one shared limit both passes of the loop draw the same line, so both take the colour
    // that the single legend entry shows.
    const bool one_limit = comparison.same_limit && comparison.same_unit;
    for (const auto& [report, colour] : {std::pair{&comparison.before, before_limit_colour},
                                         std::pair{&comparison.after, limit_colour}}) {
        if (!report->limit) continue;
        painter.setPen(QPen(one_limit ? limit_colour : colour, 1.5 * plot.scale, Qt::DashLine));
        const qreal x = scale.x(*report->limit);
        painter.drawLine(QPointF(x, plot.area.top()), QPointF(x, plot.area.bottom()));
    }
    painter.restore();
}

}  // namespace quarvo
