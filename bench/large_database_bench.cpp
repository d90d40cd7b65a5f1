// The reads of one survey in an office's database against the same reads in a database holding that
// survey alone, in the same run, on SQLite and (when QUARVO_TEST_POSTGRES_URL names a server) on
// PostgreSQL: the large database holds 100 surveys of about 100,000 vehicles each, 10,000,000
// vehicle rows. Each of these, in the large database, within 1.2 times of the same in the small:
//   - list: the "Survey Reports" list (stored_surveys), with each survey's vehicles; held against
//     the same 100 surveys without their vehicle rows, as a list of one survey is shorter (that
//     ratio is printed too);
//   - report: what `quarvo report BATCH` reads and works out (load_survey_report);
//   - summary: the summary of the batch computed again, as `quarvo summary BATCH` does it.
// No read of one survey may read the rows of another, so the size of the database must not show.
// The 100 surveys are one site, under three spellings of its location, so that the same run
// measures the history of the site (`quarvo history --location`) from the figures kept with each
// survey against the report of one survey, the history's goal being well under a second; and,
// once, the first read of the history of an older database that keeps no figures, which works
// out the report of each of the 100 surveys and keeps its figures.
//
// The databases take a minute or more to build, so they are kept between runs: the SQLite files in
// quarvo-bench-cache beside this program, the PostgreSQL ones on the server as quarvo_bench_large
// and quarvo_bench_alone. Each is built again when it was made for another schema or another
// layout than this program's (a table of its own, Bench_Made, says what it was made as).

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator.h"
#include "bench/ratio_reporter.h"
#include "database/connection.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "dump/capture.h"
#include "dump/records.h"
#include "report/history/site_history.h"
#include "report/survey/kept_survey_figures.h"
#include "report/survey/report_store.h"
#include "summary/recompute_summary.h"
#include "tools/dump_generator.h"

namespace {

using namespace quarvo;

constexpr int surveys = 100;
constexpr std::size_t records_per_survey = 100'000;
constexpr int measured = 50;  // the survey whose reads are timed, in the middle of the others

void die(const std::string& what) {
    std::fprintf(stderr, "large database bench: %s\n", what.c_str());
    std::exit(1);
}

void progress(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
}

class QuietOperator : public Operator {
  public:
    void tell(const std::string& text) override { last = text; }
    void set_pointer(Pointer) override {}
    std::string last;
};

struct SurveyRows {
    SurveyHeader header;
    std::vector<VehicleRecord> records;
};
const std::vector<VehicleRecord> none;

// The i-th survey of the office: a dump of its own, finished and completed as the window would.
SurveyRows survey_rows(int i) {
    sign::DumpOptions options;
    options.seed = 7000 + static_cast<uint32_t>(i);
    options.records = records_per_survey;
    options.mean_gap = 6;
    const int month = 1 + i / 25;
    const int day = 1 + i % 25;
    options.month = (month < 10 ? "0" : "") + std::to_string(month);
    options.day = (day < 10 ? "0" : "") + std::to_string(day);
    CaptureBuffer buffer = sign::generate_dump(options).value().text;
    mark_capture_end(buffer);
    SurveyRows rows;
    rows.header.Trailer_code = "A";
    extract_survey_header(buffer, rows.header);
    // One site, as operators type it.
    static const char* const spellings[] = {"Elm Street", "ELM STREET", "  elm   street "};
    rows.header.Input_Location = spellings[i % 3];
    rows.header.Input_Direction = "North";
    rows.header.Input_Zone = "School";
    rows.header.Combo1 = "MPH";
    rows.records = extract_vehicle_records(buffer, rows.header).value();
    return rows;
}

const std::string& measured_batch() {
    static const std::string batch = survey_rows(measured).header.Input_Batch_Number;
    return batch;
}

std::vector<std::string> header_values(const SurveyHeader& h) {
    return {h.Input_Batch_Number, h.Input_Location_Code, h.Input_Location,
            h.Input_Batch_Date,   h.Input_Start_Time,    h.Input_Posted_Speed,
            h.Input_Cutoff_Set,   h.Input_Alarm_Set,     h.Combo1,
            h.Input_Direction,    h.Input_Zone};
}

std::string header_columns() {
    std::string columns;
    for (const char* field : header_fields)
        columns += std::string(columns.empty() ? "" : ", ") + "\"" + field + "\"";
    return columns;
}

// What a database was made as: this layout and the schema a first start makes now.
const std::string& fingerprint() {
    static const std::string made = [] {
        QTemporaryDir scratch;
        const DatabaseLocation location = database_location(scratch.path()).value();
        if (!prepare_database(location)) die("no scratch database");
        sqlite3* db = nullptr;
        sqlite3_open(location.file.toLocal8Bit().constData(), &db);
        std::string schema;
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT coalesce(sql, name) FROM sqlite_master ORDER BY name", -1,
                           &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW)
            schema +=
                reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)) + std::string(";");
        sqlite3_finalize(rows);
        sqlite3_close(db);
        return "surveys=" + std::to_string(surveys) +
               " records=" + std::to_string(records_per_survey) +
               " seeds=7000 site=Elm Street, figures kept " + schema;
    }();
    return made;
}

// The databases: the office's, the measured survey alone, and for the list the office's surveys
// without any of their vehicle rows.
enum class Holding { Alone, Large, Headers };
constexpr Holding every_holding[] = {Holding::Alone, Holding::Large, Holding::Headers};

const char* name_of(Holding holding) {
    return holding == Holding::Alone ? "alone" : holding == Holding::Large ? "large" : "headers";
}

const char* words_of(Holding holding) {
    return holding == Holding::Alone   ? "one survey"
           : holding == Holding::Large ? "100 surveys"
                                       : "100 surveys without their vehicle rows";
}

std::vector<int> surveys_in(Holding holding) {
    if (holding == Holding::Alone) return {measured};
    std::vector<int> all;
    for (int i = 0; i < surveys; ++i) all.push_back(i);
    return all;
}

// Each survey's figures, kept as the import keeps them, in one transaction.
void keep_figures(const DatabaseLocation& location, Holding holding) {
    progress("  the figures of each survey");
    auto connection = Connection::open(location);
    if (!connection || !connection->begin()) die("the figures cannot be kept");
    for (int i : surveys_in(holding)) {
        auto kept = keep_survey_figures(*connection, survey_rows(i).header.Input_Batch_Number);
        if (!kept) die(kept.error().message());
    }
    if (!connection->commit()) die("the figures cannot be committed");
}

// ---- SQLite ----

bool sqlite_ok(sqlite3* db, int code) {
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) return true;
    die(std::string("sqlite3: ") + sqlite3_errmsg(db));
    return false;
}

void sqlite_run(sqlite3* db, const std::string& sql) {
    sqlite_ok(db, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
}

std::string sqlite_made(const QString& file) {
    if (!QFile::exists(file)) return {};
    sqlite3* db = nullptr;
    std::string made;
    if (sqlite3_open_v2(file.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT \"Made\" FROM \"Bench_Made\"", -1, &row, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(row) == SQLITE_ROW)
            made = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return made;
}

// Binds a numeric column's text as the import's writer stores it.
void bind_number(sqlite3_stmt* insert, int place, const std::string& text) {
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty())
        sqlite3_bind_null(insert, place);
    else if (error == std::errc() && end == text.data() + text.size())
        sqlite3_bind_int64(insert, place, number);
    else
        sqlite3_bind_text(insert, place, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void build_sqlite(const DatabaseLocation& location, Holding holding) {
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(location.file + suffix);
    if (!prepare_database(location)) die("the database cannot be made");
    sqlite3* db = nullptr;
    sqlite_ok(db, sqlite3_open(location.file.toLocal8Bit().constData(), &db));
    sqlite_run(db, "PRAGMA cache_size = -262144");
    // The index is made again once the rows are in: sorting once is faster than keeping it.
    std::vector<std::string> names;
    std::vector<std::string> indexes;
    {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = 'Veh_Data' AND sql IS NOT NULL",
                           -1, &rows, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
            indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 1)));
        }
        sqlite3_finalize(rows);
    }
    for (const std::string& name : names) sqlite_run(db, "DROP INDEX \"" + name + "\"");
    sqlite_run(db, "BEGIN");
    sqlite3_stmt* header = nullptr;
    sqlite3_stmt* vehicle = nullptr;
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* summary = nullptr;
    sqlite3_prepare_v2(db,
                       ("INSERT INTO \"Header\" (" + header_columns() +
                        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           .c_str(),
                       -1, &header, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Veh_Direction\", "
                       "\"Speed\", \"Time\", \"Date\") VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &vehicle, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO \"Survey_Vehicles\" (\"Batch_Number\", \"Vehicles\") VALUES "
                       "(?, ?)",
                       -1, &count, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO \"Summary\" (\"Batch_Number\") VALUES (?)", -1, &summary,
                       nullptr);
    for (int i : surveys_in(holding)) {
        if (i % 10 == 0) progress("  survey " + std::to_string(i));
        const SurveyRows s = survey_rows(i);
        const std::vector<std::string> values = header_values(s.header);
        for (std::size_t c = 0; c < values.size(); ++c)
            sqlite3_bind_text(header, static_cast<int>(c) + 1, values[c].c_str(), -1,
                              SQLITE_STATIC);
        sqlite_ok(db, sqlite3_step(header));
        sqlite3_reset(header);
        const std::string& batch = s.header.Input_Batch_Number;
        for (const VehicleRecord& r : holding == Holding::Headers ? none : s.records) {
            sqlite3_bind_text(vehicle, 1, batch.c_str(), -1, SQLITE_STATIC);
            bind_number(vehicle, 2, r.Offset);
            sqlite3_bind_text(vehicle, 3, r.Veh_Direction.c_str(), -1, SQLITE_STATIC);
            bind_number(vehicle, 4, r.Speed);
            sqlite3_bind_text(vehicle, 5, r.Time.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(vehicle, 6, r.Date.c_str(), -1, SQLITE_STATIC);
            sqlite_ok(db, sqlite3_step(vehicle));
            sqlite3_reset(vehicle);
        }
        sqlite3_bind_text(count, 1, batch.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(count, 2, static_cast<long long>(s.records.size()));
        sqlite_ok(db, sqlite3_step(count));
        sqlite3_reset(count);
        sqlite3_bind_text(summary, 1, batch.c_str(), -1, SQLITE_STATIC);
        sqlite_ok(db, sqlite3_step(summary));
        sqlite3_reset(summary);
    }
    for (sqlite3_stmt* statement : {header, vehicle, count, summary}) sqlite3_finalize(statement);
    sqlite_run(db, "COMMIT");
    progress("  the index");
    for (const std::string& index : indexes) sqlite_run(db, index);
    keep_figures(location, holding);
    sqlite_run(db, "CREATE TABLE \"Bench_Made\" (\"Made\" TEXT)");
    sqlite3_stmt* made = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"Bench_Made\" VALUES (?)", -1, &made, nullptr);
    sqlite3_bind_text(made, 1, fingerprint().c_str(), -1, SQLITE_TRANSIENT);
    sqlite_ok(db, sqlite3_step(made));
    sqlite3_finalize(made);
    sqlite_run(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

// The SQLite databases, built where they are missing or were made otherwise.
const DatabaseLocation& sqlite_database(Holding holding) {
    static const std::vector<DatabaseLocation> locations = [] {
        const std::filesystem::path here =
            std::filesystem::canonical("/proc/self/exe").parent_path() / "quarvo-bench-cache";
        std::vector<DatabaseLocation> made;
        for (Holding kind : every_holding) {
            const QString folder = QString::fromStdString((here / name_of(kind)).string());
            QDir().mkpath(folder);
            DatabaseLocation location = database_location(folder).value();
            if (sqlite_made(location.file) != fingerprint()) {
                progress("Building the SQLite database " + location.describe() + " (" +
                         words_of(kind) + ")");
                build_sqlite(location, kind);
            }
            made.push_back(location);
        }
        return made;
    }();
    return locations[static_cast<std::size_t>(holding)];
}

// ---- PostgreSQL ----

struct Server {
    QUrl url;
    std::string base;  // libpq's words for the server, without the database
    bool ready = false;

    Server() {
        const char* address = std::getenv("QUARVO_TEST_POSTGRES_URL");
        if (address == nullptr || *address == '\0') return;
        url = QUrl(QString::fromLocal8Bit(address));
        base = "host=" + url.host().toStdString() + " port=" + std::to_string(url.port(5432)) +
               " user=" + url.userName().toStdString();
        ready = true;
    }

    std::string conninfo(const std::string& database) const { return base + " dbname=" + database; }
    DatabaseLocation location(const std::string& database) const {
        QUrl at = url;
        at.setPath(QString::fromStdString("/" + database));
        return database_location(QString(), at.toString()).value();
    }
};

const Server& server() {
    static const Server found;
    return found;
}

PGresult* pg_run(PGconn* db, const std::string& sql, ExecStatusType expected = PGRES_COMMAND_OK) {
    PGresult* result = PQexec(db, sql.c_str());
    if (PQresultStatus(result) != expected) die(sql.substr(0, 80) + ": " + PQerrorMessage(db));
    return result;
}

void pg_do(PGconn* db, const std::string& sql) {
    PQclear(pg_run(db, sql));
}

std::string pg_literal(PGconn* db, const std::string& text) {
    char* quoted = PQescapeLiteral(db, text.data(), text.size());
    std::string literal = quoted;
    PQfreemem(quoted);
    return literal;
}

std::string pg_made(const std::string& name) {
    PGconn* db = PQconnectdb(server().conninfo(name).c_str());
    std::string made;
    if (PQstatus(db) == CONNECTION_OK) {
        PGresult* result = PQexec(db, "SELECT \"Made\" FROM \"Bench_Made\"");
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            made = PQgetvalue(result, 0, 0);
        PQclear(result);
    }
    PQfinish(db);
    return made;
}

void build_postgres(const std::string& name, Holding holding) {
    {
        PGconn* admin =
            PQconnectdb(server().conninfo(server().url.path().mid(1).toStdString()).c_str());
        if (PQstatus(admin) != CONNECTION_OK) die(PQerrorMessage(admin));
        pg_do(admin, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        pg_do(admin, "CREATE DATABASE " + name);
        PQfinish(admin);
    }
    if (!prepare_database(server().location(name))) die("the database cannot be made");
    PGconn* db = PQconnectdb(server().conninfo(name).c_str());
    if (PQstatus(db) != CONNECTION_OK) die(PQerrorMessage(db));
    std::vector<std::string> indexes;
    {
        PGresult* rows = pg_run(db,
                                "SELECT indexname, indexdef FROM pg_indexes WHERE tablename = "
                                "'Veh_Data'",
                                PGRES_TUPLES_OK);
        for (int r = 0; r < PQntuples(rows); ++r) {
            indexes.emplace_back(PQgetvalue(rows, r, 1));
            pg_do(db, "DROP INDEX \"" + std::string(PQgetvalue(rows, r, 0)) + "\"");
        }
        PQclear(rows);
    }
    pg_do(db, "BEGIN");
    for (int i : surveys_in(holding)) {
        if (i % 10 == 0) progress("  survey " + std::to_string(i));
        const SurveyRows s = survey_rows(i);
        const std::string batch = pg_literal(db, s.header.Input_Batch_Number);
        std::string values;
        for (const std::string& value : header_values(s.header))
            values += (values.empty() ? "" : ", ") + pg_literal(db, value);
        pg_do(db, "INSERT INTO \"Header\" (" + header_columns() + ") VALUES (" + values + ")");
        pg_do(db, "INSERT INTO \"Survey_Vehicles\" VALUES (" + batch + ", " +
                      std::to_string(s.records.size()) + ")");
        pg_do(db, "INSERT INTO \"Summary\" (\"Batch_Number\") VALUES (" + batch + ")");
        PQclear(pg_run(db,
                       "COPY \"Veh_Data\" (\"Batch_Number\", \"Offset\", \"Veh_Direction\", "
                       "\"Speed\", \"Time\", \"Date\") FROM STDIN",
                       PGRES_COPY_IN));
        std::string rows;
        for (const VehicleRecord& r : holding == Holding::Headers ? none : s.records)
            rows += s.header.Input_Batch_Number + '\t' + r.Offset + '\t' + r.Veh_Direction + '\t' +
                    (r.Speed.empty() ? "\\N" : r.Speed) + '\t' + r.Time + '\t' + r.Date + '\n';
        PQputCopyData(db, rows.data(), static_cast<int>(rows.size()));
        PQputCopyEnd(db, nullptr);
        PGresult* copied = PQgetResult(db);
        if (PQresultStatus(copied) != PGRES_COMMAND_OK) die(PQerrorMessage(db));
        PQclear(copied);
        while (PGresult* more = PQgetResult(db)) PQclear(more);
    }
    pg_do(db, "COMMIT");
    progress("  the index");
    for (const std::string& index : indexes) pg_do(db, index);
    keep_figures(server().location(name), holding);
    pg_do(db, "CREATE TABLE \"Bench_Made\" (\"Made\" TEXT)");
    pg_do(db, "INSERT INTO \"Bench_Made\" VALUES (" + pg_literal(db, fingerprint()) + ")");
    progress("  VACUUM ANALYZE");
    pg_do(db, "VACUUM ANALYZE");
    PQfinish(db);
}

const DatabaseLocation& postgres_database(Holding holding) {
    static const std::vector<DatabaseLocation> locations = [] {
        std::vector<DatabaseLocation> made;
        for (Holding kind : every_holding) {
            const std::string name = std::string("quarvo_bench_") + name_of(kind);
            if (pg_made(name) != fingerprint()) {
                progress("Building the PostgreSQL database " + name + " (" + words_of(kind) + ")");
                build_postgres(name, kind);
            }
            made.push_back(server().location(name));
        }
        return made;
    }();
    return locations[static_cast<std::size_t>(holding)];
}

// ---- The reads ----

using Where = std::function<const DatabaseLocation&(Holding holding)>;

void survey_list(benchmark::State& state, const Where& where, Holding holding) {
    const DatabaseLocation& at = where(holding);
    std::size_t listed = 0;
    for (auto _ : state) {
        auto surveys_stored = stored_surveys(at);
        if (!surveys_stored) die(surveys_stored.error().message());
        listed = surveys_stored->size();
    }
    state.counters["surveys"] = static_cast<double>(listed);
}

void report(benchmark::State& state, const Where& where, Holding holding) {
    const DatabaseLocation& at = where(holding);
    std::size_t vehicles = 0;
    for (auto _ : state) {
        auto made = load_survey_report(at, measured_batch());
        if (!made) die(made.error().message);
        vehicles = made->group(ReportDirection::All).vehicles;
    }
    state.counters["vehicles"] = static_cast<double>(vehicles);
}

// The site's history, all 100 surveys, from the figures kept with them.
void history(benchmark::State& state, const Where& where, Holding holding) {
    const DatabaseLocation& at = where(holding);
    // A run stopped in the middle of the first read below may have left figures to keep.
    if (!load_site_history(at, "Elm Street")) die("no history");
    std::size_t listed = 0;
    for (auto _ : state) {
        auto read = load_site_history(at, "Elm Street");
        if (!read) die(read.error().message);
        if (read->worked_out != 0) die("the history worked figures out that were kept");
        listed = read->surveys.size();
    }
    state.counters["surveys"] = static_cast<double>(listed);
}

// The first read of the history of a database that keeps no figures yet: each survey's report
// worked out from its rows, and its figures kept.
void history_first_read(benchmark::State& state, const Where& where, Holding holding) {
    const DatabaseLocation& at = where(holding);
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto connection = Connection::open(at);
            if (!connection ||
                !connection->execute(QStringLiteral("DELETE FROM \"Survey_Figures\"")))
                die("the kept figures cannot be removed");
        }
        state.ResumeTiming();
        auto read = load_site_history(at, "Elm Street");
        if (!read) die(read.error().message);
        if (read->worked_out != 100 || read->kept_now != 100) die("the figures were not kept");
    }
}

void summary_again(benchmark::State& state, const Where& where, Holding holding) {
    const DatabaseLocation& at = where(holding);
    for (auto _ : state) {
        QuietOperator op;
        if (recompute_summary(at, measured_batch(), op) != RecomputeStatus::Stored)
            die("the summary was not stored: " + op.last);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int count = static_cast<int>(arguments.size());

    struct Read {
        const char* name;
        void (*run)(benchmark::State&, const Where&, Holding);
        int iterations;
        bool site_only = false;  // of the 100 surveys' site: the large database alone
        int repetitions = 5;
    };
    const Read reads[] = {{"list", survey_list, 50},
                          {"report", report, 2},
                          {"summary", summary_again, 3},
                          {"history", history, 20, true},
                          {"history_first_read", history_first_read, 1, true, 1}};
    struct Place {
        const char* name;
        Where where;
        bool usable;
    };
    const Place engines[] = {{"sqlite", sqlite_database, true},
                             {"postgres", postgres_database, server().ready}};
    std::vector<quarvo::bench::Ratio> ratios;
    for (const Place& engine : engines) {
        if (!engine.usable) {
            std::fprintf(stderr, "QUARVO_TEST_POSTGRES_URL names no server: %s left out\n",
                         engine.name);
            continue;
        }
        engine.where(Holding::Alone);  // every database built before any timing
        for (const Read& read : reads) {
            const std::string base = std::string(engine.name) + "_" + read.name;
            const bool list = std::string(read.name) == "list";
            for (Holding holding : every_holding) {
                if (holding == Holding::Headers && !list) continue;
                if (read.site_only && holding != Holding::Large) continue;
                benchmark::RegisterBenchmark(
                    (base + "_" + name_of(holding)).c_str(),
                    [read, where = engine.where, holding](benchmark::State& state) {
                        read.run(state, where, holding);
                    })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(read.iterations)
                    ->Repetitions(read.repetitions);
            }
            if (read.site_only) {
                // The history from the kept figures; the first read works out every survey's.
                const bool kept = std::string(read.name) == "history";
                ratios.push_back({base + "_large / report of one survey", base + "_large",
                                  std::string(engine.name) + "_report_large",
                                  kept ? "100 surveys; goal: at most 0.25" : "100 surveys", true,
                                  kept ? std::optional<double>(0.25) : std::nullopt});
                continue;
            }
            // A list of 100 surveys is longer than a list of one: what must not show is the
            // vehicle rows, so the list is held against the same surveys without any.
            if (list)
                ratios.push_back({base + " large / headers", base + "_large", base + "_headers",
                                  "goal: at most 1.2", true, 1.2});
            if (list)
                ratios.push_back({base + " large / alone", base + "_large", base + "_alone",
                                  "100 surveys listed against 1", true});
            else
                ratios.push_back({base + " large / alone", base + "_large", base + "_alone",
                                  "goal: at most 1.2", true, 1.2});
        }
    }
    return quarvo::bench::run_with_ratios(count, arguments.data(), std::move(ratios));
}
