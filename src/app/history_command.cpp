#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/output_paths.h"
#include "app/period_options.h"
#include "database/database_location.h"
#include "report/history_exports.h"
#include "report/history_json.h"
#include "report/history_xlsx.h"
#include "report/site_history.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "history",
    .description =
        "A site's history: its stored surveys in date order, each with its first and last "
        "day, its days, vehicles and average daily traffic, and for all vehicles and each "
        "direction its vehicles, mean speed, p50, p85 and share over the posted limit, as "
        "its report gives them, in its own speed unit; with charts of the speeds, the share "
        "over the limit and the vehicles by survey.\n"
        "The site is --location TEXT, or the surveys of the batch numbers given, whatever "
        "their locations. Without --pdf, --csv or --xlsx the history is printed as JSON. "
        "--from, --to, --hours and --days work every survey's figures out over a study "
        "period, from its vehicle records.\n"
        "Exit status: 0 written, 1 no survey is stored there, a batch is not stored or an "
        "option's value is refused, 2 a database or file failure.",
    .usage =
        "quarvo history (--location TEXT | BATCH...) [--pdf FILE] [--csv FILE] [--xlsx "
        "FILE] [--from WHEN] [--to WHEN] [--hours WINDOWS] [--days DAYS] [--data-dir DIR] "
        "[--database URL]"};

struct HistoryCommandLine : CommandLine {
    QCommandLineOption location{"location",
                                "The site: every stored survey whose location is TEXT, read "
                                "without regard to letter case, spaces around it or runs of "
                                "spaces within it.",
                                "TEXT"};
    QCommandLineOption pdf{"pdf", "Write the history as a PDF to FILE.", "FILE"};
    QCommandLineOption csv{"csv",
                           "Write the history's figures as CSV to FILE, a record for each survey "
                           "and direction.",
                           "FILE"};
    QCommandLineOption xlsx{"xlsx",
                            "Write the history as a workbook to FILE, with the spreadsheet's own "
                            "charts.",
                            "FILE"};
    PeriodOptions period;

    HistoryCommandLine() : CommandLine(command_text) {
        add_arguments("BATCH", "Batch numbers of the surveys, instead of --location.",
                      "[BATCH...]");
        add_options({location, pdf, csv, xlsx});
        add_options(period.options());
        add_database_options();
    }

    bool usable() const {
        for (const QCommandLineOption* file : {&pdf, &csv, &xlsx})
            if (given_empty(*file)) return false;
        return is_set(location) != !arguments().isEmpty();
    }

    std::vector<OutputFile> outputs() const {
        std::vector<OutputFile> files;
        if (is_set(pdf)) files.push_back({QStringLiteral("--pdf FILE"), value(pdf)});
        if (is_set(csv)) files.push_back({QStringLiteral("--csv FILE"), value(csv)});
        if (is_set(xlsx)) files.push_back({QStringLiteral("--xlsx FILE"), value(xlsx)});
        return files;
    }
};

// The site's Location from --location; a refusal when it cannot name a stored one.
Result<std::string, QString> location_argument(const QString& given) {
    const QString character = first_outside_latin1(given);
    if (!character.isEmpty())
        return fail(QStringLiteral("The location %1 holds \"%2\", which the survey database "
                                   "cannot keep, so no survey is stored there. Use only letters "
                                   "of Western European languages.")
                        .arg(given, character));
    std::string location = to_latin1(given);
    if (site_words(location).empty())
        return fail(QStringLiteral("--location \"%1\" names no location: give the survey "
                                   "location, such as Elm Street.")
                        .arg(given));
    return location;
}

ExitStatus write_files(const HistoryCommandLine& line, const SiteHistory& history) {
    const QString what =
        history.of_chosen_surveys()
            ? QStringLiteral("The history of the %1 chosen surveys").arg(history.chosen.size())
            : QStringLiteral("The history of the site ") + from_latin1(history.site);
    struct Writer {
        const QCommandLineOption& option;
        Result<Done, QString> (*write)(const SiteHistory&, const QString&);
        const char* as;
    };
    const Writer writers[] = {{line.pdf, write_history_pdf, " is saved as "},
                              {line.csv, write_history_csv, ": its figures are saved as "},
                              {line.xlsx, write_history_workbook, " is saved as a workbook, "}};
    for (const Writer& writer : writers) {
        if (!line.is_set(writer.option)) continue;
        const QString path = line.value(writer.option);
        if (auto written = writer.write(history, path); !written)
            return told(ExitStatus::Failed, written.error());
        print(stdout,
              what + QLatin1String(writer.as) + QDir::toNativeSeparators(path) + QLatin1Char('.'));
    }
    return ExitStatus::Done;
}

Result<SiteHistory, ReportFailure> read_history(const HistoryCommandLine& line,
                                                const DatabaseLocation& where,
                                                const std::string& location,
                                                const std::vector<std::string>& batches,
                                                const StudyPeriod& period) {
    if (line.is_set(line.location)) return load_site_history(where, location, period);
    return load_chosen_history(where, batches, period);
}

}  // namespace

ExitStatus run_history(int argc, char** argv) {
    paint_offscreen_unless_chosen();
    QGuiApplication app(argc, argv);
    HistoryCommandLine line;
    if (auto parsed = line.read([&] { return line.usable(); }); !parsed) return parsed.error();
    std::string location;
    if (line.is_set(line.location)) {
        auto given = location_argument(line.value(line.location));
        if (!given) return told(ExitStatus::Refused, given.error());
        location = std::move(given).value();
    }
    std::vector<std::string> batches;
    for (qsizetype i = 0; i < line.arguments().size(); ++i) {
        auto batch = line.batch(i);
        if (!batch) return batch.error();
        batches.push_back(std::move(batch).value());
    }
    if (const auto refused = same_file_refusal(line.outputs()))
        return told(ExitStatus::Failed, *refused);
    auto period = line.period.read(line.parser());
    if (!period) {
        print_utf8(stderr, period.error());
        return ExitStatus::Refused;
    }
    const auto where = line.database();
    if (!where) return where.error();
    auto history = read_history(line, *where, location, batches, *period);
    if (!history)
        return told(history.error().problem == ReportProblem::NotStored ? ExitStatus::Refused
                                                                        : ExitStatus::Failed,
                    history.error().message);
    if (line.outputs().empty()) {
        if (const auto failed = write_standard_output(history_json(*history)))
            return told(ExitStatus::Failed,
                        "The history cannot be written to standard output: " + *failed + ".");
        return ExitStatus::Done;
    }
    return write_files(line, *history);
}

}  // namespace quarvo
