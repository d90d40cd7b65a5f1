// How often the comparison's 95 % intervals hold the true difference, by simulation: pairs of
// surveys, before and after, drawn from speed distributions whose differences are known, each
// pair compared by compare_surveys as `quarvo compare` compares two stored batches, and every
// interval of the "all vehicles" group checked against the truth. The goal of every interval at
// every size from 30 to 10,000 vehicles a survey is a coverage between 93 % and 97 %; the program
// exits 1 when a row of the goal misses it.
//
// A vehicle's speed is drawn as driven, a real number, and stored as the sign stores it: the
// nearest whole number (mph). The truth is that of the speeds driven: the difference of the
// distributions' means and of their 50th and 85th percentiles, and, for the share over the
// posted limit of 35, the difference of the shares that a stored whole number above 35 has, the
// speeds driven from 35.5 up. A sign that cut its speeds instead would shift both surveys by half
// a unit alike, which changes none of the differences.
//
// Each pair is also checked for what the comparison prints: the estimate of each percentile
// difference lies inside its interval, and the nearest-rank difference (whole speeds) is counted
// where it lies outside, as the comparison's notes then say.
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
#include <boost/math/distributions/lognormal.hpp>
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

// Speeds as driven.
enum class Shape {
    Normal,     // mean a, standard deviation b
    Equal,      // every speed from a to b alike (uniform)
    Lognormal,  // median a, the logarithm's standard deviation b
    Skewed,     // a + a gamma of shape b and scale c
    TwoHumped,  // a share c of normal traffic around a, the rest around b, each of deviation d
};

struct SpeedDistribution {
    Shape shape = Shape::Normal;
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;

    double cdf(double x) const {
        switch (shape) {
            case Shape::Normal:
                return boost::math::cdf(boost::math::normal(a, b), x);
            case Shape::Equal:
                return std::clamp((x - a) / (b - a), 0.0, 1.0);
            case Shape::Lognormal:
                return x <= 0 ? 0 : boost::math::cdf(boost::math::lognormal(std::log(a), b), x);
            case Shape::Skewed:
                return x <= a ? 0
                              : boost::math::cdf(boost::math::gamma_distribution<>(b, c), x - a);
            case Shape::TwoHumped:
                return c * boost::math::cdf(boost::math::normal(a, d), x) +
                       (1 - c) * boost::math::cdf(boost::math::normal(b, d), x);
        }
        return 0;
    }
    double quantile(double p) const {
        switch (shape) {
            case Shape::Normal:
                return boost::math::quantile(boost::math::normal(a, b), p);
            case Shape::Equal:
                return a + p * (b - a);
            case Shape::Lognormal:
                return boost::math::quantile(boost::math::lognormal(std::log(a), b), p);
            case Shape::Skewed:
                return a + boost::math::quantile(boost::math::gamma_distribution<>(b, c), p);
            case Shape::TwoHumped:
                break;
        }
        // The mixture's quantile by halving its distribution function.
        double low = 0, high = fastest_stored;
        for (int i = 0; i < 200; ++i) {
            const double middle = (low + high) / 2;
            (cdf(middle) < p ? low : high) = middle;
        }
        return (low + high) / 2;
    }
    double mean() const {
        switch (shape) {
            case Shape::Normal:
                return a;
            case Shape::Equal:
                return (a + b) / 2;
            case Shape::Lognormal:
                return a * std::exp(b * b / 2);
            case Shape::Skewed:
                return a + b * c;
            case Shape::TwoHumped:
                return c * a + (1 - c) * b;
        }
        return 0;
    }
    double share_over_limit() const { return 1 - cdf(posted_limit + 0.5); }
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
    // Pairs whose nearest-rank difference lies outside its interval; whose estimate does (never).
    int rank_outside = 0, estimate_outside = 0;
    int pairs = 0;
};

void check_percentile(const std::optional<double>& nearest_rank,
                      const std::optional<PercentileDifference>& estimate, double truth, int& held,
                      Row& row) {
    held += estimate && holds(estimate->interval, truth);
    if (!estimate) return;
    row.estimate_outside += !holds(estimate->interval, estimate->difference);
    row.rank_outside += nearest_rank && !holds(estimate->interval, *nearest_rank);
}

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
        check_percentile(g.p50_difference, g.p50_estimate, p50, row.held_p50, row);
        check_percentile(g.p85_difference, g.p85_estimate, p85, row.held_p85, row);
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
    // traffic has half the normal one's spread, so that a unit is a larger part of it; the equal
    // traffic drives every speed of its range alike; the lognormal and the skewed traffic have a
    // long tail of the fast; the two-humped traffic is a slow stream and a fast one (lorries and
    // cars, or a queue and free flow), its median in the trough between them.
    const Scenario scenarios[] = {
        {"normal", {Shape::Normal, 35, 5}, {Shape::Normal, 32.6, 4.5}},
        {"narrow", {Shape::Normal, 35, 2.5}, {Shape::Normal, 33.7, 2.2}},
        {"equal", {Shape::Equal, 25, 45}, {Shape::Equal, 24, 42}},
        {"lognormal", {Shape::Lognormal, 33, 0.15}, {Shape::Lognormal, 31, 0.14}},
        {"skewed", {Shape::Skewed, 20, 3, 5}, {Shape::Skewed, 20, 3, 4.2}},
        {"two-humped", {Shape::TwoHumped, 28, 42, 0.5, 3}, {Shape::TwoHumped, 27, 39, 0.55, 3}},
    };
    // The goal's sizes, the smallest with an interval below them, then two of the size of a
    // week or a month on a busy road, with fewer pairs.
    struct Size {
        long vehicles;
        int pairs;
        bool goal;
    };
    const int fewer = std::max(1000, pairs / 4);
    const Size sizes[] = {{20, pairs, false},   {30, pairs, true},      {100, pairs, true},
                          {300, pairs, true},   {1000, pairs, true},    {3000, pairs, true},
                          {10000, pairs, true}, {100000, fewer, false}, {1000000, fewer, false}};
    std::mt19937_64 random(20010609);
    std::printf(
        "Coverage of the 95 %% intervals of the differences, after minus before; one "
        "standard error of a coverage near 95 %%: %.1f points at %d pairs, %.1f at %d\n\n",
        100 * std::sqrt(0.95 * 0.05 / pairs), pairs, 100 * std::sqrt(0.95 * 0.05 / fewer), fewer);
    std::printf("%-10s %9s %6s   %6s %6s %6s %6s   %9s %9s   %13s\n", "speeds", "vehicles", "pairs",
                "mean", "share", "p50", "p85", "p50 whole", "p85 whole", "rank outside");
    bool met = true;
    bool estimates_inside = true;
    for (const Scenario& s : scenarios)
        for (const Size& size : sizes) {
            const Row r = simulate(s, size.vehicles, size.pairs, random);
            const double held[] = {percent(r.held_mean, r.pairs), percent(r.held_share, r.pairs),
                                   percent(r.held_p50, r.pairs), percent(r.held_p85, r.pairs)};
            bool row_met = true;
            for (double h : held) row_met = row_met && h >= 93 && h <= 97;
            if (size.goal) met = met && row_met;
            estimates_inside = estimates_inside && r.estimate_outside == 0;
            std::printf(
                "%-10s %9ld %6d   %5.1f%% %5.1f%% %5.1f%% %5.1f%%   %8.1f%% %8.1f%%   %12.1f%%%s\n",
                s.name, size.vehicles, r.pairs, held[0], held[1], held[2], held[3],
                percent(r.whole_p50, r.pairs), percent(r.whole_p85, r.pairs),
                percent(r.rank_outside, 2 * r.pairs),
                row_met
                    ? ""
                    : (size.goal ? "   (outside 93 to 97 %)" : "   (outside, beyond the goal)"));
            std::fflush(stdout);
        }
    std::printf("\nEvery interval between 93 %% and 97 %% at 30 to 10,000 vehicles (goal): %s\n",
                met ? "met" : "missed");
    std::printf("Every percentile estimate inside its own interval: %s\n",
                estimates_inside ? "yes" : "no");
    return met && estimates_inside ? 0 : 1;
}
