#pragma once

// The list of stored surveys as the web view's first page shows it: a row a survey, filtered by a
// text in its location or batch number, sorted by a column, a hundred to a page. The p85 and the
// first day are those kept with each survey (database/kept_figures.h), the report's own; a survey
// whose figures are not kept, or kept from a Header since corrected, shows none, as the list is
// read in a few queries whatever the number of surveys, and the web view never writes.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "dump/values.h"
#include "web/web_request.h"

namespace quarvo::web {

struct ListedSurvey {
    std::string batch;
    std::string location;
    std::optional<Date> first_day;  // the first vehicle's day, when kept
    std::string header_date;        // the Header's Date as stored, when the first day is not
    std::size_t vehicles = 0;
    std::optional<double> p85;  // of all vehicles
    std::string unit;
    // How its download ended: none without a raw dump, empty when complete.
    std::optional<std::string> early_end;
    bool ended_early() const { return early_end && !early_end->empty(); }
};

// Every stored survey, the latest start first, in the caller's snapshot.
Result<std::vector<ListedSurvey>, DatabaseFailure> listed_surveys(Connection& connection);

enum class ListColumn { Start, Batch, Location, FirstDay, Vehicles, P85, Unit, EndedEarly };

struct ListQuery {
    QString filter;
    ListColumn sort = ListColumn::Start;
    bool descending = false;
    std::size_t page = 1;  // from 1
};

inline constexpr std::size_t surveys_a_page = 100;

// The query's fields "q", "sort" ("batch", "location", "first_day", "vehicles", "p85", "unit",
// "ended"), "order" ("desc") and "page"; a field it cannot read is left at its default.
ListQuery list_query(const WebRequest& request);
// The field names of a column, for links.
const char* column_key(ListColumn column);

struct ListPage {
    std::vector<ListedSurvey> rows;  // of this page
    std::size_t matching = 0;        // of the filter, on every page
    std::size_t page = 1;
    std::size_t pages = 1;
};

ListPage list_page_of(std::vector<ListedSurvey> surveys, const ListQuery& query);

}  // namespace quarvo::web
