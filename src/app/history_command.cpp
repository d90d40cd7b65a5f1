#include <QCommandLineOption>
#include <QGuiApplication>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/document_command_line.h"
#include "app/exit_status.h"
#include "database/database_location.h"
#include "report/history/history_documents.h"
#include "report/history/site_history.h"
#include "report/survey/study_period.h"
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
        "period, from its vehicle records; --free-flow SECONDS gives the free-flowing vehicles "
        "of at least that headway, 4 unless given.\n"
        "Exit status: 0 written, 1 no survey is stored there, a batch is not stored or an "
        "option's value is refused, 2 a database or file failure.",
    .usage =
        "quarvo history (--location TEXT | BATCH...) [--pdf FILE] [--csv FILE] [--xlsx "
        "FILE] [--from WHEN] [--to WHEN] [--hours WINDOWS] [--days DAYS] [--free-flow SECONDS] "
        "[--data-dir DIR] [--database URL]"};

struct HistoryCommandLine : DocumentCommandLine<SiteHistory> {
    QCommandLineOption location{"location",
                                "The site: every stored survey whose location is TEXT, read "
                                "without regard to letter case, spaces around it or runs of "
                                "spaces within it.",
                                "TEXT"};

    HistoryCommandLine() : DocumentCommandLine(command_text, history_documents()) {
        add_arguments("BATCH", "Batch numbers of the surveys, instead of --location.",
                      "[BATCH...]");
        add_options({location});
        add_document_options();
    }

    bool usable() const { return is_set(location) != !arguments().isEmpty(); }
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
    if (auto checked = line.check_files(); !checked) return checked.error();
    const auto period = line.period();
    if (!period) return period.error();
    const auto where = line.database();
    if (!where) return where.error();
    auto history = read_history(line, *where, location, batches, *period);
    if (!history) return told_failure(history.error());
    return line.write(*history);
}

}  // namespace quarvo
