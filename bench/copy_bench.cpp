// Surveys copied from a laptop's SQLite file to an office's PostgreSQL server (`quarvo copy`), on
// the server that QUARVO_TEST_POSTGRES_URL names (`source scripts/postgres.sh && postgres_start`),
// against a COPY of the same rows into the same tables, in the same run:
//   - copy_to_postgres: copy_surveys of 100 surveys of 100,000 vehicles each (stored by `quarvo
//     import`: header, vehicle rows, summary, count, raw dump, kept figures, and a correction of
//     every tenth) into a new database, each survey in its transaction and checked there;
//   - postgres_copy: the same rows of every table in libpq's COPY, one transaction a survey, the
//     rows ready in COPY's text form before each survey's timing starts;
//   - copy_again: the same copy into a database that holds every survey already;
//   - copy_memory: `quarvo copy` as a process, of one survey of 1,000,000 vehicles, its peak
//     resident memory (the kernel's maximum resident set size of the child).
// Goals: copy_to_postgres within 1.5 times postgres_copy (the fastest runs; the medians are
// printed beside), copy_again under a second, copy_memory under 100 MB. The program exits with
// status 1 when a goal is missed.
//
// The source files take minutes to build, so they are kept between runs in quarvo-bench-cache
// beside this program, each built again when it was made for another schema (a file beside it
// says what it was made as).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "database/database_location.h"
#include "database/schema.h"
#include "database/survey_copy.h"
#include "database/survey_tables.h"
#include "dump/survey_log.h"
#include "tools/dump_generator.h"

// Measures copying surveys from a SQLite file into PostgreSQL and holds the figures to fixed
// goals. Each benchmark asks ready() for a server first, then takes its rows from laptop(), which
// reuses a kept file or builds one by running the quarvo binary, and its target database from
// Server. Sources, server and the database of copy_again are function-local statics, made at first
// use and shared by later repetitions. The baseline reads the same file through copy_text and
// sends it through copy_in. After the runs, main compares the reporter's figures through goal(),
// which decides the exit status.
extern char** environ;

namespace {

using namespace quarvo;

// Both sizes go into the fingerprint of the kept file, so changing one makes the next run build it
// again. survey_options gives valid months only for fewer than 300 surveys.
constexpr int surveys = 100;
constexpr std::size_t records_per_survey = 100'000;
constexpr std::size_t large_records = 1'000'000;

// For setup without which nothing can be measured. It ends the whole program, with the same status
// 1 as a missed goal, while a failure inside a timed loop goes through SkipWithError and lets the
// other benchmarks run.
void die(const std::string& what) {
    std::fprintf(stderr, "copy bench: %s\n", what.c_str());
    std::exit(1);
}

void progress(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
}

// Runs a program to its end, its output thrown away; its exit status, and its peak memory in KiB.
int run(const std::vector<std::string>& arguments, long* peak_kib = nullptr) {
    // The pointers lead into the strings of arguments, which outlive the spawn. posix_spawn finds
    // the end of the list by the null pointer pushed last.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    // Passing environ gives the child this process's environment.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, so anything but 0 means that
    // no child was started.
    if (spawned != 0) die("cannot start " + arguments[0]);
    int status = 0;
    rusage usage{};
    // wait4 is used instead of waitpid because it also hands back the resource usage of this one
    // child. A child ended by a signal has no exit status and gives -1, which callers comparing
    // with 0 treat as a failure; peak_kib is then left as it was.
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
    if (peak_kib != nullptr) *peak_kib = usage.ru_maxrss;
    return WEXITSTATUS(status);
}

// ---- the laptop's file ----

struct Source {
    DatabaseLocation location;
    // In the order the surveys were made. This list is what the benchmarks pass on as the surveys
    // to copy, so it is filled even when the file is reused.
    std::vector<std::string> batches;
};

// What a file is made as: its surveys, and the schema a first start makes now.
std::string fingerprint(std::size_t count, std::size_t records) {
    // A scratch database is prepared just to read its schema, so a change to the tables shows up
    // in the fingerprint without anyone having to raise a number by hand. The folder goes away
    // when the function returns, after the connection is closed.
    QTemporaryDir scratch;
    const DatabaseLocation location = database_location(scratch.path()).value();
    if (!prepare_database(location)) die("no scratch database");
    sqlite3* db = nullptr;
    sqlite3_open(location.file.toLocal8Bit().constData(), &db);
    std::string schema;
    sqlite3_stmt* rows = nullptr;
    // The indexes SQLite makes by itself have a null sql, so their name stands in for it. Ordering
    // by name keeps the text the same from run to run.
    sqlite3_prepare_v2(db, "SELECT coalesce(sql, name) FROM sqlite_master ORDER BY name", -1, &rows,
                       nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW)
        schema += reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)) + std::string(";");
    sqlite3_finalize(rows);
    sqlite3_close(db);
    // The wording is compared along with the numbers and the schema, so editing it also makes each
    // kept file be built again.
    return "surveys=" + std::to_string(count) + " records=" + std::to_string(records) +
           " by quarvo import, every tenth corrected; " + schema;
}

// The i-th survey's dump, a day of its own.
sign::DumpOptions survey_options(int i, std::size_t records) {
    sign::DumpOptions options;
    options.seed = 9000 + static_cast<uint32_t>(i);
    options.records = records;
    options.mean_gap = 6;
    // Twenty-five days are used of each month, which is valid in any month and gives each survey a
    // date of its own. Survey 37 falls on month 1 + 37 / 25 = 2 and day 1 + 37 % 25 = 13, so "02"
    // and "13"; survey 99 falls on "04" and "25".
    const int month = 1 + i / 25;
    const int day = 1 + i % 25;
    options.month = (month < 10 ? "0" : "") + std::to_string(month);
    options.day = (day < 10 ? "0" : "") + std::to_string(day);
    return options;
}

// Built from the date alone, so the batches stay distinct only while survey_options gives each
// survey another day. The result must match the number the import stores, because the edit and the
// copy look surveys up by it.
std::string batch_of(const sign::DumpOptions& options) {
    return options.month + options.day + options.year + "-A";
}

// Returns the kept file of that name, building it first unless made.txt holds exactly the present
// fingerprint. Either way the batch numbers are worked out again from the options, since they are
// not stored beside the file.
Source laptop(const char* name, int count, std::size_t records) {
    const std::filesystem::path folder =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "quarvo-bench-cache" / name;
    Source source;
    source.location = database_location(QString::fromStdString(folder.string())).value();
    const std::string made = fingerprint(static_cast<std::size_t>(count), records);
    const std::filesystem::path made_file = folder / "made.txt";
    std::stringstream was;
    // When made.txt does not exist nothing is read, and the empty text differs from the
    // fingerprint, so the file is built.
    was << std::ifstream(made_file).rdbuf();
    const bool ready = was.str() == made;
    if (!ready) {
        progress("Building " + folder.string() + " (" + std::to_string(count) + " surveys of " +
                 std::to_string(records) + " vehicles, by quarvo import)");
        // This removes made.txt along with the old database, so a build that stops halfway leaves
        // nothing that a later run could take for finished.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    const std::string data_dir = folder.string();
    const std::string dump = (folder / "survey.log").string();
    for (int i = 0; i < count; ++i) {
        const sign::DumpOptions options = survey_options(i, records);
        source.batches.push_back(batch_of(options));
        if (ready) continue;
        if (i % 10 == 0) progress("  survey " + std::to_string(i));
        // One dump file is written over for each survey and removed after the loop.
        if (!save_survey_log(dump, sign::generate_dump(options).value().text))
            die("the dump cannot be written");
        if (run({QUARVO_BINARY, "import", dump, "--location", "Elm Street", "--direction", "North",
                 "--zone", "School", "--data-dir", data_dir}) != 0)
            die("quarvo import failed");
        // Corrects surveys 3, 13, 23 and so on, ten of a hundred, right after their import. The
        // source of a single survey has only survey 0 and so gets no correction.
        if (i % 10 == 3 && run({QUARVO_BINARY, "edit", source.batches.back(), "--location",
                                "Elm St", "--data-dir", data_dir}) != 0)
            die("quarvo edit failed");
    }
    std::filesystem::remove(dump);
    // Written last, after every import and edit has succeeded: its presence is what marks the file
    // as complete.
    if (!ready) std::ofstream(made_file) << made;
    return source;
}

// Built or checked on the first call only. Benchmarks call it before their loop, so that minutes
// of building never count as copying.
const Source& hundred_surveys() {
    static const Source source = laptop("copy-100", surveys, records_per_survey);
    return source;
}

const Source& large_survey() {
    static const Source source = laptop("copy-1m", 1, large_records);
    return source;
}

// ---- the office's server ----

struct Server {
    std::string admin;  // libpq's conninfo of the server's own database
    QUrl url;
    bool ready = false;

    Server() {
        const char* address = std::getenv("QUARVO_TEST_POSTGRES_URL");
        // With the variable unset or empty, ready stays false and the benchmarks skip themselves.
        if (address == nullptr || *address == '\0') return;
        url = QUrl(QString::fromLocal8Bit(address));
        // The path of the URL starts with a slash, which mid(1) drops: "/postgres" becomes
        // "postgres". The dbname has to stay last, because conninfo() cuts the text there to put
        // another database in its place.
        admin = "host=" + url.host().toStdString() + " port=" + std::to_string(url.port(5432)) +
                " user=" + url.userName().toStdString() +
                " dbname=" + url.path().mid(1).toStdString();
        ready = true;
    }

    // Succeeds only for commands that return no rows; a SELECT would report another status and
    // count as failed. The result is cleared on both paths, as libpq leaves that to the caller.
    static bool run(PGconn* db, const std::string& statement) {
        PGresult* result = PQexec(db, statement.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        if (!ok) std::fprintf(stderr, "%s: %s", statement.c_str(), PQerrorMessage(db));
        PQclear(result);
        return ok;
    }
    // Opens a connection for this one statement. CREATE DATABASE and DROP DATABASE cannot run
    // inside a transaction block, and several statements sent in one string would form one, so
    // each is sent alone. The raised message level silences the notice that DROP IF EXISTS gives
    // for a missing database.
    bool admin_run(const std::string& statement) const {
        PGconn* db = PQconnectdb((admin + " options='-c client_min_messages=warning'").c_str());
        const bool ok = PQstatus(db) == CONNECTION_OK && run(db, statement);
        // A connection that failed still has to be finished, since PQconnectdb allocates its
        // object either way.
        PQfinish(db);
        return ok;
    }
    std::string conninfo(const std::string& name) const {
        return admin.substr(0, admin.rfind(" dbname=")) + " dbname=" + name;
    }
    // A database of that name, new, with the tables a first start makes.
    DatabaseLocation fresh(const std::string& name) const {
        // A database of the same name is dropped first, and FORCE ends the sessions still
        // connected to it, which would otherwise make the drop fail.
        if (!admin_run("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)") ||
            !admin_run("CREATE DATABASE " + name))
            die("the database " + name + " cannot be made");
        QUrl at = url;
        at.setPath(QString::fromStdString("/" + name));
        DatabaseLocation location = database_location(QString(), at.toString()).value();
        if (auto prepared = prepare_database(location); !prepared) die(prepared.error().message());
        return location;
    }
    void drop(const std::string& name) const {
        admin_run("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }
};

const Server& server() {
    static const Server made;
    return made;
}

// The process id keeps two runs on one server apart. The name goes into SQL without quotes, so
// what must hold only lower-case letters, digits and underscores.
std::string database_name(const char* what) {
    return std::string("quarvo_bench_copy_") + what + "_" + std::to_string(::getpid());
}

// Counts outcomes instead of showing them. Any outcome other than the two counted here raises
// neither number, so comparing a count with the number of surveys also catches surveys that ended
// differently.
class Untold : public CopyProgress {
  public:
    void done(const SurveyCopied& survey) override {
        if (survey.outcome == CopyOutcome::Copied) ++copied;
        if (survey.outcome == CopyOutcome::AlreadyThere) ++there;
    }
    int copied = 0;
    int there = 0;
};

// Must be asked before anything touches the source or the server: on false the caller returns at
// once, and a machine without a server does not spend minutes building files.
bool ready(benchmark::State& state) {
    if (server().ready) return true;
    state.SkipWithError("QUARVO_TEST_POSTGRES_URL names no server");
    return false;
}

void copy_to_postgres(benchmark::State& state) {
    if (!ready(state)) return;
    const Source& source = hundred_surveys();
    const std::string name = database_name("target");
    for (auto _ : state) {
        // Dropping, creating and preparing the database is kept out of the time; only copy_surveys
        // is measured.
        state.PauseTiming();
        const DatabaseLocation target = server().fresh(name);
        state.ResumeTiming();
        Untold told;
        // A successful return is not enough: a survey that was already there would make the run
        // look faster, so all 100 must be counted as copied.
        if (!copy_surveys({source.location, target, source.batches, false}, told) ||
            told.copied != surveys) {
            state.SkipWithError("the copy did not copy every survey");
            break;
        }
    }
    server().drop(name);
}
// Real time is used because much of the work happens in the server's process, which this process's
// CPU time leaves out. Each repetition is one whole copy into a new database.
BENCHMARK(copy_to_postgres)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// A database that holds every survey already, made once.
const DatabaseLocation& holding_everything() {
    static const DatabaseLocation target = [] {
        const Source& source = hundred_surveys();
        DatabaseLocation location = server().fresh(database_name("again"));
        Untold first;
        // This copy fills the database and is not timed. If it fell short, copy_again would
        // measure copying instead of finding surveys, so the program stops.
        if (!copy_surveys({source.location, location, source.batches, false}, first) ||
            first.copied != surveys)
            die("the first copy failed");
        return location;
    }();
    return target;
}

void copy_again(benchmark::State& state) {
    if (!ready(state)) return;
    const Source& source = hundred_surveys();
    // Fetched before the loop so that the first copy stays outside the timing. The database is
    // shared by all repetitions, which works because a run that finds every survey there copies
    // none.
    const DatabaseLocation& target = holding_everything();
    for (auto _ : state) {
        Untold told;
        if (!copy_surveys({source.location, target, source.batches, false}, told) ||
            told.there != surveys) {
            state.SkipWithError("not every survey was already there");
            break;
        }
    }
}
BENCHMARK(copy_again)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// ---- the baseline: COPY of the same rows ----

void escaped(std::string& out, const char* text, int size) {
    // In COPY's text form a tab ends a field, a newline ends a row and a backslash starts an
    // escape, so these must not appear raw inside a value. A value of a, tab, b goes out as a,
    // backslash, t, b.
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
}

// The rows of one table of one survey as COPY's text takes them, read from the file.
std::string copy_text(sqlite3* db, const SurveyTable& table, const std::string& batch) {
    std::string fields;
    // Columns are named in the order of table.fields, here and in copy_in. The two lists must
    // agree, as COPY matches values to columns by position only.
    for (const SurveyField& field : table.fields)
        fields += std::string(fields.empty() ? "" : ", ") + "\"" + field.name + "\"";
    sqlite3_stmt* rows = nullptr;
    const std::string select = "SELECT " + fields + " FROM \"" + table.name +
                               "\" WHERE \"Batch_Number\" = ? ORDER BY rowid";
    if (sqlite3_prepare_v2(db, select.c_str(), -1, &rows, nullptr) != SQLITE_OK)
        die(sqlite3_errmsg(db));
    // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds because batch
    // outlives the statement finalized below.
    sqlite3_bind_text(rows, 1, batch.c_str(), -1, SQLITE_STATIC);
    std::string text;
    static const char digits[] = "0123456789abcdef";
    while (sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < static_cast<int>(table.fields.size()); ++c) {
            if (c > 0) text += '\t';
            // The type is that of the stored value, not of the column, since SQLite lets the rows
            // of one column differ. It is asked before any read, because reading a value as text
            // may convert it.
            const int type = sqlite3_column_type(rows, c);
            if (type == SQLITE_NULL) {
                // An unescaped backslash and N is COPY's null, which keeps a null apart from an
                // empty string, sent as nothing between two tabs.
                text += "\\N";
            } else if (type == SQLITE_BLOB) {
                const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(rows, c));
                // The text gets two backslashes and an x: COPY turns the pair into one, and bytea
                // then reads its hex form. A byte of 171 follows as "ab", from 171 >> 4 = 10 and
                // 171 & 15 = 11.
                text += "\\\\x";
                for (int i = 0; i < sqlite3_column_bytes(rows, c); ++i)
                    text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
            } else if (type == SQLITE_FLOAT) {
                char number[32];
                // Seventeen significant digits are enough for any double to be read back as the
                // same value; 0.1 goes out as 0.10000000000000001.
                std::snprintf(number, sizeof number, "%.17g", sqlite3_column_double(rows, c));
                text += number;
            } else {
                // Whole numbers come here as well as text: SQLite gives them as their decimal
                // digits, which need no escaping.
                escaped(text, reinterpret_cast<const char*>(sqlite3_column_text(rows, c)),
                        sqlite3_column_bytes(rows, c));
            }
        }
        text += '\n';
    }
    sqlite3_finalize(rows);
    return text;
}

bool copy_in(PGconn* db, const SurveyTable& table, const std::string& text) {
    std::string fields;
    for (const SurveyField& field : table.fields)
        fields += std::string(fields.empty() ? "" : ", ") + "\"" + field.name + "\"";
    PGresult* result = PQexec(
        db, ("COPY \"" + std::string(table.name) + "\" (" + fields + ") FROM STDIN").c_str());
    // COPY FROM STDIN answers with this status when the server is waiting for data. Sending rows
    // in any other state would fail.
    const bool started = PQresultStatus(result) == PGRES_COPY_IN;
    PQclear(result);
    if (!started) return false;
    // Pieces may end in the middle of a row, as the server joins them again. A text of 150,000
    // bytes goes out as 65,536, 65,536 and 18,928. The length parameter is an int, which a piece
    // of this size always fits.
    constexpr std::size_t chunk = 1 << 16;
    for (std::size_t at = 0; at < text.size(); at += chunk)
        PQputCopyData(db, text.data() + at, static_cast<int>(std::min(chunk, text.size() - at)));
    // A null message ends the data normally; a text here would make the server abandon the COPY.
    // Whether the rows were accepted is known only from the result fetched next.
    PQputCopyEnd(db, nullptr);
    result = PQgetResult(db);
    const bool copied = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!copied) std::fprintf(stderr, "COPY: %s", PQerrorMessage(db));
    PQclear(result);
    while (PGresult* rest = PQgetResult(db)) PQclear(rest);
    return copied;
}

void postgres_copy(benchmark::State& state) {
    if (!ready(state)) return;
    const Source& source = hundred_surveys();
    const std::string name = database_name("baseline");
    sqlite3* file = nullptr;
    sqlite3_open_v2(source.location.file.toLocal8Bit().constData(), &file, SQLITE_OPEN_READONLY,
                    nullptr);
    for (auto _ : state) {
        // The clock stands still except between BEGIN and COMMIT of each survey. Making the
        // database, connecting, and reading and formatting the rows are left out, so the baseline
        // is the bare cost of COPY.
        state.PauseTiming();
        server().fresh(name);
        PGconn* db = PQconnectdb(server().conninfo(name).c_str());
        bool copied = PQstatus(db) == CONNECTION_OK;
        for (const std::string& batch : source.batches) {
            std::vector<std::string> texts;
            // One text per table, in the order of survey_row_tables, so that the same index finds
            // both in the loop below.
            for (const SurveyTable& table : survey_row_tables)
                texts.push_back(copy_text(file, table, batch));
            state.ResumeTiming();
            // Once copied turns false it stays false: later surveys send nothing, and the COMMIT
            // of the failed one is not sent either, so closing the connection discards its rows.
            copied = copied && Server::run(db, "BEGIN");
            for (std::size_t t = 0; t < texts.size() && copied; ++t)
                copied = texts[t].empty() || copy_in(db, survey_row_tables[t], texts[t]);
            copied = copied && Server::run(db, "COMMIT");
            state.PauseTiming();
        }
        PQfinish(db);
        // The clock is stopped after the last survey, so it is started again to leave the
        // iteration in the state it began in.
        state.ResumeTiming();
        if (!copied) {
            state.SkipWithError("COPY failed");
            break;
        }
    }
    sqlite3_close(file);
    server().drop(name);
}
BENCHMARK(postgres_copy)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(5);

// ---- memory ----

void copy_memory(benchmark::State& state) {
    if (!ready(state)) return;
    const Source& source = large_survey();
    const std::string name = database_name("large");
    for (auto _ : state) {
        state.PauseTiming();
        server().fresh(name);
        QUrl at = server().url;
        at.setPath(QString::fromStdString("/" + name));
        state.ResumeTiming();
        long peak_kib = 0;
        const int status = run(
            {QUARVO_BINARY, "copy", "--all", "--data-dir", source.location.data_dir.toStdString(),
             "--to-database", at.toString().toStdString()},
            &peak_kib);
        if (status != 0) {
            state.SkipWithError("quarvo copy failed");
            break;
        }
        // The kernel counts in KiB and the goal is in millions of bytes: 97,656 KiB times 1024 is
        // just under 100 MB.
        state.counters["peak_MB"] = static_cast<double>(peak_kib) * 1024 / 1e6;
    }
    server().drop(name);
}
BENCHMARK(copy_memory)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(2);

// Prints a figure and its goal, which the first of the two figures is held to; false when it is
// missed.
bool goal(const char* label, std::optional<double> fastest, std::optional<double> median,
          double at_most, const char* unit, const char* kinds = "fastest, median") {
    // A figure is absent when its benchmark was skipped or filtered out on the command line. That
    // is printed but does not count as a miss, so running a single benchmark can still end with
    // status 0.
    if (!fastest || !median) {
        std::printf("%-48s not measured\n", label);
        return true;
    }
    const bool met = *fastest <= at_most;
    std::printf("%-48s %8.3f, %8.3f %s (%s; goal: at most %g)%s\n", label, *fastest, *median, unit,
                kinds, at_most, met ? "" : "  MISSED");
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own flags out of argv, so whatever remains is unknown and ends
    // the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quarvo::bench::RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool met = true;
    // The picker chooses the fastest or the median run and is applied to both benchmarks, so like
    // is divided by like. With 60 seconds against 50 the ratio is 1.2, within the goal of 1.5.
    const auto ratio = [&](auto of) -> std::optional<double> {
        const auto over = of(reporter, "copy_to_postgres");
        const auto under = of(reporter, "postgres_copy");
        if (!over || !under) return std::nullopt;
        return *over / *under;
    };
    // goal() stands to the left of && so that it is called, and prints its line, even when an
    // earlier goal was missed.
    met = goal("copy_to_postgres / postgres_copy",
               ratio([](const auto& r, const char* n) { return r.fastest(n); }),
               ratio([](const auto& r, const char* n) { return r.median(n); }), 1.5, "times") &&
          met;
    const auto seconds = [&](const char* name, auto of) -> std::optional<double> {
        const auto ms = of(reporter, name);
        if (!ms) return std::nullopt;
        // copy_again is reported in milliseconds and its goal is in seconds: 480 becomes 0.48.
        return *ms / 1000;
    };
    met = goal("copy_again (every survey already there)",
               seconds("copy_again", [](const auto& r, const char* n) { return r.fastest(n); }),
               seconds("copy_again", [](const auto& r, const char* n) { return r.median(n); }), 1.0,
               "s") &&
          met;
    const auto peak = reporter.largest("copy_memory", "peak_MB");
    // Memory is held to its worst run, so the same figure is passed twice and the label says which
    // it is.
    met = goal("copy_memory (peak of 1,000,000 vehicles)", peak, peak, 100, "MB",
               "the largest of the runs") &&
          met;
    // The database of copy_again is kept for all repetitions, so it is dropped here, after the
    // last of them.
    server().drop(database_name("again"));
    benchmark::Shutdown();
    return met ? 0 : 1;
}
