// Surveys whose vehicles stand far apart on their clock, made by the sign simulator's generator,
// imported and reported by the built program: every file it writes and the memory it takes grow
// with the vehicles, not with the clock. Each command runs as a child of its own, its peak
// resident memory read from the kernel when it ends, against the same command on a survey of a
// few vehicles (the program and its libraries).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>
#include <vector>

#include "dump/survey_log.h"
#include "tests/case_name.h"
#include "tests/test_paths.h"
#include "tools/dump_generator.h"

namespace quarvo {
namespace {

struct ChildRun {
    int status = -1;
    long peak_kb = 0;  // the child's largest resident set
};

// Runs the program with standard output into `out`, standard error dropped.
ChildRun run_child(const std::vector<std::string>& arguments, const std::string& out) {
    const std::string program = testing_support::test_path("QUARVO_BINARY");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Freed memory is given back at once, so that the peak is what the program holds.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options =
            std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        unsetenv("DISPLAY");
        if (freopen(out.c_str(), "w", stdout) == nullptr) _exit(127);
        if (freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_kb = usage.ru_maxrss;
    return run;
}

// The sanitizers give every allocation room of its own around it: what the program holds weighs
// about three times as much under them.
#if defined(__SANITIZE_ADDRESS__)
constexpr long memory_factor = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long memory_factor = 3;
#else
constexpr long memory_factor = 1;
#endif
#else
constexpr long memory_factor = 1;
#endif

// What docs/engineer.md states: above the same command's peak on six vehicles, under 12 KB a
// vehicle for a report or an export, under 300 bytes a vehicle for the import, beside a few
// megabytes of the database's pages and the libraries' tables that do not grow.
constexpr long fixed_kb = 8 * 1024;
constexpr long report_bytes_a_vehicle = 12 * 1024;
constexpr long import_bytes_a_vehicle = 300;

long file_size(const QString& path) {
    return static_cast<long>(QFileInfo(path).size());
}

struct Case {
    const char* name;
    std::size_t records;
    std::uint32_t every;  // seconds from one vehicle to the next
};
QUARVO_PRINT_CASE_BY_NAME(Case)

// Each file under these bytes a vehicle, as docs/engineer.md states.
struct Bound {
    const char* what;
    std::vector<std::string> arguments;  // after the batch
    std::vector<QString> files;          // what it writes, beside standard output
    long bytes_a_vehicle;
};

class SparseClock : public ::testing::TestWithParam<Case> {};

TEST_P(SparseClock, FilesAndMemoryGrowWithTheVehicles) {
    const Case& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string data = folder.filePath("data").toStdString();
    const std::string small_data = folder.filePath("small").toStdString();
    auto save = [&](std::size_t records, const QString& name) {
        sign::DumpOptions options;
        options.records = records;
        options.every = c.every;
        auto dump = sign::generate_dump(options);
        EXPECT_TRUE(dump.ok());
        const std::string path = folder.filePath(name).toStdString();
        EXPECT_TRUE(save_survey_log(path, dump.ok() ? dump->text : std::string()).ok());
        return path;
    };
    const std::string sparse = save(c.records, "sparse.log");
    const std::string small = save(6, "small.log");
    const std::string out = folder.filePath("out.txt").toStdString();
    const auto vehicles = static_cast<long>(c.records) - 4;  // the end marks cut four

    const std::vector<std::string> place = {"--location", "Sparse Road", "--direction",
                                            "North",      "--zone",      "School"};
    auto import = [&](const std::string& dump, const std::string& into) {
        std::vector<std::string> arguments{"import", dump, "--data-dir", into};
        arguments.insert(arguments.end(), place.begin(), place.end());
        return run_child(arguments, out);
    };
    const ChildRun small_import = import(small, small_data);
    ASSERT_EQ(small_import.status, 0);
    const ChildRun sparse_import = import(sparse, data);
    ASSERT_EQ(sparse_import.status, 0);
    // The import keeps the survey's figures without listing its clock hours.
    EXPECT_LE(sparse_import.peak_kb - small_import.peak_kb,
              fixed_kb + memory_factor * vehicles * import_bytes_a_vehicle / 1024)
        << "import of " << vehicles << " vehicles";

    const QString file = folder.filePath("r");
    const Bound bounds[] = {
        {"report (JSON)", {}, {}, 4096},
        {"report --pdf", {"--pdf", (file + ".pdf").toStdString()}, {file + ".pdf"}, 2048},
        {"report --csv",
         {"--csv", (file + ".csv").toStdString()},
         {file + ".csv", file + "-figures.csv"},
         6144},
        {"report --xlsx", {"--xlsx", (file + ".xlsx").toStdString()}, {file + ".xlsx"}, 1024},
        {"export --intervals 1",
         {"--intervals", "1", "--csv", (file + "-1.csv").toStdString()},
         {file + "-1.csv"},
         10240},
    };
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.what);
        const std::string command = bound.what[0] == 'e' ? "export" : "report";
        std::vector<std::string> arguments{command, "060901-A"};
        arguments.insert(arguments.end(), bound.arguments.begin(), bound.arguments.end());
        std::vector<std::string> small_arguments = arguments;
        arguments.insert(arguments.end(), {"--data-dir", data});
        small_arguments.insert(small_arguments.end(), {"--data-dir", small_data});
        const ChildRun base = run_child(small_arguments, out);
        ASSERT_EQ(base.status, 0);
        const ChildRun run = run_child(arguments, out);
        ASSERT_EQ(run.status, 0);
        long written = bound.files.empty() ? file_size(QString::fromStdString(out)) : 0;
        for (const QString& f : bound.files) written += file_size(f);
        EXPECT_LE(written, bound.bytes_a_vehicle * vehicles) << written << " bytes";
        EXPECT_LE(run.peak_kb - base.peak_kb,
                  fixed_kb + memory_factor * vehicles * report_bytes_a_vehicle / 1024)
            << run.peak_kb << " kB";
    }
}

INSTANTIATE_TEST_SUITE_P(Surveys, SparseClock,
                         ::testing::Values(Case{"EveryFortySevenHours", 2000, 169200},
                                           Case{"EveryHourForTwoYears", 17560, 3600}),
                         testing_support::CaseName());

}  // namespace
}  // namespace quarvo
