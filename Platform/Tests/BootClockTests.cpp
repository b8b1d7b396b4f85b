#include "Platform/BootClock/BootClock.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(BootClockTimer, FiresOnceAtItsDeadlineAndNotWhenStopped)
{
    BootClockTimer timer;
    int fired = 0;
    QObject::connect(&timer, &BootClockTimer::fired, [&] { ++fired; });

    const double start = BootClock::now();
    timer.startAfter(0.05);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(test::waitUntil([&] { return fired == 1; }));
    EXPECT_GE(BootClock::now() - start, 0.05);
    EXPECT_FALSE(timer.isActive());
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(fired, 1);

    // A deadline that has passed (as after a sleep) fires at once.
    timer.startAt(BootClock::now() - 3600);
    ASSERT_TRUE(test::waitUntil([&] { return fired == 2; }));

    timer.startAfter(0.05);
    timer.stop();
    test::processEventsFor(std::chrono::milliseconds(150));
    EXPECT_EQ(fired, 2);

    // A new deadline replaces the old one.
    timer.startAfter(30);
    timer.startAfter(0.01);
    ASSERT_TRUE(test::waitUntil([&] { return fired == 3; }, std::chrono::seconds(5)));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
