#pragma once

// Dump bytes are Latin-1: byte n is the character U+00nn.

#include <string>
#include <string_view>

namespace quarvo {

std::string latin1_to_utf8(std::string_view latin1);

// JSON string literal (quotes included) of a Latin-1 text.
std::string json_string(std::string_view latin1);

}  // namespace quarvo
