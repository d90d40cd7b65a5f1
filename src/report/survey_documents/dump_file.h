#pragma once

// A stored survey's raw dump written back to a file, byte for byte, through the same safe file
// as the report's outputs: the file appears at its path only once every byte is written.

#include <QString>

#include <cstdint>
#include <string>

#include "base/result.h"
#include "database/database_location.h"

namespace quarvo {

enum class DumpFileStatus {
    Saved,
    NotStored,  // no survey holds the batch number: nothing was written
    NoDump,     // the survey has no raw dump: nothing was written
};

struct DumpFileOutcome {
    DumpFileStatus status = DumpFileStatus::Saved;
    std::uint64_t characters = 0;
    QString message;  // what the operator is told, in each case
};

// A failure of the database or of the file, in the operator's words, the path as given.
Result<DumpFileOutcome, QString> save_raw_dump(const DatabaseLocation& location,
                                               const std::string& batch, const QString& path);

}  // namespace quarvo
