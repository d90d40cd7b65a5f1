#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/console.h"
#include "app/exit_status.h"
#include "database/database_location.h"
#include "database/survey_delete.h"
#include "report/survey/kept_survey_figures.h"
#include "summary/recompute_summary.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "summary",
    .description =
        "Computes the summary of a stored batch again, as the import does, from its vehicle rows "
        "and the posted speed, radar mode, start time and date of its Header row, and replaces "
        "the batch's Summary rows with it; the figures kept for its site's history are worked "
        "out again with it.\n"
        "Exit status: 0 stored, 1 the batch is not stored or the summary refuses its header, 2 a "
        "database failure.",
    .usage = "quarvo summary BATCH [--data-dir DIR] [--database URL]"};

}  // namespace

ExitStatus run_summary(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    CommandLine line(command_text);
    line.add_argument("BATCH", "The batch number, such as 060901-A.");
    line.add_database_options();
    if (auto parsed = line.read(); !parsed) return parsed.error();
    const auto given = line.batch(0);
    if (!given) return given.error();
    const std::string& batch = *given;

    const auto where = line.database();
    if (!where) return where.error();
    ErrorStreamOperator op;
    // The survey's kept figures are worked out again in the summary's transaction.
    const ImportStep keep_figures = [&batch](Connection& connection, Operator&) {
        return keep_survey_figures(connection, batch);
    };
    switch (recompute_summary(*where, batch, op, keep_figures)) {
        case RecomputeStatus::Stored:
            print(stdout, "The summary of batch " + batch + " is stored.");
            return ExitStatus::Done;
        case RecomputeStatus::NotStored:
            return told(ExitStatus::Refused, not_stored_message(batch));
        case RecomputeStatus::Refused:
            return ExitStatus::Refused;
        case RecomputeStatus::Failed:
            return ExitStatus::Failed;
    }
    return ExitStatus::Failed;
}

}  // namespace quarvo
