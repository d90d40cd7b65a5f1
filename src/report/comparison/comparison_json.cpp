/*
 * Writes a comparison as one JSON object by nesting finished JSON strings. survey_json gives each
 * survey's own figures from its figure table, while the other group_json walks the rows of
 * comparison_table and writes only what is compared. comparison_json joins both parts and adds the
 * notes.
 */
#include "report/comparison/comparison_json.h"

#include <optional>
#include <string_view>
#include <vector>

#include "report/comparison/comparison_figures.h"
#include "report/rendering/figure_json.h"
#include "report/rendering/json_writer.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/survey_figure_table.h"
#include "report/survey_documents/report_json.h"

namespace quarvo {
namespace {

using json::array;
using json::Object;

std::string survey_json(const SurveyReport& report) {
    Object o;
    o.text("batch", report.batch);
    // A survey without a numeric limit still has the key, with null, so a script finds the same
    // keys for both surveys.
    report.limit ? o.number("posted_limit", *report.limit) : o.null("posted_limit");
    o.text("unit", report.unit);
    o.raw("download", download_json(report));
    add_direction_names_json(o, report.direction_names);
    o.raw("period", period_json(report));
    const FigureTable figures = survey_figure_table(report);
    std::vector<std::string> groups;
    groups.reserve(report_groups);
    for (ReportDirection d : report_directions) groups.push_back(group_json(report, figures, d));
    return o.raw("groups", array(groups)).str();
}

// Each compared figure's difference and its interval, under the figure's key.
std::string group_json(const SurveyComparison& c, const ComparedGroup& group) {
    Object o;
    o.text("direction", group.direction == ReportDirection::All ? std::string_view("all")
                                                                : direction_sign(group.direction));
    for (const ComparedRow& row : group.rows) {
        // Rows without a key, such as the vehicle counts, are not compared; their values are
        // already in each survey's own groups.
        if (row.key.empty()) continue;
        // A percentile's two rows share a key and must not write the same name twice. For "p50"
        // the first row writes "p50_difference" and stops, and the estimate row writes
        // "p50_difference_estimate" and "p50_difference_ci95".
        o.raw(row.key + (row.estimate ? "_difference_estimate" : "_difference"),
              figure_json(row.difference));
        if (row.estimated) continue;  // its interval stands with its estimate
        if (row.interval[0].empty())
            o.null(row.key + "_difference_ci95");
        else
            o.raw(row.key + "_difference_ci95",
                  array({figure_json(row.interval[0]), figure_json(row.interval[1])}));
    }
    // The flag is given for each survey separately, since one can have few vehicles in a direction
    // where the other has many.
    return o
        .raw("few_vehicles", Object()
                                 .boolean("before", few_vehicles(c.before.group(group.direction)))
                                 .boolean("after", few_vehicles(c.after.group(group.direction)))
                                 .str())
        .str();
}

}  // namespace

std::string comparison_json(const SurveyComparison& comparison) {
    Object o;
    o.raw("before", survey_json(comparison.before));
    o.raw("after", survey_json(comparison.after));
    std::vector<std::string> groups;
    for (const ComparedGroup& group : comparison_table(comparison))
        groups.push_back(group_json(comparison, group));
    o.raw("groups", array(groups));
    std::vector<std::string> notes;
    // The notes are plain text and have to become quoted JSON strings first, because array joins
    // elements that are already JSON.
    for (const std::string& note : comparison.notes) notes.push_back(json_string(note));
    o.raw("notes", array(notes));
    return o.str() + "\n";
}

}  // namespace quarvo
