/*
 * Draws the four charts of a survey report: speed histogram, clock hours, days and average day. A
 * chart is first planned from the report alone, as titles, legend and axes; the plan is laid out
 * in the area and drawn as a frame, which yields the Plot that turns values into positions for the
 * bars, lines and labels. plan_of decides whether there is anything to draw, and the drawing
 * functions lean on that: they divide by counts of hours or days and read the average day without
 * checking again.
 */
#include "report/survey_documents/report_chart_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dump/values.h"
#include "report/survey/report_figures.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

using namespace chart;

// The space belongs to the suffix, so a report without a unit leaves no trailing blank: "30 mph"
// or just "30".
QString unit_suffix(const SurveyReport& report) {
    return report.unit.empty() ? QString() : QStringLiteral(" ") + from_latin1(report.unit);
}

// "Speed (mph)": the title of an axis of speeds.
QString speed_words(const SurveyReport& report) {
    return QStringLiteral("Speed") + (report.unit.empty()
                                          ? QString()
                                          : QStringLiteral(" (") + from_latin1(report.unit) + ")");
}

// The limit is read without a check, so callers test report.limit first.
QString limit_words(const SurveyReport& report) {
    return QStringLiteral("posted limit ") + QString::number(*report.limit) + unit_suffix(report);
}

// The direction's layers of a stacked bar; vehicles of another direction sit on top with the
// unknown ones.
const std::pair<std::size_t, QColor> layers[] = {
    {static_cast<std::size_t>(ReportDirection::Approaching), approaching_colour},
    {static_cast<std::size_t>(ReportDirection::Receding), receding_colour},
    {static_cast<std::size_t>(ReportDirection::Unknown), unknown_colour},
};

// Built from the same table as the bars, so the colours and their order in the legend follow the
// stacking.
std::vector<LegendEntry> direction_legend(const SurveyReport& report) {
    std::vector<LegendEntry> entries;
    for (const auto& [group, colour] : layers)
        entries.push_back(
            {colour, from_latin1(report.group_words(static_cast<ReportDirection>(group)))});
    return entries;
}

// Stacks the layers from the axis upwards, each starting at the running sum of those below. With
// counts of 4, 3 and 2 the layers span 0 to 4, 4 to 7 and 7 to 9.
void stacked_bar(QPainter& painter, const Plot& plot, qreal left, qreal width,
                 const std::array<std::size_t, report_groups>& vehicles, bool hatched) {
    double stacked = 0;
    for (const auto& [group, colour] : layers) {
        std::size_t count = vehicles[group];
        // vehicles[0] is the total, and what groups 1 to 3 do not account for joins the unknown
        // layer: a total of 10 with 4, 3 and 1 leaves 2, so that layer is 3 high. The counts are
        // unsigned, so the total must not be less than the three together or the subtraction wraps
        // round.
        if (group == static_cast<std::size_t>(ReportDirection::Unknown))
            count += vehicles[0] - vehicles[1] - vehicles[2] - vehicles[3];
        if (count == 0) continue;
        const qreal top = plot.y(stacked + static_cast<double>(count));
        fill_bar(painter, QRectF(left, top, width, plot.y(stacked) - top), colour, hatched);
        stacked += static_cast<double>(count);
    }
}

// Midnight and noon both have remainder 0 and are written as 12: hour 0 is "12 AM", 12 is "12 PM"
// and 13 is "1 PM".
std::string hour_words(int hour) {
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return number_text(h12) + (hour < 12 ? " AM" : " PM");
}

// Hour labels at a whole step of hours that leaves room between them, and the date under the
// first hour and under each midnight when `dates` are given.
void hour_labels(QPainter& painter, const Plot& plot, const std::vector<int>& hours,
                 const std::vector<Date>* dates, qreal bar_px) {
    const qreal s = plot.scale;
    painter.setFont(font(7));
    // Measured for the painter's own device, after the font is set, so that the widths hold at the
    // resolution being drawn to.
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal label_px = metrics.horizontalAdvance(QStringLiteral("12 AM")) + 6 * s;
    int every = 24;
    // Takes the smallest step whose bars are together as wide as a label. With bars of 10 and a
    // label of 40, a step of 3 gives 30 and is too narrow, while 6 gives 60 and is taken. If not
    // even 24 fits, 24 stays.
    for (int step : {1, 2, 3, 6, 12, 24})
        if (step * bar_px >= label_px) {
            every = step;
            break;
        }
    const qreal date_px = metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + 10 * s;
    // Far to the left of any plot, so that the first date is never held back by a previous one.
    qreal last_date_right = -1e9;
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        // A gap's place (hour -1) has no label; the day after it is named.
        if (hours[i] < 0) continue;
        const bool after_gap = i > 0 && hours[i - 1] < 0;
        // The left edge of the place, because a label names the moment its hour begins. The tick
        // stands there and not under the middle of the bar.
        const qreal x = plot.area.left() + static_cast<qreal>(i) * bar_px;
        // The step is tested on the clock hour and not on the index, so labels fall on the same
        // hours each day even when the survey starts at an odd hour or a gap shifts the places.
        if (hours[i] % every == 0) {
            painter.drawLine(QPointF(x, plot.area.bottom()),
                             QPointF(x, plot.area.bottom() + 3 * s));
            painter.drawText(
                QRectF(x - label_px / 2, plot.area.bottom() + 3 * s, label_px, metrics.height()),
                Qt::AlignHCenter | Qt::AlignTop, from_latin1(hour_words(hours[i])));
        }
        // A date that would run into the one before it is dropped, not moved. At the right-hand
        // end it may stick out of the plot by up to half its width. The day after a gap is dated
        // at whatever hour it resumes, since its midnight may lie within the gap.
        if (dates != nullptr && (i == 0 || hours[i] == 0 || after_gap) && x >= last_date_right &&
            x + date_px <= plot.area.right() + date_px / 2) {
            painter.drawText(
                QRectF(x, plot.area.bottom() + 3 * s + metrics.height(), date_px, metrics.height()),
                Qt::AlignLeft | Qt::AlignTop, from_latin1(date_text((*dates)[i])));
            last_date_right = x + date_px;
        }
    }
}

// --- The speed histogram.

ChartPlan histogram_plan(const SurveyReport& report) {
    ChartPlan plan;
    plan.title = from_latin1("Speed histogram, " + number_text(histogram_bin_width)) +
                 unit_suffix(report) + QStringLiteral(" bins");
    std::size_t largest = 0;
    for (const HistogramBin& bin : report.histogram) largest = std::max(largest, bin.vehicles);
    plan.left = axis_for(static_cast<double>(largest));
    if (report.limit) plan.legend.push_back({limit_colour, limit_words(report), Mark::DashedLine});
    plan.x_label_lines = 1;
    plan.left_title = QStringLiteral("Vehicles");
    plan.bottom_title =
        speed_words(report) + QStringLiteral(
                                  "; each bin: over its lower edge up to and including its "
                                  "upper edge");
    return plan;
}

// The speed axis spans the bins and the posted limit.
struct SpeedScale {
    double low = 0;
    double high = 0;
    std::size_t edges = 1;
    qreal bin_px = 1;
    qreal left = 0;
    // Places a speed by its distance from the low end, counted in bins. With a low of 20, bins of
    // 5, 12 pixels a bin and a left edge at 50, a speed of 30 is two bins along, at 74.
    qreal x(double speed) const { return left + (speed - low) / histogram_bin_width * bin_px; }
};

// Needs at least one bin, as it reads the first and the last.
SpeedScale speed_scale(const SurveyReport& report, const Plot& plot) {
    const double width = histogram_bin_width;
    SpeedScale scale{report.histogram.front().low, report.histogram.back().low + width};
    if (report.limit) {
        // The limit is rounded outwards to bin edges so that its line falls inside the axis and
        // the edges stay aligned with the bins. With bins of 5, a limit of 37 stretches the axis
        // to take in 35 and 40; a limit already within the bins changes nothing.
        scale.low = std::min(scale.low, std::floor(*report.limit / width) * width);
        scale.high = std::max(scale.high, std::ceil(*report.limit / width) * width);
    }
    // Rounded and not cut off, because the division may come out just below a whole number and the
    // last edge would be lost.
    scale.edges = static_cast<std::size_t>(std::lround((scale.high - scale.low) / width));
    scale.bin_px = plot.area.width() / static_cast<qreal>(std::max<std::size_t>(scale.edges, 1));
    scale.left = plot.area.left();
    return scale;
}

void speed_labels(QPainter& painter, const Plot& plot, const SpeedScale& scale,
                  const SurveyReport& report) {
    const qreal s = plot.scale;
    painter.setFont(font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal label_px = metrics.horizontalAdvance(from_latin1(number_text(scale.high))) + 6 * s;
    // The number of bins a label needs, rounded up: a label of 30 over bins of 12 takes 2.5, so
    // every third edge is labelled. Bins narrower than a pixel count as one pixel, which keeps the
    // divisor away from zero.
    const std::size_t every = std::max<std::size_t>(
        1, static_cast<std::size_t>(std::ceil(label_px / std::max<qreal>(scale.bin_px, 1))));
    painter.setPen(Qt::black);
    for (std::size_t edge = 0; edge <= scale.edges; edge += every) {
        const double speed = scale.low + static_cast<double>(edge) * histogram_bin_width;
        const qreal x = scale.x(speed);
        painter.drawLine(QPointF(x, plot.area.bottom()), QPointF(x, plot.area.bottom() + 3 * s));
        const bool open = report.histogram.back().open_ended && edge == scale.edges;
        painter.drawText(
            QRectF(x - label_px, plot.area.bottom() + 3 * s, 2 * label_px, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, from_latin1((open ? "> " : "") + number_text(speed)));
    }
}

// --- Vehicles and speeds per clock hour.

// Where a run without a vehicle stands, one place for the whole run.
const QColor gap_colour(232, 232, 232);

ChartPlan hourly_plan(const SurveyReport& report) {
    ChartPlan plan;
    plan.title = QStringLiteral("Vehicles and speeds per clock hour");
    plan.legend = direction_legend(report);
    const QString unit = report.unit.empty() ? QString() : " (" + from_latin1(report.unit) + ")";
    plan.legend.push_back({p50_colour, QStringLiteral("p50") + unit, Mark::Line});
    plan.legend.push_back({p85_colour, QStringLiteral("p85") + unit, Mark::Line});
    if (report.limit) plan.legend.push_back({limit_colour, limit_words(report), Mark::DashedLine});
    plan.legend.push_back({approaching_colour, QStringLiteral("partial hour"), Mark::Hatched});
    plan.legend.push_back(
        {few_vehicles_colour, QStringLiteral("fewer than %1 measured").arg(few_vehicles_below)});
    if (!report.gaps.empty())
        plan.legend.push_back(
            {gap_colour,
             QStringLiteral("%1 hours or more without a vehicle").arg(gap_hours_at_least)});
    std::size_t largest = 0;
    // The right axis starts from the limit, so the limit line fits even when the traffic was
    // slower. Taking in p85 is enough for both speed lines, since p50 cannot lie above it.
    double fastest = report.limit.value_or(0);
    for (const ClockHour& hour : report.hourly.hours) {
        largest = std::max(largest, hour.vehicles[0]);
        if (hour.speeds[0].p85) fastest = std::max(fastest, *hour.speeds[0].p85);
    }
    plan.left = axis_for(static_cast<double>(largest));
    plan.right = axis_for(fastest);
    plan.left_title = QStringLiteral("Vehicles");
    plan.right_title = speed_words(report);
    plan.bottom_title = QStringLiteral("Clock hour, and the date of its day");
    return plan;
}

// The place of each hour among the places of the hours and the gaps between them, one a gap.
struct HourPlaces {
    std::vector<std::size_t> of_hour;
    std::vector<std::pair<std::size_t, std::size_t>> gaps;  // its place, its index in report.gaps
    std::size_t count = 0;
};

// Numbers the places from left to right, a gap coming just before the hour whose index it carries.
// With 3 hours and a gap at hour 2, the hours take places 0, 1 and 3, the gap takes 2 and the
// count is 4. The gaps must be in ascending order of hour: one out of order would never match and
// would hold up those behind it.
HourPlaces hour_places(const SurveyReport& report) {
    HourPlaces places;
    const std::size_t hours = report.hourly.hours.size();
    places.of_hour.resize(hours);
    std::size_t next = 0;
    // Runs one step past the last hour, so that a gap carrying the number of hours as its index
    // still gets a place.
    for (std::size_t i = 0; i <= hours; ++i) {
        for (; next < report.gaps.size() && report.gaps[next].hour == i; ++next)
            places.gaps.emplace_back(places.count++, next);
        if (i < hours) places.of_hour[i] = places.count++;
    }
    return places;
}

// p50 or p85 of all vehicles, a point at each hour with a measured speed, broken where none is
// and at a gap.
void speed_line(QPainter& painter, const Plot& plot, const std::vector<ClockHour>& hours,
                const HourPlaces& places, qreal bar_px, bool p85) {
    const qreal s = plot.scale;
    QPainterPath path;
    bool drawing = false;
    painter.setPen(QPen(p85 ? p85_colour : p50_colour, 1.5 * s));
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const auto& speed = p85 ? hours[i].speeds[0].p85 : hours[i].speeds[0].p50;
        // Neighbouring hours have neighbouring places; a larger jump means that a gap stands
        // between them, and the line must not cross it.
        if (i > 0 && places.of_hour[i] != places.of_hour[i - 1] + 1) drawing = false;
        if (!speed) {
            drawing = false;
            continue;
        }
        // The half puts the point over the middle of the hour's bar.
        const QPointF at(plot.area.left() + (static_cast<qreal>(places.of_hour[i]) + 0.5) * bar_px,
                         plot.y_right(*speed));
        drawing ? path.lineTo(at) : path.moveTo(at);
        drawing = true;
        // The small square makes an hour visible when both its neighbours are missing, as a path
        // with a single point and no line draws nothing.
        painter.fillRect(QRectF(at.x() - 1.5 * s, at.y() - 1.5 * s, 3 * s, 3 * s),
                         p85 ? p85_colour : p50_colour);
    }
    painter.drawPath(path);
}

// Declared here because the hourly chart needs it before its definition among the days.
void gap_place(QPainter& painter, const Plot& plot, const QRectF& place, const QString& words);

// The order of drawing decides what stays visible: gap blocks and the shading for few vehicles lie
// beneath the bars, the limit and the speed lines go over the bars, and the axes and labels come
// last.
void draw_hourly(QPainter& painter, const Plot& plot, const SurveyReport& report) {
    const std::vector<ClockHour>& hours = report.hourly.hours;
    const HourPlaces places = hour_places(report);
    const qreal bar_px = plot.area.width() / static_cast<qreal>(places.count);
    // Thin bars get no space between them, as it would eat up too much of their width. Otherwise
    // half of it is taken from each side of a bar.
    const qreal gap = bar_px > 4 * plot.scale ? 1 * plot.scale : 0;
    for (const auto& [place, index] : places.gaps)
        gap_place(painter, plot,
                  QRectF(plot.area.left() + static_cast<qreal>(place) * bar_px + gap / 2,
                         plot.area.top(), bar_px - gap, plot.area.height()),
                  from_latin1(gap_remark(report.gaps[index])));
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const qreal left = plot.area.left() + static_cast<qreal>(places.of_hour[i]) * bar_px;
        // The shading fills the full width of the place, and is painted before the hour's own bar
        // so that the bar stays on top.
        if (hours[i].speeds[0].few_vehicles())
            painter.fillRect(QRectF(left, plot.area.top(), bar_px, plot.area.height()),
                             few_vehicles_colour);
        stacked_bar(painter, plot, left + gap / 2, bar_px - gap, hours[i].vehicles,
                    hours[i].partial);
    }
    if (report.limit) {
        painter.setPen(QPen(limit_colour, 1.5 * plot.scale, Qt::DashLine));
        const qreal y = plot.y_right(*report.limit);
        painter.drawLine(QPointF(plot.area.left(), y), QPointF(plot.area.right(), y));
    }
    speed_line(painter, plot, hours, places, bar_px, false);
    speed_line(painter, plot, hours, places, bar_px, true);
    draw_axes(painter, plot);
    // The place of a gap keeps -1, which hour_labels skips before it looks at the date, so the
    // default date held there is never shown.
    std::vector<int> clock(places.count, -1);
    std::vector<Date> dates(places.count);
    for (std::size_t i = 0; i < hours.size(); ++i) {
        clock[places.of_hour[i]] = hours[i].hour;
        dates[places.of_hour[i]] = hours[i].date;
    }
    hour_labels(painter, plot, clock, &dates, bar_px);
}

// --- Days and the average day.

ChartPlan daily_plan(const SurveyReport& report) {
    ChartPlan plan;
    plan.title = QStringLiteral("Vehicles per day");
    plan.legend = direction_legend(report);
    plan.legend.push_back({approaching_colour, QStringLiteral("partial day"), Mark::Hatched});
    if (report.has_gaps_of_days())
        plan.legend.push_back({gap_colour, QStringLiteral("two or more days without a vehicle")});
    // When the period is restricted, the figure covers only the period's hours, so the legend does
    // not call it average daily traffic.
    if (report.daily.average_daily_traffic)
        plan.legend.push_back({limit_colour,
                               (report.period.restricted()
                                    ? QStringLiteral("average of the period's hours a complete "
                                                     "day ")
                                    : QStringLiteral("average daily traffic ")) +
                                   from_latin1(whole_vehicles(*report.daily.average_daily_traffic)),
                               Mark::DashedLine});
    std::size_t largest = 0;
    for (const SurveyDay& day : report.daily.days) largest = std::max(largest, day.vehicles[0]);
    plan.left = axis_for(static_cast<double>(largest));
    plan.x_label_lines = 1;
    plan.left_title = QStringLiteral("Vehicles");
    plan.bottom_title = QStringLiteral("Date");
    return plan;
}

// A gap's place, its words across it where they fit, else along it, else none.
void gap_place(QPainter& painter, const Plot& plot, const QRectF& place, const QString& words) {
    painter.fillRect(place, gap_colour);
    painter.setFont(font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.setPen(Qt::black);
    const qreal margin = 2 * plot.scale;
    // With text 10 high, a place at least 60 wide takes the words across on wrapped lines, one
    // from 10 up to 60 takes a single turned line, and a narrower one shows only its colour.
    if (place.width() >= 6 * metrics.height()) {
        painter.drawText(place.adjusted(margin, margin, -margin, -margin),
                         Qt::AlignCenter | Qt::TextWordWrap, words);
    } else if (place.width() >= metrics.height()) {
        painter.save();
        // The origin moves to the centre before the turn, so the text rectangle can be laid out
        // around zero with the place's height as its length. The save and restore around it keep
        // the turn from reaching later drawing.
        painter.translate(place.center());
        painter.rotate(-90);
        const QRectF along(-place.height() / 2 + margin, -place.width() / 2,
                           place.height() - 2 * margin, place.width());
        painter.drawText(along, Qt::AlignCenter,
                         metrics.elidedText(words, Qt::ElideRight, along.width()));
        painter.restore();
    }
}

void draw_days(QPainter& painter, const Plot& plot, const SurveyReport& report) {
    const std::vector<SurveyDay>& days = report.daily.days;
    const qreal s = plot.scale;
    // One place a day, and one for each gap of whole days; the days of a gap of hours are days.
    std::vector<const VehicleGap*> gaps;
    for (const VehicleGap& g : report.gaps)
        if (g.whole_days) gaps.push_back(&g);
    // Only gaps of whole days add places. Four days with such a gap before the third share the
    // width among five places.
    const qreal bar_px = plot.area.width() / static_cast<qreal>(days.size() + gaps.size());
    const qreal gap = std::min(bar_px * 0.2, 4 * s);
    std::vector<qreal> left_of(days.size());
    std::size_t next_gap = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The gap is matched by the index of the day it precedes, and next_gap is also the number
        // of gaps already passed, so i + next_gap is the place. For a gap before day 2, the gap
        // takes place 2 and day 2 moves to place 3. This needs the gaps in ascending order of day.
        for (; next_gap < gaps.size() && gaps[next_gap]->day == i; ++next_gap) {
            const qreal left = plot.area.left() + static_cast<qreal>(i + next_gap) * bar_px;
            gap_place(painter, plot,
                      QRectF(left + gap / 2, plot.area.top(), bar_px - gap, plot.area.height()),
                      from_latin1(gap_remark(*gaps[next_gap])));
        }
        left_of[i] = plot.area.left() + static_cast<qreal>(i + next_gap) * bar_px;
        stacked_bar(painter, plot, left_of[i] + gap / 2, bar_px - gap, days[i].vehicles,
                    days[i].partial);
    }
    if (const auto& adt = report.daily.average_daily_traffic) {
        painter.setPen(QPen(limit_colour, 1.5 * s, Qt::DashLine));
        painter.drawLine(QPointF(plot.area.left(), plot.y(*adt)),
                         QPointF(plot.area.right(), plot.y(*adt)));
    }
    draw_axes(painter, plot);
    painter.setFont(font(7));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const qreal label_px = metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + 8 * s;
    // A date of 60 over bars of 25 needs 2.4 bars, so every third day is labelled. The step counts
    // days and not places, so a gap in between only widens the spacing.
    const auto every = static_cast<std::size_t>(std::ceil(label_px / std::max<qreal>(bar_px, 1)));
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < days.size(); i += std::max<std::size_t>(every, 1)) {
        // Taken from the stored position, which already includes the shift caused by earlier gaps.
        const qreal centre = left_of[i] + 0.5 * bar_px;
        painter.drawText(
            QRectF(centre - label_px / 2, plot.area.bottom() + 3 * s, label_px, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, from_latin1(date_text(days[i].date)));
    }
}

ChartPlan average_day_plan(const SurveyReport& report) {
    ChartPlan plan;
    const std::size_t days = report.daily.complete_days;
    plan.title = QStringLiteral("Average day over %1 complete %2")
                     .arg(days)
                     .arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
    double largest = 0;
    if (report.daily.average_day)
        for (double vehicles : *report.daily.average_day) largest = std::max(largest, vehicles);
    plan.left = axis_for(largest);
    plan.legend.push_back({approaching_colour, QStringLiteral("mean vehicles of the hour")});
    plan.x_label_lines = 1;
    plan.left_title = QStringLiteral("Vehicles (mean)");
    plan.bottom_title = QStringLiteral("Clock hour");
    return plan;
}

// Reads the average day unchecked, so it may run only when plan_of has found one.
void draw_average(QPainter& painter, const Plot& plot, const SurveyReport& report) {
    const std::array<double, 24>& day = *report.daily.average_day;
    const qreal bar_px = plot.area.width() / 24;
    const qreal gap = bar_px > 4 * plot.scale ? 1 * plot.scale : 0;
    for (std::size_t h = 0; h < 24; ++h) {
        const qreal top = plot.y(day[h]);
        painter.fillRect(QRectF(plot.area.left() + static_cast<qreal>(h) * bar_px + gap / 2, top,
                                bar_px - gap, plot.area.bottom() - top),
                         approaching_colour);
    }
    draw_axes(painter, plot);
    // Here a place's index is its clock hour, with no gaps, and the null dates leave out the row
    // of dates.
    std::vector<int> hours(24);
    for (int h = 0; h < 24; ++h) hours[static_cast<std::size_t>(h)] = h;
    hour_labels(painter, plot, hours, nullptr, bar_px);
}

// An empty result means there is nothing to draw. These tests are also what keeps the drawing code
// from reading the ends of an empty histogram or dividing by zero hours or days.
std::optional<ChartPlan> plan_of(ReportChartKind kind, const SurveyReport& report) {
    switch (kind) {
        case ReportChartKind::SpeedHistogram:
            if (report.histogram.empty()) return std::nullopt;
            return histogram_plan(report);
        case ReportChartKind::HourlySpeeds:
            if (report.hourly.hours.empty()) return std::nullopt;
            return hourly_plan(report);
        case ReportChartKind::DailyVolume:
            if (report.daily.days.empty()) return std::nullopt;
            return daily_plan(report);
        case ReportChartKind::AverageDay:
            if (!report.daily.average_day) return std::nullopt;
            return average_day_plan(report);
    }
    return std::nullopt;
}

// Takes the titles from the plans, so an empty chart is headed like a filled one. The average day
// has a fixed title instead, because its plan's title states a number of complete days.
void draw_nothing(QPainter& painter, const QRectF& area, ReportChartKind kind,
                  const SurveyReport& report) {
    switch (kind) {
        case ReportChartKind::SpeedHistogram:
            return nothing_to_draw(painter, area, histogram_plan(report).title,
                                   QStringLiteral("No vehicle has a measured speed."));
        case ReportChartKind::HourlySpeeds:
            return nothing_to_draw(painter, area, hourly_plan(report).title,
                                   QStringLiteral("No vehicle has a clock time."));
        case ReportChartKind::DailyVolume:
            return nothing_to_draw(painter, area, daily_plan(report).title,
                                   QStringLiteral("No vehicle has a clock time."));
        case ReportChartKind::AverageDay:
            return nothing_to_draw(painter, area, QStringLiteral("Average day"),
                                   QStringLiteral("The survey covers no day from 12:00 AM to "
                                                  "midnight, so there is no average day."));
    }
}

}  // namespace

// Uses the same plan and the same layout call as draw_report_chart, so for an equal painter and
// area it describes the chart as drawn there.
std::optional<ChartLayout> report_chart_layout(const QPainter& painter, const QRectF& area,
                                               ReportChartKind kind, const SurveyReport& report) {
    const std::optional<ChartPlan> plan = plan_of(kind, report);
    if (!plan) return std::nullopt;
    return layout_chart(painter, area, *plan);
}

void draw_report_chart(QPainter& painter, const QRectF& area, ReportChartKind kind,
                       const SurveyReport& report) {
    // The helpers change the font and pen, so both ways out restore the painter for the caller.
    painter.save();
    const std::optional<ChartPlan> plan = plan_of(kind, report);
    if (!plan) {
        draw_nothing(painter, area, kind, report);
        painter.restore();
        return;
    }
    // The frame comes first because everything below needs the Plot it returns to turn counts and
    // speeds into positions.
    const Plot plot = draw_frame(painter, layout_chart(painter, area, *plan), *plan);
    switch (kind) {
        case ReportChartKind::SpeedHistogram: {
            const SpeedScale scale = speed_scale(report, plot);
            for (const HistogramBin& bin : report.histogram) {
                if (bin.vehicles == 0) continue;
                const qreal top = plot.y(static_cast<double>(bin.vehicles));
                // The space between bars is 15 percent of a bin but at most 3 scaled units, so
                // wide bins do not drift apart.
                const qreal gap = std::min(scale.bin_px * 0.15, 3 * plot.scale);
                painter.fillRect(QRectF(scale.x(bin.low) + gap / 2, top, scale.bin_px - gap,
                                        plot.area.bottom() - top),
                                 approaching_colour);
            }
            draw_axes(painter, plot);
            speed_labels(painter, plot, scale, report);
            // Drawn after the bars so that the line stays visible across them. speed_scale has
            // already widened the axis to hold it.
            if (report.limit) {
                painter.setPen(QPen(limit_colour, 1.5 * plot.scale, Qt::DashLine));
                const qreal x = scale.x(*report.limit);
                painter.drawLine(QPointF(x, plot.area.top()), QPointF(x, plot.area.bottom()));
            }
            break;
        }
        case ReportChartKind::HourlySpeeds:
            draw_hourly(painter, plot, report);
            break;
        case ReportChartKind::DailyVolume:
            draw_days(painter, plot, report);
            break;
        case ReportChartKind::AverageDay:
            draw_average(painter, plot, report);
            break;
    }
    painter.restore();
}

// This and the three functions after it only fix the kind of chart, so they too show a message
// when there is nothing to draw.
void draw_speed_histogram(QPainter& painter, const QRectF& area, const SurveyReport& report) {
    draw_report_chart(painter, area, ReportChartKind::SpeedHistogram, report);
}

void draw_hourly_speeds(QPainter& painter, const QRectF& area, const SurveyReport& report) {
    draw_report_chart(painter, area, ReportChartKind::HourlySpeeds, report);
}

void draw_daily_volume(QPainter& painter, const QRectF& area, const SurveyReport& report) {
    draw_report_chart(painter, area, ReportChartKind::DailyVolume, report);
}

void draw_average_day(QPainter& painter, const QRectF& area, const SurveyReport& report) {
    draw_report_chart(painter, area, ReportChartKind::AverageDay, report);
}

}  // namespace quarvo
