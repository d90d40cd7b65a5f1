/*
 * Checks how holds_whole_dump judges from a capture's text whether the sign finished sending its
 * dump. Captures come from the generator, from short hand-written endings and from saved fixture
 * files, and all of them go through whole(), which copies the text before asking. The table fixes
 * what counts as an ending, the prefix test tries each possible cut of generated dumps, and the
 * fixture test repeats the question after mark_capture_end has changed the buffer.
 */
#include "dump/dump_end.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dump/capture.h"
#include "tests/case_name.h"
#include "tests/file_bytes.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

// Read from a heap block of exactly its size, so that a read past either end is caught.
bool whole(const std::string& text) {
    // The block has no terminating zero, so the view must carry the length itself. For empty text
    // the block has no elements, and reading even one character from it is already an error.
    auto block = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), block.get());
    return holds_whole_dump(std::string_view(block.get(), text.size()));
}

// A records_per_line of 0 puts the whole stream on one line; left out, it is 4, so 8 records fill
// exactly two lines.
std::string sign_dump(std::size_t records, std::size_t records_per_line = 4) {
    sign::DumpOptions options;
    options.records = records;
    options.records_per_line = records_per_line;
    return sign::generate_dump(options).value().text;
}

// Ends just after the line break that follows the header close, so text appended to it starts at
// the first record.
const std::string header = "Location: 12345\r\n*DATA:\r\n";

// The names keep to letters, digits and underscores and differ from one another, as GoogleTest
// demands of the names of parameterized tests.
struct EndCase {
    const char* name;
    std::string capture;
    bool whole;
};
QUARVO_PRINT_CASE_BY_NAME(EndCase)

class WholeDump : public testing::TestWithParam<EndCase> {};

TEST_P(WholeDump, IsReadFromHowTheCaptureEnds) {
    EXPECT_EQ(whole(GetParam().capture), GetParam().whole);
}

// A whole dump needs the header close, at least one record ended by its comma, and then a line of
// its own that starts with END and finishes with CR LF, with nothing after it. In "14,-,4" before
// the line break, the 4 may be the first digit of 41, so that dump is not whole. The literal is
// split after \xdf because a hex escape would otherwise take the following "e" as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeDump,
    testing::Values(
        EndCase{"the_sign_s_dump", sign_dump(300), true},
        EndCase{"records_a_whole_number_of_lines", sign_dump(8), true},
        EndCase{"the_stream_on_one_line", sign_dump(25, 0), true},
        EndCase{"one_record", sign_dump(1), true},
        EndCase{"a_short_closing_line", header + "0,+,35,14,-,41,\r\nEND\r\n", true},
        EndCase{"bytes_above_127_in_the_closing_line",
                header + "0,+,35,\r\nEND \xe9\xff\xa9\x80 Stra\xdf"
                         "e\r\n",
                true},
        EndCase{"no_record", sign_dump(0), false},
        EndCase{"cut_after_a_record", header + "0,+,35,14,-,41,", false},
        EndCase{"cut_after_the_records_line", header + "0,+,35,14,-,41,\r\n", false},
        EndCase{"cut_inside_the_closing_line", header + "0,+,35,\r\nEND OF D", false},
        EndCase{"cut_before_the_closing_line_feed", header + "0,+,35,\r\nEND OF DATA\r", false},
        EndCase{"characters_after_the_closing_line", header + "0,+,35,\r\nEND OF DATA\r\n0,+,3",
                false},
        EndCase{"a_closing_line_of_another_word", header + "0,+,35,\r\nDONE\r\n", false},
        EndCase{"an_empty_closing_line", header + "0,+,35,\r\n\r\n", false},
        EndCase{"a_record_after_END", header + "0,+,35,\r\nEND,14,-,41,\r\n", false},
        EndCase{"a_lone_line_feed_in_the_closing_line", header + "0,+,35,\r\nEND\nX\r\n", false},
        EndCase{"the_closing_line_right_after_the_comma", header + "0,+,35,END\r\n", false},
        EndCase{"a_speed_cut_before_its_comma", header + "0,+,35,14,-,4\r\nEND\r\n", false},
        EndCase{"no_header_close", "Location: 12345\r\n0,+,35,\r\nEND\r\n", false},
        EndCase{"only_the_header_close_before_the_closing_line", "*DATA,\r\nEND\r\n", false},
        EndCase{"the_closing_line_alone", "END\r\n", false}, EndCase{"empty", "", false}),
    testing_support::CaseName());

// Wherever the line stops, only the dump the sign ended is whole.
TEST(WholeDumpCut, NoPrefixOfTheSignsDumpIsWhole) {
    for (std::size_t records_per_line : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
        const std::string dump = sign_dump(40, records_per_line);
        // Starts at the empty prefix and stops one character short of the dump, so losing just the
        // final line feed is tried too.
        for (std::size_t length = 0; length < dump.size(); ++length)
            EXPECT_FALSE(whole(dump.substr(0, length)))
                << length << " of " << dump.size() << " characters";
        EXPECT_TRUE(whole(dump));
    }
}

TEST(WholeDumpFixtures, TheSavedDumpsAreWholeAndStaySoOnceMarked) {
    const std::string folder = testing_support::test_path("QUARVO_FIXTURES");
    for (const char* name : {"radar_short.log", "survey_small.log", "survey_bytes.log"}) {
        SCOPED_TRACE(name);
        // Read afresh for each name, because mark_capture_end changes the buffer in place; the
        // unmarked bytes therefore have to be checked first.
        CaptureBuffer capture = testing_support::file_bytes(folder + "/" + name);
        EXPECT_TRUE(whole(capture));
        // A second finishing reads the marked capture: its end marks fall on the records.
        mark_capture_end(capture);
        EXPECT_TRUE(whole(capture));
    }
}

}  // namespace
}  // namespace quarvo
