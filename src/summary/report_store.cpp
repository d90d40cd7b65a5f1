#include "summary/report_store.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "database/schema.h"
#include "dump/values.h"

namespace quarvo {
namespace {

template <std::size_t N>
QString column_list(const std::array<const char*, N>& fields) {
    QStringList columns;
    for (const char* field : fields) columns << quoted(field);
    return columns.join(QLatin1String(", "));
}

// The rows of a select of the batch, each with its fields as stored.
Result<std::vector<std::vector<Field>>, DatabaseFailure> batch_rows(Connection& connection,
                                                                    const QString& select,
                                                                    const std::string& batch) {
    auto records = open_dynaset(connection, select, {text_parameter(batch)});
    if (!records) return fail(std::move(records).error());
    std::vector<std::vector<Field>> rows;
    for (; !records->Eof(); records->MoveNext()) rows.push_back(records->fields());
    if (auto closed = records->Close(); !closed) return fail(std::move(closed).error());
    return rows;
}

Failure<ReportFailure> database_stop(const DatabaseFailure& failure) {
    return fail(ReportFailure{ReportProblem::Database, failure.message()});
}

}  // namespace

std::string not_stored_message(const std::string& batch) {
    return "Batch " + batch + " is not stored in the survey database.";
}

Result<SurveyReport, ReportFailure> load_survey_report(const DatabaseLocation& location,
                                                       const std::string& batch) {
    auto connection = Connection::open(location);
    if (!connection) return database_stop(connection.error());
    return load_survey_report(*connection, batch);
}

Result<SurveyReport, ReportFailure> load_survey_report(Connection& connection,
                                                       const std::string& batch) {
    const QString where = QStringLiteral(" WHERE \"Batch_Number\" = ?");
    auto headers = batch_rows(connection,
                              QLatin1String("SELECT ") + column_list(header_fields) +
                                  QLatin1String(" FROM \"Header\"") + where,
                              batch);
    if (!headers) return database_stop(headers.error());
    if (headers->empty())
        return fail(ReportFailure{ReportProblem::NotStored, not_stored_message(batch)});
    // Each import appends one; should there be more, the last one stored is the one to show.
    auto summaries = batch_rows(connection,
                                QLatin1String("SELECT ") + column_list(summary_fields) +
                                    QLatin1String(" FROM \"Summary\"") + where +
                                    QLatin1String(" ORDER BY ") + connection.row_key(),
                                batch);
    if (!summaries) return database_stop(summaries.error());
    std::optional<std::vector<Field>> stored_summary;
    if (!summaries->empty()) stored_summary = std::move(summaries->back());

    ReportBuilder builder(batch, std::move(headers->front()), std::move(stored_summary));
    auto vehicles = open_dynaset(connection,
                                 QLatin1String("SELECT \"Veh_Direction\", \"Speed\", \"Time\", "
                                               "\"Date\" FROM \"Veh_Data\"") +
                                     where,
                                 {text_parameter(batch)});
    if (!vehicles) return database_stop(vehicles.error());
    for (; !vehicles->Eof(); vehicles->MoveNext()) {
        const std::vector<Field>& row = vehicles->fields();
        builder.add(row[0].Value, row[1].Value, row[2].Value, row[3].Value);
    }
    if (auto closed = vehicles->Close(); !closed) return database_stop(closed.error());
    return std::move(builder).finish();
}

Result<std::size_t, DatabaseFailure> visit_batch_vehicles(
    Connection& connection, const std::string& batch,
    const std::function<void(const std::vector<Field>&)>& visit) {
    auto records = open_dynaset(connection,
                                QLatin1String("SELECT ") + column_list(veh_data_fields) +
                                    QLatin1String(" FROM \"Veh_Data\" WHERE \"Batch_Number\" = ? "
                                                  "ORDER BY \"Offset\", ") +
                                    connection.row_key(),
                                {text_parameter(batch)});
    if (!records) return fail(std::move(records).error());
    std::size_t count = 0;
    for (; !records->Eof(); records->MoveNext()) {
        visit(records->fields());
        ++count;
    }
    if (auto closed = records->Close(); !closed) return fail(std::move(closed).error());
    return count;
}

Result<std::vector<StoredSurvey>, DatabaseFailure> stored_surveys(
    const DatabaseLocation& location) {
    auto connection = Connection::open(location);
    if (!connection) return fail(std::move(connection).error());
    auto records = open_dynaset(
        *connection,
        QStringLiteral("SELECT h.\"Batch_Number\", h.\"Date\", h.\"Time\", h.\"Location\", "
                       "(SELECT count(*) FROM \"Veh_Data\" v WHERE v.\"Batch_Number\" = "
                       "h.\"Batch_Number\") AS \"Vehicles\" FROM \"Header\" h"));
    if (!records) return fail(std::move(records).error());
    std::vector<StoredSurvey> surveys;
    for (; !records->Eof(); records->MoveNext()) {
        const std::vector<Field>& row = records->fields();
        StoredSurvey survey;
        survey.batch = row[0].Value.value_or(std::string());
        survey.date = row[1].Value.value_or(std::string());
        survey.time = row[2].Value.value_or(std::string());
        survey.location = row[3].Value.value_or(std::string());
        survey.vehicles = static_cast<std::size_t>(to_number(row[4].Value.value_or("0")));
        surveys.push_back(std::move(survey));
    }
    if (auto closed = records->Close(); !closed) return fail(std::move(closed).error());
    // Dates are month/day/year texts, so they are ordered as dates; unreadable ones go last.
    auto order = [](const StoredSurvey& s) {
        const auto date = read_date(s.date);
        return std::make_tuple(date.has_value(), date ? date->year : 0, date ? date->month : 0,
                               date ? date->day : 0, s.time);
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
