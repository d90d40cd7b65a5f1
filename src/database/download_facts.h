#pragma once

// What a stored survey keeps beside its four tables' rows for whoever reads it later: how its
// download went (from its raw dump's row) and every correction made to its header since. Plain
// values, Latin-1 texts.

#include <cstdint>
#include <optional>
#include <string>

namespace quarvo {

// The raw dump of a survey as its row describes it, without the dump itself.
struct DownloadFacts {
    std::uint64_t characters = 0;
    std::string received_at;  // UTC, ISO 8601: "2026-12-25T14:03:07Z"
    std::string source;       // the port's device, or the file's path
    // Why the download ended before the sign had sent everything ("line lost", "processed while
    // the sign was sending"); empty for a complete download.
    std::string early_end;

    bool ended_early() const { return !early_end.empty(); }
};

// One field of the Header row corrected after the import.
struct HeaderCorrection {
    std::string at;  // UTC, ISO 8601
    // The Header column: "Location", "Direction", "Zone", ...; or a direction's name
    // (direction_names.h).
    std::string field;
    std::optional<std::string> old_value;
    std::string new_value;

    friend bool operator==(const HeaderCorrection&, const HeaderCorrection&) = default;
};

// "posted speed limit" for "Violation_Alert": how the operator's messages name a Header column
// that can be corrected, or a direction's name; the column itself for any other.
std::string header_field_words(const std::string& field);

}  // namespace quarvo
