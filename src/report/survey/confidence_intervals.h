#pragma once

// The intervals of a comparison of two surveys: Welch's t interval for the difference of two
// means, Newcombe's hybrid score interval for the difference of two proportions, and an interval
// from the order statistics of each survey for the difference of two percentile speeds. Plain
// functions of numbers, so that they can be checked against values worked out by hand.

#include <cstddef>
#include <optional>
#include <vector>

namespace quarvo {

struct Interval {
    double low = 0;
    double high = 0;
};

// The quantile of Student's t distribution at `probability`, for `degrees_of_freedom` that may
// be fractional; none unless 0 < probability < 1 and the degrees of freedom are above 0.
std::optional<double> t_quantile(double probability, double degrees_of_freedom);

// What a sample gives the interval: its size, mean and sample variance (divided by n - 1).
struct SampleMoments {
    std::size_t n = 0;
    double mean = 0;
    double variance = 0;
};

struct MeanDifference {
    double difference = 0;          // after minus before
    double degrees_of_freedom = 0;  // Welch-Satterthwaite
    Interval interval;
};

// Welch's t interval of after.mean - before.mean at `confidence`. Needs two values in each
// sample and a spread in at least one of them.
std::optional<MeanDifference> welch_interval(const SampleMoments& before,
                                             const SampleMoments& after, double confidence = 0.95);

// The two-sided 95 % point of the standard normal distribution.
inline constexpr double z_95 = 1.959964;

// A count out of a number: the vehicles over the limit out of those measured.
struct Proportion {
    std::size_t count = 0;
    std::size_t of = 0;
};

// Wilson's score interval of count / of at 95 %, without a continuity correction; none
// without a value or with a count above the number.
std::optional<Interval> wilson_interval(const Proportion& proportion);

struct ShareDifference {
    double difference = 0;  // after minus before, in per cent points
    Interval interval;      // in per cent points
};

// The difference of the two shares with Newcombe's hybrid score interval (Newcombe 1998,
// method 10): each share's Wilson interval gives the distance to the share's own limits, and
// the interval's ends lie the root of the summed squares of those distances from the
// difference. Needs one value in each.
std::optional<ShareDifference> share_difference_interval(const Proportion& before,
                                                         const Proportion& after);

// A speed and the vehicles measured at it.
struct SpeedCount {
    double speed = 0;
    std::size_t vehicles = 0;
};

// Each distinct speed of speeds sorted from the slowest, from the slowest, with its vehicles.
std::vector<SpeedCount> speed_counts(const std::vector<double>& sorted_speeds);

// The speeds of `counts` (distinct, from the slowest) read as a continuous distribution. The
// stored speeds are whole numbers, so the vehicles at a speed drove somewhere within its unit,
// 29.5 to 30.5 for 30 (narrowed to halfway to a neighbouring speed closer than one unit): the
// number of vehicles below each unit's borders is known, and a monotone cubic joins them
// (Fritsch and Carlson 1980, with the slopes of Fritsch and Butland 1984: the PCHIP of numerical
// libraries), so that the density may rise or fall within a unit as it does across units. Evenly
// spread vehicles are a straight line: the cubic bends only where the counts of the units
// around change.
class SpreadSpeeds {
  public:
    explicit SpreadSpeeds(const std::vector<SpeedCount>& counts);

    double vehicles() const { return below_.empty() ? 0 : below_.back(); }
    // The speed below which `rank` vehicles lie, rank from 0 to vehicles(); the slowest
    // border below 0 and the fastest above vehicles().
    double at_rank(double rank) const;

  private:
    std::vector<double> border_;  // the units' borders, from the slowest
    std::vector<double> below_;   // vehicles below each border
    std::vector<double> slope_;   // vehicles per unit of speed at each border
};

// Fewer measured vehicles than this in a survey give no percentile interval: with fewer, the
// simulated coverage falls short of 95 %.
inline constexpr std::size_t percentile_interval_needs = 20;

// How many binomial standard deviations of ranks away from a percentile its standard error is
// read on each side. One reads the density at the percentile alone, and between two humps of
// traffic, where the percentile stands in the trough, it is too small there; further reaches
// cover more of the slope on each side. 1.6 is where the simulated coverage of every size from
// 30 to 10,000 vehicles and every spread of speeds tried comes nearest 95 % (bench/).
inline constexpr double percentile_reach = 1.6;

struct PercentileDifference {
    double before = 0;  // each survey's percentile of the speeds spread over units
    double after = 0;
    double difference = 0;  // after minus before, of the spread percentiles: the estimate
    Interval interval;      // around it, not symmetric
};

// The interval of the difference of the p-th percentile speeds (0 < share < 1, 0.85 for the
// 85th) of two surveys, at `confidence`. In each survey of N vehicles the percentile is the
// SpreadSpeeds speed at rank share x N; its standard error below is the distance down to the
// spread speed percentile_reach binomial standard deviations, sqrt(N share (1 - share)), of
// ranks below it, over percentile_reach, and above likewise: the order statistics around the
// percentile, with no assumption about the speeds' distribution. The difference's interval runs
// from the difference less the normal quantile times the root of the after survey's squared
// error below and the before one's above, to the difference plus the other two's. Needs
// percentile_interval_needs vehicles in each.
std::optional<PercentileDifference> percentile_difference_interval(
    const std::vector<SpeedCount>& before, const std::vector<SpeedCount>& after, double share,
    double confidence = 0.95);

}  // namespace quarvo
