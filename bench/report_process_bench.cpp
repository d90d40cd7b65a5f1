// `quarvo report`, `quarvo compare` and `quarvo export --vehicles` as whole processes, from their
// start to their exit, on batches stored by `quarvo import` of the sizes --vehicles names
// (default 100,000 and 1,000,000), against the sqlite3 command-line program reading the same
// batch's rows, in the same run. Two references for the report: the rows in storage order (a
// range of rowids, the batch number tested on each row, as the report reads them) and the select
// by the batch number, which reads them in the index's order. Goals, each the ratio of the
// fastest runs, the ratio of the medians beside it:
//   - the report of one batch: at most 1.5 times the rowid range scan;
//   - the comparison of two batches: at most 1.3 times the report of one;
//   - the report of a study period (school hours: weekdays, 07:00-09:00 and 14:30-16:00): at
//     most 1.1 times the report of the whole survey;
//   - `export --vehicles` to a file: at most 1.5 times `sqlite3 -csv` of the same rows in
//     storage order to a file.
// The runs alternate (random interleaving), so that other work on the machine weighs on all
// alike. The program ends with status 1 when a goal is missed.
//
//     quarvo_bench_report_process [--vehicles=100000,1000000,5000000] [benchmark options]

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/processes.h"
#include "bench/ratio_reporter.h"
#include "dump/survey_log.h"
#include "tools/dump_generator.h"

namespace {

using namespace quarvo;
using quarvo::bench::die;
using quarvo::bench::run;

const std::string first_batch = "060901-A";
const std::string second_batch = "061601-A";

// Two surveys of the same size (a vehicle a second on average), a week apart, stored by quarvo
// import into one data folder.
struct Surveys {
    std::size_t vehicles;
    QTemporaryDir dir;
    std::string data_dir;
    std::string database;
    std::string out;  // where the files written go

    explicit Surveys(std::size_t size) : vehicles(size) {
        data_dir = dir.path().toStdString() + "/data";
        database = data_dir + "/quarvo.db";
        out = dir.path().toStdString() + "/out.csv";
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

std::vector<std::unique_ptr<Surveys>>& surveys() {
    static std::vector<std::unique_ptr<Surveys>> made;
    return made;
}

void timed(benchmark::State& state, const Surveys& s, const std::vector<std::string>& arguments,
           const char* out = "/dev/null") {
    for (auto _ : state) {
        if (run(arguments, out) != 0) {
            state.SkipWithError(("failed: " + arguments[0] + " " + arguments[1]).c_str());
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(s.vehicles);
}

const char* const columns = "\"Offset\", \"Veh_Direction\", \"Speed\", \"Time\", \"Date\"";

std::string index_select(const std::string& batch) {
    return std::string("SELECT ") + columns + " FROM \"Veh_Data\" WHERE \"Batch_Number\" = '" +
           batch + "'";
}

// As the report reads the rows: between the batch's least and greatest rowid, in storage order.
std::string rowid_scan(const std::string& what, const std::string& batch) {
    const std::string of_batch = " FROM \"Veh_Data\" WHERE \"Batch_Number\" = '" + batch + "'";
    return "SELECT " + what +
           " FROM \"Veh_Data\" NOT INDEXED WHERE rowid BETWEEN (SELECT min(rowid)" + of_batch +
           ") AND (SELECT max(rowid)" + of_batch + ") AND \"Batch_Number\" = '" + batch + "'";
}

void add(const std::string& name, std::function<void(benchmark::State&)> work) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(work))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(8);
}

void add_size(const Surveys& s, std::vector<quarvo::bench::Ratio>& ratios) {
    const std::string n = "/" + std::to_string(s.vehicles);
    add("sqlite3_index_select" + n, [&s](benchmark::State& state) {
        timed(state, s, {QUARVO_SQLITE3_PROGRAM, s.database, index_select(first_batch)});
    });
    add("sqlite3_rowid_scan" + n, [&s](benchmark::State& state) {
        timed(state, s, {QUARVO_SQLITE3_PROGRAM, s.database, rowid_scan(columns, first_batch)});
    });
    add("quarvo_report" + n, [&s](benchmark::State& state) {
        timed(state, s, {QUARVO_BINARY, "report", first_batch, "--data-dir", s.data_dir});
    });
    add("quarvo_report_of_school_hours" + n, [&s](benchmark::State& state) {
        timed(state, s,
              {QUARVO_BINARY, "report", first_batch, "--days", "weekdays", "--hours",
               "07:00-09:00,14:30-16:00", "--data-dir", s.data_dir});
    });
    add("quarvo_compare" + n, [&s](benchmark::State& state) {
        timed(state, s,
              {QUARVO_BINARY, "compare", first_batch, second_batch, "--data-dir", s.data_dir});
    });
    add("quarvo_export_vehicles" + n, [&s](benchmark::State& state) {
        timed(state, s,
              {QUARVO_BINARY, "export", first_batch, "--vehicles", "--csv", s.out, "--data-dir",
               s.data_dir});
    });
    add("sqlite3_csv" + n, [&s](benchmark::State& state) {
        timed(state, s,
              {QUARVO_SQLITE3_PROGRAM, "-csv", "-header", s.database,
               rowid_scan("\"Batch_Number\", " + std::string(columns), first_batch)},
              s.out.c_str());
    });
    const auto ratio = [&](const std::string& over, const std::string& under,
                           const std::string& goal, std::optional<double> at_most) {
        ratios.push_back({over + " / " + under + n, over + n, under + n, goal, true, at_most});
    };
    ratio("quarvo_report", "sqlite3_rowid_scan", "goal: at most 1.5", 1.5);
    ratio("quarvo_report", "sqlite3_index_select", "the select in index order", std::nullopt);
    ratio("quarvo_compare", "quarvo_report", "goal: at most 1.3", 1.3);
    ratio("quarvo_report_of_school_hours", "quarvo_report", "goal: at most 1.1", 1.1);
    ratio("quarvo_export_vehicles", "sqlite3_csv", "goal: at most 1.5", 1.5);
}

}  // namespace

int main(int argc, char** argv) {
    quarvo::bench::ProgramArguments arguments;
    quarvo::bench::read_arguments(argc, argv, {100'000, 1'000'000}, arguments);
    std::vector<quarvo::bench::Ratio> ratios;
    for (std::size_t size : arguments.vehicles) {
        surveys().push_back(std::make_unique<Surveys>(size));
        add_size(*surveys().back(), ratios);
    }
    return quarvo::bench::run_with_ratios(arguments.argc(), arguments.argv.data(),
                                          std::move(ratios));
}
