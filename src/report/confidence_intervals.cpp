#include "report/confidence_intervals.h"

#include <boost/math/distributions/students_t.hpp>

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

std::optional<ShareDifference> share_difference_interval(const Proportion& before,
                                                         const Proportion& after) {
    if (before.of == 0 || after.of == 0 || before.count > before.of || after.count > after.of)
        return std::nullopt;
    const double p1 = static_cast<double>(before.count) / static_cast<double>(before.of);
    const double p2 = static_cast<double>(after.count) / static_cast<double>(after.of);
    const double error = std::sqrt(p1 * (1 - p1) / static_cast<double>(before.of) +
                                   p2 * (1 - p2) / static_cast<double>(after.of));
    ShareDifference d;
    d.difference = 100 * (p2 - p1);
    const double half = 100 * z_95 * error;
    d.interval = {d.difference - half, d.difference + half};
    return d;
}

}  // namespace quarvo
