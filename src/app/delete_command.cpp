#include <QCommandLineParser>
#include <QCoreApplication>

#include <unistd.h>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/batch_argument.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "database/database_location.h"
#include "database/survey_delete.h"

namespace quarvo {
namespace {

// Exit statuses: deleted; not stored, or not confirmed; a database failure.
constexpr int deleted_status = 0;
constexpr int not_deleted_status = 1;
constexpr int failed_status = 2;

// The question on the terminal, answered with a line; only a yes deletes.
bool confirmed(const SurveyToDelete& survey) {
    ask(stderr, delete_question(survey), "[y/N] ");
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

}  // namespace

int run_delete(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Removes a stored survey: the Header, Veh_Data and Summary rows of the batch, chosen by "
        "its exact batch number, letter case included. Radar is left alone. Asks first on a "
        "terminal; without one, --yes must be given.\n"
        "Exit status: 0 deleted, 1 the batch is not stored or the deletion was declined, 2 a "
        "database failure.");
    add_help_and_version(parser);
    parser.addPositionalArgument("delete", "The command.");
    parser.addPositionalArgument("BATCH", "The batch number, such as 060901-A.");
    const QCommandLineOption yes("yes", "Delete without asking.");
    const QCommandLineOption data_dir = data_dir_option();
    const QCommandLineOption database = database_option();
    parser.addOptions({yes, data_dir, database});
    if (!read_arguments(parser, app.arguments())) return failed_status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        std::fprintf(stderr,
                     "usage: quarvo delete BATCH [--yes] [--data-dir DIR] [--database URL]\n");
        return failed_status;
    }
    const auto given = batch_argument(positional[1]);
    if (!given) {
        print(stderr, given.error());
        return not_deleted_status;
    }
    const std::string& batch = *given;

    auto where = command_database(parser, data_dir, database);
    if (!where) {
        print(stderr, where.error());
        return failed_status;
    }
    auto survey = find_survey(*where, batch);
    if (!survey) {
        print(stderr, survey.error().message());
        return failed_status;
    }
    if (!*survey) {
        print(stderr, not_stored_message(batch));
        return not_deleted_status;
    }
    if (!parser.isSet(yes)) {
        if (::isatty(STDIN_FILENO) == 0) {
            print(stderr, "Batch " + batch +
                              " was not deleted: without a terminal to ask on, give --yes to "
                              "delete it.");
            return not_deleted_status;
        }
        if (!confirmed(**survey)) {
            print(stderr, "Batch " + batch + " was not deleted.");
            return not_deleted_status;
        }
    }

    auto deleted = delete_survey(*where, batch);
    if (!deleted) {
        print(stderr, not_deleted_message(batch, deleted.error()));
        return failed_status;
    }
    // Deleted by someone else since it was found.
    if (deleted->headers == 0) {
        print(stderr, not_stored_message(batch));
        return not_deleted_status;
    }
    print(stdout, deleted_message(batch, *deleted));
    return deleted_status;
}

}  // namespace quarvo
