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
#include "tools/dump_generator.h"

extern char** environ;

namespace {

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

// Everything that arrives on fd until `size` bytes are in, the other end hangs up, or nothing
// comes for ten seconds.
std::string read_up_to(int fd, std::size_t size) {
    std::string got;
    char chunk[4096];
    while (got.size() < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            got.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return got;
}

struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output
    int err = -1;  // its standard error
};

Child spawn_sign(const std::vector<std::string>& args) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that has gone must not take the test with it
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> all{QUARVO_SIGN_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    EXPECT_EQ(::posix_spawn(&child.pid, QUARVO_SIGN_EXE, &actions, nullptr, argv.data(), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    child.in = in[1];
    child.out = out[0];
    child.err = err[0];
    return child;
}

std::string read_all(int fd) {
    std::string got;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        got.append(chunk, static_cast<std::size_t>(n));
    return got;
}

int exit_code(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Finished {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the simulator with no input and collects what it writes; its standard error is small
// enough for the pipe, so it is read after the standard output ends.
Finished run_sign(const std::vector<std::string>& args) {
    Child child = spawn_sign(args);
    ::close(child.in);
    Finished run;
    run.out = read_all(child.out);
    run.err = read_all(child.err);
    ::close(child.out);
    ::close(child.err);
    run.code = exit_code(child.pid);
    return run;
}

class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvo-sign-XXXXXX");
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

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
    std::string name;
    char c;
    while (::read(child.out, &c, 1) == 1 && c != '\n') name += c;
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
                                  "Cannot open /nonexistent/ttyS9: No such file or directory"}),
    quarvo::testing_support::CaseName());

}  // namespace
