#include <QCommandLineOption>
#include <QCoreApplication>

#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "database/database_location.h"
#include "database/survey_delete.h"

namespace quarvo {
namespace {

// The question on the terminal, answered with a line; only a yes deletes.
bool confirmed(const SurveyToDelete& survey) {
    ask(stderr, delete_question(survey), "[y/N] ");
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

}  // namespace

namespace {

constexpr CommandText command_text{
    .command = "delete",
    .description =
        "Removes a stored survey: the Header, Veh_Data and Summary rows of the batch, chosen by "
        "its exact batch number, letter case included. Radar is left alone. Asks first on a "
        "terminal; without one, --yes must be given.\n"
        "Exit status: 0 deleted, 1 the batch is not stored or the deletion was declined, 2 a "
        "database failure.",
    .usage = "quarvo delete BATCH [--yes] [--data-dir DIR] [--database URL]"};

}  // namespace

ExitStatus run_delete(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CommandLine line(command_text);
    line.add_argument("BATCH", "The batch number, such as 060901-A.");
    const QCommandLineOption yes("yes", "Delete without asking.");
    line.add_options({yes});
    line.add_database_options();
    if (auto parsed = line.read(); !parsed) return parsed.error();
    const auto given = line.batch(0);
    if (!given) return given.error();
    const std::string& batch = *given;

    const auto where = line.database();
    if (!where) return where.error();
    auto survey = find_survey(*where, batch);
    if (!survey) return told(ExitStatus::Failed, not_deleted_message(batch, survey.error()));
    if (!*survey) return told(ExitStatus::Refused, not_stored_message(batch));
    if (!line.is_set(yes)) {
        if (::isatty(STDIN_FILENO) == 0)
            return told(ExitStatus::Refused,
                        "Batch " + batch +
                            " was not deleted: without a terminal to ask on, give --yes to "
                            "delete it.");
        if (!confirmed(**survey))
            return told(ExitStatus::Refused, "Batch " + batch + " was not deleted.");
    }

    auto deleted = delete_survey(*where, batch);
    if (!deleted) return told(ExitStatus::Failed, not_deleted_message(batch, deleted.error()));
    // Deleted by someone else since it was found.
    if (deleted->headers == 0) return told(ExitStatus::Refused, not_stored_message(batch));
    print(stdout, deleted_message(batch, *deleted));
    return ExitStatus::Done;
}

}  // namespace quarvo
