#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "app/batch_argument.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/database_options.h"
#include "database/database_location.h"
#include "database/survey_delete.h"
#include "dump/operator.h"
#include "report/survey_figures.h"
#include "summary/recompute_summary.h"

namespace quarvo {
namespace {

// Exit statuses: stored; the batch is not stored or the summary refuses; a database failure.
constexpr int stored_status = 0;
constexpr int refused_status = 1;
constexpr int failed_status = 2;

// The operator of a script: every message on standard error.
class ErrorStreamOperator : public Operator {
  public:
    void tell(const std::string& text) override { print(stderr, text); }
    void set_pointer(Pointer) override {}
};

}  // namespace

int run_summary(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Computes the summary of a stored batch again, as the import does, from its vehicle rows "
        "and the posted speed, radar mode, start time and date of its Header row, and replaces "
        "the batch's Summary rows with it; the figures kept for its site's history are worked "
        "out again with it.\n"
        "Exit status: 0 stored, 1 the batch is not stored or the summary refuses its header, 2 a "
        "database failure.");
    add_help_and_version(parser);
    parser.addPositionalArgument("summary", "The command.");
    parser.addPositionalArgument("BATCH", "The batch number, such as 060901-A.");
    const QCommandLineOption data_dir = data_dir_option();
    const QCommandLineOption database = database_option();
    parser.addOptions({data_dir, database});
    if (!read_arguments(parser, app.arguments())) return failed_status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: quarvo summary BATCH [--data-dir DIR] [--database URL]\n");
        return failed_status;
    }
    const auto given = batch_argument(positional[1]);
    if (!given) {
        print(stderr, given.error());
        return refused_status;
    }
    const std::string& batch = *given;

    auto where = command_database(parser, data_dir, database);
    if (!where) {
        print(stderr, where.error());
        return failed_status;
    }
    ErrorStreamOperator op;
    // The survey's kept figures are worked out again in the summary's transaction.
    const ImportStep keep_figures = [&batch](Connection& connection, Operator&) {
        return keep_survey_figures(connection, batch);
    };
    switch (recompute_summary(*where, batch, op, keep_figures)) {
        case RecomputeStatus::Stored:
            print(stdout, "The summary of batch " + batch + " is stored.");
            return stored_status;
        case RecomputeStatus::NotStored:
            print(stderr, not_stored_message(batch));
            return refused_status;
        case RecomputeStatus::Refused:
            return refused_status;
        case RecomputeStatus::Failed:
            return failed_status;
    }
    return failed_status;
}

}  // namespace quarvo
