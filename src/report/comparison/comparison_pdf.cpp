/*
 * Lays a comparison out on PDF pages: title, surveys, one table of figures for each direction, the
 * histograms and the notes. The texts come ready from comparison_figures and are only converted
 * from Latin-1 to QString here. write_comparison_pdf hands draw_comparison to write_pdf as a
 * callback, which draws from top to bottom, so the order of the calls is the order on the page.
 */
#include "report/comparison/comparison_pdf.h"

#include <string>
#include <vector>

#include "report/comparison/comparison_chart_drawing.h"
#include "report/comparison/comparison_figures.h"
#include "report/rendering/pdf_pages.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

using Rows = std::vector<std::vector<QString>>;

qreal mm(qreal millimetres) {
    return PdfPages::mm(millimetres);
}

void draw_comparison(PdfPages& pages, const SurveyComparison& c) {
    pages.paragraph(from_latin1(comparison_title(c)), PdfPages::font(15, true), mm(4), 2);
    // The first row is the heading, with an empty corner above the labels.
    Rows surveys{{QString(), QStringLiteral("Before"), QStringLiteral("After")}};
    for (const auto& [label, before, after] : compared_survey_lines(c))
        surveys.push_back({from_latin1(label), from_latin1(before), from_latin1(after)});
    pages.heading(QStringLiteral("Surveys"), mm(20));
    pages.table({surveys, {0.22, 0.39, 0.39}, {true, true, true}, true, 8, 2});

    for (const GroupComparisonLines& group : comparison_lines(c)) {
        pages.heading(from_latin1(c.group_words(group.direction)), mm(35));
        Rows rows{{QStringLiteral("Figure"), QStringLiteral("Before"), QStringLiteral("After"),
                   QStringLiteral("After - before (95 % interval)")}};
        for (const ComparisonLine& line : group.lines)
            rows.push_back({from_latin1(comparison_label(line)), from_latin1(line.before),
                            from_latin1(line.after), from_latin1(difference_cell(line))});
        // The widths are fractions, one for each column of the rows, and add up to 1: 0.33 + 0.2 +
        // 0.2 + 0.27. A further column needs its own entry in both lists.
        pages.table({rows, {0.33, 0.2, 0.2, 0.27}, {true, false, false, false}, true, 8, 2});
    }
    draw_compared_histograms(pages.painter(), pages.block(mm(80), mm(6)), c);
    pages.heading(QStringLiteral("Notes"), mm(10));
    for (const std::string& note : c.notes)
        pages.paragraph(from_latin1(note), PdfPages::font(7.5), mm(1));
}

}  // namespace

Result<Done, QString> write_comparison_pdf(const SurveyComparison& comparison,
                                           const QString& path) {
    const QString title = from_latin1(comparison_title(comparison));
    // The period heading is taken from the before survey, as both surveys have the same study
    // period.
    return write_pdf(
        path, title, title, [&](PdfPages& pages) { draw_comparison(pages, comparison); },
        from_latin1(period_heading(comparison.before)));
}

}  // namespace quarvo
