/*
 * Lays a finished SurveyReport out on PDF pages, one section after another. write_report_pdf gives
 * write_pdf a callback, and the callback runs draw_report, which calls the section functions in
 * reading order. A section asks the report's text helpers for Latin-1 lines, turns them into
 * QString cells and hands them to PdfPages. That one object is the state the sections share, with
 * its current page and orientation, so the order of calls is the order on paper. The sections that
 * need clock hours, days or speed classes return before their heading when there are none.
 */
#include "report/survey_documents/report_pdf.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "report/rendering/pdf_pages.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/quarter_hours.h"
#include "report/survey/report_figures.h"
#include "report/survey/speed_classes.h"
#include "report/survey/weekdays.h"
#include "report/survey_documents/report_chart_drawing.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

using Rows = std::vector<std::vector<QString>>;

qreal mm(qreal millimetres) {
    return PdfPages::mm(millimetres);
}

// Labelled texts in `columns` pairs across the page, a narrow gap between the pairs.
Rows pairs_in_columns(const std::vector<LabelledText>& lines, std::size_t columns) {
    Rows rows;
    // Rounds up, so that the lines left over still get a row. Five lines in two columns give (5 +
    // 2 - 1) / 2 = 3 rows. `columns` must be at least 1, since it is the divisor.
    const std::size_t per_column = (lines.size() + columns - 1) / columns;
    for (std::size_t i = 0; i < per_column; ++i) {
        std::vector<QString> row;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t at = i + c * per_column;
            // The last column may be shorter than the others. Its row then ends here and has fewer
            // cells than the table has widths.
            if (at >= lines.size()) break;
            // The empty cell is the gap between two pairs, so `columns` pairs need 3 * columns - 1
            // widths: two for one column, five for two. A caller that changes the column count has
            // to change its widths and alignments with it.
            if (c > 0) row.emplace_back();
            row.push_back(from_latin1(lines[at].first));
            row.push_back(from_latin1(lines[at].second));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString group_heading(const SurveyReport& report, ReportDirection d) {
    return from_latin1(report.group_words(d));
}

void survey_section(PdfPages& pages, const SurveyReport& report) {
    pages.paragraph(from_latin1(report_title(report)), PdfPages::font(15, true), mm(1));
    std::string where = report.header_text("Location");
    for (const auto& [label, value] : header_lines(report))
        if ((label == "Start date" || label == "Start time") && !value.empty())
            where += (where.empty() || label == "Start time" ? " " : ", ") + value;
    // A long location is cut at three lines here; the table below has it too.
    pages.paragraph(from_latin1(where), PdfPages::font(9), mm(4), 3);
    // A clock that runs years past its vehicles is told where it is read first.
    if (const std::string clock = clock_note(report); !clock.empty())
        pages.paragraph(from_latin1(clock), PdfPages::font(9, true), mm(4));
    // Both notes are printed here in bold, and figures_section leaves the same texts out of its
    // notes. A note moved away from here has to be taken out of that list too, or it is lost from
    // the report.
    if (const std::string few = few_vehicles_warning(report); !few.empty())
        pages.paragraph(from_latin1(few), PdfPages::font(9, true), mm(4));
    pages.heading(QStringLiteral("Survey"), mm(20));
    // The five widths are label, value, gap, label, value, as pairs_in_columns lays out two
    // columns, and they add up to 1. The flag after the alignments is false because these rows
    // start with data; the tables that begin with a row of headings pass true.
    pages.table({pairs_in_columns(header_lines(report), 2),
                 {0.17, 0.3, 0.06, 0.17, 0.3},
                 {true, false, true, true, false},
                 false,
                 8,
                 3});
    draw_download_and_corrections(pages, report);
    // The heading is written only when there are lines for it, so a report without a study period
    // shows no empty section.
    if (const std::vector<LabelledText> period = period_lines(report); !period.empty()) {
        pages.heading(QStringLiteral("Study period"), mm(15));
        pages.table({pairs_in_columns(period, 1), {0.4, 0.6}, {true, true}, false, 8, 3});
    }
}

// The busiest clock hour and the AM and PM peak hours by direction, and what they are.
void peak_hours_section(PdfPages& pages, const SurveyReport& report) {
    // Without clock hours there is no busiest hour and no peak to show, so the section leaves no
    // trace on the page.
    if (report.hourly.hours.empty()) return;
    pages.heading(QStringLiteral("Busiest clock hour and peak hours"), mm(30));
    Rows rows{{QStringLiteral("Hour")}};
    for (ReportDirection d : report_directions) rows[0].push_back(group_heading(report, d));
    std::vector<FigureLine> lines = busiest_hour_lines(report);
    // The peak lines go after the busiest hour's and share its table. They can be moved from
    // because the vector they come from is a temporary of this loop.
    for (FigureLine& peak : peak_hour_lines(report)) lines.push_back(std::move(peak));
    for (const FigureLine& line : lines) {
        std::vector<QString> row{from_latin1(line_label(line))};
        // One cell for each group, in the order of the headings added above from
        // report_directions. The five widths below are one label column and four groups, so a
        // change in the number of groups has to reach them as well.
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(line_cell(line, g)));
        rows.push_back(std::move(row));
    }
    pages.table(
        {rows, {0.32, 0.17, 0.17, 0.17, 0.17}, {true, false, false, false, false}, true, 8, 1});
    pages.paragraph(from_latin1(peak_hour_definition()), PdfPages::font(7.5), mm(3));
}

// Figure lines a row each, under a heading row: "Figure" and a column for each group.
Rows group_rows(const SurveyReport& report, const std::vector<FigureLine>& lines) {
    // Starts with a heading row of one cell, which the next loop widens by a cell for each group.
    // The data rows are built to the same width: the label, then report_groups figures.
    Rows rows{{QStringLiteral("Figure")}};
    for (ReportDirection d : report_directions) rows[0].push_back(group_heading(report, d));
    for (const FigureLine& line : lines) {
        std::vector<QString> row{from_latin1(line_label(line))};
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(line_cell(line, g)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A table of figure lines with a column for each group, and what its figures are below it; its
// names are long beside short figures.
void group_table(PdfPages& pages, const SurveyReport& report, const QString& heading,
                 const std::vector<FigureLine>& lines, const std::string& definition) {
    // The definition comes from the caller, because the text printed below the table is also what
    // figures_section compares its notes with.
    pages.heading(heading, mm(30));
    pages.table({group_rows(report, lines),
                 {0.48, 0.13, 0.13, 0.13, 0.13},
                 {true, false, false, false, false},
                 true,
                 8,
                 2});
    pages.paragraph(from_latin1(definition), PdfPages::font(7.5), mm(3));
}

// The headways of each direction and the free-flowing vehicles' speeds.
void headways_section(PdfPages& pages, const SurveyReport& report) {
    group_table(
        pages, report,
        QStringLiteral("Headways: the seconds from the vehicle ahead in the same direction"),
        headway_lines(report), headway_definition(report));
    group_table(pages, report,
                QStringLiteral("Free-flowing vehicles: a headway of at least %1 s")
                    .arg(report.period.free_flow_at_least),
                free_flow_lines(report), free_flow_definition(report));
}

// The main figures with a column for each group, then the report's notes in small print. It shares
// group_rows with group_table but sets its own widths, with a narrower label column and wider
// figures: 0.32 + 4 * 0.17 = 1.
void figures_section(PdfPages& pages, const SurveyReport& report) {
    pages.heading(QStringLiteral("Figures"), mm(30));
    pages.table({group_rows(report, figure_lines(report)),
                 {0.32, 0.17, 0.17, 0.17, 0.17},
                 {true, false, false, false, false},
                 true,
                 8,
                 2});
    pages.heading(QStringLiteral("Notes"), mm(10));
    // The clock and the few vehicles are told above the survey's table already, the headways
    // and the free-flowing vehicles below their tables.
    const std::string above[] = {clock_note(report), few_vehicles_warning(report),
                                 headway_definition(report), free_flow_definition(report)};
    // Notes are matched by their whole text. That works because the texts compared come from the
    // same functions that the other sections print, so a reworded note still matches. A note that
    // is printed elsewhere with changed wording would show up twice.
    for (const std::string& note : report_notes(report))
        if (std::find(std::begin(above), std::end(above), note) == std::end(above))
            pages.paragraph(from_latin1(note), PdfPages::font(7.5), mm(1));
}

// Draws the charts on a page of their own. The histogram comes first in either case. A survey that
// shows days then gets the daily volume and the average day, and a shorter one gets the speeds
// hour by hour instead.
void charts_section(PdfPages& pages, const SurveyReport& report) {
    pages.next();
    // The height depends on how many charts share the page. Three take 3 * (72 + 6) = 234 mm and
    // two take 2 * (82 + 6) = 176 mm, both less than the 297 mm of an upright A4 page. Another
    // chart or a taller one has to be reckoned against the page's margins too.
    const qreal height = report.shows_days() ? mm(72) : mm(82);
    draw_speed_histogram(pages.painter(), pages.block(height, mm(6)), report);
    if (report.shows_days()) {
        draw_daily_volume(pages.painter(), pages.block(height, mm(6)), report);
        draw_average_day(pages.painter(), pages.block(height, mm(6)), report);
    } else {
        draw_hourly_speeds(pages.painter(), pages.block(height, mm(6)), report);
    }
}

// The vehicles of each direction and the speeds of all vehicles, hour by hour.
void hours_section(PdfPages& pages, const SurveyReport& report) {
    if (report.hourly.hours.empty()) return;
    pages.heading(QStringLiteral("Vehicles by direction and speeds of all vehicles by hour"),
                  mm(20));
    // These headings belong to a table with one column of vehicles. Here that column is replaced
    // by one for each group, so only the headings from the third on are taken over.
    const std::vector<std::string> speeds = hourly_speed_headings(report);
    std::vector<QString> heading{QStringLiteral("Hour")};
    for (ReportDirection d : report_directions)
        heading.push_back(d == ReportDirection::All ? QStringLiteral("All")
                                                    : from_latin1(std::string(direction_sign(d))));
    for (std::size_t i = 2; i < speeds.size(); ++i) heading.push_back(from_latin1(speeds[i]));
    Rows rows{heading};
    for (const HourLines& hour : hourly_speed_lines(report)) {
        std::vector<QString> row{from_latin1(hour.label)};
        // Figure 0 of an hour is its vehicles, shown for each group. The figures after it are
        // speeds and are shown for group 0 alone, which is all vehicles.
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(hour.figures[0].values[g]));
        for (std::size_t f = 1; f < hour.figures.size(); ++f)
            row.push_back(from_latin1(line_cell(hour.figures[f], 0)));
        // The remarks fill the last column. A row therefore has the label, the groups, the speed
        // figures and the remarks, and the headings and the shares below must count the same.
        row.push_back(from_latin1(hour_remarks(hour, 0)));
        rows.push_back(std::move(row));
    }
    // Nine shares: the hour, four groups and four speed figures. A posted limit brings one more
    // figure and so one more share.
    std::vector<qreal> shares{0.18, 0.06, 0.05, 0.05, 0.05, 0.08, 0.07, 0.07, 0.07};
    if (report.limit) shares.push_back(0.11);
    // The remarks get what is left of the width. The fixed shares add up to 0.68, or to 0.79 with
    // a limit, which leaves 0.32 or 0.21. A column added above takes its width from the remarks.
    const qreal used = [&] {
        qreal sum = 0;
        for (qreal share : shares) sum += share;
        return sum;
    }();
    shares.push_back(1 - used);
    std::vector<bool> left(shares.size(), false);
    left.front() = left.back() = true;
    pages.table({rows, shares, left, true, 7, 2});
}

// The average day, weekday and weekend day side by side, the hours in two halves.
void average_days_table(PdfPages& pages, const SurveyReport& report) {
    // The lines are either absent or one for each of the 24 clock hours. The loop below reads
    // entries 0 to 23 without a further check.
    const std::vector<FigureLine> every_day = average_day_lines(report);
    if (every_day.empty()) return;
    const std::vector<WeekPartHour> week_parts = week_part_hour_lines(report);
    pages.heading(QStringLiteral("Average day: mean vehicles of each clock hour over the complete "
                                 "days, all of them and the weekdays and weekend days apart"),
                  mm(30));
    const std::vector<QString> heading{QStringLiteral("Hour"), QStringLiteral("Every day"),
                                       QStringLiteral("Weekdays"), QStringLiteral("Weekend days")};
    // The heading row is the same four headings twice with an empty cell between them, nine cells
    // in all, to match the nine widths of the table.
    Rows rows{heading};
    rows[0].emplace_back();
    rows[0].insert(rows[0].end(), heading.begin(), heading.end());
    for (std::size_t h = 0; h < 12; ++h) {
        std::vector<QString> row;
        // Each row pairs an hour of the first half of the day with the one twelve hours later: row
        // 3 holds the entries 3 and 15. The second of them is preceded by the empty gap cell.
        for (std::size_t at : {h, h + 12}) {
            if (at > h) row.emplace_back();
            row.push_back(from_latin1(every_day[at].label));
            row.push_back(from_latin1(every_day[at].values[0]));
            // The weekday and weekend figures may be missing although the average day is there.
            // Their cells are then left empty, so that the second half of the row stays in its
            // columns.
            const bool parts = at < week_parts.size();
            row.push_back(parts ? from_latin1(week_parts[at].weekday) : QString());
            row.push_back(parts ? from_latin1(week_parts[at].weekend_day) : QString());
        }
        rows.push_back(std::move(row));
    }
    pages.table({rows,
                 {0.11, 0.12, 0.12, 0.13, 0.04, 0.11, 0.12, 0.12, 0.13},
                 {true, false, false, false, true, true, false, false, false},
                 true,
                 8,
                 1});
}

// The days of the survey, the summary of the daily figures, the weekday and weekend figures and at
// last the average day. Surveys without days skip all of it, the average day included, since
// average_days_table is called only from here.
void days_section(PdfPages& pages, const SurveyReport& report) {
    if (report.daily.days.empty()) return;
    pages.heading(QStringLiteral("Days"), mm(20));
    Rows rows{{QStringLiteral("Date")}};
    for (ReportDirection d : report_directions) rows[0].push_back(group_heading(report, d));
    rows[0].push_back(QStringLiteral("Remarks"));
    for (const FigureLine& day : daily_lines(report)) {
        std::vector<QString> row{from_latin1(day.label)};
        for (const std::string& value : day.values) row.push_back(from_latin1(value));
        row.push_back(from_latin1(day.remark));
        rows.push_back(std::move(row));
    }
    // Two lines, so that a gap's remark is read whole.
    pages.table({rows,
                 {0.2, 0.13, 0.13, 0.13, 0.13, 0.28},
                 {true, false, false, false, false, true},
                 true,
                 8,
                 2});
    pages.table({pairs_in_columns(daily_summary_lines(report), 1),
                 {0.45, 0.55},
                 {true, true},
                 false,
                 8,
                 1});
    pages.table(
        {pairs_in_columns(week_part_lines(report), 1), {0.6, 0.4}, {true, true}, false, 8, 1});
    average_days_table(pages, report);
}

// The quarter hours of each clock hour on a row, each quarter's vehicles for all and by
// direction: those the survey does not cover are blank, a gap one row.
void quarter_hours_section(PdfPages& pages, const SurveyReport& report) {
    if (report.hourly.hours.empty()) return;
    pages.heading(QStringLiteral("Vehicles per 15 minutes: each quarter hour of the clock hour, "
                                 "for all vehicles and by direction"),
                  mm(20));
    std::vector<QString> heading{QStringLiteral("Hour")};
    for (int q = 0; q < quarters_per_hour; ++q) {
        // Writes the quarter's first minute with two digits. With quarters of 15 minutes the
        // headings are ":00 all", ":15 all", ":30 all" and ":45 all", each followed by the signs
        // of the directions.
        heading.push_back(QStringLiteral(":%1 all").arg(q * quarter_minutes, 2, 10, QChar('0')));
        for (ReportDirection d : report_directions)
            if (d != ReportDirection::All) heading.push_back(from_latin1(direction_sign(d)));
    }
    heading.emplace_back(QStringLiteral("Hour all"));
    heading.emplace_back(QStringLiteral("Remarks"));
    Rows rows{heading};
    each_hour_and_gap(
        report,
        [&](const ClockHour& hour) {
            // A quarter outside first_quarter to last_quarter is left blank, while a covered
            // quarter without vehicles shows 0. In an hour that starts with quarter 2, the cells
            // of :00 and :15 are empty, so a missing count cannot be read as an empty road.
            std::vector<QString> row{from_latin1(hour_label(hour))};
            for (int q = 0; q < quarters_per_hour; ++q)
                for (std::size_t g = 0; g < report_groups; ++g)
                    row.push_back(
                        q < hour.first_quarter || q > hour.last_quarter
                            ? QString()
                            : QString::number(hour.quarters[static_cast<std::size_t>(q)][g]));
            row.push_back(QString::number(hour.vehicles[0]));
            row.push_back(hour.partial ? QStringLiteral("partial hour") : QString());
            rows.push_back(std::move(row));
        },
        [&](std::size_t gap) {
            // A gap's row is made as wide as the heading first. Only its dates and its remark are
            // then filled in, and the remark lands in the last column whatever the number of
            // groups.
            std::vector<QString> row(heading.size());
            row.front() = from_latin1(gap_dates(report.gaps[gap]));
            row.back() = from_latin1(gap_remark(report.gaps[gap]));
            rows.push_back(std::move(row));
        });
    // Each quarter's "all" a little wider, so that the quarters stand apart; a gap's remark
    // wraps onto the lines it needs.
    std::vector<qreal> shares{0.145};
    // Group 0 is the quarter's "all". A quarter takes 0.055 + 3 * 0.04 = 0.175 of the width, so
    // the row adds up to 0.145 + 4 * 0.175 + 0.055 + 0.1 = 1.
    for (int q = 0; q < quarters_per_hour; ++q)
        for (std::size_t g = 0; g < report_groups; ++g) shares.push_back(g == 0 ? 0.055 : 0.04);
    shares.push_back(0.055);
    shares.push_back(0.1);
    std::vector<bool> left(shares.size(), false);
    left.front() = left.back() = true;
    pages.table({rows, shares, left, true, 7, 4});
}

// Up to this many classes stand upright; more need a landscape page.
constexpr std::size_t upright_classes_at_most = 11;
// Up to this many on a landscape page, a class's vehicles and its share stand on one line.
constexpr std::size_t one_line_classes_at_most = 14;

// Each hour's measured vehicles of each direction by speed class with the share at or below each
// class, beside them or under them where the classes are many.
void speed_classes_section(PdfPages& pages, const SurveyReport& report) {
    const std::vector<SpeedClassRow> rows_of_classes = speed_class_rows(report);
    if (rows_of_classes.empty()) return;
    const std::size_t classes = report.speed_classes;
    // The page is turned before anything of the section is written, and `one_line` below asks for
    // the orientation after the turn. A page that already lies in landscape is used as it is.
    if (classes > upright_classes_at_most && !pages.landscape()) pages.next(QPageLayout::Landscape);
    // Eleven classes on an upright page stand in two lines, twelve to fourteen in landscape in
    // one, and fifteen or more in two again.
    const bool one_line = pages.landscape() && classes <= one_line_classes_at_most;
    pages.heading(
        from_latin1("Speed classes by hour: measured vehicles in " + speed_class_words(report) +
                    " and, " + (one_line ? "in brackets" : "under them") +
                    ", the share at or below each class"),
        mm(25));
    std::vector<QString> heading{QStringLiteral("Hour"), QStringLiteral("Direction"),
                                 QStringLiteral("Measured vehicles")};
    for (std::size_t c = 0; c < classes; ++c) {
        const SpeedClassCell cell = speed_class(report, c);
        // The top class may have no upper bound. Its heading is then only "over" and a speed,
        // without the second line.
        heading.push_back(QStringLiteral("over ") + from_latin1(speed_text(cell.above)) +
                          (cell.up_to
                               ? QStringLiteral("\nto ") + from_latin1(speed_text(*cell.up_to))
                               : QString()));
    }
    Rows rows{heading};
    for (const SpeedClassRow& row : rows_of_classes) {
        std::vector<QString> cells{from_latin1(hour_label(report.hourly.hours[row.hour])),
                                   row.direction == ReportDirection::All
                                       ? QStringLiteral("all")
                                       : from_latin1(direction_sign(row.direction)),
                                   QString::number(row.total)};
        for (const SpeedClassCell& cell : row.classes) {
            // No-break spaces keep the share in one piece, so that a narrow cell cannot wrap in
            // the middle of it.
            const QString share = from_latin1(cumulative_text(cell)).replace(' ', QChar(0xa0));
            cells.push_back(QString::number(cell.vehicles) +
                            (one_line ? QStringLiteral(" (") + share + QLatin1Char(')')
                                      : QLatin1Char('\n') + share));
        }
        // A row may hold fewer classes than the report has. Blank cells bring it to the width of
        // the heading.
        cells.resize(heading.size());
        rows.push_back(std::move(cells));
    }
    const qreal first = pages.landscape() ? 0.105 : 0.145;
    const qreal narrow = pages.landscape() ? 0.055 : 0.075;
    std::vector<qreal> shares{first, narrow, narrow};
    // The classes share evenly what the first three columns leave. Upright that is 1 - 0.145 - 2 *
    // 0.075 = 0.705, or about 0.064 each for eleven classes; in landscape it is 0.785, or about
    // 0.056 each for fourteen.
    for (std::size_t c = 0; c < classes; ++c)
        shares.push_back((1 - first - 2 * narrow) / static_cast<qreal>(classes));
    std::vector<bool> left(shares.size(), false);
    left[0] = left[1] = true;
    pages.table({rows, shares, left, true, 7, 2});
}

void stored_summary_section(PdfPages& pages, const SurveyReport& report) {
    const std::vector<StoredSummaryLine> stored = stored_summary_lines(report);
    // The heading is written even when nothing is stored, since the section then says so in a
    // sentence. One line needs less room below the heading than a table, hence the smaller
    // measure.
    pages.heading(from_latin1(stored_summary_heading), stored.empty() ? mm(4) : mm(20));
    if (stored.empty()) {
        pages.paragraph(QStringLiteral("No survey summary is stored for this batch."),
                        PdfPages::font(8), mm(1));
        return;
    }
    Rows rows{{QStringLiteral("Field"), QStringLiteral("Column"), QStringLiteral("Stored value")}};
    for (const StoredSummaryLine& line : stored)
        rows.push_back(
            {from_latin1(line.caption), from_latin1(line.column), from_latin1(line.value)});
    pages.table({rows, {0.55, 0.2, 0.25}, {true, true, true}, true, 7.5, 2});
}

// Sets the order of the sections. The speed classes come last because they may turn the page to
// landscape and do not turn it back; a section added after them would have to ask for an upright
// page itself.
void draw_report(PdfPages& pages, const SurveyReport& report) {
    survey_section(pages, report);
    // The survey section is drawn first, so that even a report without figures names its survey.
    // The sections below are not called in that case.
    if (report.nothing_to_report()) {
        pages.paragraph(from_latin1(nothing_to_report_text(report)), PdfPages::font(11, true),
                        mm(1));
        return;
    }
    figures_section(pages, report);
    charts_section(pages, report);
    peak_hours_section(pages, report);
    headways_section(pages, report);
    hours_section(pages, report);
    days_section(pages, report);
    stored_summary_section(pages, report);
    quarter_hours_section(pages, report);
    speed_classes_section(pages, report);
}

}  // namespace

Result<Done, QString> write_report_pdf(const SurveyReport& report, const QString& path) {
    const QString title = from_latin1(report_title(report));
    // The callback holds the report by reference, so the report must outlive the call to
    // write_pdf. Whether the PDF was written is told by the result of write_pdf, which is passed
    // on unchanged.
    return write_pdf(
        path, title, title, [&](PdfPages& pages) { draw_report(pages, report); },
        from_latin1(period_heading(report)));
}

}  // namespace quarvo
