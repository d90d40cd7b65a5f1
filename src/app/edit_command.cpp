#include <QCommandLineOption>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "app/text_options.h"
#include "database/survey_delete.h"
#include "database/survey_edit.h"
#include "dump/capture_origin.h"
#include "report/survey/kept_survey_figures.h"
#include "report/survey/report_store.h"
#include "summary/recompute_summary.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "edit",
    .description =
        "Corrects the header of a stored survey: the fields given are changed in its Header row "
        "with the import's checks, each change is kept as a correction that its report lists, and "
        "its summary is computed again from the corrected header, all in one transaction. The "
        "batch number, date, start time and vehicle records come from the sign and are not "
        "edited. --approaching and --receding name the directions + and - (such as Northbound "
        "and Southbound), which every output of the survey then says; a name is kept as a "
        "correction too, and changes no figure.\n"
        "Prints a line for each field given, then that the summary is stored (when a field of the "
        "header was changed).\n"
        "Exit status: 0 corrected (or every field held its value already), 1 refused (a check, "
        "the batch is not stored, or the summary refuses the corrected header; nothing is "
        "changed), 2 a database failure.",
    .usage =
        "quarvo edit BATCH [--location TEXT] [--direction TEXT] [--zone TEXT] "
        "[--posted TEXT] [--mode MPH|KPH] [--approaching TEXT] [--receding TEXT] [--data-dir DIR] "
        "[--database URL]"};

struct EditCommandLine : CommandLine {
    QCommandLineOption location{"location", "The survey location.", "TEXT"};
    QCommandLineOption direction{"direction", "The direction of traffic.", "TEXT"};
    QCommandLineOption zone{"zone", "The survey zone.", "TEXT"};
    QCommandLineOption posted{"posted", "The posted speed limit.", "TEXT"};
    QCommandLineOption mode{"mode", "The radar mode, MPH or KPH.", "MPH|KPH"};
    QCommandLineOption approaching{
        "approaching", "The name of direction + (approaching), such as Northbound.", "TEXT"};
    QCommandLineOption receding{"receding",
                                "The name of direction - (receding), such as Southbound.", "TEXT"};

    EditCommandLine() : CommandLine(command_text) {
        add_argument("BATCH", "The batch number, such as 060901-A.");
        add_options({location, direction, zone, posted, mode, approaching, receding});
        add_database_options();
    }

    HeaderEdit edit() const {
        HeaderEdit edit;
        auto given = [&](const QCommandLineOption& option) -> std::optional<std::string> {
            if (!is_set(option)) return std::nullopt;
            return to_latin1(value(option));
        };
        edit.location = given(location);
        edit.direction = given(direction);
        edit.zone = given(zone);
        edit.posted = given(posted);
        edit.mode = given(mode);
        edit.approaching = given(approaching);
        edit.receding = given(receding);
        return edit;
    }

    QString unstorable() const {
        return unstorable_text(parser(), {{location, "survey location"},
                                          {direction, "direction of traffic"},
                                          {zone, "survey zone"},
                                          {posted, "posted speed limit"},
                                          {mode, "radar mode"},
                                          {approaching, "name of direction + (approaching)"},
                                          {receding, "name of direction - (receding)"}});
    }
};

ExitStatus told_outcome(const std::string& batch, const EditOutcome& outcome) {
    switch (outcome.status) {
        case EditStatus::NotStored:
            return told(ExitStatus::Refused, not_stored_message(batch));
        case EditStatus::Refused:
            return told(ExitStatus::Refused, outcome.message);
        case EditStatus::Failed:
            return told(ExitStatus::Failed, outcome.message);
        case EditStatus::Unchanged:
        case EditStatus::Edited:
            break;
    }
    for (const HeaderChange& change : outcome.changes) print(stdout, change_message(batch, change));
    if (outcome.status == EditStatus::Unchanged)
        print(stdout, nothing_changed_message(batch));
    else if (header_corrected(outcome))
        print(stdout, "The summary of batch " + batch + " is stored.");
    return ExitStatus::Done;
}

}  // namespace

ExitStatus run_edit(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EditCommandLine line;
    if (auto parsed = line.read([&] { return !line.edit().empty(); }); !parsed)
        return parsed.error();
    const HeaderEdit edit = line.edit();
    const auto given = line.batch(0);
    if (!given) return given.error();
    const std::string& batch = *given;
    if (const QString unstorable = line.unstorable(); !unstorable.isEmpty())
        return told(ExitStatus::Refused,
                    unstorable + QLatin1Char(' ') + from_latin1(nothing_changed_message(batch)));
    const auto where = line.database();
    if (!where) return where.error();
    ErrorStreamOperator op;
    const EditOutcome outcome =
        edit_survey(*where, batch, edit, utc_timestamp(std::chrono::system_clock::now()), op,
                    summary_after_edit(*where, batch, [batch](Connection& connection, Operator&) {
                        // The figures kept for the site's history follow the corrected header.
                        return keep_survey_figures(connection, batch);
                    }));
    return told_outcome(batch, outcome);
}

}  // namespace quarvo
