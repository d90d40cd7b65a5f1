#include "dump/text_escapes.h"

#include <gtest/gtest.h>

namespace quarvo {
namespace {

TEST(Latin1, EveryByteIsTheCharacterOfItsNumber) {
    EXPECT_EQ(latin1_to_utf8("abc"), "abc");
    EXPECT_EQ(latin1_to_utf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(latin1_to_utf8("\xFF\x80"), "\xC3\xBF\xC2\x80");
}

TEST(Latin1, JsonStringsEscapeWhatJsonRequires) {
    EXPECT_EQ(json_string("plain"), "\"plain\"");
    EXPECT_EQ(json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(json_string("\r\n\t"), "\"\\r\\n\\t\"");
    EXPECT_EQ(json_string(std::string("\0\x1f\x7f", 3)), "\"\\u0000\\u001f\\u007f\"");
    // C1 controls, which some terminals obey, are escaped too; the letters after them are not.
    EXPECT_EQ(json_string("\x80\x9b\x9f\xa0"), "\"\\u0080\\u009b\\u009f\xC2\xA0\"");
    EXPECT_EQ(json_string("caf\xE9"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(json_string(""), "\"\"");
}

TEST(Latin1, TerminalTextShowsControlCharactersInsteadOfSendingThem) {
    const struct {
        const char* name;
        std::string text;
        std::string latin1_shown;  // the text read as Latin-1
        std::string utf8_shown;    // the text read as UTF-8
    } cases[] = {
        {"plain", "Elm Rd 35", "Elm Rd 35", "Elm Rd 35"},
        {"an escape sequence", "\x1b[2J", "\\x1b[2J", "\\x1b[2J"},
        // A value's line feed would pass for the end of the message.
        {"every C0 control, the line feed too", "a\nb\rc\td\x07", "a\\x0ab\\x0dc\\x09d\\x07",
         "a\\x0ab\\x0dc\\x09d\\x07"},
        {"NUL and DEL", std::string("\0\x7f", 2), "\\x00\\x7f", "\\x00\\x7f"},
        {"a Latin-1 letter",
         "donn\xe9"
         "es",
         "donn\xC3\xA9"
         "es",
         "donn\\xe9"
         "es"},
        {"a UTF-8 letter",
         "donn\xC3\xA9"
         "es",
         "donn\xC3\x83\xC2\xA9"
         "es",
         "donn\xC3\xA9"
         "es"},
        {"C1 controls",
         "\x9b"
         "1m",
         "\\x9b"
         "1m",
         "\\x9b"
         "1m"},
        {"a C1 control in UTF-8",
         "\xC2\x9b"
         "1m",
         "\xC3\x82\\x9b"
         "1m",
         "\\x9b"
         "1m"},
        {"characters beyond Latin-1 in UTF-8", "\xC5\x81\xE2\x82\xAC\xF0\x9F\x9A\x97",
         "\xC3\x85\\x81\xC3\xA2\\x82\xC2\xAC\xC3\xB0\\x9f\\x9a\\x97",
         "\xC5\x81\xE2\x82\xAC\xF0\x9F\x9A\x97"},
        {"bytes that are no UTF-8", "\xC3(\xF0\x9F\xED\xA0\x80",
         "\xC3\x83(\xC3\xB0\\x9f\xC3\xAD\xC2\xA0\\x80", "\\xc3(\\xf0\\x9f\\xed\\xa0\\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(latin1_for_terminal(c.text), c.latin1_shown);
        EXPECT_EQ(utf8_for_terminal(c.text), c.utf8_shown);
    }
}

}  // namespace
}  // namespace quarvo
