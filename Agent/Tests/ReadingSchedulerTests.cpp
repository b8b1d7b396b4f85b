#include "ReadingScheduler.h"
#include "Watchdog.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/BootClock/BootClockBeat.h"
#include "QuillmereRecording/ReadingPolicy.h"

#include "QuillmereCoreTests/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <string>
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

// The timer's readings with a wall clock of the test's own, which runs with
// the boot clock at an offset the test sets: each reading's time is recorded.
struct WallClockFixture {
    std::atomic<double> offset;
    std::mutex guard;
    std::vector<double> times;
    Watchdog watchdog {[] { return 100.0; }, [](int) {}, 3'600'000};
    ReadingScheduler scheduler;

    // The first tick comes at fraction of a wall-clock second; ticks every second.
    explicit WallClockFixture(double fraction)
        : offset(1'700'000'000 + fraction - BootClock::now())
        , scheduler(
              [this](double at, const ReadingScheduler::Saved&) {
                  const std::lock_guard hold(guard);
                  times.push_back(at);
                  Recorder::Outcome stored;
                  stored.ts = std::int64_t(std::floor(at));
                  stored.savedReading = true;
                  return stored;
              },
              watchdog, [](const Recorder::Outcome&) {}, [](const Recorder::Outcome&) {},
              [this] { return BootClock::now() + offset.load(); }, {0.05, 1.0})
    {
        scheduler.startTimer();
    }

    bool waitForReadings(std::size_t count)
    {
        return test::waitUntil(
            [&] {
                const std::lock_guard hold(guard);
                return times.size() >= count;
            },
            10s);
    }

    double time(std::size_t index)
    {
        const std::lock_guard hold(guard);
        return times.at(index);
    }
};

TEST(ReadingScheduler, TheTimersReadingsComeHalfASecondIntoTheWallClocksSecond)
{
    WallClockFixture fixture(0.999);
    ASSERT_TRUE(fixture.waitForReadings(4));
    // Set forward: the tick planned before it reads late in its second, the
    // one after it half a second in again.
    fixture.offset = fixture.offset + 0.3;
    ASSERT_TRUE(fixture.waitForReadings(7));
    for (const std::size_t index : {1, 2, 3, 5, 6}) {
        SCOPED_TRACE(index);
        const double at = fixture.time(index);
        EXPECT_GE(at - std::floor(at), 0.5);
        EXPECT_LT(at - std::floor(at), 0.95);
    }
}

TEST(ReadingScheduler, ATickInTheLastSecondBeforeTheMinuteWaitsForIt)
{
    WallClockFixture fixture(0.2);
    ASSERT_TRUE(fixture.waitForReadings(1));
    const double first = fixture.time(0);
    // Set forward to just short of a minute after the stored reading: the
    // next tick, half a second into its second, falls 59 s after it.
    fixture.offset = fixture.offset + 58;
    ASSERT_TRUE(fixture.waitForReadings(2));
    EXPECT_GE(fixture.time(1), std::floor(first) + 60);
    EXPECT_LT(fixture.time(1), std::floor(first) + 61);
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

// The timer over many minutes on simulated clocks: the wall clock runs at an
// offset from the boot clock and wobbles by a few milliseconds, each tick fires
// up to 5 ms late, and its reading takes the wall clock's time up to 3 ms after
// that. Nothing changes but the time, so a tick's reading is kept only when it
// is a whole minute of seconds after the last one kept.
TEST(ReadingScheduler, EveryMinutesReadingIsKeptWhereverTheWallClocksSecondBegins)
{
    constexpr int minutes = 1500;
    struct Case {
        const char* name;
        double fraction; // of the wall clock's second at the first tick
        int setAtMinute = -1; // the wall clock set by setBy before that minute's tick
        double setBy = 0;
        double slewPerSecond = 0;
        int sleepAtMinute = -1; // the machine asleep for sleepSeconds before that minute's tick
        double sleepSeconds = 0;
        int waits = 0; // ticks whose reading waits for a second to pass, at most
    };
    const Case cases[] = {
        {"just before a second's edge", 0.999},
        {"just after a second's edge", 0.001},
        {"half a second in", 0.5},
        {"set forward half a second", 0.999, 700, 0.5},
        {"set back half a second", 0.001, 700, -0.5, 0, -1, 0, 1},
        {"set back most of a second", 0.3, 700, -0.8, 0, -1, 0, 1},
        {"slewed as fast as it may be", 0.999, -1, 0, 0.0005},
        {"slewed back", 0.001, -1, 0, -0.0005},
        {"asleep for three hours, then set back on waking", 0.5, 901, -0.7, 0, 900, 3 * 3600 + 0.499, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(62);
        std::uniform_real_distribution<double> wobble(-0.003, 0.003);
        std::uniform_real_distribution<double> late(0, 0.005);
        std::uniform_real_distribution<double> delay(0, 0.003);
        const double start = 5000; // the boot clock at the first tick
        double offset = 1'700'000'000 + c.fraction - start;
        const auto wallAt = [&](double boot) { return boot + offset + c.slewPerSecond * (boot - start) + wobble(random); };

        std::optional<ReadingRecord> kept;
        std::optional<std::int64_t> lastStored;
        std::vector<std::int64_t> stored;
        int waits = 0;
        double next = start;
        for (int minute = 0; minute < minutes; ++minute) {
            if (minute == c.setAtMinute)
                offset += c.setBy;
            double fired = next + late(random);
            if (minute == c.sleepAtMinute)
                fired += c.sleepSeconds;
            const ReadingScheduler::TickPlan plan =
                ReadingScheduler::planTick(next, fired, wallAt(fired), lastStored, 60);
            waits += plan.wait > 0;
            const ReadingRecord reading {
                .ts = std::int64_t(std::floor(wallAt(fired + plan.wait + delay(random)))),
                .charge = 80,
                .mode = PowerMode::onBattery,
            };
            if (ReadingPolicy::shouldSave(reading, kept)) {
                kept = reading;
                lastStored = reading.ts;
                stored.push_back(reading.ts);
            }
            next = plan.next;
        }

        EXPECT_EQ(stored.size(), std::size_t(minutes));
        EXPECT_LE(waits, c.waits);
        // A minute apart, a second more where the clock was set forward or a
        // tick was moved into its second.
        std::vector<std::string> otherGaps;
        for (std::size_t i = 1; i < stored.size(); ++i) {
            const std::int64_t gap = stored[i] - stored[i - 1];
            if (int(i) != c.sleepAtMinute && gap != 60 && gap != 61)
                otherGaps.push_back(std::to_string(gap) + " s before reading " + std::to_string(i));
        }
        EXPECT_EQ(otherGaps, std::vector<std::string>());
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
