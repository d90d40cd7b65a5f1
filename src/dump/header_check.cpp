#include "dump/header_check.h"

#include <algorithm>

#include "dump/values.h"

namespace quarvo {
namespace {

// C0 and C1 controls and DEL: none is a character of a batch number, and a terminal obeys some.
bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || (byte >= 0x7F && byte < 0xA0);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::optional<std::string> posted_speed_refusal(std::string_view posted) {
    const auto limit = parse_number(posted);
    if (!limit)
        return "The posted speed limit " + quoted(posted) +
               " is not a number. Correct it and try again.";
    if (*limit < 1)
        return "The posted speed limit " + quoted(posted) +
               " is not a speed limit: it is less than 1. Correct it and try again.";
    return std::nullopt;
}

std::optional<std::string> radar_mode_refusal(std::string_view mode) {
    if (mode == "MPH" || mode == "KPH") return std::nullopt;
    return "The radar mode " + quoted(mode) + " is neither MPH nor KPH.";
}

std::optional<std::string> trailer_refusal(std::string_view trailer) {
    const std::string start = "The trailer letter " + quoted(trailer);
    const std::string letters = " Use letters from A to Z.";
    if (std::any_of(trailer.begin(), trailer.end(), is_control))
        return start + " holds a control character, which cannot be part of a batch number." +
               letters;
    if (trailer.find(',') != std::string_view::npos)
        return start + " holds a comma, which cannot be part of a batch number." + letters;
    if (trailer.size() > longest_trailer)
        return start + " has more than " + std::to_string(longest_trailer) +
               " characters, more than the trailer list takes." + letters;
    return std::nullopt;
}

bool holds_survey_header(std::string_view dump) {
    // A dump cut short after its header still has one; its extraction says what is missing.
    return dump.size() >= header_length && dump.find('*') >= header_length;
}

}  // namespace quarvo
