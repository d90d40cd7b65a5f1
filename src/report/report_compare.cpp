#include "report/report_compare.h"

#include <utility>

#include "database/connection.h"
#include "dump/values.h"

namespace quarvo {
namespace {

std::string group_words(ReportDirection d) {
    return std::string(direction_words(d));
}

std::string limit_words(const SurveyReport& report) {
    if (!report.limit) return "\"" + report.header_text("Violation_Alert") + "\"";
    return number_text(*report.limit) + (report.unit.empty() ? "" : " " + report.unit);
}

std::string unit_words(const SurveyReport& report) {
    return report.unit.empty() ? "\"" + report.mode + "\"" : report.unit;
}

SampleMoments moments_of(const GroupFigures& group) {
    const SpeedFigures& s = *group.speeds;
    const double deviation = s.standard_deviation.value_or(0);
    return {group.measured, s.mean, deviation * deviation};
}

// The speed differences of one group, or the reason there are none.
void compare_speeds(const GroupFigures& before, const GroupFigures& after, GroupComparison& into,
                    const SurveyComparison& c, std::vector<std::string>& notes) {
    const std::string group = group_words(into.direction);
    if (!before.speeds || !after.speeds) {
        const std::string which =
            !before.speeds && !after.speeds
                ? std::string("neither survey has")
                : "batch " + (before.speeds ? c.after.batch : c.before.batch) + " has";
        notes.push_back(group + ": no speed is compared, as " + which +
                        " a vehicle with a measured speed there.");
        return;
    }
    into.mean_difference = after.speeds->mean - before.speeds->mean;
    into.p50_difference = after.speeds->percentiles[1] - before.speeds->percentiles[1];
    into.p85_difference = after.speeds->percentiles[2] - before.speeds->percentiles[2];
    if (const auto welch = welch_interval(moments_of(before), moments_of(after)))
        into.mean_difference_ci95 = welch->interval;
    else if (before.measured < 2 || after.measured < 2)
        notes.push_back(group +
                        ": the interval of the mean difference needs two measured vehicles in "
                        "each survey.");
    else
        notes.push_back(group +
                        ": the interval of the mean difference needs speeds that vary in at "
                        "least one survey.");
}

void compare_shares(const GroupFigures& before, const GroupFigures& after, GroupComparison& into,
                    std::vector<std::string>& notes) {
    if (!before.over_limit || !after.over_limit) return;  // told once for the whole comparison
    const auto d = share_difference_interval({before.over_limit->vehicles, before.measured},
                                             {after.over_limit->vehicles, after.measured});
    if (!d) {
        notes.push_back(group_words(into.direction) +
                        ": the share over the limit is not compared, as a survey has no "
                        "vehicle with a measured speed there.");
        return;
    }
    into.over_limit_share_difference = d->difference;
    into.over_limit_share_difference_ci95 = d->interval;
}

// The normal approximation is poor with few vehicles on either side of the limit.
bool few_either_side(const GroupFigures& group) {
    if (!group.over_limit) return false;
    const std::size_t over = group.over_limit->vehicles;
    return over < 5 || group.measured - over < 5;
}

std::vector<std::string> leading_notes(const SurveyComparison& c) {
    std::vector<std::string> notes;
    notes.push_back("Differences are after minus before: batch " + c.after.batch +
                    " (after) minus batch " + c.before.batch + " (before).");
    notes.emplace_back(
        "The 95 % interval of the mean difference is Welch's t interval, with the "
        "Welch-Satterthwaite degrees of freedom; that of the difference of the shares over the "
        "limit is the normal approximation for two proportions, z = 1.959964. Percentiles are "
        "by nearest rank, shares in per cent of the vehicles with a measured speed.");
    if (!c.same_unit)
        notes.push_back("The surveys measure speeds in different units (" + unit_words(c.before) +
                        " before, " + unit_words(c.after) +
                        " after): their speeds are not compared, only the shares over each "
                        "survey's own posted limit.");
    if (!c.before.limit || !c.after.limit)
        notes.push_back("The posted limit of batch " +
                        (c.before.limit ? c.after.batch : c.before.batch) +
                        " cannot be read as a number: the shares over the limit are not "
                        "compared.");
    else if (!c.same_limit || !c.same_unit)
        notes.push_back("The surveys have different posted limits (" + limit_words(c.before) +
                        " before, " + limit_words(c.after) +
                        " after): each share over the limit is taken against its own survey's "
                        "limit.");
    return notes;
}

}  // namespace

SurveyComparison compare_surveys(SurveyReport before, SurveyReport after) {
    SurveyComparison c;
    c.before = std::move(before);
    c.after = std::move(after);
    c.same_unit = c.before.mode == c.after.mode;
    c.same_limit = c.before.limit && c.after.limit && *c.before.limit == *c.after.limit;
    c.notes = leading_notes(c);
    std::vector<std::string> group_notes;
    bool rough_shares = false;
    for (ReportDirection d : report_directions) {
        GroupComparison& into = c.groups[static_cast<std::size_t>(d)];
        into.direction = d;
        const GroupFigures& b = c.before.group(d);
        const GroupFigures& a = c.after.group(d);
        if (c.same_unit) compare_speeds(b, a, into, c, group_notes);
        compare_shares(b, a, into, group_notes);
        rough_shares = rough_shares || (into.over_limit_share_difference &&
                                        (few_either_side(b) || few_either_side(a)));
    }
    if (rough_shares)
        c.notes.emplace_back(
            "Where a survey has fewer than 5 measured vehicles over the limit or fewer than 5 at "
            "or under it, the normal approximation of the shares' interval is rough.");
    for (std::string& note : group_notes) c.notes.push_back(std::move(note));
    return c;
}

Result<SurveyComparison, ReportFailure> load_comparison(const DatabaseLocation& location,
                                                        const std::string& before,
                                                        const std::string& after) {
    auto connection = Connection::open_for_reading(location);
    if (!connection)
        return fail(ReportFailure{ReportProblem::Database, connection.error().message()});
    auto first = load_survey_report(*connection, before);
    if (!first) return fail(std::move(first).error());
    auto second = load_survey_report(*connection, after);
    if (!second) return fail(std::move(second).error());
    return compare_surveys(std::move(first).value(), std::move(second).value());
}

}  // namespace quarvo
