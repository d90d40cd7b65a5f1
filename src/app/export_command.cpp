#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <string>

#include "app/batch_argument.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "database/database_location.h"
#include "report/report_intervals.h"
#include "report/tidy_csv.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Exit statuses, as quarvo report has them: written; the batch is not stored or a value is
// refused; a database or file failure.
constexpr int written_status = 0;
constexpr int refused_status = 1;
constexpr int failed_status = 2;

struct ExportCommandLine {
    QCommandLineParser parser;
    QCommandLineOption intervals{
        "intervals",
        "One row for each interval of MINUTES and each direction (all, +, -, ?): the "
        "interval's start, its vehicles, those measured, their mean, p50 and p85, and those "
        "over the posted limit. The intervals start at midnight and follow one another, so "
        "MINUTES must divide a day (1440): 15 gives :00, :15, :30 and :45.",
        "MINUTES"};
    QCommandLineOption vehicles{"vehicles",
                                "One row for each vehicle in record order: its date and time, "
                                "then its record as stored."};
    QCommandLineOption csv{"csv", "The CSV file to write.", "FILE"};
    QCommandLineOption data_dir = data_dir_option();
    QCommandLineOption database = database_option();

    ExportCommandLine() {
        parser.setApplicationDescription(
            "A stored survey as a CSV file of one shape from its first row to its last, for a "
            "spreadsheet or a script: a heading row, one value a cell, dates and times as ISO "
            "8601 (2001-06-09T14:05), figures by the report's own rules.\n"
            "Exit status: 0 written, 1 the batch is not stored or MINUTES is refused, 2 a "
            "database or file failure.");
        add_help_and_version(parser);
        parser.addPositionalArgument("export", "The command.");
        parser.addPositionalArgument("BATCH", "The batch number, such as 060901-A.");
        parser.addOptions({intervals, vehicles, csv, data_dir, database});
    }

    // One batch, one of --intervals and --vehicles, and a file.
    bool usable() const {
        return parser.positionalArguments().size() == 2 &&
               parser.isSet(intervals) != parser.isSet(vehicles) && parser.isSet(csv) &&
               !parser.value(csv).isEmpty();
    }
};

// "1, 2, 3, ... 720 or 1440".
QString allowed_minutes() {
    QStringList minutes;
    for (int m = 1; m <= minutes_a_day; ++m)
        if (divides_the_day(m)) minutes << QString::number(m);
    const QString last = minutes.takeLast();
    return minutes.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// `told` follows the number of rows written.
int written(const Result<std::size_t, ExportFailure>& rows, const QString& told) {
    if (!rows) {
        print(stderr, rows.error().message);
        return rows.error().problem == ReportProblem::NotStored ? refused_status : failed_status;
    }
    print(stdout, QString::number(*rows) + told);
    return written_status;
}

}  // namespace

int run_export(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ExportCommandLine line;
    if (!read_arguments(line.parser, app.arguments())) return failed_status;
    if (!line.usable()) {
        std::fprintf(stderr,
                     "usage: quarvo export BATCH --intervals MINUTES --csv FILE [--data-dir DIR] "
                     "[--database URL]\n"
                     "       quarvo export BATCH --vehicles --csv FILE [--data-dir DIR] "
                     "[--database URL]\n");
        return failed_status;
    }
    int minutes = 0;
    if (line.parser.isSet(line.intervals)) {
        const QString value = line.parser.value(line.intervals);
        bool whole = false;
        minutes = value.toInt(&whole);
        if (!whole || !divides_the_day(minutes)) {
            print(stderr, QStringLiteral("--intervals ") + value +
                              QStringLiteral(" is refused: the minutes of an interval must "
                                             "divide a day, as ") +
                              allowed_minutes() + QStringLiteral(" do."));
            return refused_status;
        }
    }
    const QString batch_given = line.parser.positionalArguments()[1];
    const auto checked = batch_argument(batch_given);
    if (!checked) {
        print(stderr, checked.error());
        return refused_status;
    }
    const std::string& batch = *checked;
    auto where =
        database_location(line.parser.value(line.data_dir), line.parser.value(line.database));
    if (!where) {
        print(stderr, where.error().message());
        return failed_status;
    }
    const QString path = line.parser.value(line.csv);
    const QString shown = QDir::toNativeSeparators(path);
    if (minutes > 0)
        return written(write_intervals_csv(*where, batch, minutes, path),
                       QStringLiteral(" rows of batch ") + batch_given +
                           QStringLiteral(" in intervals of ") + QString::number(minutes) +
                           QStringLiteral(" minutes are saved as ") + shown + QLatin1Char('.'));
    return written(write_vehicles_csv(*where, batch, path),
                   QStringLiteral(" vehicle records of batch ") + batch_given +
                       QStringLiteral(" are saved as ") + shown + QLatin1Char('.'));
}

}  // namespace quarvo
