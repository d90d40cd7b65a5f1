#include "report/survey/speed_sample.h"

#include "report/survey/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace quarvo {
namespace {

// Whole speeds in two bytes, then counted; the others beside them: the sorted list comes out as
// the sort of every speed given, and the counts by distinct speed as that list's, on either side
// of the change to counting.
TEST(SpeedSample, GivesBackEverySpeedSorted) {
    struct Case {
        const char* name;
        std::size_t count;
        double odd_every;  // 0: whole speeds only
        int fastest = 1023;
        std::size_t faster_from = 0;  // then whole speeds up to 1023; 0: never
    };
    const Case cases[] = {{"none", 0, 0},
                          {"few whole", 7, 0},
                          {"just listed", 4095, 0},
                          {"just counted", 4096, 0},
                          {"many whole", 20000, 0},
                          {"few with odd", 9, 3},
                          {"many with odd", 20000, 7},
                          // Counted from a few hundred, then faster than any counted so far.
                          {"slow, counted early", 3000, 0, 60},
                          {"slow, then faster once counted", 3000, 0, 60, 2000},
                          {"slow with odd, then faster", 3000, 11, 40, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> whole(0, c.fastest);
        std::uniform_int_distribution<int> faster(0, 1023);
        const double odd[] = {27.5, -3, 1024, 5000.25, -0.5, 1e9};
        std::vector<double> given;
        SpeedSample sample;
        SpeedSample counted;
        for (std::size_t i = 0; i < c.count; ++i) {
            const bool is_odd = c.odd_every != 0 && i % static_cast<std::size_t>(c.odd_every) == 0;
            const bool fast = c.faster_from != 0 && i >= c.faster_from;
            const double speed = is_odd ? odd[i % std::size(odd)]
                                 : fast ? faster(random)
                                        : whole(random);
            given.push_back(speed);
            sample.add(speed);
            counted.add(speed);
        }
        EXPECT_EQ(sample.size(), given.size());
        EXPECT_EQ(sample.all_whole(), c.odd_every == 0);
        if (sample.all_whole()) {
            const std::vector<std::size_t> counts = sample.whole_counts();
            for (double speed : {0.0, 35.0, 60.0, 1023.0}) {
                const auto expected =
                    static_cast<std::size_t>(std::count(given.begin(), given.end(), speed));
                const auto at = static_cast<std::size_t>(speed);
                EXPECT_EQ(at < counts.size() ? counts[at] : 0, expected) << speed;
            }
        }
        std::sort(given.begin(), given.end());
        EXPECT_EQ(sample.take_sorted(), given);
        EXPECT_TRUE(sample.empty());
        // Counted by distinct speed as the sorted list would be.
        const std::vector<SpeedCount> expected = speed_counts(given);
        const std::vector<SpeedCount> got = counted.take_counted();
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].speed, expected[i].speed) << i;
            EXPECT_EQ(got[i].vehicles, expected[i].vehicles) << i;
        }
        EXPECT_TRUE(counted.empty());
    }
}

// The place of the first offset not below a bound, and the one before it, as among all the
// offsets sorted: whole seconds in order as steps of a byte (or, a step too long, as they are),
// once one comes out of order in four bytes, the others beside them.
TEST(RecordOffsets, PlaceAsAmongAllOffsetsSorted) {
    struct Case {
        const char* name;
        std::vector<double> offsets;
    };
    std::vector<Case> cases = {
        {"mixed", {90, 4294967295.0, 30.5, 0, 60, 60, 4294967296.0, -1, 15, 7.25, 120}},
        {"none", {}},
        {"one", {42}},
    };
    // A sign's records: a few seconds apart, now and then the same second or a long pause,
    // across many marks; then the same with one out of order near the end, and with odd ones.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> gap(0, 9);
    Case in_order{"in order", {}};
    double offset = 3;
    for (int i = 0; i < 20000; ++i) {
        offset += i % 997 == 0 ? 255 + i : i % 3331 == 0 ? 254 : gap(random);
        in_order.offsets.push_back(offset);
    }
    Case late{"one out of order late", in_order.offsets};
    late.offsets.insert(late.offsets.end() - 5, 17);
    Case odd{"in order with odd ones", in_order.offsets};
    odd.offsets.insert(odd.offsets.begin() + 5000, 100.5);
    odd.offsets.push_back(-2);
    cases.push_back(in_order);
    cases.push_back(late);
    cases.push_back(odd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordOffsets kept;
        for (double o : c.offsets) kept.add(o);
        kept.sort();
        std::vector<double> sorted = c.offsets;
        std::sort(sorted.begin(), sorted.end());
        std::vector<double> bounds = {-5.0, -1.0, 0.0,   7.25,         8.0,          30.5,
                                      60.0, 61.0, 120.0, 4294967295.0, 4294967296.0, 1e12};
        for (std::size_t i = 0; i < sorted.size(); i += 37) {
            bounds.push_back(sorted[i]);
            bounds.push_back(sorted[i] + 0.5);
        }
        if (!sorted.empty()) bounds.push_back(sorted.back() + 1);
        for (double bound : bounds) {
            SCOPED_TRACE(bound);
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), bound);
            const auto [place, previous] = kept.place_of(bound);
            ASSERT_EQ(place, static_cast<std::size_t>(at - sorted.begin()) + 1);
            if (at == sorted.begin())
                ASSERT_FALSE(previous.has_value());
            else
                ASSERT_EQ(previous, *(at - 1));
        }
    }
}

// A group's figures worked out from its speeds counted by value are those of the sorted list to
// the last digit: the mean and the deviation summed in the list's order, nearest ranks, the pace
// (the first range of the most vehicles, from the whole part of a speed), the share above the
// limit; whole and fractional speeds, one vehicle, all equal, ties of the pace.
TEST(GroupFigures, FromTheCountsAsFromTheSortedList) {
    struct Case {
        const char* name;
        std::vector<double> speeds;
    };
    std::vector<Case> cases = {{"one", {42}},
                               {"two equal", {35, 35}},
                               {"all equal", std::vector<double>(1000, 27)},
                               {"fractional", {27.5, 30.25, 30.25, 31, 44.5, 44.75, 12.5, 0.5}},
                               {"a tie of two paces", {10, 11, 12, 30, 31, 32}},
                               {"negative and far", {-3, -0.5, 5000.25, 35, 35, 36}}};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> wide(0, 90);
    std::uniform_int_distribution<int> whole(5, 80);
    Case mixed{"many, a tenth fractional", {}};
    for (int i = 0; i < 50000; ++i)
        mixed.speeds.push_back(i % 10 == 0 ? std::round(wide(random) * 4) / 4 : whole(random));
    cases.push_back(mixed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> sorted = c.speeds;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        double sum = 0;
        for (double speed : sorted) sum += speed;
        const double mean = sum / static_cast<double>(n);
        double squares = 0;
        for (double speed : sorted) squares += (speed - mean) * (speed - mean);
        std::size_t best = 0;
        double best_low = 0;
        for (double speed : sorted) {
            const double low = std::floor(speed);
            const auto count = static_cast<std::size_t>(
                std::lower_bound(sorted.begin(), sorted.end(), low + pace_width) -
                std::lower_bound(sorted.begin(), sorted.end(), low));
            if (count > best) {
                best = count;
                best_low = low;
            }
        }
        const auto over = static_cast<std::size_t>(
            std::count_if(sorted.begin(), sorted.end(), [](double s) { return s > 35; }));

        const GroupFigures figures = group_figures(n + 3, sorted, 35, 5);
        EXPECT_EQ(figures.vehicles, n + 3);
        EXPECT_EQ(figures.measured, n);
        ASSERT_TRUE(figures.speeds.has_value());
        EXPECT_EQ(figures.speeds->mean, mean);
        if (n >= 2) {
            EXPECT_EQ(figures.speeds->standard_deviation,
                      std::sqrt(squares / static_cast<double>(n - 1)));
        } else {
            EXPECT_FALSE(figures.speeds->standard_deviation.has_value());
        }
        EXPECT_EQ(figures.speeds->minimum, sorted.front());
        EXPECT_EQ(figures.speeds->maximum, sorted.back());
        for (std::size_t i = 0; i < report_percentiles.size(); ++i) {
            const auto p = static_cast<std::size_t>(report_percentiles[i]);
            const std::size_t rank = std::max<std::size_t>(1, (p * n + 99) / 100);
            EXPECT_EQ(figures.speeds->percentiles[i], sorted[rank - 1]) << p;
        }
        EXPECT_EQ(figures.speeds->pace.low, best_low);
        EXPECT_EQ(figures.speeds->pace.share.vehicles, best);
        ASSERT_TRUE(figures.over_limit.has_value());
        EXPECT_EQ(figures.over_limit->vehicles, over);
        EXPECT_EQ(figures.bands.size(), 6u);
    }
}

}  // namespace
}  // namespace quarvo
