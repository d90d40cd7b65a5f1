#include "database/survey_counts.h"

#include <QStringList>

#include "database/catalog.h"
#include "database/query.h"

namespace quarvo {
namespace {

// The vehicle rows of the survey of `header`, counted where they are, by the index of the batch.
QString counted_vehicles(const char* header) {
    return QLatin1String("(SELECT count(*) FROM \"Veh_Data\" v WHERE v.\"Batch_Number\" = ") +
           QLatin1String(header) + QLatin1String(".\"Batch_Number\")");
}

}  // namespace

QString vehicle_counts_creation() {
    return QLatin1String("CREATE TABLE ") + quoted(vehicle_counts_table) +
           QLatin1String(
               " (\"Batch_Number\" TEXT NOT NULL PRIMARY KEY, \"Vehicles\" BIGINT NOT "
               "NULL)");
}

QString vehicle_counts_fill() {
    return QLatin1String("INSERT INTO ") + quoted(vehicle_counts_table) +
           QLatin1String(" (\"Batch_Number\", \"Vehicles\") SELECT h.\"Batch_Number\", ") +
           counted_vehicles("h") +
           QLatin1String(
               " FROM (SELECT DISTINCT \"Batch_Number\" FROM \"Header\" WHERE "
               "\"Batch_Number\" IS NOT NULL) h");
}

Result<bool, DatabaseFailure> counts_kept(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    return listed(connection, *tables, vehicle_counts_table);
}

Result<Done, DatabaseFailure> store_vehicle_count(Connection& connection, const std::string& batch,
                                                  std::size_t vehicles) {
    auto kept = counts_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    auto stored = connection.change(
        QLatin1String("INSERT INTO ") + quoted(vehicle_counts_table) +
            QLatin1String(" (\"Batch_Number\", \"Vehicles\") VALUES (?, ?) ON CONFLICT "
                          "(\"Batch_Number\") DO UPDATE SET \"Vehicles\" = excluded.\"Vehicles\""),
        {text_parameter(batch), QVariant(static_cast<qulonglong>(vehicles))});
    if (!stored) return fail(std::move(stored).error());
    return Done{};
}

Result<Done, DatabaseFailure> remove_vehicle_count(Connection& connection,
                                                   const std::string& batch) {
    auto kept = counts_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    auto removed = connection.change(QLatin1String("DELETE FROM ") + quoted(vehicle_counts_table) +
                                         QLatin1String(" WHERE \"Batch_Number\" = ?"),
                                     {text_parameter(batch)});
    if (!removed) return fail(std::move(removed).error());
    return Done{};
}

Result<QString, DatabaseFailure> vehicles_of_header(Connection& connection, const char* header) {
    auto kept = counts_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return counted_vehicles(header);
    // Both engines evaluate the count only for a survey that has no stored count.
    return QLatin1String("COALESCE((SELECT c.\"Vehicles\" FROM ") + quoted(vehicle_counts_table) +
           QLatin1String(" c WHERE c.\"Batch_Number\" = ") + QLatin1String(header) +
           QLatin1String(".\"Batch_Number\"), ") + counted_vehicles(header) + QLatin1Char(')');
}

}  // namespace quarvo
