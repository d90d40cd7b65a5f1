#include "database/survey_delete.h"

#include <utility>

#include "database/account_rights.h"
#include "database/connection.h"
#include "database/header_corrections.h"
#include "database/kept_digests.h"
#include "database/kept_figures.h"
#include "database/query.h"
#include "database/survey_counts.h"
#include "database/survey_dumps.h"
#include "dump/values.h"

namespace quarvo {
namespace {

std::string counted(std::size_t count, const std::string& one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

}  // namespace

Result<std::optional<SurveyToDelete>, DatabaseFailure> find_survey(const DatabaseLocation& location,
                                                                   const std::string& batch) {
    auto connection = Connection::open(location);
    if (!connection) return fail(std::move(connection).error());
    const auto refused = [&](DatabaseFailure failure) {
        return fail(refusal_for(*connection, std::move(failure), SurveyWork::Delete));
    };
    auto counts = stored_counts(*connection, "h");
    if (!counts) return refused(std::move(counts).error());
    auto header = Query::run(*connection,
                             QLatin1String("SELECT h.\"Date\", h.\"Location\", ") + counts->column +
                                 QLatin1String(" FROM \"Header\" h") + counts->join +
                                 QLatin1String(" WHERE h.\"Batch_Number\" = ?"),
                             {text_parameter(batch)});
    if (!header) return refused(std::move(header).error());
    const Query::Column date = header->column("Date");
    const Query::Column place = header->column("Location");
    const Query::Column vehicles = header->column("Vehicles");
    std::optional<SurveyToDelete> found;
    std::optional<std::string> stored;
    if (header->next()) {
        found = SurveyToDelete{batch, header->text(date).value_or(std::string()),
                               header->text(place).value_or(std::string())};
        stored = header->text(vehicles);
    }
    if (auto finished = header->finish(); !finished) return refused(std::move(finished).error());
    if (!found) return found;
    auto counted = vehicles_of(*connection, batch, stored);
    if (!counted) return refused(std::move(counted).error());
    found->vehicles = *counted;
    return found;
}

std::string delete_question(const SurveyToDelete& survey) {
    return "Delete batch " + survey.batch + " (" + survey.date + ", " + survey.location + ", " +
           counted(survey.vehicles, "vehicle") +
           ")? Its header, vehicle records, summary and raw dump are removed from the survey "
           "database for good.";
}

Result<DeletedRows, DatabaseFailure> remove_survey(Connection& connection,
                                                   const std::string& batch) {
    const std::vector<QVariant> exact{text_parameter(batch)};
    auto remove = [&](const char* table) {
        return connection.change(QLatin1String("DELETE FROM ") + quoted(table) +
                                     QLatin1String(" WHERE \"Batch_Number\" = ?"),
                                 exact);
    };
    DeletedRows deleted;
    auto removed = remove("Header");
    if (!removed) return fail(std::move(removed).error());
    deleted.headers = *removed;
    // A batch without its Header row is not stored: nothing of it goes.
    if (deleted.headers == 0) return deleted;
    removed = remove("Veh_Data");
    if (removed) deleted.vehicles = *removed;
    if (removed) removed = remove("Summary");
    if (!removed) return fail(std::move(removed).error());
    deleted.summaries = *removed;
    for (auto* removal : {remove_vehicle_count, remove_survey_dump, remove_corrections,
                          remove_kept_figures, remove_kept_digest})
        if (auto gone = removal(connection, batch); !gone) return fail(std::move(gone).error());
    return deleted;
}

Result<DeletedRows, DatabaseFailure> delete_survey(const DatabaseLocation& location,
                                                   const std::string& batch) {
    auto connection = Connection::open(location);
    if (!connection) return fail(std::move(connection).error());
    if (auto begun = connection->begin(); !begun) return fail(std::move(begun).error());
    auto deleted = remove_survey(*connection, batch);
    if (deleted && deleted->headers == 0) {
        connection->rollback();
        return deleted;
    }
    Result<Done, DatabaseFailure> committed =
        deleted ? connection->commit() : Result<Done, DatabaseFailure>(fail(deleted.error()));
    if (!committed) {
        connection->rollback();
        return fail(refusal_for(*connection, std::move(committed).error(), SurveyWork::Delete));
    }
    return deleted;
}

std::string deleted_message(const std::string& batch, const DeletedRows& deleted) {
    return "Batch " + batch + " deleted: " + counted(deleted.headers, "header") + ", " +
           counted(deleted.vehicles, "vehicle row") + ", " +
           counted(deleted.summaries, "summary row") + ".";
}

std::string not_stored_message(const std::string& batch) {
    return "Batch " + batch + " is not stored in the survey database.";
}

std::string not_deleted_message(const std::string& batch, const DatabaseFailure& failure) {
    return failure.message() + " Nothing of batch " + batch + " was deleted.";
}

}  // namespace quarvo
