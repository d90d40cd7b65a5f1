// How often the comparison's 95 % intervals hold the true difference, by simulation: pairs of
// surveys, before and after, drawn from speed distributions whose differences are known, each
// pair compared by compare_surveys as `quarvo compare` compares two stored batches, and every
// interval of the "all vehicles" group checked against the truth. The goal of every interval at
// every size is a coverage between 93 % and 97 %.
//
// A vehicle's speed is drawn as driven, a real number, and stored as the sign stores it: the
// nearest whole number (mph). The truth is that of the speeds driven: the difference of the
// distributions' means and of their 50th and 85th percentiles, and, for the share over the
// posted limit of 35, the difference of the shares that a stored whole number above 35 has, the
// speeds driven from 35.5 up. A sign that cut its speeds instead would shift both surveys by half
// a unit alike, which changes none of the differences.
//
// For contrast, the column "whole" gives the percentile interval worked out from the stored
// whole numbers as they are (the order statistics without spreading each over its unit, around
// the nearest-rank difference): it shows what the spreading mends.
//
//   ./build/bench/quarvo_bench_interval_coverage [PAIRS]
//
// PAIRS (4000 unless given) pairs for each row of 20 to 10,000 vehicles, a quarter of them (at
// least 1000) for 100,000 and 1,000,000.

#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "report/comparison/compare_surveys.h"
#include "report/survey/confidence_intervals.h"
#include "report/survey/report.h"

namespace {

using namespace quarvo;

constexpr int posted_limit = 35;
constexpr int fastest_stored = 250;

// Speeds as driven: normal (centre, spread) or centre + a gamma (shape, scale), skewed towards
// the fast.
struct SpeedDistribution {
    bool skewed = false;
    double a = 0;  // mean, or the lowest speed
    double b = 0;  // standard deviation, or the gamma's shape
    double c = 0;  // the gamma's scale

    double quantile(double p) const {
        if (!skewed) return a + b * boost::math::quantile(boost::math::normal(), p);
        return a + boost::math::quantile(boost::math::gamma_distribution<>(b, c), p);
    }
    double mean() const { return skewed ? a + b * c : a; }
    double share_over_limit() const { return 1 - cdf(posted_limit + 0.5); }
    double cdf(double x) const {
        if (!skewed) return boost::math::cdf(boost::math::normal(a, b), x);
        return x <= a ? 0 : boost::math::cdf(boost::math::gamma_distribution<>(b, c), x - a);
    }
};

struct Scenario {
    const char* name;
    SpeedDistribution before, after;
};

// The chance of each stored whole number, 0 to fastest_stored: the speeds driven within its unit.
std::vector<double> stored_chances(const SpeedDistribution& d) {
    std::vector<double> chances;
    for (int speed = 0; speed <= fastest_stored; ++speed) {
        const double low = speed == 0 ? 0 : d.cdf(speed - 0.5);
        const double high = speed == fastest_stored ? 1 : d.cdf(speed + 0.5);
        chances.push_back(std::max(0.0, high - low));
    }
    return chances;
}

// A survey of n vehicles as the report sees it: its stored speeds, sorted. Drawn as the numbers
// of vehicles at each whole number, one binomial after another (a multinomial draw): the same
// chances as drawing n speeds one by one and rounding each, at a cost that does not grow with n.
std::vector<double> stored_speeds(const std::vector<double>& chances, long n,
                                  std::mt19937_64& random) {
    std::vector<double> sorted;
    sorted.reserve(static_cast<std::size_t>(n));
    long left = n;
    double chance_left = 1;
    for (std::size_t speed = 0; speed < chances.size() && left > 0; ++speed) {
        const double chance = chances[speed];
        if (chance <= 0) continue;
        long here = left;
        if (chance < chance_left) {
            std::binomial_distribution<long> vehicles(left, std::min(1.0, chance / chance_left));
            here = vehicles(random);
        }
        sorted.insert(sorted.end(), static_cast<std::size_t>(here), static_cast<double>(speed));
        left -= here;
        chance_left -= chance;
    }
    return sorted;
}

SurveyReport survey(const std::string& batch, const std::vector<double>& sorted) {
    SurveyReport report;
    report.batch = batch;
    report.mode = "MPH";
    report.unit = "mph";
    report.limit = posted_limit;
    report.groups[0] = group_figures(sorted.size(), sorted, posted_limit, 5);
    return report;
}

// The contrast: the same order statistics read off the whole numbers themselves.
std::optional<Interval> whole_number_interval(const std::vector<double>& before,
                                              const std::vector<double>& after, double share) {
    auto estimate = [share](const std::vector<double>& s) {
        const auto n = static_cast<double>(s.size());
        const double side = std::sqrt(n * share * (1 - share));
        auto at = [&](double rank) {
            const auto i = static_cast<std::size_t>(std::clamp(std::ceil(rank - 1e-9), 1.0, n));
            return s[i - 1];
        };
        const double error = (at(share * n + side) - at(share * n - side)) / 2;
        return std::pair{at(share * n), error * error};
    };
    const auto [vb, eb] = estimate(before);
    const auto [va, ea] = estimate(after);
    const double d = va - vb;
    if (eb + ea == 0) return Interval{d, d};  // a zero-width interval: it holds only an exact hit
    const double df = (eb + ea) * (eb + ea) /
                      (eb * eb / static_cast<double>(before.size() - 1) +
                       ea * ea / static_cast<double>(after.size() - 1));
    const double half = t_quantile(0.975, df).value_or(0) * std::sqrt(eb + ea);
    return Interval{d - half, d + half};
}

bool holds(const std::optional<Interval>& interval, double truth) {
    return interval && interval->low <= truth && truth <= interval->high;
}

struct Row {
    int held_mean = 0, held_share = 0, held_p50 = 0, held_p85 = 0, whole_p50 = 0, whole_p85 = 0;
    int pairs = 0;
};

Row simulate(const Scenario& s, long n, int pairs, std::mt19937_64& random) {
    const double mean = s.after.mean() - s.before.mean();
    const double share = 100 * (s.after.share_over_limit() - s.before.share_over_limit());
    const double p50 = s.after.quantile(0.5) - s.before.quantile(0.5);
    const double p85 = s.after.quantile(0.85) - s.before.quantile(0.85);
    const std::vector<double> before_chances = stored_chances(s.before);
    const std::vector<double> after_chances = stored_chances(s.after);
    Row row;
    row.pairs = pairs;
    for (int i = 0; i < pairs; ++i) {
        const std::vector<double> b = stored_speeds(before_chances, n, random);
        const std::vector<double> a = stored_speeds(after_chances, n, random);
        const SurveyComparison c = compare_surveys(survey("B", b), survey("A", a));
        const GroupComparison& g = c.group(ReportDirection::All);
        row.held_mean += holds(g.mean_difference_ci95, mean);
        row.held_share += holds(g.over_limit_share_difference_ci95, share);
        row.held_p50 += holds(g.p50_difference_ci95, p50);
        row.held_p85 += holds(g.p85_difference_ci95, p85);
        row.whole_p50 += holds(whole_number_interval(b, a, 0.5), p50);
        row.whole_p85 += holds(whole_number_interval(b, a, 0.85), p85);
    }
    return row;
}

double percent(int held, int pairs) {
    return 100.0 * held / pairs;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 4000;
    if (pairs < 1) {
        std::fprintf(stderr, "usage: %s [PAIRS]\n", argv[0]);
        return 2;
    }
    // Before: the traffic as found; after: slower with the sign showing speeds. The narrow
    // traffic has half the normal one's spread, so that a unit is a larger part of it.
    const Scenario scenarios[] = {
        {"normal", {false, 35, 5, 0}, {false, 32.6, 4.5, 0}},
        {"narrow", {false, 35, 2.5, 0}, {false, 33.7, 2.2, 0}},
        {"skewed", {true, 20, 3, 5}, {true, 20, 3, 4.2}},
    };
    // The goal's sizes, then two of the size of a week or a month on a busy road, with fewer
    // pairs.
    struct Size {
        long vehicles;
        int pairs;
        bool goal;
    };
    const int fewer = std::max(1000, pairs / 4);
    const Size sizes[] = {{20, pairs, true},    {100, pairs, true},     {1000, pairs, true},
                          {10000, pairs, true}, {100000, fewer, false}, {1000000, fewer, false}};
    std::mt19937_64 random(20010609);
    std::printf(
        "Coverage of the 95 %% intervals of the differences, after minus before; one "
        "standard error of a coverage near 95 %%: %.1f points at %d pairs, %.1f at %d\n\n",
        100 * std::sqrt(0.95 * 0.05 / pairs), pairs, 100 * std::sqrt(0.95 * 0.05 / fewer), fewer);
    std::printf("%-8s %9s %6s   %6s %6s %6s %6s   %9s %9s\n", "speeds", "vehicles", "pairs", "mean",
                "share", "p50", "p85", "p50 whole", "p85 whole");
    bool met = true;
    for (const Scenario& s : scenarios)
        for (const Size& size : sizes) {
            const Row r = simulate(s, size.vehicles, size.pairs, random);
            const double held[] = {percent(r.held_mean, r.pairs), percent(r.held_share, r.pairs),
                                   percent(r.held_p50, r.pairs), percent(r.held_p85, r.pairs)};
            bool row_met = true;
            for (double h : held) row_met = row_met && h >= 93 && h <= 97;
            if (size.goal) met = met && row_met;
            std::printf("%-8s %9ld %6d   %5.1f%% %5.1f%% %5.1f%% %5.1f%%   %8.1f%% %8.1f%%%s\n",
                        s.name, size.vehicles, r.pairs, held[0], held[1], held[2], held[3],
                        percent(r.whole_p50, r.pairs), percent(r.whole_p85, r.pairs),
                        row_met ? "" : "   (outside 93 to 97 %)");
            std::fflush(stdout);
        }
    std::printf("\nEvery interval between 93 %% and 97 %% at 20 to 10,000 vehicles (goal): %s\n",
                met ? "met" : "missed");
    return met ? 0 : 1;
}
