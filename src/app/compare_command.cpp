#include <QGuiApplication>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/document_command_line.h"
#include "app/exit_status.h"
#include "report/comparison/compare_surveys.h"
#include "report/comparison/comparison_documents.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "compare",
    .description =
        "Two stored surveys at one site, before against after: both surveys' figures side by side "
        "for all vehicles and each direction, the differences (after minus before) of the mean "
        "speed with its 95 % interval (Welch's t interval), of p50 and p85 with theirs (from the "
        "order statistics of each survey), and of the share over the posted limit with its 95 % "
        "interval (Newcombe's hybrid score interval), each share against its own survey's limit; "
        "and both speed histograms as shares.\n"
        "Without --pdf, --csv or --xlsx the comparison is printed as JSON. --from, --to, --hours "
        "and --days compare the vehicles of a study period only, the same in both surveys; "
        "--free-flow SECONDS the vehicles of at least that headway, 4 unless given.\n"
        "Exit status: 0 written, 1 a batch is not stored or an option's value is refused, 2 a "
        "database or file failure.",
    .usage =
        "quarvo compare BATCH_BEFORE BATCH_AFTER [--pdf FILE] [--csv FILE] [--xlsx FILE] "
        "[--from WHEN] [--to WHEN] [--hours WINDOWS] [--days DAYS] [--free-flow SECONDS] "
        "[--data-dir DIR] [--database URL]"};

}  // namespace

ExitStatus run_compare(int argc, char** argv) {
    paint_offscreen_unless_chosen();
    QGuiApplication app(argc, argv);
    DocumentCommandLine<SurveyComparison> line(command_text, comparison_documents());
    line.add_argument("BATCH_BEFORE", "The batch number of the survey before.");
    line.add_argument("BATCH_AFTER", "The batch number of the survey after.");
    line.add_document_options();
    if (auto parsed = line.read(); !parsed) return parsed.error();
    const auto before = line.batch(0);
    if (!before) return before.error();
    const auto after = line.batch(1);
    if (!after) return after.error();
    if (auto checked = line.check_files(); !checked) return checked.error();
    const auto period = line.period();
    if (!period) return period.error();

    const auto where = line.database();
    if (!where) return where.error();
    auto comparison = load_comparison(*where, *before, *after, *period);
    if (!comparison) return told_failure(comparison.error());
    return line.write(*comparison);
}

}  // namespace quarvo
