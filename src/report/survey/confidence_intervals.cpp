#include "report/survey/confidence_intervals.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace quarvo {
namespace {

// Boost reports a domain error by throwing; here every input is checked first, and anything
// left over comes back as a NaN rather than an exception.
using quiet_policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

}  // namespace

std::optional<double> t_quantile(double probability, double degrees_of_freedom) {
    if (!(probability > 0 && probability < 1) || !(degrees_of_freedom > 0) ||
        !std::isfinite(degrees_of_freedom))
        return std::nullopt;
    const boost::math::students_t_distribution<double, quiet_policy> t(degrees_of_freedom);
    const double quantile = boost::math::quantile(t, probability);
    if (!std::isfinite(quantile)) return std::nullopt;
    return quantile;
}

std::optional<MeanDifference> welch_interval(const SampleMoments& before,
                                             const SampleMoments& after, double confidence) {
    if (before.n < 2 || after.n < 2) return std::nullopt;
    const double a = before.variance / static_cast<double>(before.n);
    const double b = after.variance / static_cast<double>(after.n);
    const double squared_error = a + b;
    if (!(squared_error > 0) || !std::isfinite(squared_error)) return std::nullopt;
    const double degrees =
        squared_error * squared_error /
        (a * a / static_cast<double>(before.n - 1) + b * b / static_cast<double>(after.n - 1));
    const auto t = t_quantile(1 - (1 - confidence) / 2, degrees);
    if (!t) return std::nullopt;
    MeanDifference d;
    d.difference = after.mean - before.mean;
    d.degrees_of_freedom = degrees;
    const double half = *t * std::sqrt(squared_error);
    d.interval = {d.difference - half, d.difference + half};
    return d;
}

std::optional<Interval> wilson_interval(const Proportion& proportion) {
    if (proportion.of == 0 || proportion.count > proportion.of) return std::nullopt;
    const auto n = static_cast<double>(proportion.of);
    const auto x = static_cast<double>(proportion.count);
    const double z2 = z_95 * z_95;
    const double centre = (x + z2 / 2) / (n + z2);
    const double half = z_95 / (n + z2) * std::sqrt(x * (n - x) / n + z2 / 4);
    return Interval{centre - half, centre + half};
}

std::optional<ShareDifference> share_difference_interval(const Proportion& before,
                                                         const Proportion& after) {
    const auto w1 = wilson_interval(before);
    const auto w2 = wilson_interval(after);
    if (!w1 || !w2) return std::nullopt;
    const double p1 = static_cast<double>(before.count) / static_cast<double>(before.of);
    const double p2 = static_cast<double>(after.count) / static_cast<double>(after.of);
    const double d = p2 - p1;
    // The difference is lowest where the after share is at its lowest and the before share at
    // its highest, and the other way round.
    const double below = std::hypot(p2 - w2->low, w1->high - p1);
    const double above = std::hypot(w2->high - p2, p1 - w1->low);
    ShareDifference result;
    result.difference = 100 * d;
    result.interval = {100 * (d - below), 100 * (d + above)};
    return result;
}

std::vector<SpeedCount> speed_counts(const std::vector<double>& sorted_speeds) {
    std::vector<SpeedCount> counts;
    for (double speed : sorted_speeds) {
        if (counts.empty() || counts.back().speed != speed) counts.push_back({speed, 0});
        ++counts.back().vehicles;
    }
    return counts;
}

namespace {

// The slope at the first border of a monotone cubic, from the first two steps (h0, h1 wide, of
// gradients d0 and d1): the three-point estimate, kept between 0 and 3 d0 so that the curve
// stays monotone.
double end_slope(double h0, double h1, double d0, double d1) {
    const double slope = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
    if (slope <= 0 || d0 == 0) return 0;
    if (d1 == 0 && slope > 3 * d0) return 3 * d0;
    return slope;
}

}  // namespace

SpreadSpeeds::SpreadSpeeds(const std::vector<SpeedCount>& counts) {
    double below = 0;
    for (std::size_t j = 0; j < counts.size(); ++j) {
        const double speed = counts[j].speed;
        double low = speed - 0.5;
        double high = speed + 0.5;
        if (j > 0) low = std::max(low, (counts[j - 1].speed + speed) / 2);
        if (j + 1 < counts.size()) high = std::min(high, (speed + counts[j + 1].speed) / 2);
        // Speeds more than a unit apart leave a gap without vehicles between them.
        if (border_.empty() || low > border_.back()) {
            border_.push_back(low);
            below_.push_back(below);
        }
        below += static_cast<double>(counts[j].vehicles);
        border_.push_back(high);
        below_.push_back(below);
    }
    const std::size_t n = border_.size();
    if (n < 2) return;
    std::vector<double> width(n - 1), gradient(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        width[k] = border_[k + 1] - border_[k];
        gradient[k] = (below_[k + 1] - below_[k]) / width[k];
    }
    slope_.assign(n, gradient[0]);
    if (n == 2) return;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        if (gradient[k - 1] == 0 || gradient[k] == 0) {
            slope_[k] = 0;
            continue;
        }
        // A harmonic mean weighted by the widths: never steeper than three times either side.
        const double w1 = 2 * width[k] + width[k - 1];
        const double w2 = width[k] + 2 * width[k - 1];
        slope_[k] = (w1 + w2) / (w1 / gradient[k - 1] + w2 / gradient[k]);
    }
    slope_[0] = end_slope(width[0], width[1], gradient[0], gradient[1]);
    slope_[n - 1] = end_slope(width[n - 2], width[n - 3], gradient[n - 2], gradient[n - 3]);
}

double SpreadSpeeds::at_rank(double rank) const {
    if (border_.empty()) return 0;
    if (rank <= below_.front()) return border_.front();
    if (rank >= below_.back()) return border_.back();
    std::size_t k = 0;
    while (below_[k + 1] < rank) ++k;
    // At a border exactly, where a flat end of the cubic would make halving imprecise.
    if (rank == below_[k + 1]) return border_[k + 1];
    // The cubic of the step from border k to k + 1, in Hermite form, is monotone: halving finds
    // where it reaches the rank.
    const double h = border_[k + 1] - border_[k];
    auto vehicles_below = [&](double t) {
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * below_[k] + (t3 - 2 * t2 + t) * h * slope_[k] +
               (3 * t2 - 2 * t3) * below_[k + 1] + (t3 - t2) * h * slope_[k + 1];
    };
    double low = 0, high = 1;
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (vehicles_below(middle) < rank ? low : high) = middle;
    }
    return border_[k] + h * high;
}

namespace {

// A percentile of the spread speeds and its standard error on each side: the distance to the
// speed percentile_reach binomial standard deviations of ranks below (above) it, over that reach.
struct PercentileEstimate {
    double value = 0;
    double below = 0;
    double above = 0;
};

std::optional<PercentileEstimate> percentile_estimate(const std::vector<SpeedCount>& counts,
                                                      double share) {
    const SpreadSpeeds speeds(counts);
    const double n = speeds.vehicles();
    if (n < static_cast<double>(percentile_interval_needs)) return std::nullopt;
    const double rank = share * n;
    const double reach = percentile_reach * std::sqrt(n * share * (1 - share));
    const double value = speeds.at_rank(rank);
    return PercentileEstimate{
        value, (value - speeds.at_rank(std::max(0.0, rank - reach))) / percentile_reach,
        (speeds.at_rank(std::min(n, rank + reach)) - value) / percentile_reach};
}

}  // namespace

std::optional<PercentileDifference> percentile_difference_interval(
    const std::vector<SpeedCount>& before, const std::vector<SpeedCount>& after, double share,
    double confidence) {
    if (!(share > 0 && share < 1) || !(confidence > 0 && confidence < 1)) return std::nullopt;
    const auto b = percentile_estimate(before, share);
    const auto a = percentile_estimate(after, share);
    if (!b || !a) return std::nullopt;
    // The difference falls as the after survey's percentile falls or the before one's rises.
    const double below = std::hypot(a->below, b->above);
    const double above = std::hypot(a->above, b->below);
    if (!(below + above > 0) || !std::isfinite(below + above)) return std::nullopt;
    const double z = boost::math::quantile(boost::math::normal(), 1 - (1 - confidence) / 2);
    PercentileDifference d;
    d.before = b->value;
    d.after = a->value;
    d.difference = a->value - b->value;
    d.interval = {d.difference - z * below, d.difference + z * above};
    return d;
}

}  // namespace quarvo
