#include "dump/capture_origin.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quarvo {
namespace {

using namespace std::chrono;

TEST(UtcTimestamp, IsIso8601ToTheSecond) {
    struct Case {
        sys_time<milliseconds> at;
        const char* text;
    };
    const Case cases[] = {
        {sys_days{1970y / 1 / 1}, "1970-01-01T00:00:00Z"},
        {sys_days{2026y / 12 / 25} + 14h + 3min + 7s, "2026-12-25T14:03:07Z"},
        // Parts of a second are dropped, not rounded into the next day.
        {sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59Z"},
        {sys_days{2001y / 6 / 9} + 9h, "2001-06-09T09:00:00Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utc_timestamp(time_point_cast<system_clock::duration>(c.at)), c.text);
}

TEST(EarlyEnd, HasAReasonAndAWarningOnlyWhenItHappened) {
    struct Case {
        EarlyEnd end;
        const char* reason;
        const char* warning;
    };
    const Case cases[] = {
        {EarlyEnd::None, "", ""},
        {EarlyEnd::LineLost, "line lost",
         "The line to the sign was lost: this survey may be incomplete."},
        {EarlyEnd::ProcessedWhileSending, "processed while the sign was sending",
         "The data was processed while the sign was still sending: this survey may be "
         "incomplete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const CaptureOrigin origin{"/dev/ttyUSB0", "2026-12-25T14:03:07Z", c.end};
        EXPECT_EQ(origin.ended_early(), c.end != EarlyEnd::None);
        EXPECT_EQ(origin.reason(), c.reason);
        EXPECT_EQ(early_end_warning(c.end), c.warning);
    }
}

}  // namespace
}  // namespace quarvo
