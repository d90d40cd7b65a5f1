#include "dump/header_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/case_name.h"

namespace quarvo {
namespace {

struct CheckCase {
    const char* name;
    std::string text;
    std::optional<std::string> refusal;  // none: accepted
};
QUARVO_PRINT_CASE_BY_NAME(CheckCase)

class PostedSpeed : public testing::TestWithParam<CheckCase> {};

TEST_P(PostedSpeed, MustReadWhollyAsANumberOfAtLeastOne) {
    EXPECT_EQ(posted_speed_refusal(GetParam().text), GetParam().refusal);
}

std::optional<std::string> not_a_number(const std::string& text) {
    return "The posted speed limit \"" + text + "\" is not a number. Correct it and try again.";
}

std::optional<std::string> less_than_one(const std::string& text) {
    return "The posted speed limit \"" + text +
           "\" is not a speed limit: it is less than 1. Correct it and try again.";
}

INSTANTIATE_TEST_SUITE_P(Header, PostedSpeed,
                         testing::Values(CheckCase{"ThreeDigits", "035", std::nullopt},
                                         CheckCase{"Decimal", "35.5", std::nullopt},
                                         CheckCase{"BlanksAround", " 35 ", std::nullopt},
                                         CheckCase{"Signed", "+35", std::nullopt},
                                         CheckCase{"LetterAfterDigit", "3S", not_a_number("3S")},
                                         CheckCase{"Letters", "abc", not_a_number("abc")},
                                         CheckCase{"Blank", " ", not_a_number(" ")},
                                         CheckCase{"BlankBetweenDigits", "3 5",
                                                   not_a_number("3 5")},
                                         CheckCase{"Comma", "35,5", not_a_number("35,5")},
                                         CheckCase{"One", "001", std::nullopt},
                                         CheckCase{"Nought", "000", less_than_one("000")},
                                         CheckCase{"Half", ".5", less_than_one(".5")},
                                         CheckCase{"JustBelowOne", "0.99", less_than_one("0.99")},
                                         CheckCase{"Negative", "-35", less_than_one("-35")}),
                         testing_support::CaseName());

class Trailer : public testing::TestWithParam<CheckCase> {};

TEST_P(Trailer, MustBeAbleToBePartOfABatchNumber) {
    EXPECT_EQ(trailer_refusal(GetParam().text), GetParam().refusal);
}

std::optional<std::string> trailer_refused(const std::string& text, const std::string& why) {
    return "The trailer letter \"" + text + "\" " + why + " Use letters from A to Z.";
}

INSTANTIATE_TEST_SUITE_P(
    Header, Trailer,
    testing::Values(
        CheckCase{"OneLetter", "A", std::nullopt}, CheckCase{"TypedLetters", "AB", std::nullopt},
        CheckCase{"Longest", "ABCD", std::nullopt},
        CheckCase{"WesternLetter", "\xC9", std::nullopt}, CheckCase{"Empty", "", std::nullopt},
        CheckCase{"TooLong", "ABCDE",
                  trailer_refused("ABCDE",
                                  "has more than 4 characters, more than the trailer list takes.")},
        CheckCase{"Comma", "A,B",
                  trailer_refused("A,B", "holds a comma, which cannot be part of a batch number.")},
        CheckCase{"Escape", "A\x1b[2J",
                  trailer_refused("A\x1b[2J",
                                  "holds a control character, which cannot be part "
                                  "of a batch number.")},
        CheckCase{"LineFeed", "A\n",
                  trailer_refused("A\n",
                                  "holds a control character, which cannot be part of a "
                                  "batch number.")},
        CheckCase{"C1Control", "A\x9b",
                  trailer_refused("A\x9b",
                                  "holds a control character, which cannot be part of "
                                  "a batch number.")}),
    testing_support::CaseName());

TEST(SurveyHeaderPresence, TheHeaderFieldsStandBeforeTheFirstStar) {
    const std::string header(130, '0');
    const struct {
        const char* name;
        std::string dump;
        bool holds;
    } cases[] = {
        {"empty", "", false},
        {"shorter than the header fields", std::string(129, '0'), false},
        {"a star among the header fields", std::string(60, '0') + "*" + std::string(100, '0'),
         false},
        {"the header fields, then the close", header + "*DATA:0,+,35,", true},
        {"the header fields cut before the close", header, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holds_survey_header(c.dump), c.holds);
    }
}

}  // namespace
}  // namespace quarvo
