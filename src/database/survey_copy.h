#pragma once

// Stored surveys copied from one survey database to another (a laptop's SQLite file to an
// office's server, several laptops merged into one, a database moved to a new server), each
// exactly as stored: every row of every table of survey_tables.h, the vehicle rows in record
// order. The target's Radar row is left alone.
//
// Whole and once: each survey goes into the target in one transaction, its Header row first, so
// that after a kill, a lost server or a full disk the target holds it whole or not at all, and
// the next run goes on where this one stopped. A survey the target holds already with the same
// digest (survey_digest.h; the parts kept beside each survey, kept_digests.h, make that a few
// rows of each side) is already there and left alone; one it holds under the same batch number
// with another digest is another survey, and nothing of it is written.
//
// Checked: before the transaction commits, the target's rows of the survey are read back,
// counted and digested, and the survey is kept only when that digest is the source's, worked out
// from the rows the copy read; otherwise nothing of it stays (a trigger, or another writer, that
// changed it on the way). Moved: a survey copied and checked, or already there, is deleted from
// the source in a transaction of the source's own, once its rows there still give the digest
// checked; never when anything differed.
//
// The source is read in one snapshot for each survey, and the vehicle rows stream from the one
// database to the other: never all held at once.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/database_failure.h"
#include "database/database_location.h"

namespace quarvo {

enum class CopyOutcome {
    Copied,        // stored in the target and checked there
    AlreadyThere,  // the target holds the same survey; nothing was written
    NotStored,     // the source holds no survey under the batch number
    OtherSurvey,   // the target holds another survey under the batch number; nothing was written
    Unreadable,    // the survey holds a value that no survey holds; nothing was written
    CheckFailed,   // the target's rows were not those written; nothing of the survey was kept
};

struct SurveyCopied {
    std::string batch;
    CopyOutcome outcome = CopyOutcome::Copied;
    std::uint64_t vehicles = 0;  // Copied, AlreadyThere: the target's vehicle rows, counted
    // Unreadable: the value, as DatabaseFailure's detail says it; CheckFailed: the tables whose
    // rows differed ("Veh_Data and Header_Corrections").
    std::string detail;
    bool removed = false;     // moved: deleted from the source
    std::string not_removed;  // moved, but kept in the source: why, in a sentence
};

// What a copy tells as it goes, on its own thread.
class CopyProgress {
  public:
    virtual ~CopyProgress() = default;
    // Now and then while the vehicle rows of `batch` go in: how many so far, of how many (0
    // when the source keeps no count).
    virtual void rows(const std::string& /*batch*/, std::uint64_t /*written*/,
                      std::uint64_t /*vehicles*/) {}
    // Each survey, once it is done with.
    virtual void done(const SurveyCopied& survey) = 0;
    // Asked before each survey: true ends the copy there, the surveys done with kept.
    virtual bool stopping() const { return false; }
};

// A failure of either database, which ends the copy: the surveys before were done with and told,
// and the one it stopped at, `batch` (empty before the first), left as it was in the target.
struct CopyStop {
    std::string batch;
    DatabaseFailure failure;
    // The survey was copied and checked, and told so; it is the removal from the source that
    // failed.
    bool copied = false;
    // The server went away while the survey's transaction was being committed: the survey may
    // have been copied all the same, and the next run tells.
    bool maybe_copied = false;
};

struct CopyRequest {
    DatabaseLocation from;
    DatabaseLocation to;
    std::vector<std::string> batches;  // in the order to copy them; exact numbers
    bool move = false;
};

// The target is made as at a first start where it is new (its folder, its file, its tables) and
// brought up to date; so is the source where this user may write it, else it is only read. Two
// locations that name one database are refused before anything is read.
Result<Done, CopyStop> copy_surveys(const CopyRequest& request, CopyProgress& progress);

}  // namespace quarvo
