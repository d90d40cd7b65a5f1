// `quarvo report` and `quarvo compare` as whole processes, from their start to their exit, on
// batches of 1,000,000 vehicles stored by `quarvo import`, against the sqlite3 command-line
// program selecting the same batch's rows (Offset, Veh_Direction, Speed, Time, Date) to
// /dev/null, in the same run. Goals, each the ratio of the fastest runs:
//   - the report of one batch: at most 1.3 times the sqlite3 select;
//   - the comparison of two batches: at most 1.3 times the report of one;
//   - the report of a study period (school hours: weekdays, 07:00-09:00 and 14:30-16:00): at
//     most 1.1 times the report of the whole survey.
// The runs alternate (random interleaving), so that other work on the machine weighs on all
// alike; the ratios of the means follow.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "dump/survey_log.h"
#include "tools/dump_generator.h"

extern char** environ;

namespace {

using namespace quarvo;

constexpr std::size_t vehicles = 1'000'000;

void die(const std::string& what) {
    std::fprintf(stderr, "report process bench: %s\n", what.c_str());
    std::exit(1);
}

// Runs a program to its end, its output thrown away; its exit status.
int run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) die("cannot start " + arguments[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Two surveys of a week and a half each (a vehicle a second on average), a week apart, stored by
// quarvo import into one data folder.
struct Surveys {
    QTemporaryDir dir;
    std::string data_dir;
    std::string database;

    Surveys() {
        data_dir = dir.path().toStdString() + "/data";
        database = data_dir + "/quarvo.db";
        store(1985, "09");
        store(1986, "16");
    }

    void store(uint32_t seed, const std::string& day) const {
        sign::DumpOptions options;
        options.seed = seed;
        options.day = day;
        options.records = vehicles + 100;  // the end of the records takes the last few
        options.mean_gap = 1;
        const std::string dump = dir.path().toStdString() + "/survey-" + day + ".log";
        if (!save_survey_log(dump, sign::generate_dump(options).value().text))
            die("the dump cannot be written");
        if (run({QUARVO_BINARY, "import", dump, "--location", "Main St at 5th", "--direction",
                 "North", "--zone", "School", "--data-dir", data_dir}) != 0)
            die("quarvo import failed");
    }
};

const Surveys& surveys() {
    static const Surveys made;
    return made;
}

void timed(benchmark::State& state, const std::vector<std::string>& arguments) {
    surveys();
    for (auto _ : state) {
        if (run(arguments) != 0) {
            state.SkipWithError(("failed: " + arguments[0] + " " + arguments[1]).c_str());
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(vehicles);
}

void sqlite3_select(benchmark::State& state) {
    timed(state, {QUARVO_SQLITE3_PROGRAM, surveys().database,
                  "SELECT \"Offset\", \"Veh_Direction\", \"Speed\", \"Time\", \"Date\" FROM "
                  "\"Veh_Data\" WHERE \"Batch_Number\" = '060901-A'"});
}

void quarvo_report(benchmark::State& state) {
    timed(state, {QUARVO_BINARY, "report", "060901-A", "--data-dir", surveys().data_dir});
}

void quarvo_report_of_school_hours(benchmark::State& state) {
    timed(state, {QUARVO_BINARY, "report", "060901-A", "--days", "weekdays", "--hours",
                  "07:00-09:00,14:30-16:00", "--data-dir", surveys().data_dir});
}

void quarvo_compare(benchmark::State& state) {
    timed(state,
          {QUARVO_BINARY, "compare", "060901-A", "061601-A", "--data-dir", surveys().data_dir});
}

BENCHMARK(sqlite3_select)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(8);
BENCHMARK(quarvo_report)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(8);
BENCHMARK(quarvo_report_of_school_hours)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(8);
BENCHMARK(quarvo_compare)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(8);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    return quarvo::bench::run_with_ratios(
        count, arguments.data(),
        {{"quarvo_report / sqlite3_select", "quarvo_report", "sqlite3_select", "goal: at most 1.3",
          true},
         {"quarvo_compare / quarvo_report", "quarvo_compare", "quarvo_report", "goal: at most 1.3",
          true},
         {"quarvo_report_of_school_hours / quarvo_report", "quarvo_report_of_school_hours",
          "quarvo_report", "goal: at most 1.1", true},
         {"quarvo_report / sqlite3_select", "quarvo_report", "sqlite3_select", "means", false},
         {"quarvo_compare / quarvo_report", "quarvo_compare", "quarvo_report", "means", false},
         {"quarvo_report_of_school_hours / quarvo_report", "quarvo_report_of_school_hours",
          "quarvo_report", "means", false}});
}
