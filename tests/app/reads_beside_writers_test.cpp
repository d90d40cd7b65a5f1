// Reads racing writers, run as a script runs them: `quarvo report`, `compare`, `export` and `dump`
// read a survey again and again while another process corrects its posted limit over and over,
// or deletes it and stores it again. Each read is of one snapshot of the database, so whatever
// it prints agrees with itself: the header with its corrections and its summary, the summary with
// the rows counted, the survey whole with its raw dump, or else the survey is not stored.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/stored_surveys.h"
#include "tests/file_bytes.h"

namespace quarvo {
namespace {

using testing_support::CommandRun;
using testing_support::file_bytes;
using testing_support::StoredSurveys;

constexpr const char* batch = "060901-A";
constexpr const char* other_batch = "060901-B";

std::string text(const QJsonValue& value) {
    return value.toString().toStdString();
}

// What of one survey's report contradicts the rest of it; empty when nothing does. `vehicles`
// is the number of rows stored, when the survey's rows are known not to change.
std::string contradiction(const QJsonObject& report, long vehicles = -1) {
    if (report.isEmpty()) return "no report";
    if (report.value("nothing_to_report").toBool()) return "nothing to report";
    const std::string posted = text(report["header"].toObject()["Violation_Alert"]);
    const QJsonArray corrections = report["corrections"].toArray();
    for (qsizetype i = corrections.size() - 1; i >= 0; --i) {
        const QJsonObject correction = corrections[i].toObject();
        if (text(correction["field"]) != "Violation_Alert") continue;
        if (text(correction["new"]) != posted)
            return "the header's posted limit " + posted + " beside its last correction to " +
                   text(correction["new"]);
        break;
    }
    if (report["posted_limit"].toInt() != QString::fromStdString(posted).toInt())
        return "the posted limit " + std::to_string(report["posted_limit"].toInt()) +
               " beside the header's " + posted;
    const QJsonObject summary = report["stored_summary"].toObject();
    if (summary.isEmpty()) return "no stored summary";
    if (text(summary["Posted_Limit"]) != posted)
        return "the summary's posted limit " + text(summary["Posted_Limit"]) +
               " beside the header's " + posted;
    const long counted = report["groups"].toArray()[0].toObject()["vehicles"].toInt();
    if (std::to_string(counted) != text(summary["Total_Vehicles"]))
        return std::to_string(counted) + " vehicles counted beside the summary's " +
               text(summary["Total_Vehicles"]);
    if (vehicles >= 0 && counted != vehicles)
        return std::to_string(counted) + " vehicles counted of " + std::to_string(vehicles);
    if (report["download"].isNull()) return "no raw dump";
    return {};
}

// What a read knows of the survey it reads.
struct Reading {
    std::function<CommandRun(const QStringList&)> quarvo;
    QString scratch;    // a path of its own for the files it writes, without an extension
    long vehicles = 0;  // the rows stored
    std::string dump;   // the raw dump as stored
};

// One read: the command, and what of its outcome contradicts itself, empty when nothing does.
struct ReadCase {
    const char* name;
    std::function<std::string(const Reading&)> read;
};

class ReadsBesideWriters : public StoredSurveys {
  protected:
    void SetUp() override {
        StoredSurveys::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Enough rows that a read takes a while, and a writer may commit in the middle of it.
        sign::DumpOptions options;
        options.seed = 11;
        options.records = 20000;
        options.mean_gap = 20;
        ASSERT_TRUE(
            save_survey_log(dump_path_.toStdString(), sign::generate_dump(options).value().text)
                .ok());
        ASSERT_NO_FATAL_FAILURE(import("A"));
        ASSERT_NO_FATAL_FAILURE(import("B"));
        vehicles_ = count("Veh_Data", batch);
        ASSERT_GT(vehicles_, 10000);
        const CommandRun dumped = quarvo({"dump", batch});
        ASSERT_EQ(dumped.status, 0) << dumped.err;
        dump_ = dumped.out;
    }

    // `write` over and over on a thread of its own while each of `reads` runs over and over on
    // one of its own for `racing`; the contradictions found, a line each, and the count of reads.
    std::vector<std::string> race(const std::function<void()>& write,
                                  const std::vector<ReadCase>& reads,
                                  std::chrono::milliseconds racing, int& count) {
        std::atomic<bool> done{false};
        std::mutex found_lock;
        std::vector<std::string> found;
        std::atomic<int> counted{0};
        std::thread writer([&] {
            while (!done) write();
        });
        std::vector<std::thread> readers;
        for (std::size_t r = 0; r < reads.size(); ++r)
            readers.emplace_back([&, r] {
                const Reading reading{
                    [this](const QStringList& arguments) { return quarvo(arguments); },
                    db().folder() + QStringLiteral("/read%1").arg(r), vehicles_, dump_};
                const auto until = std::chrono::steady_clock::now() + racing;
                while (std::chrono::steady_clock::now() < until) {
                    const std::string problem = reads[r].read(reading);
                    ++counted;
                    if (problem.empty()) continue;
                    const std::lock_guard held(found_lock);
                    found.push_back(std::string(reads[r].name) + ": " + problem);
                }
            });
        for (std::thread& reader : readers) reader.join();
        done = true;
        writer.join();
        count = counted;
        return found;
    }

    long vehicles_ = 0;
    std::string dump_;
};

QJsonObject json_of(const CommandRun& run) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// A read of a survey that may be deleted meanwhile: stored whole, or not stored at all.
std::string not_stored_or(const CommandRun& run, const std::function<std::string()>& whole) {
    if (run.status == 1 &&
        run.err == "Batch " + std::string(batch) + " is not stored in the survey database.\n")
        return {};
    if (run.status != 0) return "exit " + std::to_string(run.status) + ": " + run.err;
    return whole();
}

long lines_of(const QString& path) {
    const std::string bytes = file_bytes(path.toStdString());
    return static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
}

const ReadCase report_read{"report", [](const Reading& r) {
                               const CommandRun run = r.quarvo({"report", batch});
                               return not_stored_or(
                                   run, [&] { return contradiction(json_of(run), r.vehicles); });
                           }};

// A comparison's sides hold their figures only: each has every vehicle of its survey.
std::string side_contradiction(const QJsonObject& side, long vehicles) {
    const long counted = side["groups"].toArray()[0].toObject()["vehicles"].toInt();
    if (counted == vehicles) return {};
    return text(side["batch"]) + ": " + std::to_string(counted) + " vehicles of " +
           std::to_string(vehicles);
}

const ReadCase compare_read{
    "compare", [](const Reading& r) {
        const CommandRun run = r.quarvo({"compare", batch, other_batch});
        return not_stored_or(run, [&] {
            const QJsonObject both = json_of(run);
            const std::string before = side_contradiction(both["before"].toObject(), r.vehicles);
            return before.empty() ? side_contradiction(both["after"].toObject(), r.vehicles)
                                  : before;
        });
    }};

// The records file holds every row of the survey, and the figures file the same vehicles.
const ReadCase report_csv_read{
    "report --csv", [](const Reading& r) {
        const CommandRun run = r.quarvo({"report", batch, "--csv", r.scratch + ".csv"});
        return not_stored_or(run, [&]() -> std::string {
            const long rows = lines_of(r.scratch + ".csv") - 1;
            if (rows != r.vehicles)
                return std::to_string(rows) + " records of " + std::to_string(r.vehicles);
            const std::string figures = file_bytes((r.scratch + "-figures.csv").toStdString());
            if (figures.find("Figures,Vehicles,all," + std::to_string(r.vehicles) + ",") ==
                std::string::npos)
                return "figures of other than " + std::to_string(r.vehicles) + " vehicles";
            return {};
        });
    }};

const ReadCase export_read{
    "export --vehicles", [](const Reading& r) {
        const CommandRun run =
            r.quarvo({"export", batch, "--vehicles", "--csv", r.scratch + "-export.csv"});
        return not_stored_or(run, [&]() -> std::string {
            const long rows = lines_of(r.scratch + "-export.csv") - 1;
            if (rows == r.vehicles) return {};
            return std::to_string(rows) + " vehicles of " + std::to_string(r.vehicles);
        });
    }};

const ReadCase dump_read{"dump", [](const Reading& r) {
                             const CommandRun run = r.quarvo({"dump", batch});
                             return not_stored_or(run, [&]() -> std::string {
                                 if (run.out == r.dump) return {};
                                 return "a dump of " + std::to_string(run.out.size()) + " bytes";
                             });
                         }};

TEST_P(ReadsBesideWriters, AReportBesideEditsOfItsHeaderAgreesWithItself) {
    bool high = false;
    const auto edit = [&] {
        high = !high;
        const CommandRun run = quarvo({"edit", batch, "--posted", high ? "054" : "035"});
        EXPECT_EQ(run.status, 0) << run.err;
    };
    int reads = 0;
    const std::vector<std::string> found =
        race(edit, {report_read, report_read, report_read}, std::chrono::milliseconds(2500), reads);
    EXPECT_GT(reads, 5);
    EXPECT_TRUE(found.empty()) << found.size() << " of " << reads << " reads contradict "
                               << "themselves, the first: " << found.front();
}

TEST_P(ReadsBesideWriters, AReadBesideADeletionHasTheSurveyWholeOrSaysItIsNotStored) {
    bool stored = true;
    const auto delete_and_store = [&] {
        if (stored) {
            const CommandRun run = quarvo({"delete", batch, "--yes"});
            EXPECT_EQ(run.status, 0) << run.err;
        } else {
            ASSERT_NO_FATAL_FAILURE(import("A"));
        }
        stored = !stored;
    };
    int reads = 0;
    const std::vector<std::string> found =
        race(delete_and_store,
             {report_read, report_read, report_csv_read, export_read, dump_read, compare_read},
             std::chrono::milliseconds(4000), reads);
    EXPECT_GT(reads, 5);
    EXPECT_TRUE(found.empty()) << found.size() << " of " << reads << " reads contradict "
                               << "themselves, the first: " << found.front();
}

QUARVO_ON_EACH_ENGINE(ReadsBesideWriters);

}  // namespace
}  // namespace quarvo
