#include "serial/receive_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace quarvo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Read {
    std::chrono::milliseconds at;  // after the first read
    std::size_t characters;
};

TEST(ReceiveProgress, SaysWhatCameInWhatTimeAndAtWhatRate) {
    struct Case {
        const char* name;
        std::vector<Read> reads;
        const char* text;
    };
    const Case cases[] = {
        {"nothing yet", {}, ""},
        {"reads that found nothing", {{0ms, 0}, {500ms, 0}}, ""},
        {"one character", {{0ms, 1}}, "1 character in 0:00"},
        {"under a second: no rate yet", {{0ms, 512}, {999ms, 448}}, "960 characters in 0:00"},
        {"a second",
         {{0ms, 480}, {1000ms, 480}},
         "960 characters in 0:01, 960 characters a second"},
        {"the count grouped, the rate rounded",
         {{0ms, 345}, {6500ms, 6000}, {13000ms, 6000}},
         "12,345 characters in 0:13, 950 characters a second"},
        {"a read that found nothing does not move the end",
         {{0ms, 100}, {2000ms, 100}, {9000ms, 0}},
         "200 characters in 0:02, 100 characters a second"},
        {"twenty minutes",
         {{0ms, 1}, {1'200'000ms, 1'151'999}},
         "1,152,000 characters in 20:00, 960 characters a second"},
        {"over an hour",
         {{0ms, 1}, {3'729'000ms, 3'579'839}},
         "3,579,840 characters in 1:02:09, 960 characters a second"},
        {"a trickle",
         {{0ms, 1}, {5000ms, 1}},
         "2 characters in 0:05, fewer than 1 character a second"},
        {"one a second",
         {{0ms, 1}, {1000ms, 0}, {2000ms, 1}},
         "2 characters in 0:02, 1 character a second"},
    };
    const Clock::time_point start{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiveProgress progress;
        for (const Read& read : c.reads) progress.add(read.characters, start + read.at);
        EXPECT_EQ(progress.text(), c.text);
    }
}

TEST(ReceiveProgress, IsQuietOnlyAfterDataAndThePause) {
    const Clock::time_point start{};
    ReceiveProgress progress;
    EXPECT_FALSE(progress.quiet_for(3s, start + 1h)) << "nothing came yet";
    progress.add(0, start);
    EXPECT_FALSE(progress.quiet_for(3s, start + 1h)) << "a read that found nothing";
    progress.add(10, start);
    EXPECT_FALSE(progress.quiet_for(3s, start + 2999ms));
    EXPECT_TRUE(progress.quiet_for(3s, start + 3s));
    progress.add(10, start + 3s);
    EXPECT_FALSE(progress.quiet_for(3s, start + 5s));
    EXPECT_EQ(progress.characters(), 20u);
    progress.clear();
    EXPECT_FALSE(progress.quiet_for(3s, start + 1h));
    EXPECT_EQ(progress.text(), "");
}

}  // namespace
}  // namespace quarvo
