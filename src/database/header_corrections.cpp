#include "database/header_corrections.h"

#include <utility>

#include "database/catalog.h"
#include "database/direction_names.h"
#include "database/query.h"

namespace quarvo {

std::string header_field_words(const std::string& field) {
    if (field == "Location") return "survey location";
    if (field == "Direction") return "direction of traffic";
    if (field == "Zone") return "survey zone";
    if (field == "Violation_Alert") return "posted speed limit";
    if (field == "Radar_Mode") return "radar mode";
    if (field == approaching_name_field) return "name of direction + (approaching)";
    if (field == receding_name_field) return "name of direction - (receding)";
    return field;
}

QString header_corrections_creation() {
    // Numbered within the batch in the order made: the order that both engines keep.
    return QLatin1String("CREATE TABLE ") + quoted(header_corrections_table) +
           QLatin1String(
               " (\"Batch_Number\" TEXT NOT NULL, \"Correction\" BIGINT NOT NULL, "
               "\"Corrected_At\" TEXT NOT NULL, \"Field\" TEXT NOT NULL, \"Old_Value\" TEXT, "
               "\"New_Value\" TEXT, PRIMARY KEY (\"Batch_Number\", \"Correction\"))");
}

Result<bool, DatabaseFailure> corrections_kept(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    return listed(connection, *tables, header_corrections_table);
}

Result<Done, DatabaseFailure> store_corrections(Connection& connection, const std::string& batch,
                                                const std::vector<HeaderCorrection>& corrections) {
    auto kept = corrections_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept)
        return fail(
            connection.failure(DatabaseProblem::MissingSchema,
                               std::string("the table \"") + header_corrections_table + "\""));
    // The edit holds the write lock: no other correction of the batch comes between.
    auto last = Query::run(connection,
                           QLatin1String("SELECT max(\"Correction\") AS \"Last\" FROM ") +
                               quoted(header_corrections_table) +
                               QLatin1String(" WHERE \"Batch_Number\" = ?"),
                           {text_parameter(batch)});
    if (!last) return fail(std::move(last).error());
    const Query::Column column = last->column("Last");
    qlonglong number = 0;
    if (last->next())
        number = QString::fromStdString(last->text(column).value_or("0")).toLongLong();
    if (auto finished = last->finish(); !finished) return fail(std::move(finished).error());
    for (const HeaderCorrection& correction : corrections) {
        auto stored = connection.change(
            QLatin1String("INSERT INTO ") + quoted(header_corrections_table) +
                QLatin1String(" (\"Batch_Number\", \"Correction\", \"Corrected_At\", \"Field\", "
                              "\"Old_Value\", \"New_Value\") VALUES (?, ?, ?, ?, ?, ?)"),
            {text_parameter(batch), QVariant(++number), text_parameter(correction.at),
             text_parameter(correction.field),
             correction.old_value ? text_parameter(*correction.old_value) : QVariant(),
             text_parameter(correction.new_value)});
        if (!stored) return fail(std::move(stored).error());
    }
    return Done{};
}

Result<Done, DatabaseFailure> remove_corrections(Connection& connection, const std::string& batch) {
    auto kept = corrections_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    auto removed =
        connection.change(QLatin1String("DELETE FROM ") + quoted(header_corrections_table) +
                              QLatin1String(" WHERE \"Batch_Number\" = ?"),
                          {text_parameter(batch)});
    if (!removed) return fail(std::move(removed).error());
    return Done{};
}

Result<std::vector<HeaderCorrection>, DatabaseFailure> stored_corrections(
    Connection& connection, const std::string& batch) {
    auto kept = corrections_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    std::vector<HeaderCorrection> corrections;
    if (!*kept) return corrections;
    auto rows = Query::run(connection,
                           QLatin1String("SELECT \"Corrected_At\", \"Field\", \"Old_Value\", "
                                         "\"New_Value\" FROM ") +
                               quoted(header_corrections_table) +
                               QLatin1String(" WHERE \"Batch_Number\" = ? ORDER BY \"Correction\""),
                           {text_parameter(batch)});
    if (!rows) return fail(std::move(rows).error());
    const Query::Column at = rows->column("Corrected_At");
    const Query::Column field = rows->column("Field");
    const Query::Column old_value = rows->column("Old_Value");
    const Query::Column new_value = rows->column("New_Value");
    while (rows->next())
        corrections.push_back({rows->text(at).value_or(std::string()),
                               rows->text(field).value_or(std::string()), rows->text(old_value),
                               rows->text(new_value).value_or(std::string())});
    if (auto finished = rows->finish(); !finished) return fail(std::move(finished).error());
    return corrections;
}

}  // namespace quarvo
