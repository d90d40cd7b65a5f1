#pragma once

// Cutting the record stream out of a finished dump and splitting it into vehicle records.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dump/capture.h"

namespace quarvo {

struct VehicleRecord {
    std::string Offset;
    std::string Veh_Direction;
    std::string Speed;
    std::string Time;
    std::string Date;

    friend bool operator==(const VehicleRecord&, const VehicleRecord&) = default;
};

// The same fields as views, valid only during the visit that hands them over.
struct VehicleRecordView {
    std::string_view Offset;
    std::string_view Veh_Direction;
    std::string_view Speed;
    std::string_view Time;
    std::string_view Date;
};

enum class ExtractionError {
    NonDateStart,       // the start date is not a date and at least one record is complete
    NoHeaderClose,      // no "*" at all
    ShortHeaderClose,   // fewer than five characters after the first "*"
    NoRecordEnd,        // no "*" after the header close
    TooFewApproaching,  // fewer than three "+" between the header close and the end of records
    BadOffset,          // a record's offset does not read as a number
    OffsetTooLarge,     // a record's offset does not fit a whole number
    BadStartTime,       // the start time's hour or minute does not read as a number
};

struct ExtractionFailure {
    ExtractionError kind{};
    std::size_t record = 0;  // 1-based position of the record concerned, where there is one
    std::string text;        // the text that could not be read, where there is one

    // What the operator is told.
    std::string message() const;
};

// Removes every CR LF pair, also those that a removal brings together, in one pass.
std::string strip_line_breaks(std::string_view text);

// Drops the header block and its close: everything up to the fifth character after the first "*".
Result<std::string_view, ExtractionFailure> cut_header(std::string_view text);

// Ends the record stream five characters after the third "+" before the first "*".
Result<std::string_view, ExtractionFailure> cut_end(std::string_view text);

// How much of the dump the extraction reads at a time: the record stream is the dump less its
// line breaks, cut as cut_header and cut_end cut it, but it is made a part at a time, never whole.
inline constexpr std::size_t stripped_part = 1 << 16;

// Hands each complete record to `visit` in stream order; `visit` returns false to stop early.
// Returns the number of records handed over. A failure can come after some records were handed
// over (an unreadable offset further on), so a caller that stores them must be able to undo that.
// A smaller `part` reads the same records (the tests make records straddle the parts).
Result<std::size_t, ExtractionFailure> visit_vehicle_records(
    std::string_view buffer, const SurveyHeader& header,
    const std::function<bool(const VehicleRecordView&)>& visit, std::size_t part = stripped_part);

// Every vehicle record of a finished dump, or the failure that stopped the extraction.
Result<std::vector<VehicleRecord>, ExtractionFailure> extract_vehicle_records(
    std::string_view buffer, const SurveyHeader& header);

}  // namespace quarvo
