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
#include "database/read_snapshot.h"
#include "report/report_csv.h"
#include "report/report_json.h"
#include "report/report_pdf.h"
#include "report/report_store.h"
#include "report/report_xlsx.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

constexpr CommandText command_text{
    .command = "report",
    .description =
        "The survey report of a stored batch: its figures by direction (percentile speeds by "
        "nearest rank, the pace, the share over the posted limit and in each band), the speeds of "
        "each clock hour, the days with the average daily traffic and the average day, its speed "
        "histogram, its hourly volume and its stored survey summary.\n"
        "Without --pdf, --csv or --xlsx the figures are printed as JSON. --from, --to, --hours "
        "and --days make every figure that of a study period, such as school days from 07:00 to "
        "09:00 (--days weekdays --hours 07:00-09:00); the stored survey summary stays that of the "
        "whole survey.\n"
        "Exit status: 0 written, 1 the batch is not stored or an option's value is refused, 2 a "
        "database or file failure.",
    .usage =
        "quarvo report BATCH [--pdf FILE] [--csv FILE] [--xlsx FILE] [--from WHEN] "
        "[--to WHEN] [--hours WINDOWS] [--days DAYS] [--data-dir DIR] [--database URL]"};

struct ReportCommandLine : CommandLine {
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
    PeriodOptions period;

    ReportCommandLine() : CommandLine(command_text) {
        add_argument("BATCH", "The batch number, such as 060901-A.");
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
        if (is_set(csv)) {
            files.push_back({QStringLiteral("--csv FILE"), value(csv)});
            files.push_back({QStringLiteral("the figures of --csv"), figures_csv_path(value(csv))});
        }
        if (is_set(xlsx)) files.push_back({QStringLiteral("--xlsx FILE"), value(xlsx)});
        return files;
    }
};

// The vehicle records of the CSV and the workbook are read in the report's snapshot, so that the
// files agree with the report whatever a writer does meanwhile.
ExitStatus write_files(const ReportCommandLine& line, const SurveyReport& report,
                       Connection& snapshot) {
    const QString batch = from_latin1(report.batch);
    if (line.is_set(line.pdf)) {
        const QString path = line.value(line.pdf);
        if (auto written = write_report_pdf(report, path); !written)
            return told(ExitStatus::Failed, written.error());
        print(stdout, QStringLiteral("The report of batch ") + batch +
                          QStringLiteral(" is saved as ") + shown(path) + QLatin1Char('.'));
    }
    if (line.is_set(line.csv)) {
        const QString path = line.value(line.csv);
        auto records = write_records_csv(snapshot, report.batch, path);
        if (!records) return told(ExitStatus::Failed, records.error());
        const QString figures = figures_csv_path(path);
        if (auto written = write_figures_csv(report, figures); !written)
            return told(ExitStatus::Failed, written.error());
        print(stdout, QStringLiteral("%1 vehicle records of batch %2 are saved as %3, the "
                                     "figures as %4.")
                          .arg(*records)
                          .arg(batch, shown(path), shown(figures)));
    }
    if (line.is_set(line.xlsx)) {
        const QString path = line.value(line.xlsx);
        if (auto written = write_report_workbook(snapshot, report, path); !written)
            return told(ExitStatus::Failed, written.error());
        print(stdout, QStringLiteral("The workbook of batch ") + batch +
                          QStringLiteral(" is saved as ") + shown(path) + QLatin1Char('.'));
    }
    return ExitStatus::Done;
}

}  // namespace

ExitStatus run_report(int argc, char** argv) {
    paint_offscreen_unless_chosen();
    QGuiApplication app(argc, argv);
    ReportCommandLine line;
    if (auto parsed = line.read([&] { return line.usable(); }); !parsed) return parsed.error();
    const auto batch = line.batch(0);
    if (!batch) return batch.error();
    if (const auto refused = same_file_refusal(line.outputs()))
        return told(ExitStatus::Failed, *refused);
    if (line.is_set(line.csv)) {
        if (const auto refused = records_path_refusal(line.value(line.csv)))
            return told(ExitStatus::Failed, *refused);
    }
    auto period = line.period.read(line.parser());
    if (!period) {
        print_utf8(stderr, period.error());
        return ExitStatus::Refused;
    }

    const auto where = line.database();
    if (!where) return where.error();
    auto snapshot = ReadSnapshot::open(*where);
    if (!snapshot) return told(ExitStatus::Failed, snapshot.error().message());
    auto report = load_survey_report(snapshot->connection(), *batch, *period);
    if (!report)
        return told(report.error().problem == ReportProblem::NotStored ? ExitStatus::Refused
                                                                       : ExitStatus::Failed,
                    report.error().message);
    if (!line.writes_files()) {
        if (const auto failed = write_standard_output(report_json(*report)))
            return told(ExitStatus::Failed,
                        "The report of batch " + *batch +
                            " cannot be written to standard output: " + *failed + ".");
        return ExitStatus::Done;
    }
    return write_files(line, *report, snapshot->connection());
}

}  // namespace quarvo
