// The comparison's intervals against textbook t quantiles and values worked out by hand.

#include "report/confidence_intervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarvo {
namespace {

TEST(ConfidenceIntervals, TheTQuantilesOfTheTables) {
    struct Case {
        double probability;
        double degrees;
        double quantile;  // to the four decimals of a printed table
    };
    const Case cases[] = {
        {0.975, 1, 12.7062}, {0.975, 2, 4.3027},  {0.975, 4, 2.7764},
        {0.975, 10, 2.2281}, {0.975, 30, 2.0423}, {0.975, 120, 1.9799},
        {0.95, 5, 2.0150},   {0.5, 7, 0},         {0.025, 10, -2.2281},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.probability << " at " << c.degrees);
        const auto t = t_quantile(c.probability, c.degrees);
        ASSERT_TRUE(t.has_value());
        EXPECT_NEAR(*t, c.quantile, 0.00005);
    }
    // Many degrees of freedom: the normal distribution's point.
    EXPECT_NEAR(*t_quantile(0.975, 1e9), z_95, 1e-6);
    // Between two rows of the table.
    EXPECT_GT(*t_quantile(0.975, 4.5), 2.5706);
    EXPECT_LT(*t_quantile(0.975, 4.5), 2.7764);
    for (const auto& [p, df] : {std::pair{0.0, 5.0},
                                {1.0, 5.0},
                                {0.975, 0.0},
                                {0.975, -1.0},
                                {0.975, std::numeric_limits<double>::quiet_NaN()}})
        EXPECT_FALSE(t_quantile(p, df).has_value()) << p << " at " << df;
}

TEST(ConfidenceIntervals, WelchOnSamplesWorkedOutByHand) {
    // 30 32 34 (mean 32, variance 4) against 26 28 30 (mean 28, variance 4): the squared error is
    // 4/3 + 4/3, the degrees of freedom (8/3)^2 / (2 (4/3)^2 / 2) = 4, t = 2.7764.
    const auto equal = welch_interval({3, 32, 4}, {3, 28, 4});
    ASSERT_TRUE(equal.has_value());
    EXPECT_DOUBLE_EQ(equal->difference, -4);
    EXPECT_NEAR(equal->degrees_of_freedom, 4, 1e-12);
    EXPECT_NEAR(equal->interval.low, -4 - 2.776445 * std::sqrt(8.0 / 3), 1e-5);
    EXPECT_NEAR(equal->interval.high, -4 + 2.776445 * std::sqrt(8.0 / 3), 1e-5);

    // 30 32 34 against 25 27 29 31 (mean 28, variance 20/3): the squared error 4/3 + 5/3 = 3, the
    // degrees of freedom 9 / ((4/3)^2 / 2 + (5/3)^2 / 3) = 243/49.
    const auto unequal = welch_interval({3, 32, 4}, {4, 28, 20.0 / 3});
    ASSERT_TRUE(unequal.has_value());
    EXPECT_NEAR(unequal->degrees_of_freedom, 243.0 / 49, 1e-12);
    const double half = (unequal->interval.high - unequal->interval.low) / 2;
    EXPECT_NEAR(half, *t_quantile(0.975, 243.0 / 49) * std::sqrt(3.0), 1e-12);
    // Between the table's rows for 4 and 5 degrees of freedom.
    EXPECT_GT(half, 2.5706 * std::sqrt(3.0));
    EXPECT_LT(half, 2.7764 * std::sqrt(3.0));
    EXPECT_NEAR((unequal->interval.high + unequal->interval.low) / 2, -4, 1e-12);

    // One value, or no spread in either sample: no interval.
    EXPECT_FALSE(welch_interval({1, 32, 0}, {3, 28, 4}).has_value());
    EXPECT_FALSE(welch_interval({3, 32, 4}, {1, 28, 0}).has_value());
    EXPECT_FALSE(welch_interval({5, 32, 0}, {5, 28, 0}).has_value());
    // A spread in one is enough: the other's variance counts as zero.
    const auto one_sided = welch_interval({5, 32, 0}, {5, 28, 5});
    ASSERT_TRUE(one_sided.has_value());
    EXPECT_NEAR(one_sided->degrees_of_freedom, 4, 1e-12);
    EXPECT_NEAR(one_sided->interval.high, -4 + 2.776445, 1e-5);
}

TEST(ConfidenceIntervals, TwoSharesWorkedOutByHand) {
    // 6 of 10 before, 3 of 12 after: -35 points, the error sqrt(0.6 x 0.4 / 10 + 0.25 x 0.75 / 12)
    // = sqrt(0.039625) = 0.1990603, times 1.959964 = 0.3901510.
    const auto d = share_difference_interval({6, 10}, {3, 12});
    ASSERT_TRUE(d.has_value());
    EXPECT_DOUBLE_EQ(d->difference, -35);
    EXPECT_NEAR(d->interval.low, -74.01510, 1e-4);
    EXPECT_NEAR(d->interval.high, 4.01510, 1e-4);

    // Nobody over in either: the interval closes on the difference.
    const auto none = share_difference_interval({0, 10}, {0, 20});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->difference, 0);
    EXPECT_EQ(none->interval.low, 0);
    EXPECT_EQ(none->interval.high, 0);

    EXPECT_FALSE(share_difference_interval({0, 0}, {3, 12}).has_value());
    EXPECT_FALSE(share_difference_interval({6, 10}, {0, 0}).has_value());
}

}  // namespace
}  // namespace quarvo
