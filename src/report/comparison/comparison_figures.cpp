/*
 * Turns a compared pair of surveys into rows of figures and into the texts made from them.
 * compared_group and free_flowing_rows look figures up by name in the two surveys' figure tables
 * and attach the differences, which SurveyComparison already holds. comparison_table collects
 * these rows by direction, and comparison_lines words the same rows, so table and texts list the
 * same figures in the same order. The histograms take their own path: compared_histogram pairs the
 * bins and compared_histogram_lines words them. In the pairs used here, index 0 is the before
 * survey and index 1 the after survey.
 */
#include "report/comparison/comparison_figures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "database/survey_dumps.h"
#include "dump/values.h"
#include "report/survey/survey_figure_table.h"

namespace quarvo {
namespace {

// A figure of both surveys' reports, under its key there, `speeds` in each survey's unit; `key`
// names its difference.
ComparedRow compared(const std::array<FigureTable, 2>& reports, std::string_view figure,
                     std::size_t group, bool speeds, std::string key = {}) {
    ComparedRow row;
    // Kind and label come from the before survey's table alone. If the figure is not found there,
    // the row keeps the kind Count and an empty label, while the cells of both surveys are still
    // asked for below.
    if (const FigureRow* found = reports[0].find(figure)) {
        row.kind = found->kind;
        row.label = found->label;
    }
    row.in_speed_unit = speeds;
    row.key = std::move(key);
    for (std::size_t s = 0; s < 2; ++s) row.surveys[s] = reports[s].cell(figure, group);
    return row;
}

// The row after a percentile's: the estimate its interval is built on, the difference of the
// surveys' percentiles of the speeds driven, and that interval.
ComparedRow estimate_row(const ComparedRow& percentile,
                         const std::optional<PercentileDifference>& estimate) {
    // The cells of the two surveys stay empty in this row, since the estimate belongs to the pair
    // and not to either survey. The key is the percentile's own, which lets the JSON file the
    // interval under the same name.
    ComparedRow row;
    row.kind = FigureKind::Decimal;
    row.key = percentile.key;
    row.label = percentile.label + ", estimate of the speeds driven";
    row.in_speed_unit = true;
    row.estimate = true;
    // Without an estimate the row is still returned, with empty difference and interval, so a
    // percentile is followed by its second row in either case.
    if (!estimate) return row;
    row.difference = FigureCell::difference(estimate->difference);
    row.interval = {FigureCell::difference(estimate->interval.low),
                    FigureCell::difference(estimate->interval.high)};
    return row;
}

// Fills the difference and interval of a row already made by compared(). A missing value leaves
// its cells empty, which the outputs take as not computed. Both interval ends are set together, so
// testing the low end is enough to know whether there is an interval.
void put_difference(ComparedRow& row, const std::optional<double>& difference,
                    const std::optional<Interval>& interval, bool speeds = false) {
    // Percentiles are measured speeds: their difference is as exact as they are.
    if (difference)
        row.difference = speeds ? FigureCell::speed_difference(*difference)
                                : FigureCell::difference(*difference);
    if (interval)
        row.interval = {FigureCell::difference(interval->low),
                        FigureCell::difference(interval->high)};
}

// The free-flowing vehicles of the group in each survey and the differences of their figures.
void free_flowing_rows(const SurveyComparison& c, const std::array<FigureTable, 2>& reports,
                       ReportDirection d, std::vector<ComparedRow>& rows) {
    // The direction's numeric value indexes both the free_flowing groups and the columns of the
    // figure tables, so all of them have to keep the order of ReportDirection.
    const auto g = static_cast<std::size_t>(d);
    const GroupComparison& diff = c.free_flowing[g];
    rows.push_back(compared(reports, "free_flowing.vehicles", g, false));
    // The label is replaced to state the headway that counts as free-flowing. It is read from the
    // before survey's period and stands for both surveys.
    rows.back().label = "Free-flowing vehicles (headway at least " +
                        number_text(c.before.period.free_flow_at_least) + " s)";
    rows.push_back(compared(reports, "free_flowing.mean", g, true, "free_flowing_mean"));
    put_difference(rows.back(), diff.mean_difference, diff.mean_difference_ci95);
    // Unlike the percentiles of all vehicles, these carry their interval in their own row:
    // `estimated` stays false and no estimate row follows.
    rows.push_back(compared(reports, "free_flowing.p50", g, true, "free_flowing_p50"));
    put_difference(rows.back(), diff.p50_difference, diff.p50_difference_ci95, true);
    rows.push_back(compared(reports, "free_flowing.p85", g, true, "free_flowing_p85"));
    put_difference(rows.back(), diff.p85_difference, diff.p85_difference_ci95, true);
    rows.push_back(
        compared(reports, "free_flowing.over_limit", g, false, "free_flowing_over_limit_share"));
    rows.back().label = "Free-flowing over the posted limit";
    rows.back().unit = "%";
    put_difference(rows.back(), diff.over_limit_share_difference,
                   diff.over_limit_share_difference_ci95);
}

// Builds the rows of one direction in the order the outputs show them. put_difference works on
// rows.back(), so each call has to follow the push_back of its own figure directly; a row pushed
// in between would receive the difference instead.
ComparedGroup compared_group(const SurveyComparison& c, const std::array<FigureTable, 2>& reports,
                             ReportDirection d) {
    const auto g = static_cast<std::size_t>(d);
    const GroupComparison& diff = c.group(d);
    ComparedGroup group{d, {}};
    std::vector<ComparedRow>& rows = group.rows;
    rows.push_back(compared(reports, "vehicles", g, false));
    rows.push_back(compared(reports, "measured", g, false));
    rows.push_back(compared(reports, "mean", g, true, "mean"));
    put_difference(rows.back(), diff.mean_difference, diff.mean_difference_ci95);
    // Like the vehicles and measured rows above, this one gets no key and no difference: the
    // figure is shown for both surveys but not compared.
    rows.push_back(compared(reports, "standard_deviation", g, true));
    // The tuples point at the optionals inside diff instead of copying them. The first is the
    // difference by nearest rank, the second the estimate with its interval.
    for (const auto& [figure, key, difference, estimate] :
         {std::tuple{"percentiles.p50", "p50", &diff.p50_difference, &diff.p50_estimate},
          std::tuple{"percentiles.p85", "p85", &diff.p85_difference, &diff.p85_estimate}}) {
        rows.push_back(compared(reports, figure, g, true, key));
        put_difference(rows.back(), *difference, std::nullopt, true);
        // Marks that the interval is to be found in the next row, so the estimate row must stay
        // directly behind this one.
        rows.back().estimated = true;
        // estimate_row reads rows.back() by reference but returns a finished row before push_back
        // starts, so a reallocation of the vector cannot disturb what it reads.
        rows.push_back(estimate_row(rows.back(), *estimate));
    }
    // Each survey's own limit stands in the surveys' lines; the figure is the share.
    rows.push_back(compared(reports, "over_limit", g, false, "over_limit_share"));
    rows.back().label = "Over the posted limit";
    rows.back().unit = "%";
    put_difference(rows.back(), diff.over_limit_share_difference,
                   diff.over_limit_share_difference_ci95);
    // The compliance is the rest of the measured vehicles: its difference and interval are
    // those of the share over the limit, turned round.
    rows.push_back(compared(reports, "compliance", g, false, "compliance_share"));
    rows.back().label = "Compliance: at or under the posted limit";
    rows.back().unit = "%";
    // Negating an interval swaps its ends. If the share over the limit changed by 5 with an
    // interval of 2 to 8, compliance changed by -5 with an interval of -8 to -2; without the swap
    // the low end would be the larger one.
    const auto& over = diff.over_limit_share_difference;
    const auto& over_ci = diff.over_limit_share_difference_ci95;
    put_difference(
        rows.back(), over ? std::optional<double>(-*over) : std::nullopt,
        over_ci ? std::optional<Interval>(Interval{-over_ci->high, -over_ci->low}) : std::nullopt);
    free_flowing_rows(c, reports, d, rows);
    return group;
}

// A survey's figure as the texts show it: a share as its per cent with its vehicles, a speed
// with its unit when the two surveys have different ones.
std::string side_text(const ComparedRow& row, const FigureCell& cell, const SurveyReport& report,
                      bool same_unit) {
    // A share without a value gives an empty text, not a pair of empty parentheses. The unit is
    // added only to a speed that has a value, and only when the surveys differ in unit, because
    // otherwise the label already names it.
    const FigureText text = figure_text(cell);
    if (row.kind == FigureKind::Share)
        return cell.empty() ? std::string() : text.share + " (" + text.value + ")";
    if (text.value.empty() || !row.in_speed_unit || same_unit || report.unit.empty())
        return text.value;
    return text.value + " " + report.unit;
}

// "complete", "ended early (line lost)", "no raw dump".
std::string download_words(const SurveyReport& report) {
    return download_end_words(report.download ? std::optional(report.download->early_end)
                                              : std::nullopt);
}

// Picks the two start lines out of the header by their exact label and joins them with a space, in
// the order header_lines gives them. If only one is there, it stands alone without a space.
std::string start_text(const SurveyReport& report) {
    std::string text;
    for (const auto& [label, value] : header_lines(report))
        if (label == "Start date" || label == "Start time")
            text += (text.empty() ? "" : " ") + value;
    return text;
}

}  // namespace

std::string difference_cell(const ComparisonLine& line) {
    if (line.difference.empty()) return {};
    // Only the low end is tested, as both ends are set together. A percentile by nearest rank ends
    // here and shows its difference alone.
    if (line.interval_low.empty()) return line.difference;
    return line.difference + " (" + line.interval_low + " to " + line.interval_high + ")";
}

// Besides counts, speeds also come without a unit here when the surveys have different ones; their
// values then name it themselves.
std::string comparison_label(const ComparisonLine& line) {
    return line.unit.empty() ? line.label : line.label + " (" + line.unit + ")";
}

std::string comparison_title(const SurveyComparison& c) {
    return "Before and after: batch " + c.before.batch + " against batch " + c.after.batch;
}

std::vector<std::array<std::string, 3>> compared_survey_lines(const SurveyComparison& c) {
    auto row = [](std::string label, std::string before, std::string after) {
        return std::array<std::string, 3>{std::move(label), std::move(before), std::move(after)};
    };
    auto last = [](const SurveyReport& r) {
        // Without counted hours there is no last vehicle to name, so the cell is left empty
        // instead of showing an unset moment.
        return r.hourly.hours.empty() ? std::string() : moment_text(r.hourly.last_vehicle);
    };
    auto limit = [](const SurveyReport& r) {
        // A survey without a numeric limit shows the stored Violation_Alert text as it is, with no
        // unit added.
        return r.limit ? number_text(*r.limit) + (r.unit.empty() ? "" : " " + r.unit)
                       : r.header_text("Violation_Alert");
    };
    std::vector<std::array<std::string, 3>> lines{
        row("Batch number", c.before.batch, c.after.batch),
        row("Location", c.before.header_text("Location"), c.after.header_text("Location")),
        row("Start", start_text(c.before), start_text(c.after)),
        row("Last vehicle", last(c.before), last(c.after)),
        row("Posted speed limit", limit(c.before), limit(c.after)),
        row("Radar mode", c.before.mode, c.after.mode),
        row("Download", download_words(c.before), download_words(c.after)),
    };
    // The names either survey gives its directions, which head the tables of each direction.
    auto name = [](const std::optional<std::string>& given) { return given.value_or("none"); };
    const DirectionNames& b = c.before.direction_names;
    const DirectionNames& a = c.after.direction_names;
    // The row appears as soon as one survey names the direction, and the other then reads "none".
    // If neither does, the row is left out.
    if (b.approaching || a.approaching)
        lines.push_back(row("Direction + (approaching)", name(b.approaching), name(a.approaching)));
    if (b.receding || a.receding)
        lines.push_back(row("Direction - (receding)", name(b.receding), name(a.receding)));
    // A study period is the same for both; their vehicles in it are not.
    const std::vector<LabelledText> before = period_lines(c.before);
    const std::vector<LabelledText> after = period_lines(c.after);
    // The period lines are paired by position and labelled from the before survey. The second
    // bound keeps the loop inside the shorter list.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        lines.push_back(row(before[i].first, before[i].second, after[i].second));
    return lines;
}

std::vector<ComparedGroup> comparison_table(const SurveyComparison& c) {
    // Each survey's table is built once and then read for all directions, since the figures of the
    // directions are its columns.
    const std::array<FigureTable, 2> reports{survey_figure_table(c.before),
                                             survey_figure_table(c.after)};
    std::vector<ComparedGroup> groups;
    groups.reserve(report_groups);
    for (ReportDirection d : report_directions) groups.push_back(compared_group(c, reports, d));
    return groups;
}

std::vector<GroupComparisonLines> comparison_lines(const SurveyComparison& c) {
    std::vector<GroupComparisonLines> groups;
    for (const ComparedGroup& group : comparison_table(c)) {
        GroupComparisonLines lines{group.direction, {}};
        for (const ComparedRow& row : group.rows) {
            ComparisonLine line;
            // The longer label explains the pair that side_text writes for a share, the per cent
            // followed by the vehicles in parentheses.
            line.label =
                row.kind == FigureKind::Share ? row.label + ", share (vehicles)" : row.label;
            // With two different units the line's unit is left empty and side_text puts each
            // survey's unit behind its value. The same same_unit flag decides both, so a unit is
            // shown neither twice nor for the wrong survey.
            line.unit = row.in_speed_unit ? (c.same_unit ? c.before.unit : "") : row.unit;
            line.before = side_text(row, row.surveys[0], c.before, c.same_unit);
            line.after = side_text(row, row.surveys[1], c.after, c.same_unit);
            line.difference = figure_text(row.difference).value;
            line.interval_low = figure_text(row.interval[0]).value;
            line.interval_high = figure_text(row.interval[1]).value;
            lines.lines.push_back(std::move(line));
        }
        groups.push_back(std::move(lines));
    }
    return groups;
}

std::vector<ComparedBin> compared_histogram(const SurveyComparison& c) {
    const SurveyReport* reports[] = {&c.before, &c.after};
    // Bins are matched by their exact lower speed, and the map puts them in ascending order. With
    // bins from 20 and 25 before and from 25 and 30 after, the result has 20, 25 and 30, where 20
    // has no vehicles after and 30 none before.
    std::map<double, std::array<std::optional<HistogramBin>, 2>> bins;
    for (std::size_t s = 0; s < 2; ++s)
        for (const HistogramBin& bin : reports[s]->histogram) bins[bin.low][s] = bin;
    std::vector<ComparedBin> out;
    for (const auto& [low, both] : bins) {
        ComparedBin bin;
        // An entry exists only because one of the surveys put a bin there, so if the before side
        // is empty the after side has a value. Where both have it, the bounds are the before
        // survey's.
        bin.bin = both[0] ? *both[0] : *both[1];
        for (std::size_t s = 0; s < 2; ++s) {
            bin.vehicles[s] = both[s] ? both[s]->vehicles : 0;
            // The share is of all measured vehicles of that survey, not of both together, so
            // surveys of different size can be laid side by side.
            bin.shares[s] =
                measured_share(reports[s]->group(ReportDirection::All).measured, bin.vehicles[s]);
        }
        out.push_back(bin);
    }
    return out;
}

std::vector<ComparisonLine> compared_histogram_lines(const SurveyComparison& c) {
    std::vector<ComparisonLine> lines;
    // The last three texts are the difference and its interval, empty because bins are not
    // compared. The values are given by position and depend on the field order of ComparisonLine.
    for (const ComparedBin& bin : compared_histogram(c))
        lines.push_back({bin_label(bin.bin), "%", figure_text(bin.shares[0]).share,
                         figure_text(bin.shares[1]).share, "", "", ""});
    return lines;
}

}  // namespace quarvo
