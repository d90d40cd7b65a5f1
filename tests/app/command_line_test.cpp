#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "run_binary.h"
#include "tests/case_name.h"

namespace quarvo {
namespace {

using testing_support::run_quarvo;

struct TextCase {
    const char* name;
    QStringList arguments;
    std::string expected_start;
    std::string expected_part;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class AnswersWithoutADisplay : public testing::TestWithParam<TextCase> {};

// Neither a display nor an offscreen platform: the text must come all the same.
TEST_P(AnswersWithoutADisplay, PrintsTheTextAndEndsWithStatusZero) {
    const TextCase& c = GetParam();
    auto run = run_quarvo(c.arguments, 30000, /*without_platform=*/true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.expected_start, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.expected_part), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Window, AnswersWithoutADisplay,
    testing::Values(TextCase{"Version", {"--version"}, "quarvo " QUARVO_VERSION "\n", ""},
                    TextCase{"ShortVersion", {"-v"}, "quarvo " QUARVO_VERSION "\n", ""},
                    TextCase{"Help", {"--help"}, "Usage: ", "--data-dir <DIR>"},
                    TextCase{"HelpAfterAnOption",
                             {"--port1", "/dev/ttyUSB0", "--help"},
                             "Usage: ",
                             "Headless commands"},
                    TextCase{"HelpAll", {"--help-all"}, "Usage: ", "--port2 <DEVICE>"}),
    testing_support::CaseName());

}  // namespace
}  // namespace quarvo
