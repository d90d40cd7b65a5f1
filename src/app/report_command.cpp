#include <QGuiApplication>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/document_command_line.h"
#include "app/exit_status.h"
#include "database/read_snapshot.h"
#include "report/survey/report_store.h"
#include "report/survey_documents/report_documents.h"

namespace quarvo {
namespace {

constexpr CommandText command_text{
    .command = "report",
    .description =
        "The survey report of a stored batch: its figures by direction (percentile speeds by "
        "nearest rank, the pace, the share over the posted limit and in each band), the speeds of "
        "each clock hour, the days with the average daily traffic and the average day, its speed "
        "histogram, its hourly volume and its stored survey summary.\n"
        "Without --pdf, --csv or --xlsx the figures are printed as JSON. --from, --to, --hours "
        "and --days make every figure that of a study period, such as school days from 07:00 to "
        "09:00 (--days weekdays --hours 07:00-09:00); the stored survey summary stays that of the "
        "whole survey. --free-flow SECONDS is the headway (the whole seconds since the vehicle "
        "before in the same direction) from which a vehicle counts as free-flowing, 4 unless "
        "given.\n"
        "Exit status: 0 written, 1 the batch is not stored or an option's value is refused, 2 a "
        "database or file failure.",
    .usage =
        "quarvo report BATCH [--pdf FILE] [--csv FILE] [--xlsx FILE] [--from WHEN] "
        "[--to WHEN] [--hours WINDOWS] [--days DAYS] [--free-flow SECONDS] [--data-dir DIR] "
        "[--database URL]"};

}  // namespace

ExitStatus run_report(int argc, char** argv) {
    paint_offscreen_unless_chosen();
    QGuiApplication app(argc, argv);
    DocumentCommandLine<SurveyReport> line(command_text, report_documents());
    line.add_argument("BATCH", "The batch number, such as 060901-A.");
    line.add_document_options();
    if (auto parsed = line.read(); !parsed) return parsed.error();
    const auto batch = line.batch(0);
    if (!batch) return batch.error();
    if (auto checked = line.check_files(); !checked) return checked.error();
    const auto period = line.period();
    if (!period) return period.error();

    const auto where = line.database();
    if (!where) return where.error();
    auto snapshot = ReadSnapshot::open(*where);
    if (!snapshot) return told(ExitStatus::Failed, snapshot.error().message());
    auto report = load_survey_report(snapshot->connection(), *batch, *period);
    if (!report) return told_failure(report.error());
    // The vehicle records of the CSV and the workbook are read in the report's snapshot, so that
    // the files agree with the report whatever a writer does meanwhile.
    return line.write(*report, &snapshot->connection());
}

}  // namespace quarvo
