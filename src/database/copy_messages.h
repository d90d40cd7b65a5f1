#pragma once

// What a copy of surveys tells, the same on a terminal and in the window: a line for each survey
// ("Batch 060901-A copied: 2994 vehicles.", "Batch 060901-B is already there.", "Batch 060902-A
// not copied: the survey database ... holds another survey under that number."), the failure that
// stopped it, and a last line with the counts.

#include <cstdint>
#include <string>

#include "database/survey_copy.h"

namespace quarvo {

// Latin-1, as every message.
std::string copy_line(const SurveyCopied& survey, const CopyRequest& request);
std::string copy_stop_message(const CopyStop& stop);

// The surveys of a copy counted as they are told.
struct CopyTally {
    std::size_t copied = 0;
    std::uint64_t vehicles = 0;  // of those copied
    std::size_t already_there = 0;
    std::size_t not_copied = 0;
    std::size_t removed = 0;         // moved: deleted from the source
    std::size_t not_removed = 0;     // moved: kept in the source, as the line says why
    std::size_t refusals = 0;        // not copied for the survey itself (CopyTally::refused)
    std::size_t check_failures = 0;  // not copied: the target did not hold it as written

    void add(const SurveyCopied& survey);
    // "2 surveys copied (5988 vehicles), 1 already there, 1 not copied."; with the surveys removed
    // from the source when they were to be moved.
    std::string line(bool move) const;
    // Something was not done as asked for the survey itself (not stored, another survey there,
    // a value no survey holds, kept in the source when it was to be moved).
    bool refused() const;
};

}  // namespace quarvo
