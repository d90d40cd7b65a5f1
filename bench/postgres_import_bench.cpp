// The survey import on PostgreSQL against a COPY of the same rows, in the same run, into a database
// of its own on the server that QUARVO_TEST_POSTGRES_URL names, already holding 1,000,000 vehicle
// rows (the test command's throwaway server, or `source scripts/postgres.sh && postgres_start`):
//   - postgres_import: the import of a 100,000-record dump as `quarvo import` runs it (the summary
//     and the kept figures in its transaction), against postgres_copy, libpq's COPY of the same
//     rows in one transaction (goal: at most 1.2 times; the fastest of six runs each, since the
//     server's own work, its checkpoints and autovacuum, slows a run now and then); the import as
//     a whole process against psql's \copy is import_process_bench.cpp;
//   - postgres_summary_read_once against postgres_summary_statements: the summary of the stored
//     batch computed again from the counts of one read of its rows, the way the program takes,
//     against the summary's statements (goal: at most 1);
//   - postgres_rows_copy and postgres_rows_statements: the import's vehicle rows alone, the two
//     ways the writer knows, COPY and prepared INSERTs of 1,000 rows each;
//   - postgres_round_trips: each of them once through a relay that counts the round trips, which
//     over a network cost what the loopback does not: the import's must not grow with its rows.
// Each run starts from the same database: the rows of the previous run deleted and vacuumed,
// outside the timing.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/round_trip_relay.h"
#include "bench/survey_fixture.h"
#include "database/connection.h"
#include "database/data_source.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/vehicle_columns.h"
#include "database/vehicle_rows.h"
#include "database/vehicle_tally.h"
#include "summary/summary.h"

namespace {

using namespace quarvo;
using namespace quarvo::bench;

// A database of its own on the server, with the earlier surveys in it.
struct PostgresSetup {
    std::string conninfo;
    std::string admin_conninfo;
    std::string name;
    DatabaseLocation location;
    QUrl url;  // of the bench's database
    bool ready = false;

    PostgresSetup() {
        const char* address = std::getenv("QUARVO_TEST_POSTGRES_URL");
        if (address == nullptr || *address == '\0') return;
        const QUrl server(QString::fromLocal8Bit(address));
        name = "quarvo_bench_" + std::to_string(::getpid());
        const std::string base = "host=" + server.host().toStdString() +
                                 " port=" + std::to_string(server.port(5432)) +
                                 " user=" + server.userName().toStdString();
        admin_conninfo = base + " dbname=" + server.path().mid(1).toStdString();
        conninfo = base + " dbname=" + name;
        if (!admin("CREATE DATABASE " + name)) return;
        url = server;
        url.setPath(QString::fromStdString("/" + name));
        location = database_location(QString(), url.toString()).value();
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
        for (const char* table : {"Header", "Summary", "Survey_Vehicles", "Survey_Dumps",
                                  "Survey_Figures", "Header_Corrections"})
            run(db, "DELETE FROM \"" + std::string(table) + "\"");
        run(db, "VACUUM");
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
BENCHMARK(postgres_copy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(6);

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
BENCHMARK(postgres_import)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(6);

// The summary of the stored batch computed again on one connection, its row rolled back: by the
// statements, or from the counts of one read of the batch's rows.
void summary_again(benchmark::State& state, bool read_once) {
    const PostgresSetup& setup = postgres_setup();
    if (!setup.ready) {
        state.SkipWithError("QUARVO_TEST_POSTGRES_URL names no usable server");
        return;
    }
    setup.reset();
    if (!import_once(state, survey().header, setup.location)) return;
    DataSource Data1(setup.location, QStringLiteral("Summary"));
    std::map<std::string, std::string> labels;
    for (const char* field : summary_fields)
        Data1.bind(
            field, [&, field](const std::string& text) { labels[field] = text; },
            [&, field] { return labels[field]; });
    if (!Data1.open()) state.SkipWithError("Data1 did not open");
    const std::string& batch = survey().header.Input_Batch_Number;
    for (auto _ : state) {
        auto connection = Connection::open(setup.location);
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

void postgres_summary_statements(benchmark::State& state) {
    summary_again(state, false);
}
BENCHMARK(postgres_summary_statements)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5);

void postgres_summary_read_once(benchmark::State& state) {
    summary_again(state, true);
}
BENCHMARK(postgres_summary_read_once)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(5);

bool ready(benchmark::State& state) {
    if (postgres_setup().ready) return true;
    state.SkipWithError("QUARVO_TEST_POSTGRES_URL names no usable server");
    return false;
}

// The import's vehicle rows alone, through the writer on `path`, in one committed transaction.
bool write_rows(benchmark::State& state, const DatabaseLocation& at, RowPath path) {
    auto connection = Connection::open(at);
    if (!connection || !connection->begin()) {
        state.SkipWithError("no transaction");
        return false;
    }
    const Survey& s = survey();
    VehicleRowWriter rows(*connection, 0, path);
    for (const VehicleRecord& r : s.records) {
        if (!rows.add({s.header.Input_Batch_Number, r.Offset, r.Veh_Direction, r.Speed, r.Time,
                       r.Date})) {
            state.SkipWithError("a row was refused");
            return false;
        }
    }
    if (!rows.finish() || !connection->commit()) {
        state.SkipWithError("the rows were not stored");
        return false;
    }
    return true;
}

void rows_on(benchmark::State& state, RowPath path) {
    if (!ready(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        postgres_setup().reset();
        state.ResumeTiming();
        if (!write_rows(state, postgres_setup().location, path)) break;
    }
    state.counters["rows"] = static_cast<double>(survey().records.size());
}

void postgres_rows_copy(benchmark::State& state) {
    rows_on(state, RowPath::Fastest);
}
BENCHMARK(postgres_rows_copy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void postgres_rows_statements(benchmark::State& state) {
    rows_on(state, RowPath::Statements);
}
BENCHMARK(postgres_rows_statements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Once each, through the relay: its counts become the benchmark's counters.
void postgres_round_trips(benchmark::State& state) {
    if (!ready(state)) return;
    const PostgresSetup& setup = postgres_setup();
    RoundTripRelay relay(setup.url.host().toStdString(), setup.url.port(5432));
    QUrl relayed = setup.url;
    relayed.setHost(QStringLiteral("127.0.0.1"));
    relayed.setPort(relay.port());
    const DatabaseLocation through = database_location(QString(), relayed.toString()).value();
    const auto counted = [&](const char* name, const auto& work) {
        setup.reset();
        relay.reset();
        if (!work()) return;
        const RoundTripRelay::Counts counts = relay.counts();
        state.counters[std::string(name) + "_round_trips"] =
            static_cast<double>(counts.round_trips);
        std::printf(
            "%-22s %6ld round trips, %4ld connection(s), %6ld COPY data messages, %9ld "
            "bytes to the server\n",
            name, counts.round_trips, counts.connections, counts.copy_data, counts.bytes_to_server);
    };
    for (auto _ : state) {
        counted("import", [&] { return import_once(state, survey().header, through); });
        counted("rows by COPY", [&] { return write_rows(state, through, RowPath::Fastest); });
        counted("rows by statements",
                [&] { return write_rows(state, through, RowPath::Statements); });
    }
}
BENCHMARK(postgres_round_trips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return quarvo::bench::run_with_ratios(
        argc, argv,
        {{"postgres_import / postgres_copy", "postgres_import", "postgres_copy",
          "goal: at most 1.2", true, 1.2},
         {"postgres_rows_statements / postgres_rows_copy", "postgres_rows_statements",
          "postgres_rows_copy", "COPY is the writer's way where it measures faster: above 1", false,
          std::nullopt, 1.0},
         {"postgres_summary_read_once / postgres_summary_statements", "postgres_summary_read_once",
          "postgres_summary_statements", "the way taken; goal: at most 1", true, 1.0}});
}
