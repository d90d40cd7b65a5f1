#include "dump/capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/case_name.h"

namespace quarvo {
namespace {

// Runs the marking on a heap block of exactly the buffer's size, so that a read before the first
// or after the last character is caught by the address sanitizer.
std::string marked(const std::string& text) {
    auto block = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), block.get());
    mark_capture_end(std::span<char>(block.get(), text.size()));
    return std::string(block.get(), text.size());
}

struct MarkCase {
    const char* name;
    std::string before;
    std::string after;
};
QUARVO_PRINT_CASE_BY_NAME(MarkCase)

std::string filler(std::size_t n) {
    return std::string(n, 'x');
}

class MarkCaptureEnd : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkCaptureEnd, WritesTheEndMarks) {
    EXPECT_EQ(marked(GetParam().before), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkCaptureEnd,
    testing::Values(MarkCase{"four_nearest_directions", filler(300) + "1,+,2,-,3,?,4,+,5,-,6,x",
                             filler(300) + "1,+,2,*,3,*,4,*,5,*,6,x"},
                    MarkCase{"last_character_is_never_examined", filler(300) + "+,-,?,+,-+",
                             filler(300) + "+,*,*,*,*+"},
                    MarkCase{"a_star_in_the_tail_allows_two_marks", filler(300) + "*,+,-,?,+,x",
                             filler(300) + "*,+,-,*,*,x"},
                    MarkCase{"star_first_of_the_last_200", "-*" + filler(194) + "+-?+x",
                             "-*" + filler(194) + "+-**x"},
                    MarkCase{"star_just_before_the_last_200", "*" + filler(199) + "+-?+x",
                             "*" + filler(199) + "****x"},
                    MarkCase{"directions_beyond_200_positions_stay", "+-?" + filler(200) + "x",
                             "+-?" + filler(200) + "x"},
                    MarkCase{"position_n_minus_200_is_the_last_examined", "+-" + filler(199) + "x",
                             "+*" + filler(199) + "x"},
                    MarkCase{"exactly_201_without_directions", filler(201), filler(201)},
                    MarkCase{"short_buffer_scan_stops_at_the_first", "-?x", "**x"},
                    MarkCase{"short_buffer_with_star", "*+-?+x", "*+-**x"},
                    MarkCase{"empty", "", ""}, MarkCase{"one_character", "+", "+"},
                    MarkCase{"two_characters", "+-", "*-"},
                    MarkCase{"stars_pass_without_counting", filler(300) + "+,+*A-x",
                             filler(300) + "+,**A*x"}),
    testing_support::CaseName());

// A header of the length a real dump has, with each field at its fixed position.
std::string header_text() {
    std::string text(140, '.');
    auto put = [&](std::size_t position, const std::string& value) {
        text.replace(position - 1, value.size(), value);
    };
    put(11, "12345");
    put(30, "06");
    put(34, "09");
    put(38, "01");
    put(54, "14");
    put(58, "05");
    put(78, "035");
    put(111, "040");
    put(128, "045");
    return text;
}

TEST(ExtractSurveyHeader, ReadsTheFixedPositions) {
    SurveyHeader header;
    extract_survey_header(header_text(), header);
    EXPECT_EQ(header.Label38, "060901");
    EXPECT_EQ(header.Input_Batch_Number, "060901-A");
    EXPECT_EQ(header.Input_Location_Code, "12345");
    EXPECT_EQ(header.Input_Batch_Date, "06/09/2001");
    EXPECT_EQ(header.Input_Start_Time, "14:05");
    EXPECT_EQ(header.Input_Posted_Speed, "035");
    EXPECT_EQ(header.Input_Cutoff_Set, "040");
    EXPECT_EQ(header.Input_Alarm_Set, "045");
    // Fields that the finishing does not own keep their values.
    EXPECT_EQ(header.Input_Min_Speed, "5");
    EXPECT_EQ(header.Input_Max_Speed, "200");
    EXPECT_EQ(header.Combo1, "MPH");
    EXPECT_EQ(header.Trailer_code, "A");
}

TEST(ExtractSurveyHeader, ShortAndShiftedBuffers) {
    SurveyHeader header;
    extract_survey_header(header_text().substr(0, 112), header);
    EXPECT_EQ(header.Input_Cutoff_Set, "04");
    EXPECT_EQ(header.Input_Alarm_Set, "");
    EXPECT_EQ(header.Input_Posted_Speed, "035");

    extract_survey_header(header_text().substr(0, 34), header);
    EXPECT_EQ(header.Label38, "060");
    EXPECT_EQ(header.Input_Batch_Date, "06/0/20");
    EXPECT_EQ(header.Input_Start_Time, ":");
    EXPECT_EQ(header.Input_Posted_Speed, "");

    extract_survey_header("", header);
    EXPECT_EQ(header.Label38, "");
    EXPECT_EQ(header.Input_Batch_Number, "-A");
    EXPECT_EQ(header.Input_Location_Code, "");

    // One stray character before the dump moves every field by one position.
    extract_survey_header("?" + header_text(), header);
    EXPECT_EQ(header.Input_Location_Code, ".1234");
    EXPECT_EQ(header.Label38, ".0.0.0");
}

TEST(ExtractSurveyHeader, LineBreaksCountInThePositions) {
    std::string text = header_text();
    text.replace(16, 2, "\r\n");  // positions 17-18, between the location and the date
    SurveyHeader header;
    extract_survey_header(text, header);
    EXPECT_EQ(header.Label38, "060901");
    EXPECT_EQ(header.Input_Location_Code, "12345");
}

TEST(ComposeBatchNumber, FollowsTheTrailerText) {
    SurveyHeader header;
    extract_survey_header(header_text(), header);
    header.Input_Batch_Number = "typed-by-hand";
    header.Trailer_code = "C";
    compose_batch_number(header);
    EXPECT_EQ(header.Input_Batch_Number, "060901-C");
    header.Trailer_code = "AB";
    compose_batch_number(header);
    EXPECT_EQ(header.Input_Batch_Number, "060901-AB");
    // A later change of the batch date leaves the date stamp as read.
    header.Input_Batch_Date = "12/25/2005";
    compose_batch_number(header);
    EXPECT_EQ(header.Input_Batch_Number, "060901-AB");
}

}  // namespace
}  // namespace quarvo
