// The survey import on SQLite against baselines in the same run, into a database that already
// holds 1,000,000 vehicle rows (each run starts from a copy of the same file, made outside the
// timing):
//   - sqlite_import, the import of a 100,000-record dump as `quarvo import` runs it (the summary
//     and the figures kept for a site's history in its transaction), against sqlite_raw_inserts,
//     raw sqlite3 inserts of the same rows into the same tables with the same settings (one
//     prepared statement in one transaction, whole numbers bound as numbers, the import's page
//     cache and synchronous FULL); goal: at most 1.15 times;
//   - sqlite_import against sqlite_import_rows, the import without its last step: the summary
//     and the kept figures cost the import at most 5 per cent;
//   - the summary of a stored batch computed again ("Compute Summary", `quarvo summary`) from the
//     counts of one read of the batch's rows, the way the program takes, against the summary's
//     statements: it must not be the slower (goal: at most 1).
// The import as a whole process is import_process_bench.cpp, on PostgreSQL as well.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/survey_fixture.h"
#include "database/connection.h"
#include "database/data_source.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "database/vehicle_columns.h"
#include "database/vehicle_tally.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "summary/summary.h"
#include "tools/dump_generator.h"

namespace {

using namespace quarvo;
using namespace quarvo::bench;

bool sqlite_ok(int code, sqlite3* db, benchmark::State* state = nullptr) {
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return true;
    std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
    if (state) state->SkipWithError("sqlite3 failed");
    return false;
}

// The survey database of the first start, with the earlier surveys in it.
struct SqliteSetup {
    QTemporaryDir dir;
    QString pristine;
    DatabaseLocation work;

    SqliteSetup() {
        const auto location = database_location(dir.path() + "/pristine").value();
        if (auto prepared = prepare_database(location); !prepared) {
            std::fprintf(stderr, "%s\n", prepared.error().message().c_str());
            std::exit(1);
        }
        pristine = location.file;
        sqlite3* db = nullptr;
        sqlite3_open(pristine.toLocal8Bit().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", "
                           "\"Veh_Direction\", \"Speed\", \"Time\", \"Date\") VALUES "
                           "(?, ?, ?, ?, '02:05 PM', '01/10/01')",
                           -1, &insert, nullptr);
        earlier_surveys([&](const std::string& batch, const std::string& offset,
                            const char* direction, const std::string& speed) {
            sqlite3_bind_text(insert, 1, batch.data(), int(batch.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, offset.data(), int(offset.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, direction, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, speed.data(), int(speed.size()), SQLITE_TRANSIENT);
            sqlite_ok(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        });
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        work = database_location(dir.path() + "/work").value();
        QDir().mkpath(work.data_dir);
    }

    // A fresh copy of the pristine database for one run.
    void reset() const {
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(work.file + suffix);
        QFile::copy(pristine, work.file);
    }
};

const SqliteSetup& sqlite_setup() {
    static const SqliteSetup setup;
    return setup;
}

// The page cache the import gives itself for the dump (survey_import.cpp, fit_page_cache).
std::size_t import_cache_kib() {
    return std::clamp<std::size_t>(survey().buffer.size() / 1024, 2048, 65536);
}

// A record as the import binds it: whole numbers as numbers.
struct Row {
    std::int64_t offset;
    std::string_view direction;
    std::optional<std::int64_t> speed;
    std::string_view time;
    std::string_view date;
};

std::vector<Row> rows_of(const Survey& s) {
    std::vector<Row> rows;
    for (const VehicleRecord& r : s.records) {
        std::optional<std::int64_t> speed;
        if (!r.Speed.empty()) speed = std::stoll(r.Speed);
        rows.push_back({std::stoll(r.Offset), r.Veh_Direction, speed, r.Time, r.Date});
    }
    return rows;
}

void sqlite_raw_inserts(benchmark::State& state) {
    const Survey& s = survey();
    const std::vector<Row> rows = rows_of(s);
    const SqliteSetup& setup = sqlite_setup();
    const std::string path = setup.work.file.toStdString();
    const std::string& batch = s.header.Input_Batch_Number;
    for (auto _ : state) {
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // The import's settings: its page cache sized from the dump, every commit on the disk.
        const std::string cache = "PRAGMA cache_size = -" + std::to_string(import_cache_kib());
        sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", "
                           "\"Veh_Direction\", \"Speed\", \"Time\", \"Date\") VALUES "
                           "(?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (const Row& r : rows) {
            sqlite3_bind_text(insert, 1, batch.data(), int(batch.size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, r.offset);
            sqlite3_bind_text(insert, 3, r.direction.data(), int(r.direction.size()),
                              SQLITE_STATIC);
            if (r.speed)
                sqlite3_bind_int64(insert, 4, *r.speed);
            else
                sqlite3_bind_null(insert, 4);
            sqlite3_bind_text(insert, 5, r.time.data(), int(r.time.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, r.date.data(), int(r.date.size()), SQLITE_STATIC);
            if (!sqlite_ok(sqlite3_step(insert), db, &state)) break;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite_ok(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, &state);
        sqlite3_close(db);
    }
    state.counters["rows"] = static_cast<double>(s.records.size());
}
BENCHMARK(sqlite_raw_inserts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);

void import_runs(benchmark::State& state, ImportWork work) {
    const SqliteSetup& setup = sqlite_setup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
        if (!import_once(state, survey().header, setup.work, work)) break;
    }
    state.counters["rows"] = static_cast<double>(survey().records.size());
}

void sqlite_import(benchmark::State& state) {
    import_runs(state, ImportWork::Whole);
}
BENCHMARK(sqlite_import)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);

void sqlite_import_rows(benchmark::State& state) {
    import_runs(state, ImportWork::RowsOnly);
}
BENCHMARK(sqlite_import_rows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7);

// The summary of the stored batch computed again on one connection, its row rolled back: by the
// statements, or from the counts of one read of the batch's rows.
void summary_again(benchmark::State& state, bool read_once) {
    const SqliteSetup& setup = sqlite_setup();
    setup.reset();
    if (!import_once(state, survey().header, setup.work)) return;
    DataSource Data1(setup.work, QStringLiteral("Summary"));
    std::map<std::string, std::string> labels;
    for (const char* field : summary_fields)
        Data1.bind(
            field, [&, field](const std::string& text) { labels[field] = text; },
            [&, field] { return labels[field]; });
    if (!Data1.open()) state.SkipWithError("Data1 did not open");
    const std::string& batch = survey().header.Input_Batch_Number;
    for (auto _ : state) {
        auto connection = Connection::open(setup.work);
        if (!connection || !connection->begin()) {
            state.SkipWithError("no transaction");
            break;
        }
        QuietOperator op;
        VehicleTally tally;
        if (read_once) {
            const char* const columns[] = {"Veh_Direction", "Speed", "Offset"};
            if (!read_vehicle_columns(*connection, batch, columns, [&](ColumnTexts row) {
                    tally.add(row[0], row[1], row[2]);
                })) {
                state.SkipWithError("the rows were not read");
                break;
            }
        }
        auto done = summary(survey().header, Data1, *connection, op, read_once ? &tally : nullptr);
        connection->rollback();
        if (!done || *done != SummaryStatus::Stored) {
            state.SkipWithError("the summary was not stored");
            break;
        }
    }
}

void sqlite_summary_statements(benchmark::State& state) {
    summary_again(state, false);
}
BENCHMARK(sqlite_summary_statements)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);

void sqlite_summary_read_once(benchmark::State& state) {
    summary_again(state, true);
}
BENCHMARK(sqlite_summary_read_once)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());
    return quarvo::bench::run_with_ratios(
        count, arguments.data(),
        {{"sqlite_import / sqlite_raw_inserts", "sqlite_import", "sqlite_raw_inserts",
          "goal: at most 1.15", true, 1.15},
         {"sqlite_import / sqlite_import_rows", "sqlite_import", "sqlite_import_rows",
          "the summary and kept figures; goal: at most 1.05", true, 1.05},
         {"sqlite_summary_read_once / sqlite_summary_statements", "sqlite_summary_read_once",
          "sqlite_summary_statements", "the way taken; goal: at most 1", true, 1.0}});
}
