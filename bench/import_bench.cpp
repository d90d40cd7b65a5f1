// The survey import and its summary against baselines in the same run, each into a database that
// already holds 1,000,000 vehicle rows:
//   - SQLite: import_survey of a 100,000-record dump against raw sqlite3 inserts of the same rows
//     (one prepared statement, one transaction; goal: within 2 times), and the summary of that
//     batch against the import (goal: under 5 per cent);
//   - PostgreSQL, when QUARVO_TEST_POSTGRES_URL names a server: the same import against a COPY
//     of the same rows (goal: within 3 times).
// Each run starts from the same database: a copy of the file, or the server's table with the
// rows of the previous run deleted and vacuumed, outside the timing.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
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

constexpr std::size_t dump_records = 100'000;
constexpr int stored_rows = 1'000'000;

class QuietOperator : public Operator {
  public:
    void tell(const std::string& text) override { last = text; }
    void set_pointer(Pointer) override {}
    std::string last;
};

struct Survey {
    CaptureBuffer buffer;
    SurveyHeader header;
    std::vector<VehicleRecord> records;  // what the import stores
};

const Survey& survey() {
    static const Survey made = [] {
        sign::DumpOptions options;
        options.seed = 2006;
        options.records = dump_records;
        options.mean_gap = 6;
        Survey s;
        s.buffer = sign::generate_dump(options).value().text;
        mark_capture_end(s.buffer);
        extract_survey_header(s.buffer, s.header);
        s.header.Input_Location = "Main St at 5th";
        s.header.Input_Direction = "North";
        s.header.Input_Zone = "School";
        s.records = extract_vehicle_records(s.buffer, s.header).value();
        return s;
    }();
    return made;
}

// The rows already stored: ten earlier surveys of 100,000 vehicles each.
template <class Add>
void earlier_surveys(Add&& add) {
    std::mt19937 random(1999);
    const char* directions[] = {"+", "-", "?"};
    for (int i = 0; i < stored_rows; ++i) {
        const std::string batch = "0101" + std::to_string(10 + i / 100'000) + "-A";
        add(batch, std::to_string((i % 100'000) * 6), directions[random() % 3],
            std::to_string(15 + random() % 50));
    }
}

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

bool import_once(benchmark::State& state, const SurveyHeader& header, const DatabaseLocation& at) {
    QuietOperator op;
    const ImportOutcome outcome = import_survey(header, survey().buffer, at, op);
    if (outcome.status != ImportStatus::Stored || outcome.records != survey().records.size()) {
        std::fprintf(stderr, "import: %s\n", op.last.c_str());
        state.SkipWithError("the import did not store the survey");
        return false;
    }
    return true;
}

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

// A database of its own on the server, with the earlier surveys in it.
struct PostgresSetup {
    std::string conninfo;
    std::string admin_conninfo;
    std::string name;
    DatabaseLocation location;
    bool ready = false;

    PostgresSetup() {
        const char* url = std::getenv("QUARVO_TEST_POSTGRES_URL");
        if (url == nullptr || *url == '\0') return;
        const QUrl server(QString::fromLocal8Bit(url));
        name = "quarvo_bench_" + std::to_string(::getpid());
        const std::string base = "host=" + server.host().toStdString() +
                                 " port=" + std::to_string(server.port(5432)) +
                                 " user=" + server.userName().toStdString();
        admin_conninfo = base + " dbname=" + server.path().mid(1).toStdString();
        conninfo = base + " dbname=" + name;
        if (!admin("CREATE DATABASE " + name)) return;
        QUrl bench = server;
        bench.setPath(QString::fromStdString("/" + name));
        location = database_location(QString(), bench.toString()).value();
        if (auto prepared = prepare_database(location); !prepared) {
            std::fprintf(stderr, "%s\n", prepared.error().message().c_str());
            return;
        }
        std::string rows;
        earlier_surveys([&](const std::string& batch, const std::string& offset,
                            const char* direction, const std::string& speed) {
            rows +=
                batch + '\t' + offset + '\t' + direction + '\t' + speed + "\t02:05 PM\t01/10/01\n";
        });
        PGconn* db = PQconnectdb(conninfo.c_str());
        ready = copy_rows(db, rows) && run(db, "VACUUM ANALYZE \"Veh_Data\"");
        PQfinish(db);
    }
    ~PostgresSetup() {
        if (!name.empty()) admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }

    static bool run(PGconn* db, const std::string& statement) {
        PGresult* result = PQexec(db, statement.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) std::fprintf(stderr, "%s: %s", statement.c_str(), PQerrorMessage(db));
        PQclear(result);
        return ok;
    }
    bool admin(const std::string& statement) const {
        PGconn* db = PQconnectdb(admin_conninfo.c_str());
        const bool ok = PQstatus(db) == CONNECTION_OK && run(db, statement);
        PQfinish(db);
        return ok;
    }
    static bool copy_rows(PGconn* db, const std::string& rows) {
        if (!run(db, "BEGIN")) return false;
        PGresult* result = PQexec(db,
                                  "COPY \"Veh_Data\" (\"Batch_Number\", \"Offset\", "
                                  "\"Veh_Direction\", \"Speed\", \"Time\", \"Date\") FROM STDIN");
        const bool started = PQresultStatus(result) == PGRES_COPY_IN;
        PQclear(result);
        if (!started) return false;
        constexpr std::size_t chunk = 1 << 16;
        for (std::size_t at = 0; at < rows.size(); at += chunk)
            PQputCopyData(db, rows.data() + at, int(std::min(chunk, rows.size() - at)));
        PQputCopyEnd(db, nullptr);
        result = PQgetResult(db);
        const bool copied = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!copied) std::fprintf(stderr, "COPY: %s", PQerrorMessage(db));
        PQclear(result);
        return copied && run(db, "COMMIT");
    }
    // Back to the earlier surveys alone, outside the timing.
    void reset() const {
        PGconn* db = PQconnectdb(conninfo.c_str());
        run(db, "DELETE FROM \"Veh_Data\" WHERE \"Batch_Number\" = '" +
                    survey().header.Input_Batch_Number + "'");
        run(db, "DELETE FROM \"Header\"");
        run(db, "DELETE FROM \"Summary\"");
        run(db, "VACUUM \"Veh_Data\"");
        PQfinish(db);
    }
};

const PostgresSetup& postgres_setup() {
    static const PostgresSetup setup;
    return setup;
}

void postgres_copy(benchmark::State& state) {
    const PostgresSetup& setup = postgres_setup();
    if (!setup.ready) {
        state.SkipWithError("QUARVO_TEST_POSTGRES_URL names no usable server");
        return;
    }
    const Survey& s = survey();
    // The rows ready in COPY's text form, as the raw SQLite inserts have them ready to bind.
    std::string rows;
    for (const VehicleRecord& r : s.records)
        rows += s.header.Input_Batch_Number + '\t' + r.Offset + '\t' + r.Veh_Direction + '\t' +
                r.Speed + '\t' + r.Time + '\t' + r.Date + '\n';
    for (auto _ : state) {
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
        PGconn* db = PQconnectdb(setup.conninfo.c_str());
        const bool copied = PostgresSetup::copy_rows(db, rows);
        PQfinish(db);
        if (!copied) {
            state.SkipWithError("COPY failed");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(s.records.size());
}
BENCHMARK(postgres_copy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void postgres_import(benchmark::State& state) {
    const PostgresSetup& setup = postgres_setup();
    if (!setup.ready) {
        state.SkipWithError("QUARVO_TEST_POSTGRES_URL names no usable server");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
        if (!import_once(state, survey().header, setup.location)) break;
    }
    state.counters["rows"] = static_cast<double>(survey().records.size());
}
BENCHMARK(postgres_import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return quarvo::bench::run_with_ratios(
        argc, argv,
        {{"sqlite_import / sqlite_raw_inserts", "sqlite_import", "sqlite_raw_inserts",
          "goal: at most 2"},
         {"sqlite_summary / sqlite_import", "sqlite_summary", "sqlite_import", "goal: under 0.05"},
         {"postgres_import / postgres_copy", "postgres_import", "postgres_copy",
          "goal: at most 3"}});
}
