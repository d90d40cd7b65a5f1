// The comparison's intervals against textbook t quantiles, published figures and values worked
// out by hand or by a computation of their own.

#include "report/survey/confidence_intervals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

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

TEST(ConfidenceIntervals, WilsonAsNewcombePublishedIt) {
    // Newcombe (1998), "Two-sided confidence intervals for the single proportion", Table I,
    // the score method without a continuity correction.
    struct Case {
        Proportion p;
        double low, high;
    };
    const Case cases[] = {
        {{81, 263}, 0.2553, 0.3662}, {{15, 148}, 0.0624, 0.1605}, {{0, 20}, 0.0000, 0.1611},
        {{1, 29}, 0.0061, 0.1718},   {{29, 29}, 0.8830, 1.0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.count << "/" << c.p.of);
        const auto w = wilson_interval(c.p);
        ASSERT_TRUE(w.has_value());
        EXPECT_NEAR(w->low, c.low, 0.00005);
        EXPECT_NEAR(w->high, c.high, 0.00005);
    }
    EXPECT_FALSE(wilson_interval({0, 0}).has_value());
    EXPECT_FALSE(wilson_interval({3, 2}).has_value());
}

TEST(ConfidenceIntervals, TwoSharesAsNewcombePublishedThem) {
    // Newcombe (1998), "Interval estimation for the difference between independent
    // proportions", Table II, method 10, first share minus second: here the first is after.
    struct Case {
        Proportion after, before;
        double low, high;  // as fractions, as the paper prints them
    };
    const Case cases[] = {
        {{56, 70}, {48, 80}, 0.0524, 0.3339}, {{9, 10}, {3, 10}, 0.1705, 0.8090},
        {{6, 7}, {2, 7}, 0.0582, 0.8062},     {{5, 56}, {0, 29}, -0.0381, 0.1926},
        {{0, 10}, {0, 20}, -0.1611, 0.2775},  {{0, 10}, {0, 10}, -0.2775, 0.2775},
        {{10, 10}, {0, 20}, 0.6791, 1.0000},  {{10, 10}, {0, 10}, 0.6075, 1.0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.after.count << "/" << c.after.of << " - "
                                        << c.before.count << "/" << c.before.of);
        const auto d = share_difference_interval(c.before, c.after);
        ASSERT_TRUE(d.has_value());
        const double expected =
            100.0 * static_cast<double>(c.after.count) / static_cast<double>(c.after.of) -
            100.0 * static_cast<double>(c.before.count) / static_cast<double>(c.before.of);
        EXPECT_NEAR(d->difference, expected, 1e-9);
        EXPECT_NEAR(d->interval.low, 100 * c.low, 0.005);
        EXPECT_NEAR(d->interval.high, 100 * c.high, 0.005);
    }

    // One vehicle against two, none over the limit: no longer "0.00 (0.00 to 0.00)" but the
    // Wilson limits themselves, 0.7935 of one and 0.6576 of two.
    const auto few = share_difference_interval({0, 1}, {0, 2});
    ASSERT_TRUE(few.has_value());
    EXPECT_EQ(few->difference, 0);
    EXPECT_NEAR(few->interval.low, -79.345, 0.001);
    EXPECT_NEAR(few->interval.high, 65.762, 0.001);

    EXPECT_FALSE(share_difference_interval({0, 0}, {3, 12}).has_value());
    EXPECT_FALSE(share_difference_interval({6, 10}, {0, 0}).has_value());
}

TEST(ConfidenceIntervals, SpeedsSpreadOverTheirUnits) {
    const std::vector<SpeedCount> counts = speed_counts({30, 30, 31, 31, 31, 31, 31, 31, 32, 32});
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[1].speed, 31);
    EXPECT_EQ(counts[1].vehicles, 6u);

    // As many vehicles at every speed: a straight line from 27.5, a unit for every 5 vehicles.
    const SpreadSpeeds even({{28, 5}, {29, 5}, {30, 5}, {31, 5}});
    EXPECT_EQ(even.vehicles(), 20);
    for (const auto& [rank, speed] : {std::pair{0.0, 27.5},
                                      {2.5, 28.0},
                                      {10.0, 29.5},
                                      {17.0, 30.9},
                                      {20.0, 31.5},
                                      {-1.0, 27.5},
                                      {25.0, 31.5}})
        EXPECT_NEAR(even.at_rank(rank), speed, 1e-12) << rank;

    // 30 x 1, 31 x 3, 32 x 1: the borders 29.5, 30.5, 31.5 and 32.5 with 0, 1, 4 and 5 vehicles
    // below, steps of 1, 3 and 1. The inner slopes are the weighted harmonic means 6 / (3/1 +
    // 3/3) = 1.5; the outer ones (3 x 1 - 3) / 2 = 0. The middle cubic is symmetric about 31;
    // the first, 1.5 t^2 - 0.5 t^3, reaches half a vehicle at t = 0.6527036.
    const SpreadSpeeds peaked({{30, 1}, {31, 3}, {32, 1}});
    for (const auto& [rank, speed] : {std::pair{1.0, 30.5},
                                      {2.5, 31.0},
                                      {4.0, 31.5},
                                      {0.5, 30.1527036},
                                      {4.5, 32.5 - 0.6527036}})
        EXPECT_NEAR(peaked.at_rank(rank), speed, 1e-7) << rank;

    // Speeds apart leave a gap: nobody drove between 30.5 and 32.5, and the density falls to
    // nothing at its sides.
    const SpreadSpeeds gap({{30, 2}, {33, 2}});
    EXPECT_EQ(gap.at_rank(2), 30.5);
    EXPECT_NEAR(gap.at_rank(2 + 1e-9), 32.5, 1e-4);
    EXPECT_GT(gap.at_rank(2 + 1e-9), 32.5);
    // Speeds closer than a unit share the ground between them: halfway is the border, so 30.4
    // spreads from 30.2 to 30.9.
    const SpreadSpeeds close({{30, 1}, {30.4, 1}});
    EXPECT_NEAR(close.at_rank(1), 30.2, 1e-12);
    EXPECT_NEAR(close.at_rank(2), 30.9, 1e-12);
    EXPECT_EQ(SpreadSpeeds({}).vehicles(), 0);
}

TEST(ConfidenceIntervals, PercentileDifferencesWorkedOutByHand) {
    // Before 29 to 32 x 5 each, after 27 to 31 x 4 each: 20 vehicles in each, evenly spread, so
    // the speed at rank r is 28.5 + r / 5 before and 26.5 + r / 4 after.
    const std::vector<SpeedCount> before = {{29, 5}, {30, 5}, {31, 5}, {32, 5}};
    const std::vector<SpeedCount> after = {{27, 4}, {28, 4}, {29, 4}, {30, 4}, {31, 4}};
    // p50 at rank 10, one deviation sqrt(5) of ranks, reached 1.6 times (3.58 ranks) either
    // side, where the speeds still run evenly: 30.5 with an error of sqrt(5) / 5 = 0.4472136 on
    // each side before, 29.0 with sqrt(5) / 4 = 0.5590170 after. The difference -1.5, its
    // squared error 0.2 + 0.3125 = 0.5125 on each side, times the normal quantile 1.959964.
    const auto p50 = percentile_difference_interval(before, after, 0.50);
    ASSERT_TRUE(p50.has_value());
    EXPECT_NEAR(p50->difference, -1.5, 1e-12);
    EXPECT_NEAR(p50->before, 30.5, 1e-12);
    EXPECT_NEAR(p50->after, 29.0, 1e-12);
    const double half50 = 1.959964 * std::sqrt(0.5125);
    EXPECT_NEAR(p50->interval.low, -1.5 - half50, 1e-6);
    EXPECT_NEAR(p50->interval.high, -1.5 + half50, 1e-6);
    // p85 at rank 17, sqrt(2.55) = 1.5968719 of ranks, 2.56 reached, still within the 20: 31.9
    // with an error of 0.3193744 before, 30.75 with 0.3992180 after.
    const auto p85 = percentile_difference_interval(before, after, 0.85);
    ASSERT_TRUE(p85.has_value());
    EXPECT_NEAR(p85->difference, -1.15, 1e-12);
    const double half85 = 1.959964 * std::sqrt(0.261375);
    EXPECT_NEAR(p85->interval.low, -1.15 - half85, 1e-6);
    EXPECT_NEAR(p85->interval.high, -1.15 + half85, 1e-6);

    // Fewer than 20 vehicles on either side: none.
    const std::vector<SpeedCount> nineteen = {{30, 9}, {32, 10}};
    EXPECT_FALSE(percentile_difference_interval(nineteen, after, 0.5).has_value());
    EXPECT_FALSE(percentile_difference_interval(before, nineteen, 0.85).has_value());
    EXPECT_FALSE(percentile_difference_interval({}, after, 0.5).has_value());
    // Every vehicle at one speed: the speeds driven still spread over the unit, so the interval
    // has a width, around no difference.
    const std::vector<SpeedCount> same = {{30, 25}};
    const auto flat = percentile_difference_interval(same, same, 0.85);
    ASSERT_TRUE(flat.has_value());
    EXPECT_DOUBLE_EQ(flat->difference, 0);
    EXPECT_GT(flat->interval.high, 0.05);
    EXPECT_DOUBLE_EQ(flat->interval.low, -flat->interval.high);
}

// Against a computation apart: the borders and their vehicles below as the header says, joined
// by SciPy's PchipInterpolator (scipy.interpolate, 1.10), the ranks found on it by brentq, 1.6
// deviations of ranks either side, and the normal quantile from scipy.stats.norm.ppf. Where the
// speeds do not spread evenly the interval is not symmetric about the difference.
TEST(ConfidenceIntervals, PercentileDifferencesAsSciPyWorksThemOut) {
    struct Case {
        const char* name;
        std::vector<double> before, after;
        double share;
        double difference, low, high;
    };
    std::vector<double> many_before, many_after;
    for (int i = 0; i < 137; ++i) many_before.push_back(25 + (i * 7919) % 17);
    for (int i = 0; i < 91; ++i)
        many_after.push_back(22 + (i * 104729) % 13 + (i % 5 == 0 ? 9 : 0));
    const std::vector<double> gaps_before = {28, 30, 30, 30, 31, 31, 33, 33, 33, 33,
                                             34, 35, 35, 36, 38, 38, 39, 41, 44, 50};
    const std::vector<double> gaps_after = {25, 26, 26, 27, 27, 27, 27, 28, 28, 29, 29,
                                            29, 30, 30, 31, 31, 32, 33, 35, 36, 40};
    const std::vector<double> close_before = {30, 30.3, 30.6, 31,   31.2, 32, 32, 32, 33, 33.5,
                                              34, 34,   35,   35.1, 36,   37, 38, 39, 40, 41};
    const std::vector<double> close_after = {29, 29.5, 30,   30, 30.2, 31, 31, 31.5, 32, 32,
                                             33, 33,   33.3, 34, 35,   35, 36, 37,   38, 39};
    const Case cases[] = {
        {"gaps and ties", gaps_before, gaps_after, 0.5, -4.5, -8.032147050, -2.338479863},
        {"gaps and ties", gaps_before, gaps_after, 0.85, -6.296761754, -19.610430108, 2.391662184},
        {"hundreds", many_before, many_after, 0.5, -3.166774917, -5.466701760, -1.175802566},
        {"hundreds", many_before, many_after, 0.85, -4.637130068, -6.061758843, -0.086271461},
        {"speeds closer than a unit", close_before, close_after, 0.5, -1.25, -3.869408684,
         1.680824630},
        {"speeds closer than a unit", close_before, close_after, 0.85, -2.0, -5.797487089,
         2.446390576},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.share);
        std::vector<double> b = c.before, a = c.after;
        std::sort(b.begin(), b.end());
        std::sort(a.begin(), a.end());
        const auto d = percentile_difference_interval(speed_counts(b), speed_counts(a), c.share);
        ASSERT_TRUE(d.has_value());
        EXPECT_NEAR(d->difference, c.difference, 1e-7);
        EXPECT_LE(d->interval.low, d->difference);
        EXPECT_GE(d->interval.high, d->difference);
        EXPECT_NEAR(d->interval.low, c.low, 1e-7);
        EXPECT_NEAR(d->interval.high, c.high, 1e-7);
    }
}

}  // namespace
}  // namespace quarvo
