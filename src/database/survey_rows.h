#pragma once

// What the texts of a survey become in the database, checked before anything is stored: both
// engines must be able to store each text and must keep each number alike.

#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"
#include "dump/capture.h"
#include "dump/records.h"

namespace quarvo {

// Why a text of the survey cannot be stored, in the operator's words.
struct RowRefusal {
    std::string message;
    // A record that cannot be read, which stops the import after the Header step, as survey data
    // that cannot be read always has; otherwise nothing of the survey may be stored.
    bool keeps_header = false;
};

// A field of the Header row that holds a text the database cannot store.
std::optional<RowRefusal> header_refusal(const SurveyHeader& header);

// The texts of a Veh_Data row that are numbers, as the numeric columns take them.
struct VehicleColumns {
    std::string offset;
    std::optional<std::string> speed;  // none: a vehicle without a measured speed
};

// The numbers of the record at that 1-based position, or why the record cannot be stored.
Result<VehicleColumns, RowRefusal> vehicle_columns(const VehicleRecordView& record,
                                                   std::size_t position);

}  // namespace quarvo
