#pragma once

// The survey's texts escaped for where they are shown: UTF-8 for a terminal, with the control
// characters a terminal would obey written out, and JSON string literals. Dump bytes are Latin-1:
// byte n is the character U+00nn. (text/latin1_text.h converts them to Qt's strings and back.)

#include <string>
#include <string_view>

namespace quarvo {

std::string latin1_to_utf8(std::string_view latin1);

// Text for a terminal, UTF-8: control characters (C0, the line feed among them, DEL, C1), which a
// terminal would obey, are written as \xHH, their number in hexadecimal, so that a dump's escape
// sequence is shown, never acted on, and a value's line feed cannot pass for the end of a line.
std::string latin1_for_terminal(std::string_view latin1);
// The same for a text that is UTF-8 already, such as a file name as the user wrote it; a byte
// that is not part of a UTF-8 character is written as \xHH too.
std::string utf8_for_terminal(std::string_view utf8);

// JSON string literal (quotes included) of a Latin-1 text; control characters, C1 included, are
// escaped.
std::string json_string(std::string_view latin1);

}  // namespace quarvo
