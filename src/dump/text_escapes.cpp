/*
 * Turns dump bytes and file names into UTF-8 that can be printed, or into JSON literals. Latin-1
 * input goes byte by byte, because each byte is a whole character, while UTF-8 input is first cut
 * into characters so that a continuation byte is not mistaken for a C1 control. The functions
 * share no state, and the terminal functions use one test for control characters.
 */
#include "dump/text_escapes.h"

namespace quarvo {

namespace {

// Latin-1 character n is U+00nn: one byte below 0x80, two above.
void append_as_utf8(std::string& out, unsigned char byte) {
    if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else {
        // The top two bits go into the lead byte and the low six into the continuation: 0xE9
        // becomes C3 A9.
        out += static_cast<char>(0xC0 | (byte >> 6));
        out += static_cast<char>(0x80 | (byte & 0x3F));
    }
}

constexpr char hex[] = "0123456789abcdef";

// Takes a code point, not a byte, so that values above 0xFF can be passed and are simply not
// controls.
bool is_control(unsigned code) {
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

void append_escaped(std::string& out, unsigned code) {
    out += "\\x";
    out += hex[(code >> 4) & 0xF];
    out += hex[code & 0xF];
}

// The length of the well-formed UTF-8 character at the start of `text`, or 0.
std::size_t utf8_length(std::string_view text) {
    // The caller must pass a text that is not empty, since byte(0) is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    // 0x80 to 0xBF only continue a character, C0 and C1 could only start overlong forms, and F5
    // upwards would lie beyond U+10FFFF; all of these give 0.
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF are not characters.
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;
    if (lead == 0xED && byte(1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;
    return length;
}

}  // namespace

std::string latin1_to_utf8(std::string_view latin1) {
    std::string out;
    // A lower bound only: each byte from 0x80 up takes two.
    out.reserve(latin1.size());
    for (char c : latin1) append_as_utf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string latin1_for_terminal(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_control(byte))
            append_escaped(out, byte);
        else
            append_as_utf8(out, byte);
    }
    return out;
}

std::string utf8_for_terminal(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t length = utf8_length(utf8);
        const auto lead = static_cast<unsigned char>(utf8[0]);
        // Only one byte is given up, so a well-formed character right after a stray byte is still
        // recognised, and the loop always advances.
        if (length == 0) {
            append_escaped(out, lead);
            utf8.remove_prefix(1);
            continue;
        }
        // C1 controls are the two-byte characters C2 80 to C2 9F.
        const unsigned code =
            length == 1   ? lead
            : length == 2 ? ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[1]) & 0x3Fu)
                          : 0x100;
        if (is_control(code))
            append_escaped(out, code);
        else
            out.append(utf8.substr(0, length));
        utf8.remove_prefix(length);
    }
    return out;
}

std::string json_string(std::string_view latin1) {
    std::string out = "\"";
    for (char c : latin1) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // C1 controls too: a terminal showing the JSON would obey them.
                if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
                    out += "\\u00";
                    out += hex[byte >> 4];
                    out += hex[byte & 0xF];
                } else {
                    append_as_utf8(out, byte);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace quarvo
