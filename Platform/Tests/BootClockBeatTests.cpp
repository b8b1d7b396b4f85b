/*
 * Checks that a beat of fixed interval gives the next grid time strictly after now. The grid
 * counts from the latest anchor, or from now itself before any anchor is set.
 */
#include "Platform/BootClock/BootClockBeat.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(BootClockBeat, NextIsTheFirstTimeOfTheGridAfterNow)
{
    struct Case {
        const char* name;
        double now;
        double expected;
    };
    // Anchored at 1000 every 60 s.
    const Case cases[] = {
        {"at the anchor", 1000, 1060},
        {"just after a time of the beat", 1060.001, 1120},
        {"just before one", 1119.999, 1120},
        {"exactly on one, much later", 1000 + 60 * 1000, 1000 + 60 * 1001},
        {"before the anchor", 950, 1000},
        {"more than an interval before it", 870, 880},
    };
    BootClockBeat beat(60);
    beat.setAnchor(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before the anchor the grid extends backwards: 870 lies between 820 and 880, so 880 is
        // next. A time exactly on the grid moves on a whole interval.
        EXPECT_DOUBLE_EQ(beat.next(c.now), c.expected);
    }
}

TEST(BootClockBeat, FollowsItsLatestAnchorAndWithoutOneCountsFromNow)
{
    BootClockBeat beat(60);
    // With no anchor yet, the next time is now plus one interval: 500.25 + 60.
    EXPECT_DOUBLE_EQ(beat.next(500.25), 560.25);
    beat.setAnchor(1000);
    EXPECT_DOUBLE_EQ(beat.next(1010), 1060);
    // A new grid after a sleep.
    beat.setAnchor(5000.5);
    EXPECT_DOUBLE_EQ(beat.next(5010), 5060.5);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
