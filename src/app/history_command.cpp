#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <string>
#include <vector>

#include "app/batch_argument.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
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

// Exit statuses, as quarvo report has them: written; no survey is stored there, a batch is not
// stored or an option's value is refused; a database or file failure.
constexpr int written_status = 0;
constexpr int refused_status = 1;
constexpr int failed_status = 2;

struct HistoryCommandLine {
    QCommandLineParser parser;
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
    QCommandLineOption data_dir = data_dir_option();
    QCommandLineOption database = database_option();
    PeriodOptions period;

    HistoryCommandLine() {
        parser.setApplicationDescription(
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
            "option's value is refused, 2 a database or file failure.");
        add_help_and_version(parser);
        parser.addPositionalArgument("history", "The command.");
        parser.addPositionalArgument(
            "BATCH", "Batch numbers of the surveys, instead of --location.", "[BATCH...]");
        parser.addOptions({location, pdf, csv, xlsx});
        period.add_to(parser);
        parser.addOptions({data_dir, database});
    }

    QStringList batches() const { return parser.positionalArguments().mid(1); }

    bool usable() const {
        for (const QCommandLineOption* file : {&pdf, &csv, &xlsx})
            if (parser.isSet(*file) && parser.value(*file).isEmpty()) return false;
        return parser.isSet(location) != !batches().isEmpty();
    }

    std::vector<OutputFile> outputs() const {
        std::vector<OutputFile> files;
        if (parser.isSet(pdf)) files.push_back({QStringLiteral("--pdf FILE"), parser.value(pdf)});
        if (parser.isSet(csv)) files.push_back({QStringLiteral("--csv FILE"), parser.value(csv)});
        if (parser.isSet(xlsx))
            files.push_back({QStringLiteral("--xlsx FILE"), parser.value(xlsx)});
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

int write_files(const HistoryCommandLine& line, const SiteHistory& history) {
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
        if (!line.parser.isSet(writer.option)) continue;
        const QString path = line.parser.value(writer.option);
        if (auto written = writer.write(history, path); !written) {
            print(stderr, written.error());
            return failed_status;
        }
        print(stdout,
              what + QLatin1String(writer.as) + QDir::toNativeSeparators(path) + QLatin1Char('.'));
    }
    return written_status;
}

Result<SiteHistory, ReportFailure> read_history(const HistoryCommandLine& line,
                                                const DatabaseLocation& where,
                                                const std::string& location,
                                                const std::vector<std::string>& batches,
                                                const StudyPeriod& period) {
    if (line.parser.isSet(line.location)) return load_site_history(where, location, period);
    return load_chosen_history(where, batches, period);
}

}  // namespace

int run_history(int argc, char** argv) {
    // Painting the PDF needs a GUI platform, and a headless command must not need a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    HistoryCommandLine line;
    if (!read_arguments(line.parser, app.arguments())) return failed_status;
    if (!line.usable()) {
        std::fprintf(stderr,
                     "usage: quarvo history (--location TEXT | BATCH...) [--pdf FILE] [--csv "
                     "FILE] [--xlsx FILE] [--from WHEN] [--to WHEN] [--hours WINDOWS] [--days "
                     "DAYS] [--data-dir DIR] [--database URL]\n");
        return failed_status;
    }
    std::string location;
    if (line.parser.isSet(line.location)) {
        auto given = location_argument(line.parser.value(line.location));
        if (!given) {
            print(stderr, given.error());
            return refused_status;
        }
        location = std::move(given).value();
    }
    std::vector<std::string> batches;
    for (const QString& given : line.batches()) {
        auto batch = batch_argument(given);
        if (!batch) {
            print(stderr, batch.error());
            return refused_status;
        }
        batches.push_back(std::move(batch).value());
    }
    if (const auto refused = same_file_refusal(line.outputs())) {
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
    auto history = read_history(line, *where, location, batches, *period);
    if (!history) {
        print(stderr, history.error().message);
        return history.error().problem == ReportProblem::NotStored ? refused_status : failed_status;
    }
    if (line.outputs().empty()) {
        const std::string json = history_json(*history);
        std::fwrite(json.data(), 1, json.size(), stdout);
        return written_status;
    }
    return write_files(line, *history);
}

}  // namespace quarvo
