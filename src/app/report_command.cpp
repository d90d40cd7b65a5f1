#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "database/database_location.h"
#include "dump/latin1.h"
#include "report/report_csv.h"
#include "report/report_json.h"
#include "report/report_pdf.h"
#include "report/report_store.h"

namespace quarvo {
namespace {

// Exit statuses: written; the batch is not stored; a database or file failure.
constexpr int written_status = 0;
constexpr int not_stored_status = 1;
constexpr int failed_status = 2;

std::string latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

std::string shown(const QString& path) {
    return latin1(QDir::toNativeSeparators(path));
}

}  // namespace

int run_report(int argc, char** argv) {
    // Painting the PDF needs a GUI platform, and a headless command must not need a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The survey report of a stored batch: its figures by direction (percentile speeds by "
        "nearest rank, the pace, the share over the posted limit and in each band), its speed "
        "histogram, its hourly volume and its stored survey summary.\n"
        "Without --pdf or --csv the figures are printed as JSON.\n"
        "Exit status: 0 written, 1 the batch is not stored, 2 a database or file failure.");
    parser.addHelpOption();
    parser.addPositionalArgument("report", "The command.");
    parser.addPositionalArgument("BATCH", "The batch number, such as 060901-A.");
    const QCommandLineOption pdf("pdf", "Write the report as a PDF to FILE.", "FILE");
    const QCommandLineOption csv("csv",
                                 "Write the batch's vehicle records as CSV to FILE, and the "
                                 "report's figures beside it, \"-figures\" before the extension "
                                 "(survey.csv and survey-figures.csv).",
                                 "FILE");
    const QCommandLineOption data_dir = data_dir_option();
    const QCommandLineOption database = database_option();
    parser.addOptions({pdf, csv, data_dir, database});
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return failed_status;
    }
    if (parser.isSet("help")) parser.showHelp(0);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2 || (parser.isSet(pdf) && parser.value(pdf).isEmpty()) ||
        (parser.isSet(csv) && parser.value(csv).isEmpty())) {
        std::fprintf(stderr,
                     "usage: quarvo report BATCH [--pdf FILE] [--csv FILE] [--data-dir DIR] "
                     "[--database URL]\n");
        return failed_status;
    }
    const std::string batch = latin1(positional[1]);

    auto where = database_location(parser.value(data_dir), parser.value(database));
    if (!where) {
        print(stderr, where.error().message());
        return failed_status;
    }
    auto report = load_survey_report(*where, batch);
    if (!report) {
        print(stderr, report.error().message);
        return report.error().problem == ReportProblem::NotStored ? not_stored_status
                                                                  : failed_status;
    }

    if (!parser.isSet(pdf) && !parser.isSet(csv)) {
        const std::string json = report_json(*report);
        std::fwrite(json.data(), 1, json.size(), stdout);
        return written_status;
    }
    if (parser.isSet(pdf)) {
        const QString path = parser.value(pdf);
        if (auto written = write_report_pdf(*report, path); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, "The report of batch " + batch + " is saved as " + shown(path) + ".");
    }
    if (parser.isSet(csv)) {
        const QString path = parser.value(csv);
        auto records = write_records_csv(*where, batch, path);
        if (!records) {
            print(stderr, records.error());
            return failed_status;
        }
        const QString figures = figures_csv_path(path);
        if (auto written = write_figures_csv(*report, figures); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout, std::to_string(*records) + " vehicle records of batch " + batch +
                          " are saved as " + shown(path) + ", the figures as " + shown(figures) +
                          ".");
    }
    return written_status;
}

}  // namespace quarvo
