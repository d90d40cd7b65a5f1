/*
 * Builds the page that lists the stored surveys, one page of rows at a time. The whole state of
 * the view (filter, sort column, order, page) is in the address: list_link writes it for the
 * headings and the page links, and filter_form carries it in form fields. The rows come already
 * filtered, sorted and cut to a page in ListPage; nothing is sorted here.
 */
#include "web/list_page.h"

#include <array>
#include <string>
#include <utility>

#include "report/survey/report_figures.h"
#include "text/latin1_text.h"
#include "web/form_fields.h"
#include "web/html.h"

namespace quarvo::web {
namespace {

struct Heading {
    ListColumn column;
    const char* words;
    bool number;
};
// The order must be that of the cells in survey_row, which are written one by one without looking
// here. `number` aligns the heading only; each cell names its own class.
constexpr std::array<Heading, 7> headings{{
    {ListColumn::Batch, "Batch", false},
    {ListColumn::Location, "Location", false},
    {ListColumn::FirstDay, "First day", false},
    {ListColumn::Vehicles, "Vehicles", true},
    {ListColumn::P85, "p85", true},
    {ListColumn::Unit, "Unit", false},
    {ListColumn::EndedEarly, "Download", false},
}};

// The list's own address with the filter, a column, an order and a page.
std::string list_link(const ListQuery& query, ListColumn sort, bool descending, std::size_t page) {
    // query_string drops empty values, so ascending order and page 1 are left out of the address.
    // The filter "High St" on page 3, descending, gives "q=High%20St", the sort key, "order=desc"
    // and "page=3".
    const QByteArray link =
        "/" + query_string({{"q", query.filter},
                            {"sort", QString::fromLatin1(column_key(sort))},
                            {"order", descending ? QStringLiteral("desc") : QString()},
                            {"page", page > 1 ? QString::number(page) : QString()}});
    return link.toStdString();
}

void filter_form(Html& html, const ListQuery& query) {
    html.open("form",
              {{"class", "inline"}, {"method", "get"}, {"action", "/"}, {"role", "search"}});
    html.open("label").text("Location or batch");
    // Attribute values are Latin-1, while the filter is a QString.
    html.empty(
        "input",
        {{"type", "search"}, {"name", "q"}, {"id", "filter"}, {"value", to_latin1(query.filter)}});
    html.close("label");
    // A GET form sends only its own fields, so sort and order go along hidden or a new filter
    // would reset them. The page is left out on purpose: a new filter starts at page 1.
    // ListColumn::Start has no heading and is sent as no field.
    if (query.sort != ListColumn::Start)
        html.empty("input",
                   {{"type", "hidden"}, {"name", "sort"}, {"value", column_key(query.sort)}});
    if (query.descending)
        html.empty("input", {{"type", "hidden"}, {"name", "order"}, {"value", "desc"}});
    html.element("button", "Filter", {{"type", "submit"}});
    // The empty query drops the filter while sort and order are kept.
    if (!query.filter.isEmpty())
        html.element("a", "Show all", {{"href", list_link({}, query.sort, query.descending, 1)}});
    html.close("form");
}

void head_row(Html& html, const ListQuery& query) {
    html.open("thead").open("tr");
    for (const Heading& h : headings) {
        const bool sorted = query.sort == h.column;
        // A click on the sorted column turns its order round; a click on another starts ascending.
        // Sorted by Batch ascending, the Batch link asks for descending and the Vehicles link for
        // ascending.
        const bool next_descending = sorted && !query.descending;
        html.open("th", {{"scope", "col"},
                         {"class", h.number ? "number" : "text"},
                         {"aria-sort",
                          sorted ? (query.descending ? "descending" : "ascending") : "none"}});
        // Leads to page 1, since the rows of the present page are others once the order changes.
        html.element("a", std::string(h.words) + (sorted ? (query.descending ? " v" : " ^") : ""),
                     {{"href", list_link(query, h.column, next_descending, 1)},
                      {"id", std::string("sort-") + column_key(h.column)}});
        html.close("th");
    }
    html.close("tr").close("thead");
}

void survey_row(Html& html, const ListedSurvey& s) {
    html.open("tr");
    html.open("th", {{"scope", "row"}});
    html.element("a", s.batch,
                 {{"href", "/surveys/" + link_escaped_latin1(s.batch).toStdString()}});
    html.close("th");
    html.element("td", s.location, {{"class", "text"}});
    // Without a first day the date text of the header stands in.
    html.element("td", s.first_day ? date_text(*s.first_day) : s.header_date, {{"class", "text"}});
    html.element("td", std::to_string(s.vehicles), {{"class", "number"}});
    html.element("td", s.p85 ? speed_text(*s.p85) : std::string(), {{"class", "number"}});
    html.element("td", s.unit, {{"class", "text"}});
    // Three cases: ended early with its text, "complete" when early_end is set but the survey did
    // not end early, and "no raw dump" when it is not set. Reading *s.early_end relies on
    // ended_early() being true only when it is set.
    if (s.ended_early())
        html.element("td", "ended early (" + *s.early_end + ")", {{"class", "text early"}});
    else
        html.element("td", s.early_end ? "complete" : "no raw dump", {{"class", "text"}});
    html.close("tr");
}

// Writes nothing for a single page or none. It is called above and below the table, so its
// elements carry no id, which would then occur twice.
void page_links(Html& html, const ListPage& list, const ListQuery& query) {
    if (list.pages <= 1) return;
    html.open("nav", {{"class", "pages"}, {"aria-label", "Pages"}});
    if (list.page > 1)
        html.element("a", "Previous",
                     {{"href", list_link(query, query.sort, query.descending, list.page - 1)},
                      {"rel", "prev"}});
    html.element("span", "Page " + std::to_string(list.page) + " of " + std::to_string(list.pages));
    if (list.page < list.pages)
        html.element("a", "Next",
                     {{"href", list_link(query, query.sort, query.descending, list.page + 1)},
                      {"rel", "next"}});
    html.close("nav");
}

}  // namespace

QByteArray list_page(const PageFrame& frame, const ListPage& list, const ListQuery& query) {
    Html html;
    filter_form(html, query);
    // Counts all surveys that match, not the rows on this page: 1 gives "1 survey", 0 gives "0
    // surveys". An empty filter matches everything, hence "stored".
    html.element("p",
                 std::to_string(list.matching) + (list.matching == 1 ? " survey" : " surveys") +
                     (query.filter.isEmpty() ? std::string(" stored.") : std::string(" match.")),
                 {{"id", "count"}, {"class", "muted"}});
    page_links(html, list, query);
    html.open("div", {{"class", "scroll"}}).open("table", {{"id", "surveys"}});
    head_row(html, query);
    html.open("tbody");
    for (const ListedSurvey& s : list.rows) survey_row(html, s);
    html.close("tbody").close("table").close("div");
    page_links(html, list, query);
    return page(frame, html.take());
}

}  // namespace quarvo::web
