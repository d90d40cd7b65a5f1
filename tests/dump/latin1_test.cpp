#include "dump/latin1.h"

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
    EXPECT_EQ(json_string("caf\xE9"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(json_string(""), "\"\"");
}

}  // namespace
}  // namespace quarvo
