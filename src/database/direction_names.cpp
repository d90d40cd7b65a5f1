#include "database/direction_names.h"

#include <set>
#include <utility>

#include "database/header_corrections.h"
#include "database/query.h"

namespace quarvo {

bool is_direction_name_field(const std::string& field) {
    return field == approaching_name_field || field == receding_name_field;
}

DirectionNames direction_names_of(const std::vector<HeaderCorrection>& corrections) {
    DirectionNames names;
    for (const HeaderCorrection& c : corrections) {
        if (c.field == approaching_name_field) names.approaching = c.new_value;
        if (c.field == receding_name_field) names.receding = c.new_value;
    }
    return names;
}

Result<std::map<std::string, DirectionNames>, DatabaseFailure> stored_direction_names(
    Connection& connection, const std::vector<std::string>& batches) {
    std::map<std::string, DirectionNames> names;
    auto kept = corrections_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept || batches.empty()) return names;
    // The namings of every survey are few: one read of them all, kept for the batches asked.
    auto rows = Query::run(
        connection,
        QLatin1String("SELECT \"Batch_Number\", \"Field\", \"New_Value\" FROM ") +
            quoted(header_corrections_table) +
            QLatin1String(" WHERE \"Field\" IN (?, ?) ORDER BY \"Batch_Number\", \"Correction\""),
        {text_parameter(approaching_name_field), text_parameter(receding_name_field)});
    if (!rows) return fail(std::move(rows).error());
    const Query::Column batch = rows->column("Batch_Number");
    const Query::Column field = rows->column("Field");
    const Query::Column value = rows->column("New_Value");
    const std::set<std::string> wanted(batches.begin(), batches.end());
    std::map<std::string, std::vector<HeaderCorrection>> namings;
    while (rows->next()) {
        std::optional<std::string> of = rows->text(batch);
        if (!of || wanted.count(*of) == 0) continue;
        namings[*of].push_back(
            {{}, rows->text(field).value_or(std::string()), {}, rows->text(value).value_or("")});
    }
    if (auto finished = rows->finish(); !finished) return fail(std::move(finished).error());
    for (const auto& [of, corrections] : namings) names[of] = direction_names_of(corrections);
    return names;
}

}  // namespace quarvo
