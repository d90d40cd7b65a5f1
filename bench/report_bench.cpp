// The survey report of a 1,000,000-vehicle batch against a plain SELECT of the same rows, in the
// same run, on one SQLite file:
//   - plain_select: the batch's Veh_Direction, Speed, Time and Date through a forward-only
//     QSqlQuery, every value read and nothing else done (the floor any report over these rows
//     stands on);
//   - record_set_walk: the same rows through the database layer's record set, as texts;
//   - report: load_survey_report, the Header and Summary rows, one pass over the vehicle rows
//     through the database layer's record set, the sorts of the speeds and every figure.
// The rows are the import's own: a simulated dump of 1,000,000 records cut by the extraction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/database_location.h"
#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "report/report_store.h"
#include "tools/dump_generator.h"

namespace {

using namespace quarvo;

constexpr std::size_t vehicles = 1'000'000;
const std::string batch = "060901-A";

void die(const char* what) {
    std::fprintf(stderr, "report bench: %s\n", what);
    std::exit(1);
}

// The database, made once: the Header row through the import's own step, the vehicle rows with
// raw sqlite3 inserts in one transaction.
const DatabaseLocation& database() {
    static QTemporaryDir folder;
    static const DatabaseLocation location = [] {
        sign::DumpOptions options;
        options.seed = 1985;
        options.records = vehicles + 100;  // the end of the records takes the last few
        CaptureBuffer buffer = sign::generate_dump(options).value().text;
        mark_capture_end(buffer);
        SurveyHeader header;
        extract_survey_header(buffer, header);
        compose_batch_number(header);
        header.Input_Location = "Main St at 5th";
        const std::vector<VehicleRecord> records = extract_vehicle_records(buffer, header).value();
        if (records.size() < vehicles) die("the dump holds too few records");

        DatabaseLocation where = database_location(folder.path()).value();
        if (!prepare_database(where)) die("the database cannot be made");
        {
            auto connection = Connection::open(where);
            if (!connection || !store_header(*connection, header, batch)) die("no Header row");
        }
        sqlite3* db = nullptr;
        if (sqlite3_open(where.file.toLocal8Bit().constData(), &db) != SQLITE_OK) die("open");
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", "
                           "\"Veh_Direction\", \"Speed\", \"Time\", \"Date\") "
                           "VALUES (?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (std::size_t i = 0; i < vehicles; ++i) {
            const VehicleRecord& r = records[i];
            sqlite3_bind_text(insert, 1, batch.data(), int(batch.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, r.Offset.data(), int(r.Offset.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, r.Veh_Direction.data(), int(r.Veh_Direction.size()),
                              SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, r.Speed.data(), int(r.Speed.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, r.Time.data(), int(r.Time.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, r.Date.data(), int(r.Date.size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return where;
    }();
    return location;
}

void plain_select(benchmark::State& state) {
    const DatabaseLocation& where = database();
    for (auto _ : state) {
        auto connection = Connection::open(where);
        if (!connection) die("open");
        QSqlQuery query(connection->database());
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("SELECT \"Veh_Direction\", \"Speed\", \"Time\", \"Date\" "
                           "FROM \"Veh_Data\" WHERE \"Batch_Number\" = ?"));
        query.addBindValue(text_parameter(batch));
        if (!query.exec()) die("select");
        std::size_t rows = 0;
        double speeds = 0;
        while (query.next()) {
            benchmark::DoNotOptimize(query.value(0));
            speeds += query.value(1).toDouble();
            benchmark::DoNotOptimize(query.value(2));
            benchmark::DoNotOptimize(query.value(3));
            ++rows;
        }
        if (rows != vehicles) die("the select found another number of rows");
        benchmark::DoNotOptimize(speeds);
    }
    state.counters["rows"] = static_cast<double>(vehicles);
}

// The same rows walked through the database layer's record set, each field as its text: what the
// report's pass costs before any figure is worked out.
void record_set_walk(benchmark::State& state) {
    const DatabaseLocation& where = database();
    for (auto _ : state) {
        auto connection = Connection::open(where);
        if (!connection) die("open");
        auto rows =
            open_dynaset(*connection,
                         QStringLiteral("SELECT \"Veh_Direction\", \"Speed\", \"Time\", "
                                        "\"Date\" FROM \"Veh_Data\" WHERE \"Batch_Number\" = ?"),
                         {text_parameter(batch)});
        if (!rows) die("select");
        std::size_t count = 0;
        for (; !rows->Eof(); rows->MoveNext()) {
            benchmark::DoNotOptimize(rows->fields().data());
            ++count;
        }
        if (!rows->Close() || count != vehicles) die("the walk found another number of rows");
    }
    state.counters["rows"] = static_cast<double>(vehicles);
}

void report(benchmark::State& state) {
    const DatabaseLocation& where = database();
    for (auto _ : state) {
        auto made = load_survey_report(where, batch);
        if (!made) die(made.error().message.c_str());
        if (made->group(ReportDirection::All).vehicles != vehicles) die("the report lost rows");
        benchmark::DoNotOptimize(made->group(ReportDirection::All).speeds->percentiles);
    }
    state.counters["rows"] = static_cast<double>(vehicles);
}

}  // namespace

BENCHMARK(plain_select)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(record_set_walk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(report)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
