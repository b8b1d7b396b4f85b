#include "ReadingScheduler.h"
#include "Watchdog.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/BootClock/BootClockBeat.h"

#include "QuillmereCoreTests/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace quillmere;
using namespace std::chrono_literals;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Counts the steps it is asked for; each takes as long as it is told and may fail.
struct FakeRecorder {
    std::atomic<int> steps {0};
    std::atomic<int> stepMs {0};
    std::atomic<bool> fails {false};
    std::atomic<int> completed {0};
    Recorder::Outcome outcome;

    ReadingScheduler::RecordStep step()
    {
        return [this](double at, const ReadingScheduler::Saved& saved) {
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs.load()));
            if (fails)
                throw std::runtime_error("Battery unreadable");
            Recorder::Outcome result = outcome;
            result.ts = std::int64_t(at);
            saved(result);
            return result;
        };
    }
};

struct Fixture {
    FakeRecorder recorder;
    std::atomic<double> uptime {100};
    std::atomic<int> exitStatus {0};
    std::atomic<double> wallClock {1'700'000'000.5};
    // Runs inside the completion of each step, when set.
    std::function<void()> whileCompleting;
    Watchdog watchdog {[this] { return uptime.load(); }, [this](int status) { exitStatus = status; }, 3'600'000};
    std::unique_ptr<ReadingScheduler> scheduler;

    explicit Fixture(ReadingScheduler::Timing timing = {0.2, 60})
    {
        scheduler = std::make_unique<ReadingScheduler>(
            recorder.step(), watchdog, [](const Recorder::Outcome&) {},
            [this](const Recorder::Outcome&) {
                if (whileCompleting)
                    whileCompleting();
                ++recorder.completed;
            },
            [this] { return wallClock.load(); }, timing);
    }
};

} // namespace

TEST(ReadingScheduler, RequestsInThePauseMergeIntoOneReading)
{
    Fixture fixture;
    for (int i = 0; i < 10; ++i)
        fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.steps == 1; }));
    test::processEventsFor(600ms);
    EXPECT_EQ(fixture.recorder.steps, 1);
    EXPECT_EQ(fixture.recorder.completed, 1);
}

TEST(ReadingScheduler, RequestsDuringAReadingGiveExactlyOneMore)
{
    Fixture fixture;
    fixture.recorder.stepMs = 400;
    fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.steps == 1; }));
    fixture.scheduler->request();
    fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.steps == 2; }));
    test::processEventsFor(1200ms);
    EXPECT_EQ(fixture.recorder.steps, 2);
}

TEST(ReadingScheduler, AFailingReadingIsLoggedAndStampsTheWatchdog)
{
    test::LogCapture log;
    Fixture fixture;
    fixture.recorder.fails = true;
    fixture.uptime = 1000; // ten minutes and more since the watchdog started
    fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.steps == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return log.messages().contains(
        QStringLiteral("app.quillmere.Quillmere.agent: Reading failed: Battery unreadable")); }));
    EXPECT_EQ(fixture.recorder.completed, 0);

    // The failed attempt stamped the watchdog at 1000 s: 600 s later is not
    // yet too long, where the stamp of creation (100 s) would be.
    fixture.uptime = 1600;
    fixture.watchdog.check();
    EXPECT_EQ(fixture.exitStatus, 0);
}

TEST(ReadingScheduler, ANewSessionIsLoggedWithItsModeAndCharge)
{
    test::LogCapture log;
    Fixture fixture;
    fixture.recorder.outcome.startedSession = true;
    fixture.recorder.outcome.mode = PowerMode::charging;
    fixture.recorder.outcome.battery.chargePercent = 45;
    fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.completed == 1; }));
    test::processEventsFor(50ms);
    EXPECT_EQ(log.messages().count(QStringLiteral("app.quillmere.Quillmere.agent: New charging session at 45 %")), 1);

    fixture.recorder.outcome.startedSession = false;
    fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.completed == 2; }));
    test::processEventsFor(50ms);
    EXPECT_EQ(log.messages().filter(QStringLiteral("session at")).size(), 1);
}

TEST(ReadingScheduler, TheTimerAsksAtOnceAndThenOnItsGrid)
{
    Fixture fixture({0.05, 0.3});
    fixture.scheduler->startTimer();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.steps == 1; }, 2s));
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.steps >= 3; }, 5s));
}

// The timer's reading starts at once, not after the pause of requests, and the
// times of the beat it keeps are the timer's.
TEST(ReadingScheduler, TheTimersReadingStartsAtOnceAndKeepsTheBeat)
{
    FakeRecorder recorder;
    std::atomic<double> stepAt {0};
    Watchdog watchdog([] { return 100.0; }, [](int) {}, 3'600'000);
    const auto beat = std::make_shared<BootClockBeat>(1000);
    ReadingScheduler scheduler(
        [&](double, const ReadingScheduler::Saved&) {
            stepAt = BootClock::now();
            return Recorder::Outcome {};
        },
        watchdog, [](const Recorder::Outcome&) {}, [&](const Recorder::Outcome&) { ++recorder.completed; },
        [] { return 1'700'000'000.0; }, {30, 1000}, beat);
    scheduler.startTimer();
    ASSERT_TRUE(test::waitUntil([&] { return recorder.completed == 1; }, 5s));
    // Halfway to the next tick, the beat's next time is that tick, not an
    // interval from then.
    EXPECT_NEAR(beat->next(stepAt + 500), stepAt + 1000, 1);
}

// A tick that comes while a request waits out its pause reads at once, and
// that reading is the request's too.
TEST(ReadingScheduler, ATickDuringARequestsPauseReadsAtOnceForBoth)
{
    Fixture fixture({3.0, 2.0});
    QElapsedTimer clock;
    std::atomic<qint64> secondStepAt {0};
    fixture.whileCompleting = [&] {
        if (fixture.recorder.completed == 1)
            secondStepAt = clock.elapsed();
    };
    fixture.scheduler->startTimer();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.completed == 1; }, 2s));
    clock.start();
    test::processEventsFor(500ms);
    fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.completed == 2; }, 5s));
    // The tick is 2 s after the first reading; the pause would end at 3.5 s.
    EXPECT_LT(secondStepAt.load(), 3000);
    // Nothing more before the next tick, 4 s after the first reading.
    test::processEventsFor(std::chrono::milliseconds(std::max<qint64>(0, 3700 - clock.elapsed())));
    EXPECT_EQ(fixture.recorder.steps, 2);
}

TEST(ReadingScheduler, MissedTicksAreNotMadeUp)
{
    struct Case {
        const char* name;
        double next;
        double now;
        double expected;
    };
    const Case cases[] = {
        {"on time", 1000, 1000.2, 1060},
        {"late but inside the next minute", 1000, 1059, 1060},
        {"the next tick is due exactly now", 1000, 1060, 1060},
        {"slept through ten ticks", 1000, 1000 + 600.5, 1000 + 600.5 + 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ReadingScheduler::nextTick(c.next, c.now, 60), c.expected);
    }
}

TEST(ReadingScheduler, StampsTheWatchdogOnceTheCompletionReturned)
{
    Fixture fixture;
    // The completion takes until 1000 s of uptime.
    fixture.whileCompleting = [&] { fixture.uptime = 1000; };
    fixture.scheduler->request();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.completed == 1; }));
    test::processEventsFor(50ms);

    // Stamped at 1000 s, after the completion: 600 s later is not yet too long,
    // where a stamp before it (100 s) would be.
    fixture.uptime = 1600;
    fixture.watchdog.check();
    EXPECT_EQ(fixture.exitStatus, 0);
}

TEST(ReadingScheduler, AClockSetBackIsToldOnceUntilAReadingIsStoredAgain)
{
    test::LogCapture log;
    Fixture fixture;
    const auto step = [&](double at, bool stored) {
        fixture.wallClock = at;
        fixture.recorder.outcome.savedReading = stored;
        const int before = fixture.recorder.completed;
        fixture.scheduler->request();
        ASSERT_TRUE(test::waitUntil([&] { return fixture.recorder.completed == before + 1; }));
    };
    const QString told = QStringLiteral("app.quillmere.Quillmere.agent: The clock is behind the latest stored reading "
                                        "(at 1700000000): readings wait until it is passed");
    step(1'700'000'000, true);
    step(1'699'990'000, false);
    step(1'699'990'060, false);
    test::processEventsFor(50ms);
    EXPECT_EQ(log.messages().count(told), 1);

    // Stored again, then set back once more: told again.
    step(1'700'000'060, true);
    step(1'699'990'120, false);
    test::processEventsFor(50ms);
    EXPECT_EQ(log.messages().filter(QStringLiteral("The clock is behind")).size(), 2);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
