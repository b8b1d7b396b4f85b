/*
 * Tests a Watchdog built from an uptime source and an exit callback: it exits with status 2,
 * logging how long it went without a reading, once more than 600 s of uptime pass with no
 * recordProgress. The first two tests call check() directly against a fake uptime. The last two
 * make no such call and wait for the watchdog's own timer, or for a BootClockBeat, to run the
 * check.
 */
#include "Watchdog.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/BootClock/BootClockBeat.h"

#include "QuillmereCoreTests/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Starts at 1000 s, so each case's elapsed time is an offset from the watchdog's creation. clock()
// hands out a closure that reads now on every call, so later assignments to now reach the
// watchdog.
struct FakeUptime {
    std::atomic<double> now {1000};
    Watchdog::Uptime clock() { return [this] { return now.load(); }; }
};

} // namespace

TEST(Watchdog, ExitsOnlyAfterMoreThanTenMinutesWithoutProgress)
{
    struct Case {
        const char* name;
        double elapsed;
        std::optional<int> exit;
    };
    // The boundary cases show the limit is strict: exactly 600 s keeps running, while 600.5 s
    // exits.
    const Case cases[] = {
        {"just created", 0, std::nullopt},
        {"exactly 600 s", 600, std::nullopt},
        {"600.5 s", 600.5, 2},
        {"an hour", 3600, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUptime uptime;
        std::optional<int> exited;
        Watchdog watchdog(uptime.clock(), [&](int status) { exited = status; });
        uptime.now = 1000 + c.elapsed;
        // The capture starts after construction, so only what check() logs is counted.
        test::LogCapture log;
        watchdog.check();
        EXPECT_EQ(exited, c.exit);
        if (c.exit) {
            ASSERT_EQ(log.messages().size(), 1);
            // The message prints whole seconds, so 600.5 s elapsed is expected to read "600".
            EXPECT_TRUE(log.messages().first().startsWith(
                QStringLiteral("app.quillmere.Quillmere.agent: No reading for %1 s of awake time")
                    .arg(qint64(c.elapsed))))
                << log.messages().first().toStdString();
        }
    }
}

TEST(Watchdog, ProgressStartsTheTenMinutesAgain)
{
    FakeUptime uptime;
    std::optional<int> exited;
    Watchdog watchdog(uptime.clock(), [&](int status) { exited = status; });
    uptime.now = 1500;
    // Progress at 1500 moves the start to 1500, so 2100 is exactly 600 s later and must not exit,
    // while 2100.5 must.
    watchdog.recordProgress();
    uptime.now = 2100; // 600 s after the stamp, 1100 s after creation
    watchdog.check();
    EXPECT_FALSE(exited);
    uptime.now = 2100.5;
    watchdog.check();
    EXPECT_EQ(exited, 2);
}

TEST(Watchdog, ChecksOnItsOwnTimer)
{
    FakeUptime uptime;
    std::atomic<int> exited {0};
    Watchdog watchdog(uptime.clock(), [&](int status) { exited = status; }, 20);
    uptime.now = 1000 + 601;
    // No check() call is made here, so only the watchdog's own timer can notice the 601 s;
    // waitUntil polls until the exit status is 2.
    EXPECT_TRUE(test::waitUntil([&] { return exited.load() == 2; }));
}
TEST(Watchdog, ChecksOnTheStepsBeatAndGoesOnWhenTheyStop)
{
    FakeUptime uptime;
    std::atomic<int> exited {0};
    // A beat whose keeper stopped long ago: its grid still gives the times.
    const auto beat = std::make_shared<BootClockBeat>(0.02);
    beat->setAnchor(BootClock::now() - 100);
    // The third argument is far larger than the 20 of the previous test, which leaves the beat as
    // what runs the check within the wait.
    Watchdog watchdog(uptime.clock(), [&](int status) { exited = status; }, 3'600'000, beat);
    uptime.now = 1000 + 601;
    EXPECT_TRUE(test::waitUntil([&] { return exited.load() == 2; }));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
