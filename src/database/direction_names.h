#pragma once

// The names a survey gives its two directions of travel, such as "Northbound" for "+" and
// "Southbound" for "-", so that its report reads in the compass directions an engineer reports.
// They are kept in the survey's corrections trail (header_corrections.h), each naming one
// correction of a field of its own beside the Header's: written in the edit's transaction as
// every correction is, guarded on an office's server, copied, digested and removed with the
// survey as the trail is, and listed in the report with the other corrections. A direction's
// name is the last one given; a survey that gave none has none. Texts are Latin-1.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/download_facts.h"

namespace quarvo {

// The fields of the trail that name "+" and "-"; no Header column is called so.
inline constexpr const char* approaching_name_field = "Approaching_Name";
inline constexpr const char* receding_name_field = "Receding_Name";

bool is_direction_name_field(const std::string& field);

struct DirectionNames {
    std::optional<std::string> approaching;  // of "+"
    std::optional<std::string> receding;     // of "-"

    bool empty() const { return !approaching && !receding; }
    friend bool operator==(const DirectionNames&, const DirectionNames&) = default;
};

// The last name given to each direction among `corrections`, in the order they were made.
DirectionNames direction_names_of(const std::vector<HeaderCorrection>& corrections);

// The names of every survey of `batches` that gives one, by batch, in one read of the trail;
// nothing on a database without it.
Result<std::map<std::string, DirectionNames>, DatabaseFailure> stored_direction_names(
    Connection& connection, const std::vector<std::string>& batches);

}  // namespace quarvo
