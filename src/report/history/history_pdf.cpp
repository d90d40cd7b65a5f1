/*
 * Lays a loaded history out as PDF pages. draw_history sets the order on the page: title, table of
 * surveys, figures by direction, charts, notes; write_history_pdf hands it to write_pdf as a
 * callback. The words come from the history_figures functions as Latin-1 strings and pass through
 * from_latin1 before they are drawn. The column widths and flags given here follow the order of
 * those functions' headings, so the two have to change together.
 */
#include "report/history/history_pdf.h"

#include <string>
#include <vector>

#include "report/history/history_chart_drawing.h"
#include "report/history/history_figures.h"
#include "report/rendering/pdf_pages.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

using Rows = std::vector<std::vector<QString>>;

qreal mm(qreal millimetres) {
    return PdfPages::mm(millimetres);
}

// Puts the headings in as row 0, so that columns_of later cuts headings and cells alike.
Rows rows_of(const HistoryRow& headings, const std::vector<HistoryRow>& rows) {
    Rows out;
    std::vector<QString> heading;
    for (const std::string& h : headings) heading.push_back(from_latin1(h));
    out.push_back(heading);
    for (const HistoryRow& row : rows) {
        std::vector<QString> cells;
        for (const std::string& cell : row) cells.push_back(from_latin1(cell));
        out.push_back(cells);
    }
    return out;
}

// The free-flowing vehicles' columns, from the first that names them on, go into a table of their
// own below the others, each row again with its batch and first day: seventeen columns across the
// page cut their headings mid-word.
std::size_t free_flow_start(const HistoryRow& headings) {
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i].starts_with("Free-flowing")) return i;
    // With no such heading the result is one past the last column, which draw_history takes to
    // mean that there is no second table.
    return headings.size();
}

// The batch and first day of every row, then its cells from `from` up to `to`.
Rows columns_of(const Rows& rows, std::size_t from, std::size_t to) {
    Rows out;
    for (const std::vector<QString>& row : rows) {
        // Each row needs at least two cells, since the first two are copied without a check; the
        // loop below does stop at the end of a short row.
        std::vector<QString> cells(row.begin(), row.begin() + 2);
        for (std::size_t i = from; i < to && i < row.size(); ++i) cells.push_back(row[i]);
        out.push_back(cells);
    }
    return out;
}

void draw_history(PdfPages& pages, const SiteHistory& h) {
    pages.paragraph(from_latin1(history_title(h)), PdfPages::font(15, true), mm(1), 2);
    pages.paragraph(from_latin1(history_subtitle(h)), PdfPages::font(9), mm(4));
    pages.heading(QStringLiteral("Surveys"), mm(20));
    // Ten columns, whose widths are shares adding up to 1.
    pages.table({rows_of(history_survey_headings(), history_survey_rows(h)),
                 {0.09, 0.18, 0.09, 0.09, 0.05, 0.09, 0.1, 0.08, 0.07, 0.16},
                 {true, true, true, true, false, false, false, false, true, true},
                 true,
                 7.5,
                 2});
    const HistoryRow headings = history_group_headings();
    const std::size_t free_flow = free_flow_start(headings);
    for (ReportDirection d : report_directions) {
        const Rows rows = rows_of(headings, history_group_rows(h, d));
        pages.heading(from_latin1(h.group_words(d)), mm(20));
        // Twelve widths: batch and first day, then the columns from 2 up to the first free-flowing
        // one. The table below has seven: the same two and five free-flowing ones. A new heading
        // needs a width and a flag in the table it falls into.
        pages.table(
            {columns_of(rows, 2, free_flow),
             {0.08, 0.09, 0.08, 0.09, 0.09, 0.06, 0.05, 0.05, 0.05, 0.13, 0.13, 0.10},
             {true, true, false, false, false, false, false, false, true, false, false, true},
             true,
             7,
             // "Average daily traffic" over two lines rather than cut.
             2});
        if (free_flow == headings.size()) continue;
        pages.table({columns_of(rows, free_flow, headings.size()),
                     {0.12, 0.12, 0.14, 0.14, 0.14, 0.14, 0.20},
                     {true, true, false, false, false, false, false},
                     true,
                     7,
                     2});
    }
    for (HistoryChartKind kind :
         {HistoryChartKind::Speeds, HistoryChartKind::OverLimit, HistoryChartKind::Volumes})
        draw_history_chart(pages.painter(), pages.block(mm(72), mm(5)), kind, h);
    pages.heading(QStringLiteral("Notes"), mm(10));
    for (const std::string& note : history_notes(h))
        pages.paragraph(from_latin1(note), PdfPages::font(7.5), mm(1));
}

}  // namespace

// The callback holds the history by reference, so it has to run before this function returns.
Result<Done, QString> write_history_pdf(const SiteHistory& history, const QString& path) {
    const QString title = from_latin1(history_title(history));
    return write_pdf(
        path, title, title, [&](PdfPages& pages) { draw_history(pages, history); },
        from_latin1(history_period_heading(history)));
}

}  // namespace quarvo
