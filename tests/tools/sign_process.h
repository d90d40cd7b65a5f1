#pragma once

// The sign simulator run as a program, the way an operator or quarvo's tests start it: its
// standard streams on pipes, what it sends read on the other end of its line.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_paths.h"

extern char** environ;

namespace quarvo::sign::testing {

// Everything that arrives on fd until `size` bytes are in, the other end hangs up, or nothing
// comes for ten seconds.
inline std::string read_up_to(int fd, std::size_t size) {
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

inline Child spawn_sign(const std::vector<std::string>& args) {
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
    const std::string program = testing_support::test_path("QUARVO_SIGN_EXE");
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Child child;
    EXPECT_EQ(::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ),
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

inline std::string read_all(int fd) {
    std::string got;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        got.append(chunk, static_cast<std::size_t>(n));
    return got;
}

inline int exit_code(pid_t pid) {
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
inline Finished run_sign(const std::vector<std::string>& args) {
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

// The first line the child writes on standard output: the device of --pty.
inline std::string first_line(const Child& child) {
    std::string line;
    char c;
    while (::read(child.out, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

}  // namespace quarvo::sign::testing
