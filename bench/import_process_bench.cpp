// `quarvo import` as a whole process, from its start to its exit (the database made at the first
// start, every vehicle row, the summary and the figures kept), against a baseline process
// putting the same rows into the same tables, side by side in one run, for dumps of the sizes
// --vehicles names (default 100,000 and 1,000,000):
//   - SQLite: a new data folder each run, against quarvo_bench_raw_sqlite (raw_sqlite_insert.cpp),
//     which makes a new file with the import's settings and the tables and indexes `quarvo
//     import` makes and inserts the rows with one prepared statement of one row in one
//     transaction; goal: at most 1.15 times. Beside it the same program inserting 100 rows a
//     statement, as the import does;
//   - PostgreSQL (where QUARVO_TEST_POSTGRES_URL names a server): `psql`'s \copy of the same rows
//     into the same table, into a database holding no survey ("fresh") and one holding the
//     1,000,000 rows of ten earlier surveys ("stored"); goal: at most 1.2 times. Each run starts
//     from the same database: the rows of the run before deleted and vacuumed, outside the
//     timing.
// The goals compare the fastest runs, the ones other work on the machine slowed least; the
// ratio of the medians is shown beside each.
//
//     quarvo_bench_import_process [--vehicles=100000,1000000,5000000] [benchmark options]

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/processes.h"
#include "bench/ratio_reporter.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "dump/survey_log.h"
#include "tools/dump_generator.h"

namespace {

using namespace quarvo;
using quarvo::bench::die;
using quarvo::bench::run;

const std::string batch = "060901-A";

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + "/quarvo-import-bench-XXXXXX");
    return dir;
}

std::string in_scratch(const std::string& name) {
    return scratch().path().toStdString() + "/" + name;
}

// One size of survey: its dump as `quarvo import` reads it, and the rows it stores as the
// baselines read them.
struct Survey {
    std::size_t vehicles = 0;
    std::string dump;
    std::string rows;
    std::size_t stored = 0;
    std::size_t dump_bytes = 0;

    explicit Survey(std::size_t size) : vehicles(size) {
        sign::DumpOptions options;
        options.seed = 2006;
        options.records = size + 20;  // the end of the records takes the last few
        options.mean_gap = 6;
        const std::string text = sign::generate_dump(options).value().text;
        const std::string name = std::to_string(size);
        dump = in_scratch("radar-" + name + ".log");
        if (!save_survey_log(dump, text)) die("the dump cannot be written");
        dump_bytes = text.size();
        // What the import does with it: finished as the reload finishes it, trailer letter A.
        CaptureBuffer buffer = text;
        mark_capture_end(buffer);
        SurveyHeader header;
        header.Trailer_code = "A";
        extract_survey_header(buffer, header);
        const auto records = extract_vehicle_records(buffer, header);
        if (!records) die("the dump's records cannot be read");
        rows = in_scratch("rows-" + name + ".tsv");
        std::ofstream out(rows, std::ios::binary);
        for (const VehicleRecord& r : *records)
            out << header.Input_Batch_Number << '\t' << r.Offset << '\t' << r.Veh_Direction << '\t'
                << r.Speed << '\t' << r.Time << '\t' << r.Date << '\n';
        stored = records->size();
    }

    // The page cache the import gives itself for the dump (survey_import.cpp, fit_page_cache).
    std::string cache_kib() const {
        return std::to_string(std::clamp<std::size_t>(dump_bytes / 1024, 2048, 65536));
    }
};

std::vector<std::unique_ptr<Survey>>& surveys() {
    static std::vector<std::unique_ptr<Survey>> made;
    return made;
}

std::vector<std::string> quarvo_import(const Survey& s, const std::vector<std::string>& where) {
    std::vector<std::string> arguments = {QUARVO_BINARY, "import",         s.dump,
                                          "--location",  "Main St at 5th", "--direction",
                                          "North",       "--zone",         "School"};
    arguments.insert(arguments.end(), where.begin(), where.end());
    return arguments;
}

// Once, before any timing: the import stores every row the baselines store.
void check_import(const Survey& s, const std::vector<std::string>& where) {
    const std::string told = in_scratch("told.txt");
    const std::string errors = in_scratch("errors.txt");
    if (run(quarvo_import(s, where), told.c_str(), errors.c_str()) != 0) {
        std::ifstream in(errors);
        die("quarvo import failed: " + std::string(std::istreambuf_iterator<char>(in), {}));
    }
    std::ifstream in(told);
    std::string line;
    std::getline(in, line);
    if (line != std::to_string(s.stored) + " records added")
        die("quarvo import told \"" + line + "\", not " + std::to_string(s.stored) + " records");
}

// ---- SQLite ----

std::string data_dir() {
    return in_scratch("data");
}

void new_folder() {
    QDir(QString::fromStdString(data_dir())).removeRecursively();
}

// The tables and indexes `quarvo import` makes, one statement a line, read from a file it made.
const std::string& schema_file() {
    static const std::string file = [] {
        const Survey& first = *surveys().front();
        new_folder();
        check_import(first, {"--data-dir", data_dir()});
        sqlite3* db = nullptr;
        if (sqlite3_open((data_dir() + "/quarvo.db").c_str(), &db) != SQLITE_OK)
            die("the database quarvo made cannot be opened");
        sqlite3_stmt* statements = nullptr;
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid",
                           -1, &statements, nullptr);
        const std::string path = in_scratch("schema.sql");
        std::ofstream out(path);
        while (sqlite3_step(statements) == SQLITE_ROW) {
            std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(statements, 0));
            std::replace(sql.begin(), sql.end(), '\n', ' ');
            out << sql << '\n';
        }
        sqlite3_finalize(statements);
        sqlite3_close(db);
        return path;
    }();
    return file;
}

void timed(benchmark::State& state, const std::vector<std::string>& arguments,
           const std::function<void()>& before, std::size_t rows) {
    for (auto _ : state) {
        state.PauseTiming();
        before();
        state.ResumeTiming();
        if (run(arguments) != 0) {
            state.SkipWithError(("failed: " + arguments[0]).c_str());
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void sqlite_quarvo(benchmark::State& state, const Survey& s) {
    schema_file();
    new_folder();
    check_import(s, {"--data-dir", data_dir()});
    timed(state, quarvo_import(s, {"--data-dir", data_dir()}), new_folder, s.stored);
}

void sqlite_raw(benchmark::State& state, const Survey& s, int rows_at_once) {
    timed(state,
          {QUARVO_RAW_SQLITE_BINARY, s.rows, data_dir(), schema_file(), s.cache_kib(),
           std::to_string(rows_at_once)},
          new_folder, s.stored);
}

// ---- PostgreSQL ----

std::string columns() {
    return "\"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Veh_Direction\", \"Speed\", \"Time\", "
           "\"Date\")";
}

// Two databases of the bench's own on the server: one without surveys, one holding ten earlier
// surveys of 100,000 vehicles each; both with the tables `quarvo import` makes.
struct Server {
    QUrl server;
    std::string fresh;
    std::string stored;
    bool ready = false;

    Server() {
        const char* address = std::getenv("QUARVO_TEST_POSTGRES_URL");
        if (address == nullptr || *address == '\0') return;
        server = QUrl(QString::fromLocal8Bit(address));
        const std::string suffix = std::to_string(::getpid());
        fresh = url_of("quarvo_bench_fresh_" + suffix);
        stored = url_of("quarvo_bench_stored_" + suffix);
        for (const std::string& name :
             {"quarvo_bench_fresh_" + suffix, "quarvo_bench_stored_" + suffix})
            if (!admin("CREATE DATABASE " + name)) return;
        // The tables as quarvo makes them at its first start.
        for (const std::string& url : {fresh, stored}) {
            check_import(*surveys().front(), {"--database", url});
            reset(url);
        }
        const std::string earlier = in_scratch("earlier.tsv");
        {
            std::ofstream out(earlier);
            std::mt19937 random(1999);
            const char* directions[] = {"+", "-", "?"};
            for (int i = 0; i < 1'000'000; ++i)
                out << "0101" << 10 + i / 100'000 << "-A\t" << (i % 100'000) * 6 << '\t'
                    << directions[random() % 3] << '\t' << 15 + random() % 50
                    << "\t02:05 PM\t01/10/01\n";
        }
        ready = psql(stored, "\\copy " + columns() + " FROM '" + earlier + "'") &&
                psql(stored, "VACUUM ANALYZE");
    }
    ~Server() {
        for (const std::string& url : {fresh, stored})
            if (!url.empty())
                admin("DROP DATABASE IF EXISTS " + url.substr(url.rfind('/') + 1) +
                      " WITH (FORCE)");
    }

    std::string url_of(const std::string& name) const {
        QUrl url = server;
        url.setPath(QString::fromStdString("/" + name));
        return url.toString().toStdString();
    }
    static bool psql(const std::string& url, const std::string& command) {
        return run({QUARVO_PSQL_PROGRAM, "-q", "-v", "ON_ERROR_STOP=1", "-d", url, "-c",
                    command}) == 0;
    }
    bool admin(const std::string& statement) const {
        return psql(server.toString().toStdString(), statement);
    }
    // Back to the database as it was before the survey, outside the timing.
    static void reset(const std::string& url) {
        std::string statements;
        for (const char* table : {"Veh_Data", "Header", "Summary", "Survey_Vehicles",
                                  "Survey_Dumps", "Survey_Figures", "Header_Corrections"})
            statements += "DELETE FROM \"" + std::string(table) + "\" WHERE \"Batch_Number\" = '" +
                          batch + "'; ";
        if (!psql(url, statements) || !psql(url, "VACUUM")) die("the bench database stays used");
    }
};

const Server& server() {
    static const Server made;
    return made;
}

void postgres_quarvo(benchmark::State& state, const Survey& s, bool stored) {
    const std::string& url = stored ? server().stored : server().fresh;
    timed(
        state, quarvo_import(s, {"--database", url}), [&] { Server::reset(url); }, s.stored);
}

void postgres_psql(benchmark::State& state, const Survey& s, bool stored) {
    const std::string& url = stored ? server().stored : server().fresh;
    timed(
        state,
        {QUARVO_PSQL_PROGRAM, "-q", "-v", "ON_ERROR_STOP=1", "-d", url, "-c",
         "\\copy " + columns() + " FROM '" + s.rows + "'"},
        [&] { Server::reset(url); }, s.stored);
}

void add(const std::string& name, std::function<void(benchmark::State&)> work) {
    benchmark::RegisterBenchmark(name.c_str(), std::move(work))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(10);
}

}  // namespace

int main(int argc, char** argv) {
    quarvo::bench::ProgramArguments arguments;
    quarvo::bench::read_arguments(argc, argv, {100'000, 1'000'000}, arguments);
    for (std::size_t size : arguments.vehicles) surveys().push_back(std::make_unique<Survey>(size));
    std::vector<quarvo::bench::Ratio> ratios;
    const bool postgres = server().ready;
    if (!postgres)
        std::fprintf(stderr, "QUARVO_TEST_POSTGRES_URL names no usable server: SQLite alone\n");
    for (const auto& survey : surveys()) {
        const Survey& s = *survey;
        const std::string n = "/" + std::to_string(s.vehicles);
        add("sqlite_quarvo_import" + n, [&s](benchmark::State& state) { sqlite_quarvo(state, s); });
        add("sqlite_raw_inserts" + n, [&s](benchmark::State& state) { sqlite_raw(state, s, 1); });
        add("sqlite_raw_inserts_100" + n,
            [&s](benchmark::State& state) { sqlite_raw(state, s, 100); });
        ratios.push_back({"sqlite: quarvo import / raw inserts" + n, "sqlite_quarvo_import" + n,
                          "sqlite_raw_inserts" + n, "goal: at most 1.15", true, 1.15});
        ratios.push_back({"sqlite: quarvo import / raw inserts of 100 rows" + n,
                          "sqlite_quarvo_import" + n, "sqlite_raw_inserts_100" + n,
                          "as the import inserts them", true});
        if (!postgres) continue;
        for (bool stored : {false, true}) {
            const std::string kind = stored ? "_stored" : "_fresh";
            add("postgres_quarvo_import" + kind + n,
                [&s, stored](benchmark::State& state) { postgres_quarvo(state, s, stored); });
            add("postgres_psql_copy" + kind + n,
                [&s, stored](benchmark::State& state) { postgres_psql(state, s, stored); });
            ratios.push_back({"postgres" + kind + ": quarvo import / psql \\copy" + n,
                              "postgres_quarvo_import" + kind + n, "postgres_psql_copy" + kind + n,
                              "goal: at most 1.2", true, 1.2});
        }
    }
    return quarvo::bench::run_with_ratios(arguments.argc(), arguments.argv.data(),
                                          std::move(ratios));
}
