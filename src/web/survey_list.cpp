#include "web/survey_list.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

#include "database/kept_figures.h"
#include "report/history/site_history.h"
#include "report/survey/report_store.h"
#include "text/latin1_text.h"

namespace quarvo::web {
namespace {

struct ColumnKey {
    ListColumn column;
    const char* key;
};
constexpr std::array<ColumnKey, 8> column_keys{{
    {ListColumn::Start, ""},
    {ListColumn::Batch, "batch"},
    {ListColumn::Location, "location"},
    {ListColumn::FirstDay, "first_day"},
    {ListColumn::Vehicles, "vehicles"},
    {ListColumn::P85, "p85"},
    {ListColumn::Unit, "unit"},
    {ListColumn::EndedEarly, "ended"},
}};

bool before(const ListedSurvey& a, const ListedSurvey& b, ListColumn column) {
    auto day = [](const ListedSurvey& s) {
        return s.first_day
                   ? std::make_tuple(1, s.first_day->year, s.first_day->month, s.first_day->day)
                   : std::make_tuple(0, 0, 0, 0);
    };
    switch (column) {
        case ListColumn::Start:
            return false;
        case ListColumn::Batch:
            return a.batch < b.batch;
        case ListColumn::Location:
            return site_key(a.location) < site_key(b.location);
        case ListColumn::FirstDay:
            return day(a) < day(b);
        case ListColumn::Vehicles:
            return a.vehicles < b.vehicles;
        case ListColumn::P85:
            return a.p85 < b.p85;
        case ListColumn::Unit:
            return a.unit < b.unit;
        case ListColumn::EndedEarly:
            return a.ended_early() < b.ended_early();
    }
    return false;
}

}  // namespace

Result<std::vector<ListedSurvey>, DatabaseFailure> listed_surveys(Connection& connection) {
    auto stored = stored_surveys(connection);
    if (!stored) return fail(std::move(stored).error());
    std::vector<std::string> batches;
    batches.reserve(stored->size());
    for (const StoredSurvey& s : *stored) batches.push_back(s.batch);
    auto kept = read_kept_figures(connection, batches);
    if (!kept) return fail(std::move(kept).error());
    std::vector<ListedSurvey> listed;
    listed.reserve(stored->size());
    for (StoredSurvey& s : *stored) {
        ListedSurvey row{
            std::move(s.batch), std::move(s.location), std::nullopt, std::move(s.date),
            s.vehicles,         std::nullopt,          {},           std::move(s.early_end)};
        const auto found = kept->find(row.batch);
        // Figures kept from a Header that has changed since are not the survey's any more.
        if (found != kept->end() && found->second.source == s.source) {
            const KeptFigures& figures = found->second;
            row.first_day = figures.first_day;
            row.unit = figures.unit;
            if (!figures.groups.empty()) row.p85 = figures.groups.front().p85;
        }
        listed.push_back(std::move(row));
    }
    return listed;
}

const char* column_key(ListColumn column) {
    for (const ColumnKey& c : column_keys)
        if (c.column == column) return c.key;
    return "";
}

ListQuery list_query(const WebRequest& request) {
    ListQuery query;
    query.filter = request.field(QStringLiteral("q")).trimmed();
    const QString sort = request.field(QStringLiteral("sort"));
    for (const ColumnKey& c : column_keys)
        if (!sort.isEmpty() && sort == QLatin1String(c.key)) query.sort = c.column;
    query.descending = request.field(QStringLiteral("order")) == QLatin1String("desc");
    bool number = false;
    const qulonglong page = request.field(QStringLiteral("page")).toULongLong(&number);
    if (number && page >= 1) query.page = static_cast<std::size_t>(page);
    return query;
}

ListPage list_page_of(std::vector<ListedSurvey> surveys, const ListQuery& query) {
    if (!query.filter.isEmpty()) {
        const std::string wanted = site_key(to_latin1(query.filter));
        std::erase_if(surveys, [&](const ListedSurvey& s) {
            return site_key(s.location).find(wanted) == std::string::npos &&
                   site_key(s.batch).find(wanted) == std::string::npos;
        });
    }
    if (query.sort != ListColumn::Start || query.descending) {
        std::stable_sort(
            surveys.begin(), surveys.end(), [&](const ListedSurvey& a, const ListedSurvey& b) {
                return query.descending ? before(b, a, query.sort) : before(a, b, query.sort);
            });
        if (query.sort == ListColumn::Start) std::reverse(surveys.begin(), surveys.end());
    }
    ListPage page;
    page.matching = surveys.size();
    page.pages = std::max<std::size_t>(1, (surveys.size() + surveys_a_page - 1) / surveys_a_page);
    page.page = std::min(query.page, page.pages);
    const std::size_t from = (page.page - 1) * surveys_a_page;
    const std::size_t to = std::min(surveys.size(), from + surveys_a_page);
    for (std::size_t i = from; i < to; ++i) page.rows.push_back(std::move(surveys[i]));
    return page;
}

}  // namespace quarvo::web
