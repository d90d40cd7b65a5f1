#include "report/report_pdf.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "report/pdf_pages.h"
#include "report/report_charts.h"
#include "report/report_figures.h"
#include "report/report_history.h"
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
    const std::size_t per_column = (lines.size() + columns - 1) / columns;
    for (std::size_t i = 0; i < per_column; ++i) {
        std::vector<QString> row;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t at = i + c * per_column;
            if (at >= lines.size()) break;
            if (c > 0) row.emplace_back();
            row.push_back(from_latin1(lines[at].first));
            row.push_back(from_latin1(lines[at].second));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString group_heading(ReportDirection d) {
    return from_latin1(std::string(direction_words(d)));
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
    if (const std::string few = few_vehicles_warning(report); !few.empty())
        pages.paragraph(from_latin1(few), PdfPages::font(9, true), mm(4));
    pages.heading(QStringLiteral("Survey"), mm(20));
    pages.table({pairs_in_columns(header_lines(report), 2),
                 {0.17, 0.3, 0.06, 0.17, 0.3},
                 {true, false, true, true, false},
                 false,
                 8,
                 3});
    draw_history(pages, report);
    if (const std::vector<LabelledText> period = period_lines(report); !period.empty()) {
        pages.heading(QStringLiteral("Study period"), mm(15));
        pages.table({pairs_in_columns(period, 1), {0.4, 0.6}, {true, true}, false, 8, 3});
    }
}

void figures_section(PdfPages& pages, const SurveyReport& report) {
    pages.heading(QStringLiteral("Figures"), mm(30));
    Rows rows{{QStringLiteral("Figure")}};
    for (ReportDirection d : report_directions) rows[0].push_back(group_heading(d));
    for (const FigureLine& line : figure_lines(report)) {
        std::vector<QString> row{from_latin1(line_label(line))};
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(line_cell(line, g)));
        rows.push_back(std::move(row));
    }
    pages.table(
        {rows, {0.32, 0.17, 0.17, 0.17, 0.17}, {true, false, false, false, false}, true, 8, 2});
    pages.heading(QStringLiteral("Notes"), mm(10));
    // The clock and the few vehicles are told above the survey's table already.
    const std::string above[] = {clock_note(report), few_vehicles_warning(report)};
    for (const std::string& note : report_notes(report))
        if (std::find(std::begin(above), std::end(above), note) == std::end(above))
            pages.paragraph(from_latin1(note), PdfPages::font(7.5), mm(1));
}

void charts_section(PdfPages& pages, const SurveyReport& report) {
    pages.next();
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
    const std::vector<std::string> speeds = hourly_speed_headings(report);
    std::vector<QString> heading{QStringLiteral("Hour")};
    for (ReportDirection d : report_directions)
        heading.push_back(d == ReportDirection::All ? QStringLiteral("All")
                                                    : from_latin1(std::string(direction_sign(d))));
    for (std::size_t i = 2; i < speeds.size(); ++i) heading.push_back(from_latin1(speeds[i]));
    Rows rows{heading};
    for (const HourLines& hour : hourly_speed_lines(report)) {
        std::vector<QString> row{from_latin1(hour.label)};
        for (std::size_t g = 0; g < report_groups; ++g)
            row.push_back(from_latin1(hour.figures[0].values[g]));
        for (std::size_t f = 1; f < hour.figures.size(); ++f)
            row.push_back(from_latin1(line_cell(hour.figures[f], 0)));
        row.push_back(from_latin1(hour_remarks(hour, 0)));
        rows.push_back(std::move(row));
    }
    std::vector<qreal> shares{0.18, 0.06, 0.05, 0.05, 0.05, 0.08, 0.07, 0.07, 0.07};
    if (report.limit) shares.push_back(0.11);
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

void days_section(PdfPages& pages, const SurveyReport& report) {
    if (report.daily.days.empty()) return;
    pages.heading(QStringLiteral("Days"), mm(20));
    Rows rows{{QStringLiteral("Date")}};
    for (ReportDirection d : report_directions) rows[0].push_back(group_heading(d));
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
    std::vector<LabelledText> average;
    for (const FigureLine& hour : average_day_lines(report))
        average.emplace_back(hour.label, hour.values[0]);
    if (average.empty()) return;
    pages.heading(QStringLiteral("Average day: mean vehicles of each clock hour over the complete "
                                 "days"),
                  mm(30));
    pages.table({pairs_in_columns(average, 3),
                 {0.16, 0.14, 0.03, 0.16, 0.14, 0.03, 0.16, 0.14},
                 {true, false, true, true, false, true, true, false},
                 false,
                 8,
                 1});
}

void stored_summary_section(PdfPages& pages, const SurveyReport& report) {
    const std::vector<StoredSummaryLine> stored = stored_summary_lines(report);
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

void draw_report(PdfPages& pages, const SurveyReport& report) {
    survey_section(pages, report);
    if (report.nothing_to_report()) {
        pages.paragraph(from_latin1(nothing_to_report_text(report)), PdfPages::font(11, true),
                        mm(1));
        return;
    }
    figures_section(pages, report);
    charts_section(pages, report);
    hours_section(pages, report);
    days_section(pages, report);
    stored_summary_section(pages, report);
}

}  // namespace

Result<Done, QString> write_report_pdf(const SurveyReport& report, const QString& path) {
    const QString title = from_latin1(report_title(report));
    return write_pdf(
        path, title, title, [&](PdfPages& pages) { draw_report(pages, report); },
        from_latin1(period_heading(report)));
}

}  // namespace quarvo
