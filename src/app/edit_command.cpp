#include <QCommandLineParser>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "app/batch_argument.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "app/text_options.h"
#include "database/survey_delete.h"
#include "database/survey_edit.h"
#include "dump/capture_origin.h"
#include "dump/operator.h"
#include "report/report_store.h"
#include "summary/recompute_summary.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Exit statuses: corrected (or nothing to correct); refused; a database failure.
constexpr int done_status = 0;
constexpr int refused_status = 1;
constexpr int failed_status = 2;

// The operator of a script: every message on standard error.
class ErrorStreamOperator : public Operator {
  public:
    void tell(const std::string& text) override { print(stderr, text); }
    void set_pointer(Pointer) override {}
};

struct EditCommandLine {
    QCommandLineParser parser;
    QCommandLineOption location{"location", "The survey location.", "TEXT"};
    QCommandLineOption direction{"direction", "The direction of traffic.", "TEXT"};
    QCommandLineOption zone{"zone", "The survey zone.", "TEXT"};
    QCommandLineOption posted{"posted", "The posted speed limit.", "TEXT"};
    QCommandLineOption mode{"mode", "The radar mode, MPH or KPH.", "MPH|KPH"};
    QCommandLineOption data_dir = data_dir_option();
    QCommandLineOption database = database_option();

    EditCommandLine() {
        parser.setApplicationDescription(
            "Corrects the header of a stored survey: the fields given are changed in its Header "
            "row with the import's checks, each change is kept as a correction that its report "
            "lists, and its summary is computed again from the corrected header, all in one "
            "transaction. The batch number, date, start time and vehicle records come from the "
            "sign and are not edited.\n"
            "Prints a line for each field given, then that the summary is stored.\n"
            "Exit status: 0 corrected (or every field held its value already), 1 refused (a "
            "check, the batch is not stored, or the summary refuses the corrected header; nothing "
            "is changed), 2 a database failure.");
        add_help_and_version(parser);
        parser.addPositionalArgument("edit", "The command.");
        parser.addPositionalArgument("BATCH", "The batch number, such as 060901-A.");
        parser.addOptions({location, direction, zone, posted, mode, data_dir, database});
    }

    HeaderEdit edit() const {
        HeaderEdit edit;
        auto given = [&](const QCommandLineOption& option) -> std::optional<std::string> {
            if (!parser.isSet(option)) return std::nullopt;
            return to_latin1(parser.value(option));
        };
        edit.location = given(location);
        edit.direction = given(direction);
        edit.zone = given(zone);
        edit.posted = given(posted);
        edit.mode = given(mode);
        return edit;
    }

    QString unstorable() const {
        return unstorable_text(parser, {{location, "survey location"},
                                        {direction, "direction of traffic"},
                                        {zone, "survey zone"},
                                        {posted, "posted speed limit"},
                                        {mode, "radar mode"}});
    }
};

int told_outcome(const std::string& batch, const EditOutcome& outcome) {
    switch (outcome.status) {
        case EditStatus::NotStored:
            print(stderr, not_stored_message(batch));
            return refused_status;
        case EditStatus::Refused:
        case EditStatus::Failed:
            print(stderr, outcome.message);
            return outcome.status == EditStatus::Refused ? refused_status : failed_status;
        case EditStatus::Unchanged:
        case EditStatus::Edited:
            break;
    }
    for (const HeaderChange& change : outcome.changes) print(stdout, change_message(batch, change));
    if (outcome.status == EditStatus::Unchanged)
        print(stdout, nothing_changed_message(batch));
    else
        print(stdout, "The summary of batch " + batch + " is stored.");
    return done_status;
}

}  // namespace

int run_edit(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EditCommandLine line;
    if (!read_arguments(line.parser, app.arguments())) return failed_status;
    const QStringList positional = line.parser.positionalArguments();
    const HeaderEdit edit = line.edit();
    if (positional.size() != 2 || edit.empty()) {
        std::fprintf(stderr,
                     "usage: quarvo edit BATCH [--location TEXT] [--direction TEXT] [--zone TEXT] "
                     "[--posted TEXT] [--mode MPH|KPH] [--data-dir DIR] [--database URL]\n");
        return failed_status;
    }
    const auto given = batch_argument(positional[1]);
    if (!given) {
        print(stderr, given.error());
        return refused_status;
    }
    const std::string& batch = *given;
    if (const QString unstorable = line.unstorable(); !unstorable.isEmpty()) {
        print(stderr, unstorable + QLatin1Char(' ') + from_latin1(nothing_changed_message(batch)));
        return refused_status;
    }
    auto where = command_database(line.parser, line.data_dir, line.database);
    if (!where) {
        print(stderr, where.error());
        return failed_status;
    }
    ErrorStreamOperator op;
    const EditOutcome outcome =
        edit_survey(*where, batch, edit, utc_timestamp(std::chrono::system_clock::now()), op,
                    summary_after_edit(*where, batch));
    return told_outcome(batch, outcome);
}

}  // namespace quarvo
