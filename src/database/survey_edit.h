#pragma once

// Correcting the header of a stored survey: the fields the operator fills in (location,
// direction, zone, posted speed limit, radar mode) changed in its Header row with the import's
// own checks, each change kept as a correction, and a last step of its caller's (the summary,
// computed again from the corrected header) in the same transaction. The names of its two
// directions of travel (direction_names.h) are given the same way, kept in the corrections
// alone: they change no figure, so naming them alone takes no last step. The batch number, date,
// start time and vehicle rows come from the sign and are never edited.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator.h"
#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"

namespace quarvo {

// Latin-1 texts; a field not given is left as it is.
struct HeaderEdit {
    std::optional<std::string> location;
    std::optional<std::string> direction;
    std::optional<std::string> zone;
    std::optional<std::string> posted;
    std::optional<std::string> mode;
    std::optional<std::string> approaching;  // the name of "+", such as "Northbound"
    std::optional<std::string> receding;     // the name of "-"

    bool empty() const {
        return !location && !direction && !zone && !posted && !mode && !approaching && !receding;
    }
};

// A field given, with its stored value and the one given.
struct HeaderChange {
    std::string field;      // the Header column, or a direction's name field
    std::string old_value;  // empty for a direction not named before
    std::string new_value;
    bool changed() const { return old_value != new_value; }
};

// "Batch 060901-A: posted speed limit 025 changed to 035." or "... 035 unchanged."
std::string change_message(const std::string& batch, const HeaderChange& change);
// "Nothing of batch 060901-A was changed."
std::string nothing_changed_message(const std::string& batch);

// The import's checks of the given fields: none empty, the posted speed limit a number, the
// radar mode MPH or KPH, no text the database cannot hold; the direction names' as a location's.
// The refusal in the operator's words.
std::optional<std::string> edit_refusal(const HeaderEdit& edit);

enum class EditStatus {
    Edited,     // the changes, their corrections and the last step are stored
    Unchanged,  // every field given holds that value already: nothing was written
    NotStored,  // no Header row holds the batch number
    Refused,    // a check said no, or the last step refused: nothing was changed
    Failed,     // the database could not do its part: nothing was changed
};

struct EditOutcome {
    EditStatus status = EditStatus::Failed;
    std::vector<HeaderChange> changes;  // every field given, in the order of HeaderEdit
    std::string message;                // why it was refused or failed, for Refused and Failed
    // The database's failure behind Failed, told again once rolled back if it was a right the
    // account lacks.
    std::optional<DatabaseFailure> failure;
};

// Whether an edit stored changes the Header row, and so took the last step; not when it only
// named directions.
bool header_corrected(const EditOutcome& outcome);

// The caller's last step, on the edit's connection inside its transaction once the Header row
// is corrected: true when it stored, false when it refused (its words told to `op`).
using EditStep = std::function<Result<bool, DatabaseFailure>(Connection& connection, Operator& op)>;

// The stored values of the fields that can be corrected, for a form to show.
struct EditableHeader {
    std::string location;
    std::string direction;
    std::string zone;
    std::string posted;
    std::string mode;
    std::string approaching;  // empty where the direction has no name
    std::string receding;
};
// None when no Header row holds the batch number.
Result<std::optional<EditableHeader>, DatabaseFailure> editable_header(
    const DatabaseLocation& location, const std::string& batch);

// The fields of `edited` that differ from `stored`; the others are not given.
HeaderEdit changed_fields(const EditableHeader& stored, const EditableHeader& edited);

// `at` is when the corrections are made, UTC, ISO 8601.
EditOutcome edit_survey(const DatabaseLocation& location, const std::string& batch,
                        const HeaderEdit& edit, const std::string& at, Operator& op,
                        const EditStep& last_step = {});

}  // namespace quarvo
