#pragma once

// The intervals of a comparison of two surveys: Welch's t interval for the difference of two
// means, and the normal approximation for the difference of two proportions. Plain functions of
// numbers, so that they can be checked against values worked out by hand.

#include <cstddef>
#include <optional>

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

struct ShareDifference {
    double difference = 0;  // after minus before, in per cent points
    Interval interval;      // in per cent points
};

// The difference of the two shares with its 95 % interval by the normal approximation,
// difference +- z_95 x sqrt(p1 (1 - p1) / n1 + p2 (1 - p2) / n2). Needs one value in each.
std::optional<ShareDifference> share_difference_interval(const Proportion& before,
                                                         const Proportion& after);

}  // namespace quarvo
