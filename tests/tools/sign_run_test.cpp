// The simulator as a demo runs it: one fixed path to its line (--link), several surveys in a run
// (--repeat), and no hanging on a reader that has stopped.

#include <pty.h>
#include <sys/stat.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/tools/sign_process.h"
#include "tools/dump_generator.h"
#include "tools/sign_line.h"

namespace {

using namespace quarvo::sign::testing;
using quarvo::sign::DumpOptions;
using Clock = std::chrono::steady_clock;

std::string link_target(const std::filesystem::path& link) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : target.string();
}

bool is_link(const std::filesystem::path& path) {
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path));
}

// The dumps a --repeat run sends, worked out as the simulator works them out.
std::vector<std::string> repeated_dumps(DumpOptions options, std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        auto dump = quarvo::sign::generate_dump(options);
        EXPECT_TRUE(dump.ok());
        if (!dump.ok()) break;
        texts.push_back(dump->text);
        auto next = quarvo::sign::next_survey(options, *dump);
        if (next.ok()) options = *next;
    }
    return texts;
}

void enter(const Child& child) {
    ASSERT_EQ(::write(child.in, "\n", 1), 1);
}

void close_all(const Child& child, std::initializer_list<int> more = {}) {
    for (int fd : {child.in, child.out, child.err}) ::close(fd);
    for (int fd : more) ::close(fd);
}

TEST(SignLink, NamesTheLineForTheRunAndGoesWithIt) {
    TemporaryFolder folder;
    const std::filesystem::path link = folder.path() / "quarvo-sign";
    DumpOptions options;
    options.seed = 3;
    options.records = 500;
    const std::vector<std::string> dumps = repeated_dumps(options, 3);
    ASSERT_EQ(dumps.size(), 3u);

    Child child = spawn_sign({"--pty", "--link", link.string(), "--repeat", "3", "--baud", "0",
                              "--seed", "3", "--records", "500"});
    const std::string name = first_line(child);
    ASSERT_EQ(name.rfind("/dev/pts/", 0), 0u) << name;
    EXPECT_EQ(link_target(link), name);

    // The reader opens the link, as quarvo does with --port1 PATH, and takes one survey after
    // each Enter: each its own, none of them twice.
    const int reader = ::open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(reader, 0) << link;
    for (const std::string& dump : dumps) {
        enter(child);
        EXPECT_TRUE(read_up_to(reader, dump.size()) == dump);
    }
    EXPECT_NE(dumps[0], dumps[1]);
    EXPECT_NE(dumps[1].substr(0, 60), dumps[2].substr(0, 60)) << "the start dates differ";
    EXPECT_TRUE(is_link(link)) << "the link stays until the line closes";
    enter(child);
    ::close(child.in);
    const std::string err = read_all(child.err);
    EXPECT_EQ(exit_code(child.pid), 0) << err;
    EXPECT_NE(err.find("send survey 2 of 3 ("), std::string::npos) << err;
    EXPECT_FALSE(is_link(link));
    close_all(child, {reader});
}

TEST(SignLink, ReplacesAStaleLinkButNoOtherFile) {
    TemporaryFolder folder;
    const std::filesystem::path stale = folder.path() / "stale";
    std::filesystem::create_symlink("/dev/pts/nothing-here", stale);
    const Finished replaced =
        run_sign({"--pty", "--link", stale.string(), "--wait", "0", "--hold", "0", "--baud", "0"});
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_FALSE(is_link(stale)) << "replaced by the run's own link, and removed with it";

    const std::filesystem::path plain = folder.path() / "plain";
    std::ofstream(plain) << "keep me";
    const Finished refused =
        run_sign({"--pty", "--link", plain.string(), "--wait", "0", "--hold", "0"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find(plain.string() + " exists and is not a symbolic link"),
              std::string::npos)
        << refused.err;
    std::ifstream in(plain);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

class SignLinkOnSignal : public ::testing::TestWithParam<int> {};

// Ctrl+C in the sign's terminal, or a kill, while it waits for Enter.
TEST_P(SignLinkOnSignal, IsRemovedAndTheSignalEndsTheRun) {
    TemporaryFolder folder;
    const std::filesystem::path link = folder.path() / "quarvo-sign";
    Child child = spawn_sign({"--pty", "--link", link.string()});
    const std::string name = first_line(child);
    ASSERT_EQ(link_target(link), name);

    ASSERT_EQ(::kill(child.pid, GetParam()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_FALSE(is_link(link));
    close_all(child);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignLinkOnSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& test) {
                             return std::string(test.param == SIGINT    ? "SIGINT"
                                                : test.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });

TEST(SignRepeat, SendsTheNextSurveyDownADeviceAfterEnter) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    DumpOptions options;
    options.seed = 12;
    options.records = 300;
    const std::vector<std::string> dumps = repeated_dumps(options, 2);
    Child child = spawn_sign({"--device", ::ttyname(slave), "--repeat", "2", "--baud", "0",
                              "--seed", "12", "--records", "300"});
    EXPECT_TRUE(read_up_to(master, dumps[0].size()) == dumps[0]) << "the first at once";
    enter(child);
    EXPECT_TRUE(read_up_to(master, dumps[1].size()) == dumps[1]);
    ::close(child.in);
    EXPECT_EQ(exit_code(child.pid), 0) << read_all(child.err);
    close_all(child, {master, slave});
}

// A reader that has the line open but takes nothing more, as quarvo after "Process The Imported
// Data" while the sign still sends.
struct StallCase {
    const char* name;
    std::vector<std::string> limit;  // the option, or nothing for the standard 10 seconds
    double seconds;
    const char* words;
};
void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

class StalledReader : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledReader, EndsTheRunWithAMessageAndStatus1) {
    const StallCase& c = GetParam();
    TemporaryFolder folder;
    const std::filesystem::path link = folder.path() / "quarvo-sign";
    std::vector<std::string> args = {"--pty", "--link",    link.string(), "--wait",   "0", "--baud",
                                     "0",     "--records", "60000",       "--repeat", "2"};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    Child child = spawn_sign(args);
    first_line(child);
    const int reader = ::open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(reader, 0);
    // Takes the start of the survey, then stops reading without closing.
    EXPECT_EQ(read_up_to(reader, 1000).substr(0, 9), "Location:");
    const auto stopped = Clock::now();

    const std::string err = read_all(child.err);
    const int code = exit_code(child.pid);
    const std::chrono::duration<double> waited = Clock::now() - stopped;
    EXPECT_EQ(code, 1) << err;
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    EXPECT_NE(err.find("sending stopped after "), std::string::npos) << err;
    EXPECT_EQ(err.find("survey 2 of 2"), std::string::npos) << "the run ends at the stall";
    EXPECT_GE(waited.count(), c.seconds);
    EXPECT_LT(waited.count(), c.seconds + 20);
    EXPECT_FALSE(is_link(link));
    close_all(child, {reader});
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StalledReader,
    ::testing::Values(
        StallCase{"GivenLimit", {"--stall-timeout", "0.5"}, 0.5, "taken nothing for 0.5 seconds"},
        StallCase{"StandardTenSeconds", {}, 10, "taken nothing for 10 seconds"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SignHelp, NamesEveryOptionAndEndsWithANewline) {
    const Finished help = run_sign({"--help"});
    EXPECT_EQ(help.code, 0);
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out.back(), '\n');
    for (const char* option : {"--link PATH", "--repeat N", "--stall-timeout SECONDS", "--pty"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
