#include "report/compare_figures.h"

#include <algorithm>
#include <map>
#include <optional>

#include "database/survey_dumps.h"
#include "dump/values.h"

namespace quarvo {
namespace {

std::string two_decimals(double value) {
    return format_number(value, "0.00");
}

// A speed figure of a survey, with its unit when the two surveys have different ones.
std::string with_unit(const std::string& value, const SurveyReport& report, bool same_unit) {
    if (value.empty() || same_unit || report.unit.empty()) return value;
    return value + " " + report.unit;
}

struct Builder {
    const SurveyComparison& c;
    ReportDirection d;
    std::vector<ComparisonLine> lines;

    const GroupFigures& before() const { return c.before.group(d); }
    const GroupFigures& after() const { return c.after.group(d); }
    const GroupComparison& compared() const { return c.group(d); }

    void count(std::string label, std::size_t b, std::size_t a) {
        lines.push_back({std::move(label), "", number_text(static_cast<double>(b)),
                         number_text(static_cast<double>(a)), "", "", ""});
    }

    template <class Get>
    void speed(std::string label, Get get, const std::optional<double>& difference,
               const std::optional<Interval>& interval = std::nullopt, bool exact = false) {
        ComparisonLine line{std::move(label), c.same_unit ? c.before.unit : "", "", "", "", "", ""};
        if (before().speeds) line.before = with_unit(get(*before().speeds), c.before, c.same_unit);
        if (after().speeds) line.after = with_unit(get(*after().speeds), c.after, c.same_unit);
        put_difference(line, difference, interval);
        // Percentiles are measured speeds: their difference is as exact as they are.
        if (difference && exact) {
            const std::string text = number_text(*difference);
            line.difference = *difference > 0 ? "+" + text : text;
        }
        lines.push_back(std::move(line));
    }

    static void put_difference(ComparisonLine& line, const std::optional<double>& difference,
                               const std::optional<Interval>& interval) {
        if (difference) line.difference = signed_text(*difference);
        if (interval) {
            line.interval_low = signed_text(interval->low);
            line.interval_high = signed_text(interval->high);
        }
    }

    void over_limit() {
        // Each survey's own limit stands in the surveys' lines.
        ComparisonLine line{"Over the posted limit, share (vehicles)", "%", "", "", "", "", ""};
        auto share = [](const GroupFigures& g) {
            if (!g.over_limit || g.measured == 0) return std::string();
            return one_decimal(g.over_limit->percent) + " (" +
                   number_text(static_cast<double>(g.over_limit->vehicles)) + ")";
        };
        line.before = share(before());
        line.after = share(after());
        put_difference(line, compared().over_limit_share_difference,
                       compared().over_limit_share_difference_ci95);
        lines.push_back(std::move(line));
    }
};

// "complete", "ended early (line lost)", "no raw dump".
std::string download_words(const SurveyReport& report) {
    return download_end_words(report.download ? std::optional(report.download->early_end)
                                              : std::nullopt);
}

std::string start_text(const SurveyReport& report) {
    std::string text;
    for (const auto& [label, value] : header_lines(report))
        if (label == "Start date" || label == "Start time")
            text += (text.empty() ? "" : " ") + value;
    return text;
}

}  // namespace

std::string signed_text(double value) {
    std::string text = two_decimals(value);
    if (text == "-0.00") text = "0.00";
    return value > 0 && text != "0.00" ? "+" + text : text;
}

std::string difference_cell(const ComparisonLine& line) {
    if (line.difference.empty()) return {};
    if (line.interval_low.empty()) return line.difference;
    return line.difference + " (" + line.interval_low + " to " + line.interval_high + ")";
}

std::string comparison_title(const SurveyComparison& c) {
    return "Before and after: batch " + c.before.batch + " against batch " + c.after.batch;
}

std::vector<std::array<std::string, 3>> compared_survey_lines(const SurveyComparison& c) {
    auto row = [](std::string label, std::string before, std::string after) {
        return std::array<std::string, 3>{std::move(label), std::move(before), std::move(after)};
    };
    auto last = [](const SurveyReport& r) {
        return r.hourly.hours.empty() ? std::string() : moment_text(r.hourly.last_vehicle);
    };
    auto limit = [](const SurveyReport& r) {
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
    // A study period is the same for both; their vehicles in it are not.
    const std::vector<LabelledText> before = period_lines(c.before);
    const std::vector<LabelledText> after = period_lines(c.after);
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        lines.push_back(row(before[i].first, before[i].second, after[i].second));
    return lines;
}

std::vector<GroupComparisonLines> comparison_lines(const SurveyComparison& c) {
    std::vector<GroupComparisonLines> groups;
    for (ReportDirection d : report_directions) {
        Builder b{c, d, {}};
        b.count("Vehicles", b.before().vehicles, b.after().vehicles);
        b.count("Vehicles with a measured speed", b.before().measured, b.after().measured);
        const GroupComparison& g = b.compared();
        b.speed(
            "Mean speed", [](const SpeedFigures& s) { return one_decimal(s.mean); },
            g.mean_difference, g.mean_difference_ci95);
        b.speed(
            "Standard deviation (sample, n-1)",
            [](const SpeedFigures& s) {
                return s.standard_deviation ? one_decimal(*s.standard_deviation) : std::string();
            },
            std::nullopt);
        b.speed(
            "50th percentile speed (median)",
            [](const SpeedFigures& s) { return speed_text(s.percentiles[1]); }, g.p50_difference,
            g.p50_difference_ci95, true);
        b.speed(
            "85th percentile speed",
            [](const SpeedFigures& s) { return speed_text(s.percentiles[2]); }, g.p85_difference,
            g.p85_difference_ci95, true);
        b.over_limit();
        groups.push_back({d, std::move(b.lines)});
    }
    return groups;
}

std::vector<ComparisonLine> compared_histogram_lines(const SurveyComparison& c) {
    // Bins of both surveys start at multiples of the bin width, so their lower edges match.
    std::map<double, std::pair<std::optional<HistogramBin>, std::optional<HistogramBin>>> bins;
    for (const HistogramBin& bin : c.before.histogram) bins[bin.low].first = bin;
    for (const HistogramBin& bin : c.after.histogram) bins[bin.low].second = bin;
    auto share = [](const std::optional<HistogramBin>& bin, const SurveyReport& r) {
        const std::size_t measured = r.group(ReportDirection::All).measured;
        const std::size_t vehicles = bin ? bin->vehicles : 0;
        return measured == 0 ? std::string()
                             : one_decimal(100.0 * static_cast<double>(vehicles) /
                                           static_cast<double>(measured));
    };
    std::vector<ComparisonLine> lines;
    for (const auto& [low, pair] : bins) {
        const HistogramBin& any = pair.first ? *pair.first : *pair.second;
        lines.push_back({bin_label(any), "%", share(pair.first, c.before),
                         share(pair.second, c.after), "", "", ""});
    }
    return lines;
}

}  // namespace quarvo
