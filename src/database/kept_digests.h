#pragma once

// The parts of each survey's digest (survey_digest.h) that never change once it is stored, kept
// beside it in a table of our own, so that whether another database holds the same survey is
// told from a few rows of each side instead of every vehicle row: the part of its vehicle rows
// and the SHA-256 of its raw dump's bytes. Its other rows (the header, which a correction changes,
// the summary and kept figures, worked out again, the corrections, the count, the dump's row) are
// few, and are read each time.
//
// A digest is worked out once, when a copy first reads the survey's rows, and kept then: on the
// database it was copied to, in the copy's transaction, and on the one it was copied from, where
// the account may write there. The deletion removes it with the survey. A kept digest is trusted
// only while it fits the survey: as many vehicles as the survey's count (survey_counts.h), and the
// same capture digest in its dump's row (survey_dumps.h), so that a survey stored again under the
// same number by a program that kept no digest is read again rather than taken for the old one.
// A database without the table still serves: its digests are worked out each time.

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/survey_digest.h"

namespace quarvo {

inline constexpr const char* kept_digests_table = "Survey_Digests";
// Counted up whenever the digest is worked out otherwise.
inline constexpr int kept_digests_version = 1;

QString kept_digests_creation();

Result<bool, DatabaseFailure> kept_digests_there(Connection& connection);

struct KeptDigest {
    TablePart vehicles;                  // the vehicle rows' part
    std::optional<QByteArray> dump;      // the SHA-256 of the raw dump's bytes; none without one
    std::optional<std::string> capture;  // the dump row's capture digest when it was worked out
    friend bool operator==(const KeptDigest&, const KeptDigest&) = default;
};

// The table must be there for these two (kept_digests_there).
// The kept digest of the batch, of this version; none where there is none.
Result<std::optional<KeptDigest>, DatabaseFailure> read_kept_digest(Connection& connection,
                                                                    const std::string& batch);

// In place of any the batch had.
Result<Done, DatabaseFailure> store_kept_digest(Connection& connection, const std::string& batch,
                                                const KeptDigest& digest);
// Nothing where the table is not there.
Result<Done, DatabaseFailure> remove_kept_digest(Connection& connection, const std::string& batch);

}  // namespace quarvo
