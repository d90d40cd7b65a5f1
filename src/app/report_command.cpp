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
#include "report/report_csv.h"
#include "report/report_json.h"
#include "report/report_pdf.h"
#include "report/report_store.h"
#include "report/report_xlsx.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Exit statuses: written; the batch is not stored or an option's value is refused; a database or
// file failure.
constexpr int written_status = 0;
constexpr int not_stored_status = 1;
constexpr int refused_status = 1;
constexpr int failed_status = 2;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

struct ReportCommandLine {
    QCommandLineParser parser;
    QCommandLineOption pdf{"pdf", "Write the report as a PDF to FILE.", "FILE"};
    QCommandLineOption csv{"csv",
                           "Write the batch's vehicle records as CSV to FILE, and the report's "
                           "figures beside it, \"-figures\" before the extension (survey.csv and "
                           "survey-figures.csv).",
                           "FILE"};
    QCommandLineOption xlsx{"xlsx",
                            "Write the report as a workbook to FILE: a sheet for each section and "
                            "the vehicle records on the last, numbers as numbers, dates and times "
                            "as dates, and the spreadsheet's own charts.",
                            "FILE"};
    QCommandLineOption data_dir = data_dir_option();
    QCommandLineOption database = database_option();
    PeriodOptions period;

    ReportCommandLine() {
        parser.setApplicationDescription(
            "The survey report of a stored batch: its figures by direction (percentile speeds by "
            "nearest rank, the pace, the share over the posted limit and in each band), the "
            "speeds of each clock hour, the days with the average daily traffic and the average "
            "day, its speed histogram, its hourly volume and its stored survey summary.\n"
            "Without --pdf, --csv or --xlsx the figures are printed as JSON. --from, --to, --hours "
            "and "
            "--days make every figure that of a study period, such as school days from 07:00 to "
            "09:00 (--days weekdays --hours 07:00-09:00); the stored survey summary stays that of "
            "the whole survey.\n"
            "Exit status: 0 written, 1 the batch is not stored or an option's value is refused, "
            "2 a database or file failure.");
        add_help_and_version(parser);
        parser.addPositionalArgument("report", "The command.");
        parser.addPositionalArgument("BATCH", "The batch number, such as 060901-A.");
        parser.addOptions({pdf, csv, xlsx});
        period.add_to(parser);
        parser.addOptions({data_dir, database});
    }

    bool usable() const {
        return parser.positionalArguments().size() == 2 &&
               !(parser.isSet(pdf) && parser.value(pdf).isEmpty()) &&
               !(parser.isSet(csv) && parser.value(csv).isEmpty()) &&
               !(parser.isSet(xlsx) && parser.value(xlsx).isEmpty());
    }

    bool writes_files() const {
        return parser.isSet(pdf) || parser.isSet(csv) || parser.isSet(xlsx);
    }

    // The files asked for, which must be as many files.
    std::vector<OutputFile> outputs() const {
        std::vector<OutputFile> files;
        if (parser.isSet(pdf)) files.push_back({QStringLiteral("--pdf FILE"), parser.value(pdf)});
        if (parser.isSet(csv)) {
            files.push_back({QStringLiteral("--csv FILE"), parser.value(csv)});
            files.push_back(
                {QStringLiteral("the figures of --csv"), figures_csv_path(parser.value(csv))});
        }
        if (parser.isSet(xlsx))
            files.push_back({QStringLiteral("--xlsx FILE"), parser.value(xlsx)});
        return files;
    }
};

int write_files(const ReportCommandLine& line, const SurveyReport& report,
                const DatabaseLocation& where) {
    const QString batch = from_latin1(report.batch);
    if (line.parser.isSet(line.pdf)) {
        const QString path = line.parser.value(line.pdf);
        if (auto written = write_report_pdf(report, path); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, QStringLiteral("The report of batch ") + batch +
                          QStringLiteral(" is saved as ") + shown(path) + QLatin1Char('.'));
    }
    if (line.parser.isSet(line.csv)) {
        const QString path = line.parser.value(line.csv);
        auto records = write_records_csv(where, report.batch, path);
        if (!records) {
            print(stderr, records.error());
            return failed_status;
        }
        const QString figures = figures_csv_path(path);
        if (auto written = write_figures_csv(report, figures); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, QStringLiteral("%1 vehicle records of batch %2 are saved as %3, the "
                                     "figures as %4.")
                          .arg(*records)
                          .arg(batch, shown(path), shown(figures)));
    }
    if (line.parser.isSet(line.xlsx)) {
        const QString path = line.parser.value(line.xlsx);
        if (auto written = write_report_workbook(where, report, path); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, QStringLiteral("The workbook of batch ") + batch +
                          QStringLiteral(" is saved as ") + shown(path) + QLatin1Char('.'));
    }
    return written_status;
}

}  // namespace

int run_report(int argc, char** argv) {
    // Painting the PDF needs a GUI platform, and a headless command must not need a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ReportCommandLine line;
    if (!read_arguments(line.parser, app.arguments())) return failed_status;
    if (!line.usable()) {
        std::fprintf(stderr,
                     "usage: quarvo report BATCH [--pdf FILE] [--csv FILE] [--xlsx FILE] "
                     "[--from WHEN] [--to WHEN] [--hours WINDOWS] [--days DAYS] [--data-dir DIR] "
                     "[--database URL]\n");
        return failed_status;
    }
    const auto batch = batch_argument(line.parser.positionalArguments()[1]);
    if (!batch) {
        print(stderr, batch.error());
        return not_stored_status;
    }
    if (const auto refused = same_file_refusal(line.outputs())) {
        print(stderr, *refused);
        return failed_status;
    }
    if (line.parser.isSet(line.csv)) {
        if (const auto refused = records_path_refusal(line.parser.value(line.csv))) {
            print(stderr, *refused);
            return failed_status;
        }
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
    auto report = load_survey_report(*where, *batch, *period);
    if (!report) {
        print(stderr, report.error().message);
        return report.error().problem == ReportProblem::NotStored ? not_stored_status
                                                                  : failed_status;
    }
    if (!line.writes_files()) {
        const std::string json = report_json(*report);
        std::fwrite(json.data(), 1, json.size(), stdout);
        return written_status;
    }
    return write_files(line, *report, *where);
}

}  // namespace quarvo
