#include "tools/sign_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/case_name.h"
#include "tests/tools/sign_process.h"
#include "tools/dump_generator.h"

namespace {

using namespace quarvo::sign::testing;
using quarvo::sign::DumpOptions;

std::string dump_text(const DumpOptions& options) {
    auto dump = quarvo::sign::generate_dump(options);
    EXPECT_TRUE(dump.ok());
    return dump.ok() ? dump->text : std::string();
}

DumpOptions with(uint32_t seed, std::size_t records) {
    DumpOptions o;
    o.seed = seed;
    o.records = records;
    return o;
}

struct PaceCase {
    const char* name;
    unsigned baud;
    std::size_t records;
};
void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}

class PacedSending : public ::testing::TestWithParam<PaceCase> {};

// Whatever the pace, the reader gets exactly the bytes of the dump; larger dumps than the
// pseudo-terminal buffers also make the writer wait for the reader.
TEST_P(PacedSending, DeliversExactlyTheDump) {
    auto pty = quarvo::sign::open_pseudo_terminal();
    ASSERT_TRUE(pty.ok()) << pty.error();
    EXPECT_EQ(pty->slave_name.rfind("/dev/", 0), 0u);
    const std::string text = dump_text(with(3, GetParam().records));

    quarvo::Result<quarvo::Done, std::string> sent = quarvo::fail(std::string("not sent"));
    std::thread writer(
        [&] { sent = quarvo::sign::send_paced(pty->master.get(), text, GetParam().baud); });
    const std::string got = read_up_to(pty->slave.get(), text.size());
    writer.join();
    ASSERT_TRUE(sent.ok()) << sent.error();
    EXPECT_EQ(got.size(), text.size());
    EXPECT_EQ(got, text);
}

INSTANTIATE_TEST_SUITE_P(Rates, PacedSending,
                         ::testing::Values(PaceCase{"AsFastAsRead", 0, 20000},
                                           PaceCase{"Megabaud", 1'000'000, 5000},
                                           PaceCase{"SignRateShortDump", 9600, 8}),
                         quarvo::testing_support::CaseName());

TEST(SignCommand, SendsToADeviceRawSoLineEndsArriveUnchanged) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Left with its cooked start settings (LF out as CR LF), the line would change the dump: the
    // simulator must set it raw. (Terminal settings made on the master act on the slave, so the
    // test sets none.)
    const std::string name = ::ttyname(slave);

    DumpOptions o = with(5, 3000);
    o.records_per_line = 1;
    const std::string text = dump_text(o);
    Child child = spawn_sign({"--device", name, "--baud", "0", "--seed", "5", "--records", "3000",
                              "--records-per-line", "1"});
    ::close(child.in);
    const std::string got = read_up_to(master, text.size());
    const std::string err = read_all(child.err);
    EXPECT_EQ(exit_code(child.pid), 0) << err;
    EXPECT_EQ(err, "Sent " + std::to_string(text.size()) + " characters.\n");
    EXPECT_EQ(got, text);
    for (int fd : {child.out, child.err, master, slave}) ::close(fd);
}

TEST(SignCommand, OpensAPseudoTerminalAndSendsOnEnter) {
    const std::string text = dump_text(with(6, 2000));
    Child child = spawn_sign({"--pty", "--baud", "0", "--seed", "6", "--records", "2000"});
    const std::string name = first_line(child);
    ASSERT_EQ(name.rfind("/dev/", 0), 0u) << name;

    const int reader = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(reader, 0) << name;
    ASSERT_EQ(::write(child.in, "\n", 1), 1);
    const std::string got = read_up_to(reader, text.size());
    // The line stays open until the second Enter, so nothing of the tail is lost.
    ASSERT_EQ(::write(child.in, "\n", 1), 1);
    ::close(child.in);
    EXPECT_EQ(exit_code(child.pid), 0) << read_all(child.err);
    EXPECT_EQ(got, text);
    EXPECT_EQ(read_all(child.out), "");  // nothing but the device name on standard output
    for (int fd : {child.out, child.err, reader}) ::close(fd);
}

TEST(SignCommand, WritesTheDumpOfItsOptionsToAFileOrStandardOutput) {
    DumpOptions o = with(99, 700);
    o.location_code = "54321";
    o.month = "12";
    o.day = "31";
    o.year = "99";
    o.hour = "23";
    o.minute = "50";
    o.posted_speed = "100";
    o.cutoff = "110";
    o.alarm = "120";
    o.records_per_line = 3;
    o.mean_gap = 40;
    const std::vector<std::string> args{
        "--seed",     "99",       "--records", "700",   "--location",         "54321",
        "--date",     "12/31/99", "--time",    "23:50", "--posted",           "100",
        "--cutoff",   "110",      "--alarm",   "120",   "--records-per-line", "3",
        "--mean-gap", "40"};
    const std::string text = dump_text(o);

    const Finished to_stdout = run_sign(args);
    EXPECT_EQ(to_stdout.code, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, text);

    TemporaryFolder folder;
    const std::filesystem::path file = folder.path() / "radar.log";
    std::vector<std::string> to_file = args;
    to_file.insert(to_file.end(), {"--out", file.string()});
    const Finished written = run_sign(to_file);
    EXPECT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(written.out, "");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string message;  // found in standard error (standard output for --help)
};
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class SignCommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(SignCommandLine, ExitsWithItsMessage) {
    const CommandCase& c = GetParam();
    const Finished run = run_sign(c.args);
    EXPECT_EQ(run.code, c.code);
    const std::string& where = c.code == 0 ? run.out : run.err;
    EXPECT_NE(where.find(c.message), std::string::npos) << where;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignCommandLine,
    ::testing::Values(CommandCase{"Help", {"--help"}, 0, "Usage: quarvo-sign"},
                      CommandCase{"RecordsNotANumber",
                                  {"--records", "many"},
                                  2,
                                  "Option --records needs a whole number, not \"many\"."},
                      CommandCase{"ShortLocation",
                                  {"--location", "1234"},
                                  2,
                                  "The location code must be 5 digits, not \"1234\"."},
                      CommandCase{
                          "DateWithoutSlashes", {"--date", "060901"}, 2, "needs a date MM/DD/YY"},
                      CommandCase{"MissingValue", {"--seed"}, 2, "Option --seed needs a value."},
                      CommandCase{"Unknown", {"--colour"}, 2, "Unknown option --colour."},
                      CommandCase{"DeviceAndPty",
                                  {"--pty", "--device", "/dev/null"},
                                  2,
                                  "Give either --device or --pty, not both."},
                      CommandCase{"NoSuchDevice",
                                  {"--device", "/nonexistent/ttyS9"},
                                  1,
                                  "Cannot open /nonexistent/ttyS9: No such file or directory"},
                      CommandCase{"LinkWithoutPty",
                                  {"--device", "/dev/null", "--link", "/tmp/quarvo-sign"},
                                  2,
                                  "--link needs --pty"},
                      CommandCase{"RepeatIntoAFile",
                                  {"--repeat", "2", "--out", "/dev/null"},
                                  2,
                                  "--repeat needs --pty or --device"},
                      CommandCase{"RepeatNone",
                                  {"--pty", "--repeat", "0"},
                                  2,
                                  "Option --repeat needs a whole number of surveys, at least 1"},
                      CommandCase{"NoStallAllowed",
                                  {"--pty", "--stall-timeout", "0"},
                                  2,
                                  "Option --stall-timeout needs a number of seconds above 0"},
                      CommandCase{"RepeatPastTheCentury",
                                  {"--device", "/dev/null", "--repeat", "2", "--date", "12/31/99",
                                   "--records", "1"},
                                  2,
                                  "past 2099"}),
    quarvo::testing_support::CaseName());

}  // namespace
