#include <QCommandLineOption>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "database/database_location.h"
#include "report/survey/report_intervals.h"
#include "report/survey_documents/tidy_csv.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "export",
    .description =
        "A stored survey as a CSV file of one shape from its first row to its last, for a "
        "spreadsheet or a script: a heading row, one value a cell, dates and times as ISO 8601 "
        "(2001-06-09T14:05), figures by the report's own rules.\n"
        "Exit status: 0 written, 1 the batch is not stored or MINUTES is refused, 2 a database or "
        "file failure.",
    .usage =
        "quarvo export BATCH --intervals MINUTES --csv FILE [--data-dir DIR] "
        "[--database URL]\n"
        "       quarvo export BATCH --vehicles --csv FILE [--data-dir DIR] [--database URL]"};

struct ExportCommandLine : CommandLine {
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

    ExportCommandLine() : CommandLine(command_text) {
        add_argument("BATCH", "The batch number, such as 060901-A.");
        add_options({intervals, vehicles});
        add_file_options({csv});
        add_database_options();
    }

    // One of --intervals and --vehicles, and a file.
    bool usable() const { return is_set(intervals) != is_set(vehicles) && is_set(csv); }

    // The minutes of --intervals, 0 without it; refused when they do not divide a day.
    Step<int> minutes() const;
};

// "1, 2, 3, ... 720 or 1440".
QString allowed_minutes() {
    QStringList minutes;
    for (int m = 1; m <= minutes_a_day; ++m)
        if (divides_the_day(m)) minutes << QString::number(m);
    const QString last = minutes.takeLast();
    return minutes.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

Step<int> ExportCommandLine::minutes() const {
    if (!is_set(intervals)) return 0;
    const QString given = value(intervals);
    bool whole = false;
    const int minutes = given.toInt(&whole);
    if (!whole || !divides_the_day(minutes))
        return fail(told(ExitStatus::Refused,
                         QStringLiteral("--intervals ") + given +
                             QStringLiteral(" is refused: the minutes of an interval must "
                                            "divide a day, as ") +
                             allowed_minutes() + QStringLiteral(" do.")));
    return minutes;
}

// `saved` follows the number of rows written.
ExitStatus written(const Result<std::size_t, ExportFailure>& rows, const QString& saved) {
    if (!rows) return told_failure(rows.error());
    print(stdout, QString::number(*rows) + saved);
    return ExitStatus::Done;
}

}  // namespace

ExitStatus run_export(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ExportCommandLine line;
    if (auto parsed = line.read([&] { return line.usable(); }); !parsed) return parsed.error();
    const auto minutes = line.minutes();
    if (!minutes) return minutes.error();
    const QString batch_given = line.argument(0);
    const auto batch = line.batch(0);
    if (!batch) return batch.error();
    const auto where = line.database();
    if (!where) return where.error();
    const QString path = line.value(line.csv);
    const QString shown = QDir::toNativeSeparators(path);
    if (*minutes > 0)
        return written(write_intervals_csv(*where, *batch, *minutes, path),
                       QStringLiteral(" rows of batch ") + batch_given +
                           QStringLiteral(" in intervals of ") + QString::number(*minutes) +
                           QStringLiteral(" minutes are saved as ") + shown + QLatin1Char('.'));
    return written(write_vehicles_csv(*where, *batch, path),
                   QStringLiteral(" vehicle records of batch ") + batch_given +
                       QStringLiteral(" are saved as ") + shown + QLatin1Char('.'));
}

}  // namespace quarvo
