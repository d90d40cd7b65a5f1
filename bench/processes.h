#pragma once

// What the benchmarks of whole processes share: running a program to its end, its output where
// it is wanted; the sizes of survey they measure, taken from their own --vehicles option.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace quarvo::bench {

[[noreturn]] inline void die(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

// Runs a program to its end, its standard output into `out` and its standard error into `err`;
// its exit status, -1 when it did not exit.
inline int run(const std::vector<std::string>& arguments, const char* out = "/dev/null",
               const char* err = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) die("cannot start " + arguments[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The arguments of a benchmark program after its own --vehicles=N,N,... is taken out of them,
// and the sizes it gave (`defaults` without it); the rest goes to Google Benchmark, random
// interleaving first, so that other work on the machine weighs on every benchmark alike.
struct ProgramArguments {
    std::vector<std::size_t> vehicles;
    std::vector<char*> argv;
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    int argc() const { return static_cast<int>(argv.size()); }
};

inline void read_arguments(int argc, char** argv, std::vector<std::size_t> defaults,
                           ProgramArguments& out) {
    out.vehicles = std::move(defaults);
    out.argv = {argv[0], out.interleave.data()};
    const std::string option = "--vehicles=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.starts_with(option)) {
            out.argv.push_back(argv[i]);
            continue;
        }
        out.vehicles.clear();
        std::size_t from = option.size();
        while (from < argument.size()) {
            const std::size_t comma = argument.find(',', from);
            const std::string size = argument.substr(from, comma - from);
            char* end = nullptr;
            const unsigned long long value = std::strtoull(size.c_str(), &end, 10);
            if (size.empty() || *end != '\0' || value == 0) die("--vehicles takes sizes: " + size);
            out.vehicles.push_back(static_cast<std::size_t>(value));
            from = comma == std::string::npos ? argument.size() : comma + 1;
        }
    }
}

}  // namespace quarvo::bench
