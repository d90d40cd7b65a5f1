// The survey import on SQLite and its summary against baselines in the same run, into a database
// that already holds 1,000,000 vehicle rows: import_survey of a 100,000-record dump against raw
// sqlite3 inserts of the same rows into the same table (one prepared statement, one transaction;
// goal: within 2 times), and the summary of that batch against the import (goal: under 5 per
// cent). Each run starts from a copy of the same file, made outside the timing. The import as a
// whole process is import_process_bench.cpp, on PostgreSQL postgres_import_bench.cpp.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/survey_fixture.h"
#include "database/connection.h"
#include "database/data_source.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/survey_import.h"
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

void sqlite_raw_inserts(benchmark::State& state) {
    const Survey& s = survey();
    const SqliteSetup& setup = sqlite_setup();
    const std::string path = setup.work.file.toStdString();
    const std::string& batch = s.header.Input_Batch_Number;
    for (auto _ : state) {
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", "
                           "\"Veh_Direction\", \"Speed\", \"Time\", \"Date\") VALUES "
                           "(?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (const VehicleRecord& r : s.records) {
            sqlite3_bind_text(insert, 1, batch.data(), int(batch.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, r.Offset.data(), int(r.Offset.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, r.Veh_Direction.data(), int(r.Veh_Direction.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, r.Speed.data(), int(r.Speed.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, r.Time.data(), int(r.Time.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, r.Date.data(), int(r.Date.size()), SQLITE_STATIC);
            if (!sqlite_ok(sqlite3_step(insert), db, &state)) break;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite_ok(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, &state);
        sqlite3_close(db);
    }
    state.counters["rows"] = static_cast<double>(s.records.size());
}
BENCHMARK(sqlite_raw_inserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void sqlite_import(benchmark::State& state) {
    const SqliteSetup& setup = sqlite_setup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
        if (!import_once(state, survey().header, setup.work)) break;
    }
    state.counters["rows"] = static_cast<double>(survey().records.size());
}
BENCHMARK(sqlite_import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The summary as the import's last step, with Data1 loaded as the window loads it.
void sqlite_summary(benchmark::State& state) {
    const SqliteSetup& setup = sqlite_setup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.reset();
        if (!import_once(state, survey().header, setup.work)) break;
        DataSource Data1(setup.work, QStringLiteral("Summary"));
        std::map<std::string, std::string> labels;
        for (const char* field : summary_fields)
            Data1.bind(
                field, [&, field](const std::string& text) { labels[field] = text; },
                [&, field] { return labels[field]; });
        if (!Data1.open()) state.SkipWithError("Data1 did not open");
        QuietOperator op;
        state.ResumeTiming();
        if (summary(survey().header, Data1, setup.work, op) != SummaryStatus::Stored) {
            std::fprintf(stderr, "summary: %s\n", op.last.c_str());
            state.SkipWithError("the summary was not stored");
            break;
        }
    }
}
BENCHMARK(sqlite_summary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return quarvo::bench::run_with_ratios(argc, argv,
                                          {{"sqlite_import / sqlite_raw_inserts", "sqlite_import",
                                            "sqlite_raw_inserts", "goal: at most 2"},
                                           {"sqlite_summary / sqlite_import", "sqlite_summary",
                                            "sqlite_import", "goal: under 0.05"}});
}
