#include "report/survey/speed_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace quarvo {
namespace {

// Whole speeds in two bytes, then counted; the others beside them: the sorted list comes out as
// the sort of every speed given, on either side of the change to counting.
TEST(SpeedSample, GivesBackEverySpeedSorted) {
    struct Case {
        const char* name;
        std::size_t count;
        double odd_every;  // 0: whole speeds only
    };
    const Case cases[] = {{"none", 0, 0},
                          {"few whole", 7, 0},
                          {"just listed", 4095, 0},
                          {"just counted", 4096, 0},
                          {"many whole", 20000, 0},
                          {"few with odd", 9, 3},
                          {"many with odd", 20000, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> whole(0, 1023);
        const double odd[] = {27.5, -3, 1024, 5000.25, -0.5, 1e9};
        std::vector<double> given;
        SpeedSample sample;
        for (std::size_t i = 0; i < c.count; ++i) {
            const bool is_odd = c.odd_every != 0 && i % static_cast<std::size_t>(c.odd_every) == 0;
            const double speed = is_odd ? odd[i % std::size(odd)] : whole(random);
            given.push_back(speed);
            sample.add(speed);
        }
        EXPECT_EQ(sample.size(), given.size());
        EXPECT_EQ(sample.all_whole(), c.odd_every == 0);
        if (sample.all_whole()) {
            const std::vector<std::size_t> counts = sample.whole_counts();
            for (double speed : {0.0, 35.0, 1023.0})
                EXPECT_EQ(counts[static_cast<std::size_t>(speed)],
                          static_cast<std::size_t>(std::count(given.begin(), given.end(), speed)));
        }
        std::sort(given.begin(), given.end());
        EXPECT_EQ(sample.take_sorted(), given);
        EXPECT_TRUE(sample.empty());
    }
}

// The place of the first offset not below a bound, and the one before it, as among all the
// offsets sorted, whole seconds held in four bytes and the others beside them.
TEST(RecordOffsets, PlaceAsAmongAllOffsetsSorted) {
    const std::vector<double> offsets = {90,           4294967295.0, 30.5, 0,    60, 60,
                                         4294967296.0, -1,           15,   7.25, 120};
    RecordOffsets kept;
    for (double offset : offsets) kept.add(offset);
    kept.sort();
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    for (double bound :
         {-5.0, -1.0, 0.0, 7.25, 8.0, 30.5, 60.0, 61.0, 120.0, 4294967295.0, 4294967296.0, 1e12}) {
        SCOPED_TRACE(bound);
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), bound);
        const auto [place, previous] = kept.place_of(bound);
        EXPECT_EQ(place, static_cast<std::size_t>(at - sorted.begin()) + 1);
        if (at == sorted.begin())
            EXPECT_FALSE(previous.has_value());
        else
            EXPECT_EQ(previous, *(at - 1));
    }
}

}  // namespace
}  // namespace quarvo
