#include <QCommandLineOption>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/output_paths.h"
#include "app/period_options.h"
#include "database/database_location.h"
#include "report/compare_exports.h"
#include "report/compare_json.h"
#include "report/compare_surveys.h"
#include "report/compare_xlsx.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "compare",
    .description =
        "Two stored surveys at one site, before against after: both surveys' figures side by side "
        "for all vehicles and each direction, the differences (after minus before) of the mean "
        "speed with its 95 % interval (Welch's t interval), of p50 and p85 with theirs (from the "
        "order statistics of each survey), and of the share over the posted limit with its 95 % "
        "interval (Newcombe's hybrid score interval), each share against its own survey's limit; "
        "and both speed histograms as shares.\n"
        "Without --pdf, --csv or --xlsx the comparison is printed as JSON. --from, --to, --hours "
        "and --days compare the vehicles of a study period only, the same in both surveys.\n"
        "Exit status: 0 written, 1 a batch is not stored or an option's value is refused, 2 a "
        "database or file failure.",
    .usage =
        "quarvo compare BATCH_BEFORE BATCH_AFTER [--pdf FILE] [--csv FILE] [--xlsx FILE] "
        "[--from WHEN] [--to WHEN] [--hours WINDOWS] [--days DAYS] [--data-dir DIR] "
        "[--database URL]"};

struct CompareCommandLine : CommandLine {
    QCommandLineOption pdf{"pdf", "Write the comparison as a PDF to FILE.", "FILE"};
    QCommandLineOption csv{"csv", "Write the comparison's figures as CSV to FILE.", "FILE"};
    QCommandLineOption xlsx{"xlsx",
                            "Write the comparison as a workbook to FILE: both surveys, the "
                            "figures side by side with the differences and their intervals, and "
                            "both histograms, with the spreadsheet's own chart of them.",
                            "FILE"};
    PeriodOptions period;

    CompareCommandLine() : CommandLine(command_text) {
        add_argument("BATCH_BEFORE", "The batch number of the survey before.");
        add_argument("BATCH_AFTER", "The batch number of the survey after.");
        add_options({pdf, csv, xlsx});
        add_options(period.options());
        add_database_options();
    }

    bool usable() const { return !given_empty(pdf) && !given_empty(csv) && !given_empty(xlsx); }

    bool writes_files() const { return is_set(pdf) || is_set(csv) || is_set(xlsx); }

    // The files asked for, which must be as many files.
    std::vector<OutputFile> outputs() const {
        std::vector<OutputFile> files;
        if (is_set(pdf)) files.push_back({QStringLiteral("--pdf FILE"), value(pdf)});
        if (is_set(csv)) files.push_back({QStringLiteral("--csv FILE"), value(csv)});
        if (is_set(xlsx)) files.push_back({QStringLiteral("--xlsx FILE"), value(xlsx)});
        return files;
    }
};

ExitStatus write_files(const CompareCommandLine& line, const SurveyComparison& comparison) {
    const QString what = QStringLiteral("The comparison of batch ") +
                         from_latin1(comparison.before.batch) + QStringLiteral(" and batch ") +
                         from_latin1(comparison.after.batch);
    if (line.is_set(line.pdf)) {
        const QString path = line.value(line.pdf);
        if (auto written = write_comparison_pdf(comparison, path); !written)
            return told(ExitStatus::Failed, written.error());
        print(stdout, what + QStringLiteral(" is saved as ") + QDir::toNativeSeparators(path) +
                          QLatin1Char('.'));
    }
    if (line.is_set(line.csv)) {
        const QString path = line.value(line.csv);
        if (auto written = write_comparison_csv(comparison, path); !written)
            return told(ExitStatus::Failed, written.error());
        print(stdout, what + QStringLiteral(": its figures are saved as ") +
                          QDir::toNativeSeparators(path) + QLatin1Char('.'));
    }
    if (line.is_set(line.xlsx)) {
        const QString path = line.value(line.xlsx);
        if (auto written = write_comparison_workbook(comparison, path); !written)
            return told(ExitStatus::Failed, written.error());
        print(stdout, what + QStringLiteral(" is saved as a workbook, ") +
                          QDir::toNativeSeparators(path) + QLatin1Char('.'));
    }
    return ExitStatus::Done;
}

}  // namespace

ExitStatus run_compare(int argc, char** argv) {
    paint_offscreen_unless_chosen();
    QGuiApplication app(argc, argv);
    CompareCommandLine line;
    if (auto parsed = line.read([&] { return line.usable(); }); !parsed) return parsed.error();
    const auto before = line.batch(0);
    if (!before) return before.error();
    const auto after = line.batch(1);
    if (!after) return after.error();
    if (const auto refused = same_file_refusal(line.outputs()))
        return told(ExitStatus::Failed, *refused);
    auto period = line.period.read(line.parser());
    if (!period) {
        print_utf8(stderr, period.error());
        return ExitStatus::Refused;
    }

    const auto where = line.database();
    if (!where) return where.error();
    auto comparison = load_comparison(*where, *before, *after, *period);
    if (!comparison)
        return told(comparison.error().problem == ReportProblem::NotStored ? ExitStatus::Refused
                                                                           : ExitStatus::Failed,
                    comparison.error().message);
    if (!line.writes_files()) {
        if (const auto failed = write_standard_output(comparison_json(*comparison)))
            return told(ExitStatus::Failed,
                        "The comparison of batch " + *before + " and batch " + *after +
                            " cannot be written to standard output: " + *failed + ".");
        return ExitStatus::Done;
    }
    return write_files(line, *comparison);
}

}  // namespace quarvo
