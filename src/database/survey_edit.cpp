#include "database/survey_edit.h"

#include <QStringList>

#include <array>
#include <span>
#include <utility>

#include "database/account_rights.h"
#include "database/direction_names.h"
#include "database/header_corrections.h"
#include "database/query.h"
#include "database/schema.h"
#include "dump/header_check.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

struct EditedField {
    std::optional<std::string> HeaderEdit::*given;
    const char* column;
    const char* empty_refusal;  // the import's words for an empty field
};

// On PostgreSQL the server itself lets an account change no other field (survey_guard.h).
constexpr std::array<EditedField, correctable_header_fields.size()> edited_fields = {{
    {&HeaderEdit::location, correctable_header_fields[0], "You must input a valid location!"},
    {&HeaderEdit::direction, correctable_header_fields[1],
     "You must select the direction of traffic in the survey!"},
    {&HeaderEdit::zone, correctable_header_fields[2], "You must select the survey zone!"},
    {&HeaderEdit::posted, correctable_header_fields[3],
     "You must input the posted speed limit of the survey!"},
    {&HeaderEdit::mode, correctable_header_fields[4], "The radar mode must be MPH or KPH."},
}};

// Kept in the corrections alone.
constexpr std::array<EditedField, 2> named_directions = {{
    {&HeaderEdit::approaching, approaching_name_field,
     "The name of direction + (approaching) is empty: give one such as Northbound."},
    {&HeaderEdit::receding, receding_name_field,
     "The name of direction - (receding) is empty: give one such as Southbound."},
}};

// The names given before, for the directions the edit names.
Result<Done, DatabaseFailure> add_named_directions(Connection& connection, const std::string& batch,
                                                   const HeaderEdit& edit,
                                                   std::vector<HeaderChange>& changes) {
    if (!edit.approaching && !edit.receding) return Done{};
    auto trail = stored_corrections(connection, batch);
    if (!trail) return fail(std::move(trail).error());
    const DirectionNames names = direction_names_of(*trail);
    const std::optional<std::string>* before[] = {&names.approaching, &names.receding};
    for (std::size_t i = 0; i < named_directions.size(); ++i)
        if (const auto& given = edit.*named_directions[i].given)
            changes.push_back(
                {named_directions[i].column, before[i]->value_or(std::string()), *given});
    return Done{};
}

// The stored values of the fields given, in the order of edited_fields; none when the batch is
// not stored.
Result<std::optional<std::vector<HeaderChange>>, DatabaseFailure> given_fields(
    Connection& connection, const std::string& batch, const HeaderEdit& edit) {
    QStringList columns;
    for (const EditedField& field : edited_fields) columns << quoted(field.column);
    auto row = Query::run(connection,
                          QLatin1String("SELECT ") + columns.join(QLatin1String(", ")) +
                              QLatin1String(" FROM \"Header\" WHERE \"Batch_Number\" = ?"),
                          {text_parameter(batch)});
    if (!row) return fail(std::move(row).error());
    std::vector<Query::Column> found;
    found.reserve(edited_fields.size());
    for (const EditedField& field : edited_fields) found.push_back(row->column(field.column));
    std::optional<std::vector<HeaderChange>> changes;
    if (row->next()) {
        changes.emplace();
        for (std::size_t i = 0; i < edited_fields.size(); ++i) {
            const auto& given = edit.*edited_fields[i].given;
            if (given)
                changes->push_back(
                    {edited_fields[i].column, row->text(found[i]).value_or(std::string()), *given});
        }
    }
    if (auto finished = row->finish(); !finished) return fail(std::move(finished).error());
    if (changes)
        if (auto named = add_named_directions(connection, batch, edit, *changes); !named)
            return fail(std::move(named).error());
    return changes;
}

bool corrects_header(const HeaderChange& change) {
    return change.changed() && !is_direction_name_field(change.field);
}

bool any_header_change(const std::vector<HeaderChange>& changes) {
    for (const HeaderChange& change : changes)
        if (corrects_header(change)) return true;
    return false;
}

Result<Done, DatabaseFailure> correct_header(Connection& connection, const std::string& batch,
                                             const std::vector<HeaderChange>& changes,
                                             const std::string& at) {
    QStringList assignments;
    std::vector<QVariant> values;
    std::vector<HeaderCorrection> corrections;
    for (const HeaderChange& change : changes) {
        if (!change.changed()) continue;
        // A direction named for the first time had no name before, not an empty one.
        const bool named_first = is_direction_name_field(change.field) && change.old_value.empty();
        corrections.push_back({at, change.field,
                               named_first ? std::nullopt : std::optional(change.old_value),
                               change.new_value});
        if (!corrects_header(change)) continue;
        assignments << quoted(from_latin1(change.field)) + QLatin1String(" = ?");
        values.push_back(text_parameter(change.new_value));
    }
    if (!assignments.isEmpty()) {
        values.push_back(text_parameter(batch));
        auto updated = connection.change(QLatin1String("UPDATE \"Header\" SET ") +
                                             assignments.join(QLatin1String(", ")) +
                                             QLatin1String(" WHERE \"Batch_Number\" = ?"),
                                         values);
        if (!updated) return fail(std::move(updated).error());
    }
    return store_corrections(connection, batch, corrections);
}

bool any_changed(const std::vector<HeaderChange>& changes) {
    for (const HeaderChange& change : changes)
        if (change.changed()) return true;
    return false;
}

// Everything the edit writes, inside its transaction.
EditOutcome write_edit(Connection& connection, const std::string& batch, const HeaderEdit& edit,
                       const std::string& at, Operator& op, const EditStep& last_step) {
    auto failed = [&](const DatabaseFailure& failure, std::vector<HeaderChange> changes = {}) {
        return EditOutcome{EditStatus::Failed, std::move(changes),
                           failure.message() + " " + nothing_changed_message(batch), failure};
    };
    auto given = given_fields(connection, batch, edit);
    if (!given) return failed(given.error());
    if (!*given) return EditOutcome{EditStatus::NotStored, {}, {}, {}};
    std::vector<HeaderChange> changes = std::move(**given);
    if (!any_changed(changes))
        return EditOutcome{EditStatus::Unchanged, std::move(changes), {}, {}};
    if (auto corrected = correct_header(connection, batch, changes, at); !corrected)
        return failed(corrected.error(), std::move(changes));
    // Names change no figure: the summary and the kept figures stay as they are.
    if (last_step && any_header_change(changes)) {
        auto stepped = last_step(connection, op);
        if (!stepped) return failed(stepped.error(), std::move(changes));
        if (!*stepped)
            return EditOutcome{
                EditStatus::Refused, std::move(changes), nothing_changed_message(batch), {}};
    }
    return EditOutcome{EditStatus::Edited, std::move(changes), {}, {}};
}

}  // namespace

bool header_corrected(const EditOutcome& outcome) {
    return outcome.status == EditStatus::Edited && any_header_change(outcome.changes);
}

std::string change_message(const std::string& batch, const HeaderChange& change) {
    const std::string start = "Batch " + batch + ": " + header_field_words(change.field) + " ";
    if (!change.changed()) return start + change.new_value + " unchanged.";
    if (is_direction_name_field(change.field) && change.old_value.empty())
        return start + "set to " + change.new_value + ".";
    return start + change.old_value + " changed to " + change.new_value + ".";
}

std::string nothing_changed_message(const std::string& batch) {
    return "Nothing of batch " + batch + " was changed.";
}

std::optional<std::string> edit_refusal(const HeaderEdit& edit) {
    const std::span<const EditedField> fields[] = {edited_fields, named_directions};
    for (const std::span<const EditedField> group : fields)
        for (const EditedField& field : group) {
            const auto& given = edit.*field.given;
            if (!given) continue;
            if (given->empty()) return std::string(field.empty_refusal);
            if (given->find('\0') != std::string::npos)
                return "The " + header_field_words(field.column) +
                       " holds a character that the database cannot store (a NUL byte).";
        }
    if (edit.posted)
        if (auto refusal = posted_speed_refusal(*edit.posted)) return refusal;
    if (edit.mode)
        if (auto refusal = radar_mode_refusal(*edit.mode)) return refusal;
    return std::nullopt;
}

Result<std::optional<EditableHeader>, DatabaseFailure> editable_header(
    const DatabaseLocation& location, const std::string& batch) {
    auto connection = Connection::open_for_reading(location);
    if (!connection) return fail(std::move(connection).error());
    HeaderEdit every;
    for (const EditedField& field : edited_fields) every.*field.given = std::string();
    for (const EditedField& field : named_directions) every.*field.given = std::string();
    auto stored = given_fields(*connection, batch, every);
    if (!stored) return fail(std::move(stored).error());
    if (!*stored) return std::optional<EditableHeader>();
    const std::vector<HeaderChange>& fields = **stored;
    return std::optional<EditableHeader>(EditableHeader{
        fields[0].old_value, fields[1].old_value, fields[2].old_value, fields[3].old_value,
        fields[4].old_value, fields[5].old_value, fields[6].old_value});
}

HeaderEdit changed_fields(const EditableHeader& stored, const EditableHeader& edited) {
    auto changed = [](const std::string& before, const std::string& after) {
        return before == after ? std::nullopt : std::optional<std::string>(after);
    };
    return HeaderEdit{
        changed(stored.location, edited.location), changed(stored.direction, edited.direction),
        changed(stored.zone, edited.zone),         changed(stored.posted, edited.posted),
        changed(stored.mode, edited.mode),         changed(stored.approaching, edited.approaching),
        changed(stored.receding, edited.receding)};
}

EditOutcome edit_survey(const DatabaseLocation& location, const std::string& batch,
                        const HeaderEdit& edit, const std::string& at, Operator& op,
                        const EditStep& last_step) {
    if (auto refusal = edit_refusal(edit))
        return EditOutcome{
            EditStatus::Refused, {}, *refusal + " " + nothing_changed_message(batch), {}};
    auto failed = [&](const DatabaseFailure& failure) {
        return EditOutcome{EditStatus::Failed,
                           {},
                           failure.message() + " " + nothing_changed_message(batch),
                           failure};
    };
    auto connection = Connection::open(location);
    if (!connection) return failed(connection.error());
    if (auto begun = connection->begin(); !begun) return failed(begun.error());
    EditOutcome outcome = write_edit(*connection, batch, edit, at, op, last_step);
    if (outcome.status == EditStatus::Edited) {
        if (auto committed = connection->commit(); !committed) {
            connection->rollback();
            outcome.status = EditStatus::Failed;
            outcome.message = committed.error().message() + " " + nothing_changed_message(batch);
        }
        return outcome;
    }
    connection->rollback();
    if (outcome.failure && outcome.failure->problem == DatabaseProblem::NotPermitted)
        outcome.message =
            refusal_for(*connection, *outcome.failure, SurveyWork::Correct).message() + " " +
            nothing_changed_message(batch);
    return outcome;
}

}  // namespace quarvo
