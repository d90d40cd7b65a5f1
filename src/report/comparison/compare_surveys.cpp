/*
 * Sets a survey before a sign against one after it, giving after-minus-before differences with
 * their 95 % intervals and sentences that explain them. load_comparison reads the two reports and
 * hands them to compare_surveys, which first settles whether units and limits agree, because both
 * the opening notes and the steps for each group branch on that. For each group, compare_group
 * runs the mean, percentile and share steps; these fill one GroupComparison and append to one
 * shared list of notes. A figure that cannot be worked out stays empty, and a note gives the
 * reason.
 */
#include "report/comparison/compare_surveys.h"

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "database/connection.h"
#include "database/read_snapshot.h"
#include "dump/values.h"
#include "report/survey/download_and_corrections.h"
#include "report/survey/report_figures.h"

namespace quarvo {
namespace {

// A limit that was not read as a number is shown as the header's own text in quotes, so the reader
// sees what stood there. A unit follows the number only when the survey has one.
std::string limit_words(const SurveyReport& report) {
    if (!report.limit) return "\"" + report.header_text("Violation_Alert") + "\"";
    return number_text(*report.limit) + (report.unit.empty() ? "" : " " + report.unit);
}

// Without a unit the survey is named by its quoted mode, so a note on differing units still has a
// word for each side.
std::string unit_words(const SurveyReport& report) {
    return report.unit.empty() ? "\"" + report.mode + "\"" : report.unit;
}

// Needs group.speeds to be set; compare_group checks this before the mean is compared. The
// interval works on variances, so the deviation is squared (5 becomes 25), and a missing deviation
// goes in as variance 0.
SampleMoments moments_of(const GroupFigures& group) {
    const SpeedFigures& s = *group.speeds;
    const double deviation = s.standard_deviation.value_or(0);
    return {group.measured, s.mean, deviation * deviation};
}

// Why a group has no speed difference: the survey that has speeds there, if either has.
std::string no_speeds_note(const GroupFigures& before, const GroupFigures& after,
                           const SurveyComparison& c, const std::string& group) {
    // Called when at least one side lacks speeds. If just one has them, before.speeds alone tells
    // which batch to name.
    const std::string which =
        !before.speeds && !after.speeds
            ? std::string("neither survey has")
            : "only batch " + (before.speeds ? c.before.batch : c.after.batch) + " has";
    return group + ": no speed is compared, as " + which +
           " a vehicle with a measured speed there.";
}

void compare_mean(const GroupFigures& before, const GroupFigures& after, GroupComparison& into,
                  const std::string& group, std::vector<std::string>& notes) {
    // Set before the interval is tried, so the mean difference is still given when no interval can
    // be.
    into.mean_difference = after.speeds->mean - before.speeds->mean;
    // With no interval, the counts decide which reason is told: 1 vehicle before and 40 after
    // gives the note on two measured vehicles, while 20 and 40 gives the one on speeds that do not
    // vary.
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

void compare_percentiles(const GroupFigures& before, const GroupFigures& after,
                         GroupComparison& into, const std::string& group,
                         std::vector<std::string>& notes) {
    // Entries 1 and 2 of percentiles are p50 and p85. If their order changes where the figures are
    // built, these two lines must change with it.
    into.p50_difference = after.speeds->percentiles[1] - before.speeds->percentiles[1];
    into.p85_difference = after.speeds->percentiles[2] - before.speeds->percentiles[2];
    const auto& b = before.speeds->distinct_speeds;
    const auto& a = after.speeds->distinct_speeds;
    // These work from the distinct speeds and not from the nearest-rank figures above, so an
    // estimate can differ from the difference stored beside it.
    into.p50_estimate = percentile_difference_interval(b, a, 0.50);
    into.p85_estimate = percentile_difference_interval(b, a, 0.85);
    if (into.p50_estimate) into.p50_difference_ci95 = into.p50_estimate->interval;
    if (into.p85_estimate) into.p85_difference_ci95 = into.p85_estimate->interval;
    // One note serves both percentiles, so it is skipped only when both intervals exist; if either
    // is missing, the note goes out with both vehicle counts.
    if (into.p50_difference_ci95 && into.p85_difference_ci95) return;
    notes.push_back(group + ": the intervals of the p50 and p85 differences need " +
                    number_text(static_cast<double>(percentile_interval_needs)) +
                    " measured vehicles in each survey (" +
                    number_text(static_cast<double>(before.measured)) + " before, " +
                    number_text(static_cast<double>(after.measured)) + " after).");
}

void compare_shares(const GroupFigures& before, const GroupFigures& after, GroupComparison& into,
                    const std::string& group, std::vector<std::string>& notes) {
    // Both sides need a count over the limit. Units need not agree, as each count is taken against
    // its own survey's limit.
    if (!before.over_limit || !after.over_limit) return;  // told once for the whole comparison
    // Each side goes in as vehicles over the limit, then vehicles measured: 12 speeding out of 40
    // is {12, 40}. The counts are passed rather than the share because the interval depends on how
    // many vehicles stand behind it.
    const auto d = share_difference_interval({before.over_limit->vehicles, before.measured},
                                             {after.over_limit->vehicles, after.measured});
    if (!d) {
        notes.push_back(group +
                        ": the share over the limit is not compared, as a survey has no "
                        "vehicle with a measured speed there.");
        return;
    }
    into.over_limit_share_difference = d->difference;
    into.over_limit_share_difference_ci95 = d->interval;
}

// Where a nearest-rank difference lies outside the interval built around the estimate, which
// side of it, in a sentence of its group; empty where it lies inside.
std::string outside_note(const std::string& group, const char* percentile,
                         const std::optional<double>& difference,
                         const std::optional<PercentileDifference>& estimate) {
    // With no estimate there is no interval to lie outside of, so a group with too few vehicles
    // gets no sentence here.
    if (!difference || !estimate) return {};
    const Interval& interval = estimate->interval;
    // Both ends count as inside. With an interval of -3.6 to -1.2, a difference of -3 or -3.6
    // returns nothing, while -4 is told as below.
    if (*difference >= interval.low && *difference <= interval.high) return {};
    return group + ": the " + percentile + " difference by nearest rank, " +
           figure_text(FigureCell::speed_difference(*difference)).value + ", lies " +
           (*difference > interval.high ? "above" : "below") + " its 95 % interval (" +
           signed_text(interval.low) + " to " + signed_text(interval.high) +
           "), which is built around the estimate " + signed_text(estimate->difference) +
           " of the speeds driven.";
}

// Reads same_unit, same_limit and both reports, so compare_surveys must fill these first. The
// order of the pushes is the order in which the reader meets the notes.
std::vector<std::string> leading_notes(const SurveyComparison& c) {
    std::vector<std::string> notes;
    notes.push_back("Differences are after minus before: batch " + c.after.batch +
                    " (after) minus batch " + c.before.batch + " (before).");
    // A comparison resting on part of a survey says so before anything else.
    for (const SurveyReport* report : {&c.before, &c.after})
        if (report->download && report->download->ended_early())
            notes.push_back(early_end_note(report->batch, report->download->early_end));
    // The period of the first survey speaks for both, since load_comparison passes one period to
    // both reads. A direct caller of compare_surveys must keep to that as well.
    if (c.before.period.restricted())
        notes.push_back("Both surveys are compared over the same study period (" +
                        period_words(c.before.period) + "): only the vehicles of each in it.");
    notes.emplace_back(
        "The 95 % interval of the mean difference is Welch's t interval, with the "
        "Welch-Satterthwaite degrees of freedom; that of the difference of the shares over the "
        "limit is Newcombe's hybrid score interval, from the Wilson interval of each share. "
        "Percentiles are by nearest rank, shares in per cent of the vehicles with a measured "
        "speed.");
    // Left out when units differ, because no percentile differences are then worked out for it to
    // explain.
    if (c.same_unit)
        notes.emplace_back(
            "The 95 % intervals of the p50 and p85 differences are of the percentile speeds "
            "driven, each stored whole-number speed standing for speeds spread evenly over its "
            "unit (29.5 to 30.5 for 30; a difference is the same whether the sign rounds or cuts "
            "its speeds): in each survey the percentile's standard error below "
            "it is the distance to the speed 1.6 binomial standard deviations of ranks below, "
            "over 1.6, and above it likewise; the errors of the two surveys add in squares on "
            "each side, times the normal quantile, so that an interval need not be symmetric. "
            "They assume nothing of the speeds' distribution. Each is built around the estimate "
            "given beside it, the difference "
            "of those percentiles of the speeds driven, which always lies inside it; the "
            "difference of the nearest-rank percentiles moves by whole numbers and may lie "
            "outside it, which a note then says.");
    notes.push_back(
        "The free-flowing vehicles of each survey are those with a headway of at least " +
        number_text(c.before.period.free_flow_at_least) +
        " s; their differences and intervals are worked out as those of all "
        "vehicles.");
    if (!c.same_unit)
        notes.push_back("The surveys measure speeds in different units (" + unit_words(c.before) +
                        " before, " + unit_words(c.after) +
                        " after): their speeds are not compared, only the shares over each "
                        "survey's own posted limit.");
    // A missing number is dealt with first, so the branch below can quote two real limits. That
    // branch also covers equal numbers in different units: 50 in one unit is not the same limit as
    // 50 in another.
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

// The differences of one group's figures, `b` before and `a` after, named `group` in the notes.
void compare_group(const SurveyComparison& c, const GroupFigures& b, const GroupFigures& a,
                   GroupComparison& into, const std::string& group,
                   std::vector<std::string>& notes) {
    // This test guards the dereferences of speeds in compare_mean and compare_percentiles. When
    // units differ, neither branch runs and no note is added, because leading_notes has already
    // said so once for all groups.
    if (c.same_unit && (!b.speeds || !a.speeds)) {
        notes.push_back(no_speeds_note(b, a, c, group));
    } else if (c.same_unit) {
        compare_mean(b, a, into, group, notes);
        compare_percentiles(b, a, into, group, notes);
    }
    // Runs whatever the units, since a share in per cent compares across them.
    compare_shares(b, a, into, group, notes);
    // The tuples hold addresses of fields that compare_percentiles may just have filled, so this
    // loop has to follow it. Where speeds were not compared the fields are still empty and no note
    // results.
    for (const auto& [name, difference, estimate] :
         {std::tuple{"p50", &into.p50_difference, &into.p50_estimate},
          std::tuple{"p85", &into.p85_difference, &into.p85_estimate}})
        if (std::string note = outside_note(group, name, *difference, *estimate); !note.empty())
            notes.push_back(std::move(note));
}

}  // namespace

// Takes both reports by value and moves them into the result, which then owns them; a caller with
// no further use for its reports can move them in.
SurveyComparison compare_surveys(SurveyReport before, SurveyReport after) {
    SurveyComparison c;
    c.before = std::move(before);
    c.after = std::move(after);
    c.same_unit = c.before.mode == c.after.mode;
    // False also when either limit is unreadable, so a true value means that both limits can be
    // dereferenced.
    c.same_limit = c.before.limit && c.after.limit && *c.before.limit == *c.after.limit;
    // Must follow the two flags above, which choose among its sentences.
    c.notes = leading_notes(c);
    // Kept apart while the groups are worked through, then moved behind the leading notes: first
    // those of all vehicles by direction, then those of the free-flowing ones.
    std::vector<std::string> group_notes;
    for (ReportDirection d : report_directions) {
        // The direction's enum value is the array index, the same one that SurveyComparison::group
        // uses to look an entry up.
        const auto g = static_cast<std::size_t>(d);
        c.groups[g].direction = d;
        compare_group(c, c.before.group(d), c.after.group(d), c.groups[g], c.group_words(d),
                      group_notes);
    }
    for (ReportDirection d : report_directions) {
        const auto g = static_cast<std::size_t>(d);
        // Set before the skip below, so the entry for the unknown direction is still labelled
        // although its figures stay empty.
        c.free_flowing[g].direction = d;
        if (d == ReportDirection::Unknown) continue;
        compare_group(c, c.before.free_flowing[g], c.after.free_flowing[g], c.free_flowing[g],
                      c.group_words(d) + ", free-flowing", group_notes);
    }
    for (std::string& note : group_notes) c.notes.push_back(std::move(note));
    for (const auto& [report, side] :
         {std::pair{&c.before, "before"}, std::pair{&c.after, "after"}})
        if (const std::string few = few_vehicles_warning(*report); !few.empty())
            c.notes.push_back("Batch " + report->batch + " (" + side + "): " + few);
    return c;
}

Result<SurveyComparison, ReportFailure> load_comparison(const DatabaseLocation& location,
                                                        const std::string& before,
                                                        const std::string& after,
                                                        const StudyPeriod& period) {
    // The two surveys are read side by side, each on a connection of its own thread, so that a
    // comparison takes little longer than one report, and both in one snapshot, so that it sets
    // the two as they stood at one moment.
    std::optional<Result<SurveyReport, ReportFailure>> first;
    // Each reader fills only its own optional, so the two threads never write to the same object.
    // They are optionals because a Result has no value to start from before the read.
    std::optional<Result<SurveyReport, ReportFailure>> second;
    auto read = read_side_by_side(
        location,
        [&](Connection& connection) {
            first.emplace(load_survey_report(connection, before, period));
        },
        [&](Connection& connection) {
            second.emplace(load_survey_report(connection, after, period));
        });
    // Checked before either optional is dereferenced, as a failed read may have left one unfilled.
    if (!read) {
        const DatabaseFailure& failure = read.error();
        return fail(ReportFailure{ReportProblem::Database, failure.message(), failure});
    }
    // If both surveys fail to load, the failure of the one before is reported and the other is
    // dropped.
    if (!*first) return fail(std::move(*first).error());
    if (!*second) return fail(std::move(*second).error());
    return compare_surveys(std::move(*first).value(), std::move(*second).value());
}

}  // namespace quarvo
