#pragma once

// Every stored survey's raw dump, kept beside it in a table of the system's own: the finished
// capture its records were cut from, byte for byte, compressed (dump_compression.h), with its
// number of characters, when it was received or read, where it came from, whether its download
// ended early, and its digest (dump_digest.h), by which the same download is known again. The
// import writes it in its transaction, also for a survey whose import stops after the Header
// step; the deletion removes it with the survey. A database without the table, or without the
// digest's column (one that this user may not change), still serves: its surveys have no dump,
// or dumps that are not known again.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"
#include "database/download_facts.h"
#include "database/dump_compression.h"
#include "dump/capture_origin.h"

namespace quarvo {

inline constexpr const char* survey_dumps_table = "Survey_Dumps";

QString survey_dumps_creation(Engine engine);
// The indexes by which a dump is found by its digest, and every survey's early end is read
// without reading the dumps: SQLite keeps a row's columns after its dump in the dump's pages.
QStringList survey_dumps_indexes();

Result<bool, DatabaseFailure> dumps_kept(Connection& connection);
// The table has the digest's column: one made by an earlier version has it once upgraded.
Result<bool, DatabaseFailure> digests_kept(Connection& connection);

// A dump compressed for storing, with what its row says of it.
struct DumpToStore {
    QByteArray compressed;
    DownloadFacts facts;
    // Of the dump's bytes, as dump_digest gives it; none where it is not worked out.
    std::string digest;
};

// Compressed before the import takes the write lock, so that other imports do not wait on it.
// An origin without a time was received now.
Result<DumpToStore, std::string> prepare_dump(std::string_view capture,
                                              const CaptureOrigin& origin);

// The batch's dump in place of any it had; nothing where the dumps are not kept.
Result<Done, DatabaseFailure> store_survey_dump(Connection& connection, const std::string& batch,
                                                const DumpToStore& dump);
Result<Done, DatabaseFailure> remove_survey_dump(Connection& connection, const std::string& batch);

// The row of the batch's dump without the dump; none when it has no dump.
Result<std::optional<DownloadFacts>, DatabaseFailure> download_facts(Connection& connection,
                                                                     const std::string& batch);

// The batches whose dump has this digest, in the order of their numbers; none where digests
// are not kept.
Result<std::vector<std::string>, DatabaseFailure> batches_with_digest(Connection& connection,
                                                                      const std::string& digest);

// How the download of every survey with a dump ended, by batch number: empty when complete, the
// reason when it ended early (DownloadFacts::early_end). A survey without a dump is not there.
using DownloadEnds = std::map<std::string, std::string>;
Result<DownloadEnds, DatabaseFailure> download_ends(Connection& connection);
// The early end of `batch` as the lists keep it: none without a dump.
std::optional<std::string> download_end_of(const DownloadEnds& ends, const std::string& batch);

// "complete", "ended early (line lost)", or "no raw dump" for a survey stored without one.
std::string download_end_words(const std::optional<std::string>& early_end);

// The digest of every dump stored without one (by an earlier version), from the dump itself; a
// dump that cannot be read back gets an empty digest, which matches no other.
Result<Done, DatabaseFailure> fill_dump_digests(Connection& connection);

enum class DumpRead {
    Written,    // every byte went to the piece writer
    NotStored,  // no Header row holds the batch number
    NoDump,     // the survey is stored without its dump
};

struct DumpReadFailure {
    std::string message;  // in the operator's words, Latin-1
};

// The batch's dump, decompressed piece by piece into `write`, from a connection that only reads.
Result<DumpRead, DumpReadFailure> read_survey_dump(const DatabaseLocation& location,
                                                   const std::string& batch,
                                                   const DumpPiece& write);

// "Batch 060901-A has no raw dump: it was stored by an earlier version of quarvo, which kept
// none."
std::string no_dump_message(const std::string& batch);

}  // namespace quarvo
