#pragma once

// The survey import behind "Process Data To Database >>": the header checks, the duplicate
// check, the Header row, the radar mode, and one Veh_Data row per vehicle record, followed by a
// last step of its caller's (the summary) in the same transaction.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/operator.h"
#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"
#include "database/vehicle_tally.h"
#include "dump/capture.h"
#include "dump/capture_origin.h"

namespace quarvo {

inline constexpr const char* duplicate_batch_message =
    "Duplicate Batch Number found. Select a higher letter for the Batch Number and try again.";

// The end of every message of an import that a failure of the database stopped.
inline constexpr const char* nothing_stored_message = "Nothing of this survey was stored.";

enum class ImportStatus {
    Stored,   // the survey is stored and the count was told: the summary comes next
    Refused,  // a header check, the duplicate check, or the survey data itself said no
    Failed,   // the database could not do its part
};

struct ImportOutcome {
    ImportStatus status = ImportStatus::Failed;
    std::size_t records = 0;  // Veh_Data rows stored
    // Refused because these batches hold the same finished capture already, in the order of
    // their numbers; empty otherwise.
    std::vector<std::string> stored_as = {};
};

// What the import knows of the rows it stored, for its last step.
struct StoredRows {
    // The batch's rows counted as they were planned; none unless the batch's Veh_Data rows are
    // exactly those the import stored (rows of its number stored before, by another program, are
    // not among the counts).
    const VehicleTally* tally = nullptr;
};

// The caller's last step of an import: it runs on the import's connection inside its
// transaction, after the vehicle rows and before the commit, so that what it stores is stored
// with the survey or not at all. A failure rolls the whole import back. What it tells `later` is
// told after the import's count. A step made of a function of the connection and the operator
// alone ignores the rows; run elsewhere (after a summary computed again), a step is told nothing
// of them.
class ImportStep {
  public:
    using Run = std::function<Result<Done, DatabaseFailure>(Connection& connection, Operator& later,
                                                            const StoredRows& rows)>;

    ImportStep() = default;
    template <class Step>
    requires(!std::is_same_v<std::remove_cvref_t<Step>, ImportStep> &&
             std::is_invocable_v<Step&, Connection&, Operator&, const StoredRows&>)
        ImportStep(Step step)
        : run_(std::move(step)) {}  // NOLINT(google-explicit-constructor)
    template <class Step>
    requires(!std::is_same_v<std::remove_cvref_t<Step>, ImportStep> &&
             !std::is_invocable_v<Step&, Connection&, Operator&, const StoredRows&> &&
             std::is_invocable_v<Step&, Connection&, Operator&>)
        ImportStep(Step step)  // NOLINT(google-explicit-constructor)
        : run_(
              [step = std::move(step)](Connection& connection, Operator& later,
                                       const StoredRows&) mutable -> Result<Done, DatabaseFailure> {
                  return step(connection, later);
              }) {}

    Result<Done, DatabaseFailure> operator()(Connection& connection, Operator& later,
                                             const StoredRows& rows = {}) const {
        return run_(connection, later, rows);
    }
    explicit operator bool() const { return static_cast<bool>(run_); }

  private:
    Run run_;
};

// Every message goes to `op`, which also gets the hourglass while the import runs and the
// pointer the import ends with. The header and the capture are not changed.
//
// One import is one transaction, holding the write lock from the duplicate check on, so imports
// into one database wait for each other. Before anything is stored, one pass over the records
// decides how the import ends: a text the database cannot hold (a NUL byte) stores nothing; a
// record that cannot be read, or a speed too large to store, stores the Header row and the radar
// mode only, as an unreadable start date does; otherwise every vehicle row is stored and the
// last step runs. A failure of the database, its disk or its server stores nothing at all.
//
// The capture itself is stored with the survey as its raw dump (survey_dumps.h), described by
// `origin`: where it came from, when, and whether its download ended early; an origin without a
// time was received at the import. A survey whose import stops after the Header step keeps it
// too, so that what the sign sent is there to look at.
//
// A capture that another stored survey holds already (by the digest kept with its dump; a
// survey whose import stopped after its Header step holds no vehicles and does not count) is the
// same download stored twice, which would count its vehicles twice. Found so under the write
// lock once the Header row is in (a batch number stored already is refused as a duplicate
// first, and a database that cannot be written says so first), the import is rolled back and
// `op` is asked whether to store it again (stored_again_question): No stores nothing and tells
// nothing more; Yes writes the survey from the start.
ImportOutcome import_survey(const SurveyHeader& header, std::string_view capture,
                            const DatabaseLocation& location, Operator& op,
                            const ImportStep& last_step = {}, const CaptureOrigin& origin = {});

// The count followed by " records added".
std::string records_added_message(std::size_t count);

// "batch 070201-A", "batches 070201-A and 070201-C".
std::string batches_words(const std::vector<std::string>& batches);
// "This download is already stored as batch 070201-A. Store it again as 070201-B?"
std::string stored_again_question(const std::vector<std::string>& stored_as,
                                  const std::string& batch);

// The steps of the import that decide on the batch number; the import uses them in this order.
// Exact comparison, letter case included.
Result<bool, DatabaseFailure> batch_is_stored(Connection& connection, const std::string& batch);

enum class HeaderStore { Stored, Duplicate };
// Duplicate when another import stored the same batch number after our duplicate check: the
// unique index on Header.Batch_Number refuses the second row.
Result<HeaderStore, DatabaseFailure> store_header(Connection& connection,
                                                  const SurveyHeader& header,
                                                  const std::string& batch);

}  // namespace quarvo
