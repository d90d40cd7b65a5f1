/*
 * Renders a survey report as one HTML page. report_page sets the order: the period and its form,
 * downloads and links, the survey's history, then figures, charts and tables, and last the stored
 * summary and notes. The helpers all append to the same Html, so the order of the calls is the
 * order on the page. Figures, charts and tables over time are left out when there is nothing to
 * report, while the other sections remain. Table contents and wording come from the report's own
 * functions; here they are only placed.
 */
#include "web/report_page.h"

#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

#include "report/survey/download_and_corrections.h"
#include "report/survey/quarter_hours.h"
#include "report/survey/report_figures.h"
#include "report/survey/speed_classes.h"
#include "report/survey/weekdays.h"
#include "report/survey_documents/report_chart_drawing.h"
#include "web/form_fields.h"
#include "web/html.h"
#include "web/period_form.h"
#include "web/report_tables.h"
#include "web/svg_chart.h"

namespace quarvo::web {
namespace {

void table_of(Html& html, const TextTable& t) {
    html.table(t.id, t.headings, t.rows, t.left, t.keys);
}

void section(Html& html, const char* id, const char* title) {
    html.element("h2", title, {{"id", id}});
}

// A table for each group, the first open, the others folded (no script needed).
void group_tables(Html& html, const SurveyReport& r,
                  const std::array<TextTable, report_groups>& tables) {
    // tables[g] belongs to report_directions[g], so the arrays must keep the same order. Only
    // group 0 gets the "open" attribute.
    for (std::size_t g = 0; g < report_groups; ++g) {
        html.open("details", g == 0 ? Attributes{{"open", "open"}} : Attributes{});
        html.element("summary", r.group_words(report_directions[g]));
        table_of(html, tables[g]);
        html.close("details");
    }
}

void paragraphs(Html& html, const std::vector<std::string>& lines, const char* id) {
    html.open("div", {{"id", id}});
    for (const std::string& line : lines) html.element("p", line);
    html.close("div");
}

void downloads(Html& html, const SurveyReport& r, const PeriodTexts& period) {
    const std::string path = report_path(r.batch);
    std::string query = period_query(period);
    // period_query starts with "&", but here the query comes first in the link: "&days=mon"
    // becomes "?days=mon". An empty query has no first character to replace and adds nothing.
    if (!query.empty()) query[0] = '?';
    html.open("ul", {{"class", "downloads"}, {"id", "downloads"}});
    // The paths extend report_path: batch B1 gives "/surveys/B1.json" and
    // "/surveys/B1/figures.csv". The raw dump takes no period, so its link has no query.
    const std::pair<const char*, std::string> links[] = {
        {"JSON", path + ".json" + query},
        {"PDF", path + ".pdf" + query},
        {"Vehicle records (CSV)", path + ".csv" + query},
        {"Figures (CSV)", path + "/figures.csv" + query},
        {"Workbook", path + ".xlsx" + query},
        {"Raw dump", path + "/dump"}};
    for (const auto& [words, href] : links) {
        // Offered only when the report has a download. The std::string makes this compare the
        // words rather than two pointers; the label here and in the list must stay alike.
        if (std::string(words) == "Raw dump" && !r.download) continue;
        html.open("li").element("a", words, {{"href", href}}).close("li");
    }
    html.close("ul");
    std::string location;
    // The loop runs to the end, so the last "Location" field counts. A missing field or value
    // leaves the text empty, and the history link then opens the form alone.
    for (const StoredField& field : r.header)
        if (field.name == "Location") location = field.value.value_or(std::string());
    html.open("p", {{"class", "links"}});
    html.element("a", "History of this site",
                 {{"href", "/history?location=" + link_escaped_latin1(location).toStdString()},
                  {"id", "history-link"}});
    html.text(" | ");
    // Gives only `before`; the comparison page asks for the other survey.
    html.element("a", "Compare with another survey",
                 {{"href", "/compare?before=" + link_escaped_latin1(r.batch).toStdString()},
                  {"id", "compare-link"}});
    html.close("p");
}

void history_lines(Html& html, const SurveyReport& r) {
    // `download` may be absent, so it is tested before ended_early() is asked.
    const bool early = r.download && r.download->ended_early();
    html.open("div", {{"id", "survey-history"}});
    html.element("p", download_line(r), early ? Attributes{{"class", "early"}} : Attributes{});
    for (const std::string& line : correction_lines(r)) html.element("p", line);
    html.close("div");
    if (const std::string clock = clock_note(r); !clock.empty())
        html.element("p", clock, {{"id", "clock-note"}, {"class", "warning"}});
}

// The histogram is always drawn. A report that shows days adds the daily volume and the average
// day, three charts in all; any other adds the hourly speeds, two in all.
void charts(Html& html, const SurveyReport& r) {
    auto chart = [&](ReportChartKind kind, const char* title, const char* id) {
        // The drawing function holds `r` by reference and `kind` by value, and the finished image
        // goes in as markup.
        html.markup(
            chart_image([&r, kind](QPainter& p,
                                   const QRectF& area) { draw_report_chart(p, area, kind, r); },
                        title, id)
                .toStdString());
    };
    html.open("div", {{"class", "charts"}});
    chart(ReportChartKind::SpeedHistogram, "Speed histogram", "chart-histogram");
    if (r.shows_days()) {
        chart(ReportChartKind::DailyVolume, "Vehicles by day", "chart-days");
        chart(ReportChartKind::AverageDay, "The average day", "chart-average-day");
    } else {
        chart(ReportChartKind::HourlySpeeds, "Vehicles and speeds by hour", "chart-hours");
    }
    html.close("div");
}

// The notes but the clock's and the few vehicles', which stand above.
std::vector<std::string> notes_below(const SurveyReport& r) {
    std::vector<std::string> notes = report_notes(r);
    const std::string clock = clock_note(r);
    const std::string few = few_vehicles_warning(r);
    // Notes are matched by their whole text, so both must read exactly as report_notes gives them
    // or they would appear twice. A note that does not apply is an empty text and matches no
    // worded note.
    std::erase_if(notes, [&](const std::string& n) { return n == clock || n == few; });
    return notes;
}

// Speeds by hour and speed classes have a table for each group and are folded by group_tables; the
// others are single tables. Called only when the report has something to show.
void time_sections(Html& html, const SurveyReport& r) {
    section(html, "speeds-by-hour", "Speeds by hour");
    group_tables(html, r, hourly_speed_tables(r));
    section(html, "speed-classes", "Speed classes");
    html.element("p", "Measured vehicles in " + speed_class_words(r) +
                          " and the share at or below each class");
    group_tables(html, r, speed_class_tables(r));
    section(html, "hourly-volume-section", "Hourly volume");
    table_of(html, hourly_volume_table(r));
    section(html, "peak-hours-section", "Peak hours, 15 minutes");
    table_of(html, peak_hours_table(r));
    html.element("p", peak_hour_definition(), {{"class", "muted"}});
    table_of(html, quarter_hours_table(r));
    section(html, "days-section", "Days");
    table_of(html, days_table(r));
    html.labelled("daily-summary", daily_summary_lines(r));
    html.labelled("week-parts", week_part_lines(r));
    table_of(html, average_day_table(r));
    section(html, "histogram-section", "Speed histogram");
    table_of(html, histogram_table(r));
}

}  // namespace

// The one place where a batch becomes a path: the form's action and the downloads both build on
// it. The batch is escaped because it stands inside a URL.
std::string report_path(const std::string& batch) {
    return "/surveys/" + link_escaped_latin1(batch).toStdString();
}

QByteArray report_page(const PageFrame& frame, const SurveyReport& r, const PeriodTexts& period) {
    Html html;
    const std::string heading = period_heading(r);
    // An empty heading means no period was given, and the page says so in words.
    html.element("p", heading.empty() ? "Study period: the whole survey" : heading,
                 {{"id", "period"}});
    // No leading fields are needed, as the batch is in the path and survives the GET.
    period_form(html, report_path(r.batch), period);
    downloads(html, r, period);
    history_lines(html, r);
    section(html, "survey-section", "Survey");
    table_of(html, survey_table(r));
    if (const auto lines = period_lines(r); !lines.empty()) html.labelled("period-lines", lines);
    // Past this test the figures may be asked for; the few-vehicles warning comes before them so
    // that it is read first.
    if (r.nothing_to_report()) {
        html.element("p", nothing_to_report_text(r), {{"id", "nothing"}, {"class", "message"}});
    } else {
        section(html, "figures-section", "Figures");
        if (const std::string few = few_vehicles_warning(r); !few.empty())
            html.element("p", few, {{"id", "few-vehicles"}, {"class", "warning"}});
        table_of(html, figures_table(r));
        section(html, "charts", "Charts");
        charts(html, r);
        time_sections(html, r);
    }
    // Outside the branch above, so the stored summary and the notes also appear for a period
    // without vehicles.
    section(html, "stored-summary-section", stored_summary_heading);
    // A table without rows means no summary is stored; the sentence then takes its place under the
    // heading.
    if (const TextTable stored = stored_summary_table(r); !stored.rows.empty())
        table_of(html, stored);
    else
        html.element("p", "No survey summary is stored for this batch.",
                     {{"id", "stored-summary"}});
    section(html, "notes-section", "Notes");
    paragraphs(html, notes_below(r), "notes");
    return page(frame, html.take());
}

}  // namespace quarvo::web
