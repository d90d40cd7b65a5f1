#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/app/run_binary.h"
#include "tests/case_name.h"
#include "tests/file_bytes.h"

namespace quarvo {
namespace {

using testing_support::run_program;
using Options = std::set<std::string>;
// The long options of the program itself ("") and of each headless command.
using OptionsByCommand = std::map<std::string, Options>;

using testing_support::file_bytes;

void add_long_options(const std::string& text, Options& into) {
    static const std::regex long_option("--[a-z0-9][a-z0-9-]*");
    for (std::sregex_iterator it(text.begin(), text.end(), long_option), end; it != end; ++it)
        into.insert(it->str());
}

// The options a --help text offers: the names that start its entries, two blanks in.
Options options_of_help(const std::string& help) {
    Options options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        const std::size_t gap = line.find("  ", 2);
        add_long_options(line.substr(2, gap == std::string::npos ? gap : gap - 2), options);
    }
    return options;
}

// The options the page's entries (.TP and the line after it) name, under OPTIONS for the program
// and under each command's .SS in COMMANDS, the command being the word after the program and any
// [options] in the title.
OptionsByCommand options_of_page(const std::string& page, const std::string& program) {
    OptionsByCommand options;
    std::string section;
    std::string command;
    bool term_follows = false;
    std::istringstream lines(page);
    const std::regex command_title("\\.SS \"" + program + " (\\[options\\] )?([a-z-]+)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            command.clear();
        } else if (section == "COMMANDS" && std::regex_search(line, match, command_title)) {
            command = match[2];
            options[command];
        } else if (line == ".TP") {
            term_follows = true;
            continue;
        } else if (term_follows && (section == "OPTIONS" || section == "COMMANDS")) {
            std::string term = std::regex_replace(line, std::regex("\\\\f[BIR]"), "");
            term = std::regex_replace(term, std::regex("\\\\-"), "-");
            add_long_options(term, options[command]);
        }
        term_follows = false;
    }
    return options;
}

struct ManualCase {
    const char* name;
    std::string program;
    const char* binary_variable;  // where the environment gives the program as built
};

void PrintTo(const ManualCase& c, std::ostream* out) {
    *out << c.name;
}

class ManualPage : public testing::TestWithParam<ManualCase> {};

// The page is made from the help at build time; this reads both apart, so a command or an option
// that the making lost, or a page left over from an older build, shows here.
TEST_P(ManualPage, ListsExactlyTheOptionsOfEachHelp) {
    const ManualCase& c = GetParam();
    const std::string page =
        file_bytes(testing_support::test_path("QUARVO_MANUAL_DIR") + "/" + c.program + ".1");
    ASSERT_FALSE(page.empty()) << "no page for " << c.program;
    EXPECT_NE(page.find("\"quarvo " QUARVO_VERSION "\""), std::string::npos);

    const QString binary = QString::fromStdString(testing_support::test_path(c.binary_variable));
    auto top = run_program(binary, {"--help"}, 30000, /*without_platform=*/true);
    ASSERT_EQ(top.status, 0) << top.err;
    OptionsByCommand from_help;
    from_help[""] = options_of_help(top.out);
    ASSERT_FALSE(from_help[""].empty()) << top.out;

    std::smatch commands_line;
    if (std::regex_search(top.out, commands_line, std::regex("Headless commands[^\n]*"))) {
        const std::string text = commands_line.str();
        const std::regex command_name(c.program + " ([a-z-]+)");
        for (std::sregex_iterator it(text.begin(), text.end(), command_name), end; it != end;
             ++it) {
            const std::string command = (*it)[1];
            auto help = run_program(binary, {QString::fromStdString(command), "--help"}, 30000,
                                    /*without_platform=*/true);
            EXPECT_EQ(help.status, 0) << command << ": " << help.err;
            from_help[command] = options_of_help(help.out);
        }
    }

    EXPECT_EQ(options_of_page(page, c.program), from_help);
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPage,
                         testing::Values(ManualCase{"quarvo", "quarvo", "QUARVO_BINARY"},
                                         ManualCase{"quarvo_sign", "quarvo-sign",
                                                    "QUARVO_SIGN_BINARY"}),
                         testing_support::CaseName());

}  // namespace
}  // namespace quarvo
