#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <string>

#include "app/batch_argument.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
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

// Exit statuses, as quarvo report has them: written; a batch is not stored; a failure.
constexpr int written_status = 0;
constexpr int not_stored_status = 1;
constexpr int refused_status = 1;
constexpr int failed_status = 2;

struct CompareCommandLine {
    QCommandLineParser parser;
    QCommandLineOption pdf{"pdf", "Write the comparison as a PDF to FILE.", "FILE"};
    QCommandLineOption csv{"csv", "Write the comparison's figures as CSV to FILE.", "FILE"};
    QCommandLineOption xlsx{"xlsx",
                            "Write the comparison as a workbook to FILE: both surveys, the "
                            "figures side by side with the differences and their intervals, and "
                            "both histograms, with the spreadsheet's own chart of them.",
                            "FILE"};
    QCommandLineOption data_dir = data_dir_option();
    QCommandLineOption database = database_option();
    PeriodOptions period;

    CompareCommandLine() {
        parser.setApplicationDescription(
            "Two stored surveys at one site, before against after: both surveys' figures side "
            "by side for all vehicles and each direction, the differences (after minus before) "
            "of the mean speed with its 95 % interval (Welch's t interval), of p50 and p85 with "
            "theirs (from the order statistics of each survey), and of the share over the posted "
            "limit with its 95 % interval (Newcombe's hybrid score interval), each share against "
            "its own survey's limit; and both speed histograms as shares.\n"
            "Without --pdf, --csv or --xlsx the comparison is printed as JSON. --from, --to, "
            "--hours "
            "and --days compare the vehicles of a study period only, the same in both "
            "surveys.\n"
            "Exit status: 0 written, 1 a batch is not stored or an option's value is refused, 2 "
            "a database or file failure.");
        add_help_and_version(parser);
        parser.addPositionalArgument("compare", "The command.");
        parser.addPositionalArgument("BATCH_BEFORE", "The batch number of the survey before.");
        parser.addPositionalArgument("BATCH_AFTER", "The batch number of the survey after.");
        parser.addOptions({pdf, csv, xlsx});
        period.add_to(parser);
        parser.addOptions({data_dir, database});
    }

    bool usable() const {
        return parser.positionalArguments().size() == 3 &&
               !(parser.isSet(pdf) && parser.value(pdf).isEmpty()) &&
               !(parser.isSet(csv) && parser.value(csv).isEmpty()) &&
               !(parser.isSet(xlsx) && parser.value(xlsx).isEmpty());
    }

    bool writes_files() const {
        return parser.isSet(pdf) || parser.isSet(csv) || parser.isSet(xlsx);
    }
};

int write_files(const CompareCommandLine& line, const SurveyComparison& comparison) {
    const QString what = QStringLiteral("The comparison of batch ") +
                         from_latin1(comparison.before.batch) + QStringLiteral(" and batch ") +
                         from_latin1(comparison.after.batch);
    if (line.parser.isSet(line.pdf)) {
        const QString path = line.parser.value(line.pdf);
        if (auto written = write_comparison_pdf(comparison, path); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, what + QStringLiteral(" is saved as ") + QDir::toNativeSeparators(path) +
                          QLatin1Char('.'));
    }
    if (line.parser.isSet(line.csv)) {
        const QString path = line.parser.value(line.csv);
        if (auto written = write_comparison_csv(comparison, path); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, what + QStringLiteral(": its figures are saved as ") +
                          QDir::toNativeSeparators(path) + QLatin1Char('.'));
    }
    if (line.parser.isSet(line.xlsx)) {
        const QString path = line.parser.value(line.xlsx);
        if (auto written = write_comparison_workbook(comparison, path); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, what + QStringLiteral(" is saved as a workbook, ") +
                          QDir::toNativeSeparators(path) + QLatin1Char('.'));
    }
    return written_status;
}

}  // namespace

int run_compare(int argc, char** argv) {
    // Painting the PDF needs a GUI platform, and a headless command must not need a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CompareCommandLine line;
    if (!read_arguments(line.parser, app.arguments())) return failed_status;
    if (!line.usable()) {
        std::fprintf(stderr,
                     "usage: quarvo compare BATCH_BEFORE BATCH_AFTER [--pdf FILE] [--csv FILE] "
                     "[--xlsx FILE] [--from WHEN] [--to WHEN] [--hours WINDOWS] [--days DAYS] "
                     "[--data-dir DIR] [--database URL]\n");
        return failed_status;
    }
    std::vector<std::string> batches;
    for (const QString& given : line.parser.positionalArguments().mid(1)) {
        auto batch = batch_argument(given);
        if (!batch) {
            print(stderr, batch.error());
            return not_stored_status;
        }
        batches.push_back(std::move(batch).value());
    }
    std::vector<OutputFile> outputs;
    if (line.parser.isSet(line.pdf))
        outputs.push_back({QStringLiteral("--pdf FILE"), line.parser.value(line.pdf)});
    if (line.parser.isSet(line.csv))
        outputs.push_back({QStringLiteral("--csv FILE"), line.parser.value(line.csv)});
    if (line.parser.isSet(line.xlsx))
        outputs.push_back({QStringLiteral("--xlsx FILE"), line.parser.value(line.xlsx)});
    if (const auto refused = same_file_refusal(outputs)) {
        print(stderr, *refused);
        return failed_status;
    }
    auto period = line.period.read(line.parser);
    if (!period) {
        print_utf8(stderr, period.error());
        return refused_status;
    }
    auto where = command_database(line.parser, line.data_dir, line.database);
    if (!where) {
        print(stderr, where.error());
        return failed_status;
    }
    auto comparison = load_comparison(*where, batches[0], batches[1], *period);
    if (!comparison) {
        print(stderr, comparison.error().message);
        return comparison.error().problem == ReportProblem::NotStored ? not_stored_status
                                                                      : failed_status;
    }
    if (!line.writes_files()) {
        const std::string json = comparison_json(*comparison);
        std::fwrite(json.data(), 1, json.size(), stdout);
        return written_status;
    }
    return write_files(line, *comparison);
}

}  // namespace quarvo
