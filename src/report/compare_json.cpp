#include "report/compare_json.h"

#include <optional>
#include <string_view>
#include <vector>

#include "report/json_writer.h"
#include "report/report_history.h"
#include "report/report_json.h"

namespace quarvo {
namespace {

using json::array;
using json::Object;

// A value that rounds to zero is 0.00, whichever side of zero it lies.
std::string two_decimals(double value) {
    std::string text = format_number(value, "0.00");
    return text == "-0.00" ? "0.00" : text;
}

std::string survey_json(const SurveyReport& report) {
    Object o;
    o.text("batch", report.batch);
    report.limit ? o.number("posted_limit", *report.limit) : o.null("posted_limit");
    o.text("unit", report.unit);
    o.raw("download", download_json(report));
    o.raw("period", period_json(report));
    std::vector<std::string> groups;
    groups.reserve(report_groups);
    for (ReportDirection d : report_directions) groups.push_back(group_json(report, d));
    return o.raw("groups", array(groups)).str();
}

Object& difference(Object& o, std::string_view key, const std::optional<double>& value) {
    return value ? o.raw(key, two_decimals(*value)) : o.null(key);
}

Object& interval(Object& o, std::string_view key, const std::optional<Interval>& value) {
    if (!value) return o.null(key);
    return o.raw(key, array({two_decimals(value->low), two_decimals(value->high)}));
}

std::string group_json(const SurveyComparison& c, const GroupComparison& g) {
    Object o;
    o.text("direction", g.direction == ReportDirection::All ? std::string_view("all")
                                                            : direction_sign(g.direction));
    difference(o, "mean_difference", g.mean_difference);
    interval(o, "mean_difference_ci95", g.mean_difference_ci95);
    difference(o, "p50_difference", g.p50_difference);
    interval(o, "p50_difference_ci95", g.p50_difference_ci95);
    difference(o, "p85_difference", g.p85_difference);
    interval(o, "p85_difference_ci95", g.p85_difference_ci95);
    difference(o, "over_limit_share_difference", g.over_limit_share_difference);
    interval(o, "over_limit_share_difference_ci95", g.over_limit_share_difference_ci95);
    return o
        .raw("few_vehicles", Object()
                                 .boolean("before", few_vehicles(c.before.group(g.direction)))
                                 .boolean("after", few_vehicles(c.after.group(g.direction)))
                                 .str())
        .str();
}

}  // namespace

std::string comparison_json(const SurveyComparison& comparison) {
    Object o;
    o.raw("before", survey_json(comparison.before));
    o.raw("after", survey_json(comparison.after));
    std::vector<std::string> groups;
    for (const GroupComparison& g : comparison.groups) groups.push_back(group_json(comparison, g));
    o.raw("groups", array(groups));
    std::vector<std::string> notes;
    for (const std::string& note : comparison.notes) notes.push_back(json_string(note));
    o.raw("notes", array(notes));
    return o.str() + "\n";
}

}  // namespace quarvo
