/*
 * Builds the page that sets two surveys side by side. compare_page writes the choice form first
 * and, when it is given a comparison, the result sections after it, all into one Html buffer, so
 * the order of the calls is the order on the page. The figures arrive as finished texts from the
 * comparison's own functions; the code here places them in tables and computes none. The two
 * batches and the period go on into the download links.
 */
#include "web/compare_page.h"

#include <QPainter>

#include "report/comparison/comparison_chart_drawing.h"
#include "report/comparison/comparison_figures.h"
#include "report/survey/report_figures.h"
#include "web/form_fields.h"
#include "web/html.h"
#include "web/period_form.h"
#include "web/report_page.h"
#include "web/svg_chart.h"

namespace quarvo::web {
namespace {

// The earlier choice is found again by comparing batches. A chosen batch that is not in `surveys`
// marks no option, and the browser then shows the first one, the empty one.
void choose_form(Html& html, const CompareChoice& choice,
                 const std::vector<ListedSurvey>& surveys) {
    auto chooser = [&](Html& form, const char* name, const char* label, const std::string& chosen) {
        form.open("label").text(label);
        form.open("select", {{"name", name}, {"id", std::string("choose-") + name}});
        form.element("option", "", {{"value", ""}});
        for (const ListedSurvey& s : surveys) {
            // The form sends the batch alone; the location is there only for the reader.
            Attributes option{{"value", s.batch}};
            if (s.batch == chosen) option.emplace_back("selected", "selected");
            form.element("option", s.batch + " - " + s.location, option);
        }
        form.close("select").close("label");
    };
    period_form(
        html, "/compare", choice.period,
        [&](Html& form) {
            chooser(form, "before", "Before", choice.before);
            chooser(form, "after", "After", choice.after);
        },
        "Compare");
}

void comparison_sections(Html& html, const SurveyComparison& c, const PeriodTexts& period) {
    const std::string heading = period_heading(c.before);
    html.element("p", heading.empty() ? "Study period: the whole of each survey" : heading,
                 {{"id", "period"}});
    // The batches are escaped so that a character such as "&" cannot end the field early: "A 1"
    // and "B&2" give "?before=A%201&after=B%262". The period's part is joined on without a
    // separator.
    const std::string query = "?before=" + link_escaped_latin1(c.before.batch).toStdString() +
                              "&after=" + link_escaped_latin1(c.after.batch).toStdString() +
                              period_query(period);
    html.open("ul", {{"class", "downloads"}, {"id", "downloads"}});
    for (const auto& [words, ext] :
         {std::pair{"JSON", ".json"}, std::pair{"PDF", ".pdf"}, std::pair{"Figures (CSV)", ".csv"},
          std::pair{"Workbook", ".xlsx"}})
        html.open("li")
            .element("a", words, {{"href", std::string("/compare") + ext + query}})
            .close("li");
    html.close("ul");
    html.open("p");
    html.element("a", "Report of batch " + c.before.batch, {{"href", report_path(c.before.batch)}});
    html.text(" | ");
    html.element("a", "Report of batch " + c.after.batch, {{"href", report_path(c.after.batch)}});
    html.close("p");

    html.element("h2", "The surveys", {{"id", "surveys-section"}});
    std::vector<std::vector<std::string>> rows;
    for (const auto& [label, before, after] : compared_survey_lines(c))
        rows.push_back({label, before, after});
    html.table("compared-surveys", {"", "Before", "After"}, rows, {0, 1, 2});

    html.element("h2", "Figures", {{"id", "figures-section"}});
    // The comparison's table, its rows keyed as its JSON keys their differences, in the texts
    // the window shows of them.
    const std::vector<ComparedGroup> table = comparison_table(c);
    // `table` and `texts` are read in parallel: group g and row r must mean the same figure in
    // both, or a row would carry another figure's key.
    const std::vector<GroupComparisonLines> texts = comparison_lines(c);
    // Stops at the shorter of the two, so that neither is read past its end.
    for (std::size_t g = 0; g < table.size() && g < texts.size(); ++g) {
        html.element("h3", c.group_words(table[g].direction));
        std::vector<std::vector<std::string>> lines;
        std::vector<std::string> keys;
        for (std::size_t r = 0; r < texts[g].lines.size(); ++r) {
            const ComparisonLine& line = texts[g].lines[r];
            lines.push_back(
                {comparison_label(line), line.before, line.after, difference_cell(line)});
            // A percentile's estimate row is keyed apart from its nearest-rank row.
            const ComparedRow* row = r < table[g].rows.size() ? &table[g].rows[r] : nullptr;
            // One key is pushed for each line, an empty one where the table has no such row, so
            // that keys and lines keep the same index. A row keyed "p85" that is an estimate
            // becomes "p85_estimate"; an empty key leaves the row without a data-key.
            keys.push_back(!row            ? std::string()
                           : row->estimate ? row->key + "_estimate"
                                           : row->key);
        }
        // The direction's enum number makes the id, so renumbering the enum changes the ids on the
        // page.
        const std::string id = "comparison-" + std::to_string(static_cast<int>(table[g].direction));
        html.table(id.c_str(), {"Figure", "Before", "After", "After - before (95 % interval)"},
                   lines, {0}, keys);
    }
    html.element("h2", "Speed histograms", {{"id", "histograms-section"}});
    // The image is markup already; text() would escape it and show its source instead.
    html.markup(
        chart_image([&c](QPainter& p, const QRectF& area) { draw_compared_histograms(p, area, c); },
                    "Both speed histograms", "chart-histograms")
            .toStdString());
    std::vector<std::vector<std::string>> bins;
    for (const ComparisonLine& line : compared_histogram_lines(c))
        bins.push_back({line.label, line.before, line.after});
    html.table("compared-histograms", {"Speed", "Before", "After"}, bins);
    html.element("h2", "Notes", {{"id", "notes-section"}});
    html.open("div", {{"id", "notes"}});
    for (const std::string& note : c.notes) html.element("p", note);
    html.close("div");
}

}  // namespace

// A null `comparison` leaves the form and the message, under the frame's own title. The message
// depends on its text alone, so it is shown beside a comparison too when it is not empty.
QByteArray compare_page(const PageFrame& frame, const CompareChoice& choice,
                        const SurveyComparison* comparison, const std::string& message,
                        const std::vector<ListedSurvey>& surveys) {
    Html html;
    choose_form(html, choice, surveys);
    if (!message.empty()) html.element("p", message, {{"id", "message"}, {"class", "message"}});
    if (comparison != nullptr) comparison_sections(html, *comparison, choice.period);
    // A copy, as the caller's frame is const and only this page takes the comparison's title.
    PageFrame titled = frame;
    if (comparison != nullptr) titled.title = comparison_title(*comparison);
    return page(titled, html.take());
}

}  // namespace quarvo::web
