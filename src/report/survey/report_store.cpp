#include "report/survey/report_store.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "database/header_corrections.h"
#include "database/query.h"
#include "database/read_snapshot.h"
#include "database/schema.h"
#include "database/survey_counts.h"
#include "database/survey_delete.h"
#include "database/survey_dumps.h"
#include "database/vehicle_columns.h"
#include "dump/values.h"

namespace quarvo {
namespace {

QString column_list(std::span<const char* const> fields) {
    QStringList columns;
    for (const char* field : fields) columns << quoted(field);
    return columns.join(QLatin1String(", "));
}

// The columns of `fields` in a select, found by name.
std::vector<Query::Column> columns_of(Query& query, std::span<const char* const> fields) {
    std::vector<Query::Column> columns;
    for (const char* field : fields) columns.push_back(query.column(field));
    return columns;
}

StoredRow row_of(const Query& query, std::span<const char* const> fields,
                 const std::vector<Query::Column>& columns) {
    StoredRow row;
    for (std::size_t i = 0; i < fields.size(); ++i)
        row.push_back({fields[i], query.text(columns[i])});
    return row;
}

// The rows of `fields` of a table that belong to the batch, in `order`.
Result<std::vector<StoredRow>, DatabaseFailure> batch_rows(Connection& connection,
                                                           const char* table,
                                                           std::span<const char* const> fields,
                                                           const std::string& batch,
                                                           const QString& order = {}) {
    auto query =
        Query::run(connection,
                   QLatin1String("SELECT ") + column_list(fields) + QLatin1String(" FROM ") +
                       quoted(table) + QLatin1String(" WHERE \"Batch_Number\" = ?") + order,
                   {text_parameter(batch)});
    if (!query) return fail(std::move(query).error());
    const std::vector<Query::Column> columns = columns_of(*query, fields);
    std::vector<StoredRow> rows;
    while (query->next()) rows.push_back(row_of(*query, fields, columns));
    if (auto finished = query->finish(); !finished) return fail(std::move(finished).error());
    return rows;
}

// Whether the batch's rows, in the order they were stored, are in record order already: each
// offset a number not below the one before, as the rows of one import of a sign's dump are. A
// row without an offset, or with one that is no number, is left to the engine's sort.
Result<bool, DatabaseFailure> offsets_in_storage_order(Connection& connection,
                                                       const std::string& batch) {
    static constexpr std::array<const char*, 1> offset = {"Offset"};
    bool ordered = true;
    std::optional<double> previous;
    auto read = read_vehicle_columns(connection, batch, offset, [&](ColumnTexts row) {
        if (!ordered) return;
        const auto seconds = row[0] ? parse_number(*row[0])
                                    : Result<double, ValueError>(fail(ValueError::NotANumber));
        ordered = seconds && (!previous || *previous <= *seconds);
        if (ordered) previous = *seconds;
    });
    if (!read) return fail(std::move(read).error());
    return ordered;
}

// The rows as read_vehicle_columns reads them, each into one row of the fields kept for all.
Result<std::size_t, DatabaseFailure> visit_in_storage_order(
    Connection& connection, const std::string& batch,
    const std::function<void(const StoredRow&)>& visit) {
    StoredRow row;
    for (const char* field : veh_data_fields) row.push_back({field, std::nullopt});
    return read_vehicle_columns(connection, batch, veh_data_fields, [&](ColumnTexts values) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            std::optional<std::string>& value = row[i].value;
            if (!values[i])
                value.reset();
            else if (value)
                value->assign(*values[i]);
            else
                value.emplace(*values[i]);
        }
        visit(row);
    });
}

// The finite number a stored value reads as, as its text would read: a number stored as one
// without a text in between where that gives the same double.
std::optional<double> number_of(const ColumnValue& value, std::string& scratch) {
    if (value.kind == ColumnValue::Kind::Integer) return static_cast<double>(value.integer);
    // The text of a whole number holds its every digit (zero without a sign); that of another
    // has fifteen significant digits, which may round it.
    if (value.kind == ColumnValue::Kind::Real && std::isfinite(value.real) &&
        value.real == std::trunc(value.real))
        return value.real == 0.0 ? 0.0 : value.real;
    const std::optional<std::string_view> text = value.text_of(scratch);
    if (!text) return std::nullopt;
    const auto number = parse_number(*text);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return *number;
}

Failure<ReportFailure> database_stop(const DatabaseFailure& failure) {
    return fail(ReportFailure{ReportProblem::Database, failure.message(), failure});
}

}  // namespace

Result<SurveyReport, ReportFailure> load_survey_report(const DatabaseLocation& location,
                                                       const std::string& batch,
                                                       const StudyPeriod& period) {
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return database_stop(snapshot.error());
    return load_survey_report(snapshot->connection(), batch, period);
}

Result<SurveyReport, ReportFailure> load_survey_report(Connection& connection,
                                                       const std::string& batch,
                                                       const StudyPeriod& period) {
    auto headers = batch_rows(connection, "Header", header_fields, batch);
    if (!headers) return database_stop(headers.error());
    if (headers->empty())
        return fail(ReportFailure{ReportProblem::NotStored, not_stored_message(batch)});
    // Each import appends one; should there be more, the last one stored is the one to show.
    auto summaries = batch_rows(connection, "Summary", summary_fields, batch,
                                QLatin1String(" ORDER BY ") + connection.row_key());
    if (!summaries) return database_stop(summaries.error());
    std::optional<StoredRow> stored_summary;
    if (!summaries->empty()) stored_summary = std::move(summaries->back());

    ReportBuilder builder(batch, std::move(headers->front()), std::move(stored_summary));
    builder.restrict_to(period);
    // The batch index orders a batch's rows by speed, not as they are stored, yet PostgreSQL
    // costs an index scan by the batch number's order alone and would visit a page for every
    // row. A bitmap scan reads each of the batch's pages once, in storage order.
    const bool postgres = connection.engine() == Engine::PostgreSQL;
    if (postgres) {
        if (auto set = connection.execute(QStringLiteral("SET enable_indexscan = off")); !set)
            return database_stop(set.error());
    }
    // The columns the figures need; the offset names the record after a gap.
    static constexpr const char* columns[] = {"Veh_Direction", "Speed", "Time", "Date", "Offset"};
    // Where a number's text is written, should it need one; kept from row to row.
    std::array<std::string, std::size(columns)> scratch;
    auto read = read_vehicle_values(connection, batch, columns, [&](ColumnValues row) {
        builder.add_read(row[0].text_of(scratch[0]), number_of(row[1], scratch[1]),
                         row[2].text_of(scratch[2]), row[3].text_of(scratch[3]),
                         number_of(row[4], scratch[4]));
    });
    if (!read) return database_stop(read.error());
    if (postgres) {
        if (auto reset = connection.execute(QStringLiteral("RESET enable_indexscan")); !reset)
            return database_stop(reset.error());
    }
    SurveyReport report = std::move(builder).finish();
    auto download = download_facts(connection, batch);
    if (!download) return database_stop(download.error());
    report.download = std::move(*download);
    auto corrections = stored_corrections(connection, batch);
    if (!corrections) return database_stop(corrections.error());
    report.corrections = std::move(*corrections);
    report.direction_names = direction_names_of(report.corrections);
    return report;
}

Result<StoredRow, ReportFailure> load_header(Connection& connection, const std::string& batch) {
    auto headers = batch_rows(connection, "Header", header_fields, batch);
    if (!headers) return database_stop(headers.error());
    if (headers->empty())
        return fail(ReportFailure{ReportProblem::NotStored, not_stored_message(batch)});
    return std::move(headers->front());
}

Result<std::size_t, DatabaseFailure> visit_batch_vehicles(
    Connection& connection, const std::string& batch,
    const std::function<void(const StoredRow&)>& visit) {
    if (reads_in_storage_order(connection)) {
        auto ordered = offsets_in_storage_order(connection, batch);
        if (!ordered) return fail(std::move(ordered).error());
        if (*ordered) return visit_in_storage_order(connection, batch, visit);
    }
    auto query = Query::run(connection,
                            QLatin1String("SELECT ") + column_list(veh_data_fields) +
                                QLatin1String(" FROM \"Veh_Data\" WHERE \"Batch_Number\" = ? "
                                              "ORDER BY \"Offset\", ") +
                                connection.row_key(),
                            {text_parameter(batch)});
    if (!query) return fail(std::move(query).error());
    const std::vector<Query::Column> columns = columns_of(*query, veh_data_fields);
    std::size_t count = 0;
    while (query->next()) {
        visit(row_of(*query, veh_data_fields, columns));
        ++count;
    }
    if (auto finished = query->finish(); !finished) return fail(std::move(finished).error());
    return count;
}

Result<std::vector<StoredSurvey>, DatabaseFailure> stored_surveys(
    const DatabaseLocation& location) {
    auto snapshot = ReadSnapshot::open(location);
    if (!snapshot) return fail(std::move(snapshot).error());
    return stored_surveys(snapshot->connection());
}

Result<std::vector<StoredSurvey>, DatabaseFailure> stored_surveys(Connection& reading) {
    Connection* connection = &reading;
    // From the count stored with each survey, not by counting the vehicle rows of all of them.
    auto counts = stored_counts(*connection, "h");
    if (!counts) return fail(std::move(counts).error());
    auto query = Query::run(
        *connection, QLatin1String("SELECT h.\"Batch_Number\", h.\"Date\", h.\"Time\", "
                                   "h.\"Location\", h.\"Radar_Mode\", h.\"Violation_Alert\", ") +
                         counts->column + QLatin1String(" FROM \"Header\" h") + counts->join);
    if (!query) return fail(std::move(query).error());
    const Query::Column batch = query->column("Batch_Number");
    const Query::Column date = query->column("Date");
    const Query::Column time = query->column("Time");
    const Query::Column place = query->column("Location");
    const Query::Column vehicles = query->column("Vehicles");
    const Query::Column mode = query->column("Radar_Mode");
    const Query::Column posted = query->column("Violation_Alert");
    std::vector<StoredSurvey> surveys;
    std::vector<std::optional<std::string>> stored;
    while (query->next()) {
        StoredSurvey survey;
        survey.batch = query->text(batch).value_or(std::string());
        survey.date = query->text(date).value_or(std::string());
        survey.time = query->text(time).value_or(std::string());
        survey.location = query->text(place).value_or(std::string());
        survey.source = FiguresSource{query->text(mode), query->text(posted), query->text(date),
                                      query->text(time)};
        surveys.push_back(std::move(survey));
        stored.push_back(query->text(vehicles));
    }
    if (auto finished = query->finish(); !finished) return fail(std::move(finished).error());
    // From the index of the dumps' rows, without reading a dump.
    auto ends = download_ends(*connection);
    if (!ends) return fail(std::move(ends).error());
    for (std::size_t i = 0; i < surveys.size(); ++i) {
        auto counted = vehicles_of(*connection, surveys[i].batch, stored[i]);
        if (!counted) return fail(std::move(counted).error());
        surveys[i].vehicles = *counted;
        surveys[i].early_end = download_end_of(*ends, surveys[i].batch);
    }
    // Dates are month/day/year texts, so they are ordered as dates; unreadable ones go last.
    auto order = [](const StoredSurvey& s) {
        const auto when = read_date(s.date);
        return std::make_tuple(when.has_value(), when ? when->year : 0, when ? when->month : 0,
                               when ? when->day : 0, s.time);
    };
    std::stable_sort(surveys.begin(), surveys.end(),
                     [&](const StoredSurvey& a, const StoredSurvey& b) {
                         const auto ka = order(a), kb = order(b);
                         if (ka != kb) return ka > kb;
                         return a.batch < b.batch;
                     });
    return surveys;
}

}  // namespace quarvo
