// `quarvo import` as a whole process, from its start to its exit, against a baseline process in
// the same run: a 100,000-record dump imported into a new data folder (the database made at the
// first start, every vehicle row, the summary), beside a plain C++ program that puts the same
// rows into a new SQLite file with one prepared statement in one transaction, with one index on
// the batch number (raw_sqlite_insert.cpp). Goal: within 2 times.
//
// The runs of the two alternate (random interleaving), so that a machine busy with something
// else weighs on both alike; the goal compares the fastest run of each, the one such work slowed
// least, and the ratio of the means follows it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "dump/survey_log.h"
#include "tools/dump_generator.h"

extern char** environ;

namespace {

using namespace quarvo;

constexpr std::size_t dump_records = 100'000;

void die(const std::string& what) {
    std::fprintf(stderr, "import process bench: %s\n", what.c_str());
    std::exit(1);
}

// The dump as `quarvo import` reads it, and the rows it stores, as the baseline reads them.
struct Files {
    QTemporaryDir dir;
    std::string dump;
    std::string rows;
    std::string data_dir;
    std::size_t stored = 0;

    Files() {
        sign::DumpOptions options;
        options.seed = 2006;
        options.records = dump_records;
        options.mean_gap = 6;
        const std::string text = sign::generate_dump(options).value().text;
        dump = (dir.path() + "/radar.log").toStdString();
        if (!save_survey_log(dump, text)) die("the dump cannot be written");

        // What the import does with it: finished as the reload finishes it, trailer letter A.
        CaptureBuffer buffer = text;
        mark_capture_end(buffer);
        SurveyHeader header;
        header.Trailer_code = "A";
        extract_survey_header(buffer, header);
        const auto records = extract_vehicle_records(buffer, header);
        if (!records) die("the dump's records cannot be read");
        rows = (dir.path() + "/rows.tsv").toStdString();
        std::ofstream out(rows, std::ios::binary);
        for (const VehicleRecord& r : *records)
            out << header.Input_Batch_Number << '\t' << r.Offset << '\t' << r.Veh_Direction << '\t'
                << r.Speed << '\t' << r.Time << '\t' << r.Date << '\n';
        stored = records->size();
        data_dir = (dir.path() + "/data").toStdString();
    }
};

const Files& files() {
    static const Files made;
    return made;
}

// Runs a program to its end, its output thrown away; its exit status.
int run(const std::vector<std::string>& arguments, const char* out = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) die("cannot start " + arguments[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> quarvo_import() {
    const Files& f = files();
    return {QUARVO_BINARY, "import", f.dump,   "--location", "Main St at 5th", "--direction",
            "North",       "--zone", "School", "--data-dir", f.data_dir};
}

void new_folder() {
    QDir(QString::fromStdString(files().data_dir)).removeRecursively();
}

// Once, before any timing: the import stores every row the baseline stores.
void check_import() {
    const Files& f = files();
    new_folder();
    const std::string told = f.dir.path().toStdString() + "/told.txt";
    if (run(quarvo_import(), told.c_str()) != 0) die("quarvo import failed");
    std::ifstream in(told);
    std::string line;
    std::getline(in, line);
    if (line != std::to_string(f.stored) + " records added")
        die("quarvo import told \"" + line + "\", not " + std::to_string(f.stored) + " records");
}

void quarvo_import_process(benchmark::State& state) {
    check_import();
    for (auto _ : state) {
        state.PauseTiming();
        new_folder();
        state.ResumeTiming();
        if (run(quarvo_import()) != 0) {
            state.SkipWithError("quarvo import failed");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(files().stored);
}

void raw_sqlite_process(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state) {
        state.PauseTiming();
        new_folder();
        state.ResumeTiming();
        if (run({QUARVO_RAW_SQLITE_BINARY, f.rows, f.data_dir}) != 0) {
            state.SkipWithError("the baseline failed");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(f.stored);
}

BENCHMARK(quarvo_import_process)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(12);
BENCHMARK(raw_sqlite_process)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(12);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    return quarvo::bench::run_with_ratios(
        count, arguments.data(),
        {{"quarvo_import_process / raw_sqlite_process", "quarvo_import_process",
          "raw_sqlite_process", "goal: at most 2", true},
         {"quarvo_import_process / raw_sqlite_process", "quarvo_import_process",
          "raw_sqlite_process", "means", false}});
}
