#pragma once

// Checks of what the operator completes and of the dump it belongs to, beyond the emptiness
// checks of the import. Each gives the operator's words when it refuses, and nothing when the
// text can be used as it is. Texts are Latin-1.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarvo {

// The posted speed limit must read wholly as a number: "3S" or a blank, read by its leading
// number, would make every vehicle of the survey a speeder. So would a limit less than 1 ("0",
// ".5", "-5"): the speeds are compared with the limit as a whole number, and ".5" is 0 then.
std::optional<std::string> posted_speed_refusal(std::string_view posted);

// The radar mode is MPH or KPH, in capitals, as the window's list holds them.
std::optional<std::string> radar_mode_refusal(std::string_view mode);

// The most characters the trailer drop-down takes: its list holds single letters, and typing may
// add a few more.
inline constexpr std::size_t longest_trailer = 4;

// The trailer text becomes part of the batch number: no control character, no comma, at most
// longest_trailer characters.
std::optional<std::string> trailer_refusal(std::string_view trailer);

// Where the header fields end: the high speed alarm takes positions 128 to 130.
inline constexpr std::size_t header_length = 130;

// A dump holds a survey header when it reaches past the header fields and its first "*", the
// close of the header, stands after them. An empty file or a short text does not.
bool holds_survey_header(std::string_view dump);

}  // namespace quarvo
