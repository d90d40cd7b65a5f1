// A day at the office, pressed into minutes: processes importing surveys and processes reading
// them (`quarvo report`, `quarvo compare`, the window's list of stored surveys) at once against
// one survey database, each a command run as an operator runs it. At the end every survey told
// stored is looked for, with all its rows; the table gives the surveys told stored and found, the
// failures by kind, and the median and 99th percentile time of each command.
//
//     quarvo_bench_soak [--minutes 10] [--importers 8] [--readers 4] [--records 2000]
//                       [--data-dir DIR] [--database URL]
//     quarvo_bench_soak list [--data-dir DIR] [--database URL]
//
// Without --database the survey database is the SQLite file in --data-dir. `list` reads what
// the window's "Survey Reports..." list reads and prints how many surveys it holds: the list
// without a window, for the readers. bench/soak.sh runs both engines.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "database/connection.h"
#include "database/database_location.h"
#include "database/query.h"
#include "dump/survey_log.h"
#include "report/survey/report_store.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

struct Options {
    double minutes = 10;
    int importers = 8;
    int readers = 4;
    int records = 2000;
    QString data_dir;
    QString database;
};

// One command run: how long it took and how it ended ("" when it did what it was asked).
struct Sample {
    std::string command;
    double seconds = 0;
    std::string failure;
};

struct Finished {
    int status = -1;
    std::string out, err;
    double seconds = 0;
};

Finished run(const QString& program, const QStringList& arguments) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    Finished finished;
    if (process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit)
        finished.status = process.exitCode();
    finished.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
}

// The kind of a failure, by the words the operator was told.
std::string failure_kind(const Finished& f) {
    if (f.status == 0) return {};
    const auto said = [&](const char* words) { return f.err.find(words) != std::string::npos; };
    if (said("may have been stored all the same")) return "may have been stored";
    if (said("is in use by another program")) return "busy";
    if (said("was lost")) return "connection lost";
    if (said("cannot be opened")) return "cannot be opened";
    if (said("is full")) return "disk full";
    if (f.status == 1) return "refused: " + f.err.substr(0, f.err.find('\n'));
    return "other: " + f.err.substr(0, f.err.find('\n'));
}

class Soak {
  public:
    explicit Soak(Options options) : options_(std::move(options)) {}

    int run_all();

  private:
    QStringList where() const {
        QStringList where{"--data-dir", options_.data_dir};
        if (!options_.database.isEmpty()) where << "--database" << options_.database;
        return where;
    }
    bool make_dumps();
    void import_loop(int importer);
    void read_loop(int reader);
    Finished import(int importer, const QString& trailer);
    void record(const std::string& command, const Finished& finished);
    std::vector<std::string> pick(std::size_t count);
    std::pair<long, long> verify() const;
    void print_table(long told, long found) const;

    Options options_;
    QTemporaryDir scratch_;
    std::vector<QString> dumps_;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<int> next_{0};
    mutable std::mutex held_;
    std::vector<Sample> samples_;
    std::map<std::string, std::string> told_stored_;  // batch -> records told
    std::map<std::string, std::string> example_;      // failure kind -> a message
};

bool Soak::make_dumps() {
    for (int i = 0; i < options_.importers; ++i) {
        sign::DumpOptions dump;
        dump.seed = 100 + static_cast<unsigned>(i);
        dump.records = static_cast<std::size_t>(options_.records);
        const QString path = scratch_.path() + QStringLiteral("/survey-%1.log").arg(i);
        auto made = sign::generate_dump(dump);
        if (!made || !save_survey_log(path.toStdString(), made->text)) return false;
        dumps_.push_back(path);
    }
    return true;
}

// A trailer of its own for every import: four characters of 0-9 and A-Z.
QString trailer_of(int number) {
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString trailer;
    for (int i = 0; i < 4; ++i, number /= 36) trailer.prepend(QLatin1Char(digits[number % 36]));
    return trailer;
}

Finished Soak::import(int importer, const QString& trailer) {
    return run(
        QStringLiteral(QUARVO_BINARY),
        QStringList{"import", dumps_[static_cast<std::size_t>(importer)], "--location", "Elm Rd",
                    "--direction", "North", "--zone", "School", "--trailer", trailer} +
            where());
}

void Soak::record(const std::string& command, const Finished& finished) {
    const std::string kind = failure_kind(finished);
    const std::lock_guard lock(held_);
    samples_.push_back({command, finished.seconds, kind});
    if (!kind.empty() && !example_.contains(kind))
        example_[kind] = finished.err.substr(0, finished.err.find('\n'));
}

void Soak::import_loop(int importer) {
    while (std::chrono::steady_clock::now() < deadline_) {
        const QString trailer = trailer_of(next_++);
        const Finished finished = import(importer, trailer);
        record("quarvo import", finished);
        if (finished.status != 0) continue;
        const std::lock_guard lock(held_);
        told_stored_["060901-" + trailer.toStdString()] =
            finished.out.substr(0, finished.out.find(' '));
    }
}

// `count` batches among those told stored, at random.
std::vector<std::string> Soak::pick(std::size_t count) {
    static thread_local std::mt19937 random(std::random_device{}());
    const std::lock_guard lock(held_);
    std::vector<std::string> picked;
    for (std::size_t i = 0; i < count; ++i) {
        auto at = told_stored_.begin();
        std::advance(
            at, std::uniform_int_distribution<std::size_t>(0, told_stored_.size() - 1)(random));
        picked.push_back(at->first);
    }
    return picked;
}

void Soak::read_loop(int reader) {
    const QString quarvo = QStringLiteral(QUARVO_BINARY);
    for (int turn = reader; std::chrono::steady_clock::now() < deadline_; ++turn) {
        switch (turn % 3) {
            case 0:
                record("quarvo report",
                       run(quarvo,
                           QStringList{"report", QString::fromStdString(pick(1)[0])} + where()));
                break;
            case 1: {
                const auto two = pick(2);
                record("quarvo compare",
                       run(quarvo, QStringList{"compare", QString::fromStdString(two[0]),
                                               QString::fromStdString(two[1])} +
                                       where()));
                break;
            }
            default:
                record("the window's list",
                       run(QCoreApplication::applicationFilePath(), QStringList{"list"} + where()));
        }
    }
}

// The surveys told stored, and those of them found whole: the Header row, the Summary row and
// every vehicle row told.
std::pair<long, long> Soak::verify() const {
    const long told = static_cast<long>(told_stored_.size());
    const auto location = database_location(options_.data_dir, options_.database);
    if (!location) return {told, 0};
    auto connection = Connection::open(*location);
    if (!connection) {
        std::fprintf(stderr, "%s\n", connection.error().message().c_str());
        return {told, 0};
    }
    std::map<std::string, std::string> vehicles;
    std::set<std::string> headers, summaries;
    const auto read = [&](const char* select, auto&& add) {
        auto rows = Query::run(*connection, QString::fromLatin1(select));
        if (!rows) return;
        const Query::Column batch = rows->column("b");
        const Query::Column n = rows->column("n");
        while (rows->next()) add(rows->text(batch).value_or(""), rows->text(n).value_or(""));
        (void)rows->finish();
    };
    read("SELECT \"Batch_Number\" AS \"b\", count(*) AS \"n\" FROM \"Veh_Data\" GROUP BY 1",
         [&](const std::string& b, const std::string& n) { vehicles[b] = n; });
    read("SELECT \"Batch_Number\" AS \"b\", count(*) AS \"n\" FROM \"Header\" GROUP BY 1",
         [&](const std::string& b, const std::string& n) {
             if (n == "1") headers.insert(b);
         });
    read("SELECT \"Batch_Number\" AS \"b\", count(*) AS \"n\" FROM \"Summary\" GROUP BY 1",
         [&](const std::string& b, const std::string& n) {
             if (n == "1") summaries.insert(b);
         });
    long found = 0;
    for (const auto& [batch, records] : told_stored_) {
        const bool whole = headers.contains(batch) && summaries.contains(batch) &&
                           vehicles.contains(batch) && vehicles.at(batch) == records;
        found += whole;
        if (!whole) std::fprintf(stderr, "missing or not whole: %s\n", batch.c_str());
    }
    return {told, found};
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

void Soak::print_table(long told, long found) const {
    const bool postgres = !options_.database.isEmpty();
    std::printf("\n%s, %g minutes, %d importing and %d reading processes, %d records a dump\n\n",
                postgres ? "PostgreSQL" : "SQLite", options_.minutes, options_.importers,
                options_.readers, options_.records);
    std::printf("| command | runs | failures | p50 | p99 |\n|---|---|---|---|---|\n");
    for (const char* command :
         {"quarvo import", "quarvo report", "quarvo compare", "the window's list"}) {
        std::vector<double> times;
        std::map<std::string, int> failures;
        for (const Sample& s : samples_) {
            if (s.command != command) continue;
            times.push_back(s.seconds);
            if (!s.failure.empty()) ++failures[s.failure];
        }
        std::string kinds;
        for (const auto& [kind, n] : failures)
            kinds += (kinds.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
        std::printf("| %s | %zu | %s | %.2f s | %.2f s |\n", command, times.size(),
                    kinds.empty() ? "none" : kinds.c_str(), percentile(times, 0.5),
                    percentile(times, 0.99));
    }
    std::printf("\nsurveys told stored: %ld; found whole: %ld; missing: %ld\n", told, found,
                told - found);
    for (const auto& [kind, message] : example_)
        std::printf("a failure \"%s\": %s\n", kind.c_str(), message.c_str());
}

int Soak::run_all() {
    if (!scratch_.isValid() || !make_dumps()) {
        std::fprintf(stderr, "the dumps could not be made\n");
        return 2;
    }
    // Two surveys before the clock starts, for the readers to begin with.
    deadline_ = std::chrono::steady_clock::now() + std::chrono::hours(1);
    for (int i = 0; i < 2; ++i) {
        const QString trailer = trailer_of(next_++);
        const Finished first = import(i % options_.importers, trailer);
        if (first.status != 0) {
            std::fprintf(stderr, "the first imports failed: %s", first.err.c_str());
            return 2;
        }
        told_stored_["060901-" + trailer.toStdString()] = first.out.substr(0, first.out.find(' '));
    }
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::milliseconds(static_cast<long>(options_.minutes * 60000));
    std::vector<std::thread> processes;
    for (int i = 0; i < options_.importers; ++i)
        processes.emplace_back([this, i] { import_loop(i); });
    for (int i = 0; i < options_.readers; ++i) processes.emplace_back([this, i] { read_loop(i); });
    for (std::thread& process : processes) process.join();
    const auto [told, found] = verify();
    print_table(told, found);
    return told == found ? 0 : 1;
}

// The window's list of stored surveys, read as the window reads it.
int list(const Options& options) {
    auto location = database_location(options.data_dir, options.database);
    if (!location) return 2;
    auto surveys = stored_surveys(*location);
    if (!surveys) {
        std::fprintf(stderr, "%s\n", surveys.error().message().c_str());
        return 2;
    }
    std::printf("%zu stored surveys\n", surveys->size());
    return 0;
}

}  // namespace
}  // namespace quarvo

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption minutes("minutes", "How long, in minutes.", "M", "10");
    const QCommandLineOption importers("importers", "Importing processes.", "N", "8");
    const QCommandLineOption readers("readers", "Reading processes.", "N", "4");
    const QCommandLineOption records("records", "Vehicle records a dump.", "N", "2000");
    const QCommandLineOption data_dir("data-dir", "The data folder.", "DIR");
    const QCommandLineOption database("database", "A PostgreSQL database.", "URL");
    parser.addOptions({minutes, importers, readers, records, data_dir, database});
    parser.addPositionalArgument("list", "Print the count of the window's list and end.");
    parser.process(app);
    quarvo::Options options;
    options.minutes = parser.value(minutes).toDouble();
    options.importers = std::max(1, parser.value(importers).toInt());
    options.readers = parser.value(readers).toInt();
    options.records = parser.value(records).toInt();
    options.database = parser.value(database);
    QTemporaryDir own;
    options.data_dir = parser.isSet(data_dir) ? parser.value(data_dir) : own.path();
    if (parser.positionalArguments().value(0) == QLatin1String("list"))
        return quarvo::list(options);
    return quarvo::Soak(options).run_all();
}
