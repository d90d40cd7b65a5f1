#include "database/survey_edit.h"

#include <QStringList>

#include <array>
#include <utility>

#include "database/account_rights.h"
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
    return changes;
}

Result<Done, DatabaseFailure> correct_header(Connection& connection, const std::string& batch,
                                             const std::vector<HeaderChange>& changes,
                                             const std::string& at) {
    QStringList assignments;
    std::vector<QVariant> values;
    std::vector<HeaderCorrection> corrections;
    for (const HeaderChange& change : changes) {
        if (!change.changed()) continue;
        assignments << quoted(from_latin1(change.field)) + QLatin1String(" = ?");
        values.push_back(text_parameter(change.new_value));
        corrections.push_back({at, change.field, change.old_value, change.new_value});
    }
    values.push_back(text_parameter(batch));
    auto updated = connection.change(QLatin1String("UPDATE \"Header\" SET ") +
                                         assignments.join(QLatin1String(", ")) +
                                         QLatin1String(" WHERE \"Batch_Number\" = ?"),
                                     values);
    if (!updated) return fail(std::move(updated).error());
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
    if (last_step) {
        auto stepped = last_step(connection, op);
        if (!stepped) return failed(stepped.error(), std::move(changes));
        if (!*stepped)
            return EditOutcome{
                EditStatus::Refused, std::move(changes), nothing_changed_message(batch), {}};
    }
    return EditOutcome{EditStatus::Edited, std::move(changes), {}, {}};
}

}  // namespace

std::string change_message(const std::string& batch, const HeaderChange& change) {
    const std::string start = "Batch " + batch + ": " + header_field_words(change.field) + " ";
    if (!change.changed()) return start + change.new_value + " unchanged.";
    return start + change.old_value + " changed to " + change.new_value + ".";
}

std::string nothing_changed_message(const std::string& batch) {
    return "Nothing of batch " + batch + " was changed.";
}

std::optional<std::string> edit_refusal(const HeaderEdit& edit) {
    for (const EditedField& field : edited_fields) {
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
    auto stored = given_fields(*connection, batch, every);
    if (!stored) return fail(std::move(stored).error());
    if (!*stored) return std::optional<EditableHeader>();
    const std::vector<HeaderChange>& fields = **stored;
    return std::optional<EditableHeader>(EditableHeader{fields[0].old_value, fields[1].old_value,
                                                        fields[2].old_value, fields[3].old_value,
                                                        fields[4].old_value});
}

HeaderEdit changed_fields(const EditableHeader& stored, const EditableHeader& edited) {
    auto changed = [](const std::string& before, const std::string& after) {
        return before == after ? std::nullopt : std::optional<std::string>(after);
    };
    return HeaderEdit{changed(stored.location, edited.location),
                      changed(stored.direction, edited.direction),
                      changed(stored.zone, edited.zone), changed(stored.posted, edited.posted),
                      changed(stored.mode, edited.mode)};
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
