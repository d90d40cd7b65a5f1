#pragma once

// Every stored survey's raw dump, kept beside it in a table of the system's own: the finished
// capture its records were cut from, byte for byte, compressed (dump_compression.h), with its
// number of characters, when it was received or read, where it came from and whether its
// download ended early. The import writes it in its transaction, also for a survey whose import
// stops after the Header step; the deletion removes it with the survey. A database without the
// table (one that this user may not change) still serves: its surveys have no dump.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"
#include "database/dump_compression.h"
#include "database/survey_history.h"
#include "dump/capture_origin.h"
#include "dump/result.h"

namespace quarvo {

inline constexpr const char* survey_dumps_table = "Survey_Dumps";

QString survey_dumps_creation(Engine engine);

Result<bool, DatabaseFailure> dumps_kept(Connection& connection);

// A dump compressed for storing, with what its row says of it.
struct DumpToStore {
    QByteArray compressed;
    DownloadFacts facts;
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
