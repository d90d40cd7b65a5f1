#include "database/survey_counts.h"

#include <QStringList>

#include "database/catalog.h"
#include "database/query.h"
#include "dump/values.h"

namespace quarvo {

QString vehicle_counts_creation() {
    return QLatin1String("CREATE TABLE ") + quoted(vehicle_counts_table) +
           QLatin1String(
               " (\"Batch_Number\" TEXT NOT NULL PRIMARY KEY, \"Vehicles\" BIGINT NOT "
               "NULL)");
}

QString vehicle_counts_fill() {
    return QLatin1String("INSERT INTO ") + quoted(vehicle_counts_table) +
           QLatin1String(
               " (\"Batch_Number\", \"Vehicles\") SELECT h.\"Batch_Number\", (SELECT "
               "count(*) FROM \"Veh_Data\" v WHERE v.\"Batch_Number\" = "
               "h.\"Batch_Number\")") +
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

Result<StoredCounts, DatabaseFailure> stored_counts(Connection& connection, const char* header) {
    auto kept = counts_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return StoredCounts{QString(), QStringLiteral("NULL AS \"Vehicles\"")};
    // A join, not a subquery for each survey: a server plans it as the small thing it is.
    return StoredCounts{QLatin1String(" LEFT JOIN ") + quoted(vehicle_counts_table) +
                            QLatin1String(" c ON c.\"Batch_Number\" = ") + QLatin1String(header) +
                            QLatin1String(".\"Batch_Number\""),
                        QStringLiteral("c.\"Vehicles\" AS \"Vehicles\"")};
}

Result<std::size_t, DatabaseFailure> vehicles_of(Connection& connection, const std::string& batch,
                                                 const std::optional<std::string>& stored) {
    if (stored) return static_cast<std::size_t>(to_number(*stored));
    auto counted = Query::run(connection,
                              QStringLiteral("SELECT count(*) AS \"Vehicles\" FROM \"Veh_Data\" "
                                             "WHERE \"Batch_Number\" = ?"),
                              {text_parameter(batch)});
    if (!counted) return fail(std::move(counted).error());
    const Query::Column vehicles = counted->column("Vehicles");
    std::size_t count = 0;
    if (counted->next())
        count = static_cast<std::size_t>(to_number(counted->text(vehicles).value_or("0")));
    if (auto finished = counted->finish(); !finished) return fail(std::move(finished).error());
    return count;
}

}  // namespace quarvo
