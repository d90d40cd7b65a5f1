/*
 * Builds the page of one site's history. history_page writes the location form, then the message
 * if there is one, and passes a history that is not null to sections, which appends downloads,
 * tables, charts and notes to the same Html buffer. Rows, headings and titles come from the
 * history's figure functions, and the three charts from one drawing function called with different
 * kinds.
 */
#include "web/history_page.h"

#include <QPainter>

#include "report/history/history_chart_drawing.h"
#include "report/history/history_figures.h"
#include "web/form_fields.h"
#include "web/html.h"
#include "web/period_form.h"
#include "web/report_page.h"
#include "web/svg_chart.h"

namespace quarvo::web {
namespace {

void sections(Html& html, const SiteHistory& h, const PeriodTexts& period) {
    html.element("p", history_subtitle(h), {{"id", "subtitle"}});
    const std::string heading = history_period_heading(h);
    html.element("p", heading.empty() ? "Study period: the whole of each survey" : heading,
                 {{"id", "period"}});
    // Uses the site of the history itself and not the location typed in the form, so that the
    // downloads are of the site shown here. Escaping keeps a space or "&" within the field: "Mill
    // & Co" would go out as "Mill%20%26%20Co".
    const std::string query =
        "?location=" + link_escaped_latin1(h.site).toStdString() + period_query(period);
    html.open("ul", {{"class", "downloads"}, {"id", "downloads"}});
    for (const auto& [words, ext] :
         {std::pair{"JSON", ".json"}, std::pair{"PDF", ".pdf"}, std::pair{"Figures (CSV)", ".csv"},
          std::pair{"Workbook", ".xlsx"}})
        html.open("li")
            .element("a", words, {{"href", std::string("/history") + ext + query}})
            .close("li");
    html.close("ul");

    html.element("h2", "Surveys", {{"id", "surveys-section"}});
    const HistoryRow headings = history_survey_headings();
    std::vector<std::vector<std::string>> rows = history_survey_rows(h);
    // The last argument numbers the word columns from 0; the others are aligned as numbers. It
    // must follow any change in the order of the columns that history_survey_rows gives, and so
    // must the list for the group tables below.
    html.table("history-surveys", headings, rows, {0, 1, 8, 9});
    html.open("ul", {{"id", "reports"}});
    for (const HistorySurvey& s : h.surveys)
        html.open("li")
            .element("a", "Report of batch " + s.figures.batch,
                     {{"href", report_path(s.figures.batch)}})
            .close("li");
    html.close("ul");
    html.element("h2", "Figures", {{"id", "figures-section"}});
    for (ReportDirection d : report_directions) {
        html.element("h3", h.group_words(d));
        // Each direction's table needs an id of its own; the number is that of the enum.
        const std::string id = "history-figures-" + std::to_string(static_cast<int>(d));
        html.table(id.c_str(), history_group_headings(), history_group_rows(h, d), {0, 1, 8, 11});
    }
    html.element("h2", "Charts", {{"id", "charts-section"}});
    html.open("div", {{"class", "charts"}});
    // Pairs each chart with its element id; the order here is the order on the page.
    const std::pair<HistoryChartKind, const char*> kinds[] = {
        {HistoryChartKind::Speeds, "chart-speeds"},
        {HistoryChartKind::OverLimit, "chart-over-limit"},
        {HistoryChartKind::Volumes, "chart-volumes"}};
    // `kind = kind` makes a copy under the same name, since C++17 does not let a lambda capture a
    // structured binding directly.
    for (const auto& [kind, id] : kinds)
        html.markup(chart_image(
                        [&h, kind = kind](QPainter& p, const QRectF& area) {
                            draw_history_chart(p, area, kind, h);
                        },
                        history_chart_title(kind, h, ReportDirection::All).toStdString(), id)
                        .toStdString());
    html.close("div");
    html.element("h2", "Notes", {{"id", "notes-section"}});
    html.open("div", {{"id", "notes"}});
    for (const std::string& note : history_notes(h)) html.element("p", note);
    html.close("div");
}

}  // namespace

// `location` is put back into the field as it was given, whether or not a history was found, so
// that it can be corrected and sent again. With a null `history` the page keeps the frame's title.
QByteArray history_page(const PageFrame& frame, const std::string& location,
                        const PeriodTexts& period, const SiteHistory* history,
                        const std::string& message) {
    Html html;
    period_form(
        html, "/history", period,
        [&](Html& form) {
            form.open("label").text("Location");
            form.empty(
                "input",
                {{"type", "text"}, {"name", "location"}, {"id", "location"}, {"value", location}});
            form.close("label");
        },
        "Show the history");
    if (!message.empty()) html.element("p", message, {{"id", "message"}, {"class", "message"}});
    if (history != nullptr) sections(html, *history, period);
    PageFrame titled = frame;
    if (history != nullptr) titled.title = history_title(*history);
    return page(titled, html.take());
}

}  // namespace quarvo::web
