// The survey report of a 1,000,000-vehicle batch, and the comparison of two such batches, against
// a plain SELECT of the same rows, in the same run, on one SQLite file:
//   - plain_select: the batch's Veh_Direction, Speed, Time, Date and Offset through a
//     forward-only QSqlQuery, every value read and nothing else done (the floor any report over
//     these rows stands on);
//   - record_set_walk: the same rows through the database layer's record set, as texts;
//   - report: load_survey_report, the Header and Summary rows, one pass over the vehicle rows
//     (on SQLite's own statement, in the table's order), the speeds put in order, those of each
//     clock hour too, and every figure;
//   - plain_select_of_two and comparison: the same for both batches, the comparison being
//     load_comparison, both reports and every difference with its interval;
//   - headways: what the headways and the free-flowing vehicles add to the report, alone: the
//     batch's approaching and receding vehicles (read beforehand) through the report's headway
//     recorder, and the free-flowing vehicles' figures of each group. Goal: at most 0.09 of the
//     report, which then costs at most 10 % more with them than it would without.
// The rows are the import's own: simulated dumps of 1,000,000 records cut by the extraction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "database/connection.h"
#include "database/database_location.h"
#include "database/record_set.h"
#include "database/schema.h"
#include "database/survey_import.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "report/comparison/compare_surveys.h"
#include "report/survey/headways.h"
#include "report/survey/report_store.h"
#include "tools/dump_generator.h"

namespace {

using namespace quarvo;

constexpr std::size_t vehicles = 1'000'000;
const std::string batch = "060901-A";
// The same site a week later, the sign showing speeds.
const std::string later_batch = "061601-A";

void die(const char* what) {
    std::fprintf(stderr, "report bench: %s\n", what);
    std::exit(1);
}

// One batch: the Header row through the import's own step, the vehicle rows with raw sqlite3
// inserts in one transaction.
void store_batch(const DatabaseLocation& where, const std::string& number, uint32_t seed,
                 const std::string& day) {
    sign::DumpOptions options;
    options.seed = seed;
    options.day = day;
    options.records = vehicles + 100;  // the end of the records takes the last few
    CaptureBuffer buffer = sign::generate_dump(options).value().text;
    mark_capture_end(buffer);
    SurveyHeader header;
    extract_survey_header(buffer, header);
    compose_batch_number(header);
    header.Input_Location = "Main St at 5th";
    const std::vector<VehicleRecord> records = extract_vehicle_records(buffer, header).value();
    if (records.size() < vehicles) die("the dump holds too few records");
    {
        auto connection = Connection::open(where);
        if (!connection || !store_header(*connection, header, number)) die("no Header row");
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
    auto bind = [&](int at, const std::string& text) {
        sqlite3_bind_text(insert, at, text.data(), int(text.size()), SQLITE_STATIC);
    };
    for (std::size_t i = 0; i < vehicles; ++i) {
        const VehicleRecord& r = records[i];
        bind(1, number);
        bind(2, r.Offset);
        bind(3, r.Veh_Direction);
        bind(4, r.Speed);
        bind(5, r.Time);
        bind(6, r.Date);
        if (sqlite3_step(insert) != SQLITE_DONE) die(sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The database, made once, with both batches.
const DatabaseLocation& database() {
    static QTemporaryDir folder;
    static const DatabaseLocation location = [] {
        DatabaseLocation where = database_location(folder.path()).value();
        if (!prepare_database(where)) die("the database cannot be made");
        store_batch(where, batch, 1985, "09");
        store_batch(where, later_batch, 1986, "16");
        return where;
    }();
    return location;
}

// The batch's rows through a forward-only QSqlQuery, every value read; the number of rows.
std::size_t select_rows(Connection& connection, const std::string& number) {
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT \"Veh_Direction\", \"Speed\", \"Time\", \"Date\", \"Offset\" "
                       "FROM \"Veh_Data\" WHERE \"Batch_Number\" = ?"));
    query.addBindValue(text_parameter(number));
    if (!query.exec()) die("select");
    std::size_t rows = 0;
    double speeds = 0;
    while (query.next()) {
        benchmark::DoNotOptimize(query.value(0));
        speeds += query.value(1).toDouble();
        benchmark::DoNotOptimize(query.value(2));
        benchmark::DoNotOptimize(query.value(3));
        benchmark::DoNotOptimize(query.value(4));
        ++rows;
    }
    benchmark::DoNotOptimize(speeds);
    return rows;
}

void plain_select(benchmark::State& state) {
    const DatabaseLocation& where = database();
    for (auto _ : state) {
        auto connection = Connection::open(where);
        if (!connection) die("open");
        if (select_rows(*connection, batch) != vehicles)
            die("the select found another number of rows");
    }
    state.counters["rows"] = static_cast<double>(vehicles);
}

void plain_select_of_two(benchmark::State& state) {
    const DatabaseLocation& where = database();
    for (auto _ : state) {
        auto connection = Connection::open(where);
        if (!connection) die("open");
        if (select_rows(*connection, batch) + select_rows(*connection, later_batch) != 2 * vehicles)
            die("the selects found another number of rows");
    }
    state.counters["rows"] = static_cast<double>(2 * vehicles);
}

// The same rows walked through the database layer's record set, each field as its text: what the
// report's pass costs before any figure is worked out.
void record_set_walk(benchmark::State& state) {
    const DatabaseLocation& where = database();
    for (auto _ : state) {
        auto connection = Connection::open(where);
        if (!connection) die("open");
        auto rows = open_dynaset(*connection,
                                 QStringLiteral("SELECT \"Veh_Direction\", \"Speed\", \"Time\", "
                                                "\"Date\", \"Offset\" FROM \"Veh_Data\" WHERE "
                                                "\"Batch_Number\" = ?"),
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

void comparison(benchmark::State& state) {
    const DatabaseLocation& where = database();
    for (auto _ : state) {
        auto made = load_comparison(where, batch, later_batch);
        if (!made) die(made.error().message.c_str());
        if (made->after.group(ReportDirection::All).vehicles != vehicles)
            die("the comparison lost rows");
        benchmark::DoNotOptimize(made->group(ReportDirection::All).mean_difference_ci95);
    }
    state.counters["rows"] = static_cast<double>(2 * vehicles);
}

// A vehicle of the batch as the report hands it to the headway recorder.
struct LaneVehicle {
    std::size_t lane = 0;
    std::int32_t offset = 0;
    ClockMinute minute = 0;
    std::optional<double> speed;
};

// The batch's approaching and receding vehicles, in the table's order as the report reads them
// (record order, as the import stores them), read once. Their minute is
// that of their offset: the recorder only compares minutes, to find gaps and the period's edges,
// of which a survey of the whole clock has none here.
const std::vector<LaneVehicle>& lane_vehicles() {
    static const std::vector<LaneVehicle> read = [] {
        auto connection = Connection::open(database());
        if (!connection) die("open");
        QSqlQuery query(connection->database());
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("SELECT \"Veh_Direction\", \"Offset\", \"Speed\" FROM "
                           "\"Veh_Data\" WHERE \"Batch_Number\" = ? ORDER BY rowid"));
        query.addBindValue(text_parameter(batch));
        if (!query.exec()) die("select");
        std::vector<LaneVehicle> vehicles_read;
        while (query.next()) {
            const QString direction = query.value(0).toString();
            if (direction != QLatin1String("+") && direction != QLatin1String("-")) continue;
            LaneVehicle v;
            v.lane = direction == QLatin1String("+") ? 0 : 1;
            v.offset = query.value(1).toInt();
            v.minute = v.offset / 60;
            if (!query.value(2).isNull()) v.speed = query.value(2).toDouble();
            vehicles_read.push_back(v);
        }
        return vehicles_read;
    }();
    return read;
}

void headways(benchmark::State& state) {
    const std::vector<LaneVehicle>& lanes = lane_vehicles();
    for (auto _ : state) {
        HeadwayRecorder recorder;
        for (const LaneVehicle& v : lanes) recorder.add(v.lane, v.offset, v.minute, v.speed);
        HeadwayRecorder::Finished found = std::move(recorder).finish({}, StudyPeriod{});
        for (std::size_t g = 0; g < found.groups.size(); ++g) {
            const GroupFigures figures = group_figures(
                found.free_flowing[g], found.free_speeds[g].take_sorted(), 35, std::nullopt);
            benchmark::DoNotOptimize(figures.speeds);
        }
        benchmark::DoNotOptimize(found.groups);
    }
    state.counters["rows"] = static_cast<double>(lanes.size());
}

}  // namespace

BENCHMARK(plain_select)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(record_set_walk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(report)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(plain_select_of_two)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(comparison)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(headways)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    return quarvo::bench::run_with_ratios(
        argc, argv,
        {{"report / plain select", "report", "plain_select", "the figures' own cost on top"},
         {"comparison / plain select of both", "comparison", "plain_select_of_two",
          "two reports and the differences"},
         {"headways / report", "headways", "report", "goal: at most 0.09"}});
}
