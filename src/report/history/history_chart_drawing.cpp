#include "report/history/history_chart_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "report/history/history_figures.h"
#include "report/rendering/chart_frame.h"
#include "report/survey/report_figures.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

using namespace chart;

const QColor mean_colour(70, 130, 180);
const QColor second_p85_colour(230, 120, 20);
const QColor second_mean_colour(40, 140, 80);
const QColor share_colour(150, 20, 90);
// See-through, so that surveys that overlap in time both show.
const QColor bar_colour(120, 170, 215, 140);

// The series of one speed unit: its p85 and mean colours.
struct UnitSeries {
    std::string unit;
    QColor p85;
    QColor mean;
};

std::vector<UnitSeries> unit_series(const SiteHistory& history) {
    const std::vector<std::string> units = history.units();
    std::vector<UnitSeries> series;
    if (!units.empty()) series.push_back({units[0], p85_colour, mean_colour});
    if (units.size() > 1) series.push_back({units[1], second_p85_colour, second_mean_colour});
    return series;
}

QString unit_label(const std::string& unit) {
    return QStringLiteral(" (") + from_latin1(unit_words(unit)) + QLatin1Char(')');
}

std::vector<const HistorySurvey*> placed(const SiteHistory& history) {
    std::vector<const HistorySurvey*> surveys;
    for (const HistorySurvey& survey : history.surveys)
        if (survey.middle()) surveys.push_back(&survey);
    return surveys;
}

// Minutes of the clock across the plot, with room before the first survey and after the last.
struct TimeScale {
    double low = 0;
    double high = 1;
    QRectF plot;
    qreal x(double minute) const {
        return plot.left() + (minute - low) / (high - low) * plot.width();
    }
};

TimeScale time_scale(const std::vector<const HistorySurvey*>& surveys, const QRectF& plot) {
    double low = static_cast<double>(*surveys.front()->start);
    double high = static_cast<double>(*surveys.front()->end);
    for (const HistorySurvey* s : surveys) {
        low = std::min(low, static_cast<double>(*s->start));
        high = std::max(high, static_cast<double>(*s->end));
    }
    const double room = std::max(high - low, double{minutes_a_day}) * 0.06;
    return {low - room, high + room, plot};
}

Date date_of_day(std::int64_t day) {
    return add_days(Date{1970, 1, 1}, static_cast<int32_t>(day));
}

// A place on the time axis: a minute of the clock and its label.
struct Tick {
    double minute = 0;
    std::string label;
};

// Every few days, or the first of every few months, as many as fit side by side.
std::vector<Tick> day_ticks(const TimeScale& scale, std::size_t fits) {
    const auto first = static_cast<std::int64_t>(std::ceil(scale.low / minutes_a_day));
    const auto last = static_cast<std::int64_t>(std::floor(scale.high / minutes_a_day));
    auto ticks_of = [](const std::vector<std::int64_t>& days) {
        std::vector<Tick> ticks;
        ticks.reserve(days.size());
        for (std::int64_t day : days)
            ticks.push_back(
                {static_cast<double>(day * minutes_a_day), date_text(date_of_day(day))});
        return ticks;
    };
    for (int step : {1, 2, 7, 14}) {
        std::vector<std::int64_t> days;
        for (std::int64_t day = first; day <= last; day += step) days.push_back(day);
        if (days.size() <= fits) return ticks_of(days);
    }
    for (int months : {1, 2, 3, 6, 12, 24, 60, 120, 600}) {
        std::vector<std::int64_t> days;
        Date at = date_of_day(first);
        at = Date{at.year, at.month, 1};
        for (std::int64_t day = day_number(at); day <= last;) {
            if (day >= first && (at.year * 12 + at.month - 1) % months == 0) days.push_back(day);
            at = at.month == 12 ? Date{at.year + 1, 1, 1} : Date{at.year, at.month + 1, 1};
            day = day_number(at);
        }
        if (days.size() <= fits) return ticks_of(days);
    }
    return {};
}

// Every few hours, for surveys that all lie within a day or two.
std::vector<Tick> hour_ticks(const TimeScale& scale, std::size_t fits) {
    for (int hours : {1, 2, 3, 4, 6, 12}) {
        const double step = hours * 60.0;
        std::vector<Tick> ticks;
        for (double minute = std::ceil(scale.low / step) * step; minute <= scale.high;
             minute += step) {
            const auto of_day = static_cast<int>(std::fmod(minute, minutes_a_day) / 60);
            ticks.push_back({minute, clock_text(of_day, 0)});
        }
        if (ticks.size() <= fits) return ticks;
    }
    return {};
}

void time_labels(QPainter& painter, const Plot& plot, const TimeScale& scale) {
    const qreal s = plot.scale;
    painter.setFont(font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal label_px = metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + 10 * s;
    const auto fits = static_cast<std::size_t>(std::max<qreal>(1, plot.area.width() / label_px));
    const bool by_hours = scale.high - scale.low <= 2.5 * minutes_a_day;
    const std::vector<Tick> ticks = by_hours ? hour_ticks(scale, fits) : day_ticks(scale, fits);
    painter.setPen(Qt::black);
    for (const Tick& tick : ticks) {
        const qreal x = scale.x(tick.minute);
        painter.drawLine(QPointF(x, plot.area.bottom()), QPointF(x, plot.area.bottom() + 3 * s));
        painter.drawText(
            QRectF(x - label_px / 2, plot.area.bottom() + 3 * s, label_px, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, from_latin1(tick.label));
    }
    QString title = QStringLiteral("Date (each survey at its middle)");
    if (by_hours) {
        const auto first = static_cast<std::int64_t>(std::floor(scale.low / minutes_a_day));
        const auto last = static_cast<std::int64_t>(std::floor(scale.high / minutes_a_day));
        title = QStringLiteral("Time of day on ") + from_latin1(date_text(date_of_day(first))) +
                (last > first ? QStringLiteral(" to ") + from_latin1(date_text(date_of_day(last)))
                              : QString()) +
                QStringLiteral(" (each survey at its middle)");
    }
    painter.drawText(QRectF(plot.area.left(), plot.area.bottom() + 3 * s + metrics.height(),
                            plot.area.width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop,
                     metrics.elidedText(title, Qt::ElideRight, plot.area.width()));
}

// A vertical axis title beside the plot, read from the bottom up.
void axis_title(QPainter& painter, const QRectF& strip, const QString& words) {
    painter.save();
    painter.setFont(font(7));
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.translate(strip.center());
    painter.rotate(-90);
    const QRectF along(-strip.height() / 2, -strip.width() / 2, strip.height(), strip.width());
    painter.drawText(along, Qt::AlignCenter,
                     metrics.elidedText(words, Qt::ElideRight, along.width()));
    painter.restore();
}

// A survey's mark: filled, or hollow for few vehicles.
void mark(QPainter& painter, const QPointF& at, const QColor& colour, bool hollow, qreal s,
          bool round) {
    painter.save();
    painter.setPen(QPen(colour, 1.5 * s));
    painter.setBrush(hollow ? QBrush(Qt::white) : QBrush(colour));
    const QRectF box(at.x() - 3 * s, at.y() - 3 * s, 6 * s, 6 * s);
    round ? painter.drawEllipse(box) : painter.drawRect(box);
    painter.restore();
}

struct Point {
    QPointF at;
    bool hollow = false;
};

void series(QPainter& painter, const std::vector<Point>& points, const QColor& colour, qreal s,
            bool dashed, bool round) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i)
        i == 0 ? path.moveTo(points[i].at) : path.lineTo(points[i].at);
    painter.setPen(QPen(colour, 1.5 * s, dashed ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    for (const Point& p : points) mark(painter, p.at, colour, p.hollow, s, round);
}

bool few(const HistorySurvey& survey, ReportDirection direction) {
    return survey.group(direction).measured < few_vehicles_below;
}

LegendEntry few_entry() {
    return {few_vehicles_colour,
            QStringLiteral("hollow: fewer than %1 measured").arg(few_vehicles_below)};
}

QString direction_suffix(const SiteHistory& history, ReportDirection direction) {
    return direction == ReportDirection::All
               ? QString()
               : QStringLiteral(", ") + from_latin1(history.group_words(direction));
}

struct Frame {
    Plot plot;
    TimeScale scale;
};

// The frame of a chart, with room for the axis titles beside the plot.
Frame frame_of(QPainter& painter, const QRectF& area, const ChartPlan& plan,
               const std::vector<const HistorySurvey*>& surveys, const QString& left_title,
               const QString& right_title) {
    const qreal s = scale_of(painter);
    const QFontMetricsF metrics(font(7), painter.device());
    const qreal strip = metrics.height() + 4 * s;
    const QRectF inner = area.adjusted(strip, 0, plan.right ? -strip : 0, 0);
    const Plot plot = draw_frame(painter, layout_chart(painter, inner, plan), plan);
    axis_title(painter, QRectF(area.left(), plot.area.top(), strip, plot.area.height()),
               left_title);
    if (plan.right)
        axis_title(painter,
                   QRectF(area.right() - strip, plot.area.top(), strip, plot.area.height()),
                   right_title);
    return {plot, time_scale(surveys, plot.area)};
}

void draw_speeds(QPainter& painter, const QRectF& area, const SiteHistory& history,
                 ReportDirection direction, const std::vector<const HistorySurvey*>& surveys) {
    const std::vector<UnitSeries> units = unit_series(history);
    ChartPlan plan;
    plan.title = history_chart_title(HistoryChartKind::Speeds, history, direction);
    std::array<double, 2> fastest{};
    for (std::size_t u = 0; u < units.size(); ++u) {
        plan.legend.push_back(
            {units[u].p85, QStringLiteral("p85") + unit_label(units[u].unit), Mark::Line});
        plan.legend.push_back(
            {units[u].mean, QStringLiteral("mean") + unit_label(units[u].unit), Mark::DashedLine});
        for (const HistorySurvey* s : surveys) {
            if (s->figures.unit != units[u].unit) continue;
            fastest[u] = std::max({fastest[u], s->group(direction).p85.value_or(0),
                                   static_cast<double>(s->figures.posted_limit.value_or(0))});
        }
    }
    plan.legend.push_back({limit_colour, QStringLiteral("posted limit"), Mark::DashedLine});
    plan.legend.push_back(few_entry());
    plan.left = axis_for(fastest[0]);
    if (units.size() > 1) plan.right = axis_for(fastest[1]);
    plan.x_label_lines = 2;
    const Frame f = frame_of(
        painter, area, plan, surveys, QStringLiteral("Speed") + unit_label(units[0].unit),
        units.size() > 1 ? QStringLiteral("Speed") + unit_label(units[1].unit) : QString());
    const qreal s = f.plot.scale;
    for (std::size_t u = 0; u < units.size(); ++u) {
        auto y = [&](double speed) { return u == 0 ? f.plot.y(speed) : f.plot.y_right(speed); };
        std::vector<Point> p85;
        std::vector<Point> mean;
        for (const HistorySurvey* survey : surveys) {
            if (survey->figures.unit != units[u].unit) continue;
            const KeptGroup& g = survey->group(direction);
            const qreal x = f.scale.x(*survey->middle());
            if (survey->figures.posted_limit) {
                painter.setPen(QPen(limit_colour, 1.5 * s, Qt::DashLine));
                const qreal at = y(*survey->figures.posted_limit);
                painter.drawLine(QPointF(x - 8 * s, at), QPointF(x + 8 * s, at));
            }
            if (g.p85) p85.push_back({QPointF(x, y(*g.p85)), few(*survey, direction)});
            if (g.mean) mean.push_back({QPointF(x, y(*g.mean)), few(*survey, direction)});
        }
        series(painter, mean, units[u].mean, s, true, true);
        series(painter, p85, units[u].p85, s, false, false);
    }
    draw_axes(painter, f.plot);
    time_labels(painter, f.plot, f.scale);
}

// One line for each posted limit and unit (SiteHistory::limits), so that no line joins shares
// over different limits.
struct LimitSeries {
    std::int32_t limit = 0;
    std::string unit;
    std::vector<const HistorySurvey*> surveys;
};

std::vector<LimitSeries> limit_series(const SiteHistory& history,
                                      const std::vector<const HistorySurvey*>& surveys,
                                      ReportDirection direction) {
    std::vector<LimitSeries> series;
    for (const auto& [limit, unit] : history.limits()) {
        LimitSeries line{limit, unit, {}};
        for (const HistorySurvey* s : surveys)
            if (s->figures.posted_limit == limit && s->figures.unit == unit &&
                s->group(direction).over_limit_percent)
                line.surveys.push_back(s);
        series.push_back(std::move(line));
    }
    return series;
}

QColor series_colour(std::size_t i) {
    static const std::array<QColor, 6> colours = {share_colour,        mean_colour,
                                                  second_p85_colour,   second_mean_colour,
                                                  QColor(120, 90, 40), QColor(90, 90, 90)};
    return colours[i % colours.size()];
}

void draw_over_limit(QPainter& painter, const QRectF& area, const SiteHistory& history,
                     ReportDirection direction, const std::vector<const HistorySurvey*>& surveys) {
    ChartPlan plan;
    plan.title = history_chart_title(HistoryChartKind::OverLimit, history, direction);
    double largest = 0;
    for (const HistorySurvey* s : surveys)
        largest = std::max(largest, s->group(direction).over_limit_percent.value_or(0));
    const std::vector<LimitSeries> lines = limit_series(history, surveys, direction);
    for (std::size_t i = 0; i < lines.size(); ++i)
        plan.legend.push_back({series_colour(i),
                               QStringLiteral("over ") + QString::number(lines[i].limit) +
                                   QLatin1Char(' ') + from_latin1(unit_words(lines[i].unit)),
                               Mark::Line});
    plan.legend.push_back(few_entry());
    plan.left = axis_for(std::min(largest, 100.0 / 1.12), QStringLiteral(" %"));
    plan.x_label_lines = 2;
    const Frame f =
        frame_of(painter, area, plan, surveys, QStringLiteral("Over the limit (%)"), QString());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<Point> points;
        for (const HistorySurvey* survey : lines[i].surveys)
            points.push_back({QPointF(f.scale.x(*survey->middle()),
                                      f.plot.y(*survey->group(direction).over_limit_percent)),
                              few(*survey, direction)});
        series(painter, points, series_colour(i), f.plot.scale, false, true);
    }
    draw_axes(painter, f.plot);
    time_labels(painter, f.plot, f.scale);
}

// Each survey's average daily traffic as a bar across its days, so that a week-long survey
// stands beside a day-long one as the traffic of a day, not as seven days' vehicles.
void draw_volumes(QPainter& painter, const QRectF& area, const SiteHistory& history,
                  ReportDirection direction, const std::vector<const HistorySurvey*>& surveys) {
    ChartPlan plan;
    plan.title = history_chart_title(HistoryChartKind::Volumes, history, direction);
    double largest = 0;
    for (const HistorySurvey* s : surveys)
        largest = std::max(largest, s->group(direction).average_daily_traffic.value_or(0));
    plan.legend.push_back(
        {bar_colour, QStringLiteral("average daily traffic, across the survey's days")});
    plan.left = axis_for(largest);
    plan.x_label_lines = 2;
    const Frame f = frame_of(painter, area, plan, surveys,
                             QStringLiteral("Vehicles a complete day"), QString());
    const qreal s = f.plot.scale;
    for (const HistorySurvey* survey : surveys) {
        const std::optional<double>& traffic = survey->group(direction).average_daily_traffic;
        if (!traffic) continue;  // no complete day: the notes say so
        // At least a few pixels wide, so that a week among years still shows.
        qreal left = f.scale.x(static_cast<double>(*survey->start));
        qreal right = f.scale.x(static_cast<double>(*survey->end));
        if (right - left < 6 * s) {
            const qreal middle = (left + right) / 2;
            left = middle - 3 * s;
            right = middle + 3 * s;
        }
        const qreal top = f.plot.y(*traffic);
        painter.fillRect(QRectF(left, top, right - left, f.plot.area.bottom() - top), bar_colour);
        painter.setPen(QPen(mean_colour, s));
        painter.drawRect(QRectF(left, top, right - left, f.plot.area.bottom() - top));
    }
    draw_axes(painter, f.plot);
    time_labels(painter, f.plot, f.scale);
}

}  // namespace

QString history_chart_title(HistoryChartKind kind, const SiteHistory& history,
                            ReportDirection direction) {
    switch (kind) {
        case HistoryChartKind::Speeds:
            return QStringLiteral("p85 and mean speed by survey") +
                   direction_suffix(history, direction);
        case HistoryChartKind::OverLimit:
            return QStringLiteral("Share over the posted limit by survey") +
                   direction_suffix(history, direction);
        case HistoryChartKind::Volumes:
            return QStringLiteral("Average daily traffic by survey") +
                   direction_suffix(history, direction);
    }
    return {};
}

void draw_history_chart(QPainter& painter, const QRectF& area, HistoryChartKind kind,
                        const SiteHistory& history, ReportDirection direction) {
    painter.save();
    const std::vector<const HistorySurvey*> surveys = placed(history);
    if (surveys.empty()) {
        nothing_to_draw(painter, area, history_chart_title(kind, history, direction),
                        QStringLiteral("No survey has a vehicle with a clock time."));
    } else if (kind == HistoryChartKind::Speeds) {
        draw_speeds(painter, area, history, direction, surveys);
    } else if (kind == HistoryChartKind::OverLimit) {
        draw_over_limit(painter, area, history, direction, surveys);
    } else {
        draw_volumes(painter, area, history, direction, surveys);
    }
    painter.restore();
}

}  // namespace quarvo
