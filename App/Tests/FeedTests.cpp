/*
 * Tests two feeds that sample on another thread and hand results back to the main thread.
 * SystemStatsFeed encodes stats as snake_case JSON, delivers a first sample at once, samples again
 * only while the page reads, and never overlaps samples. MachineFeed throttles samples by its
 * injected clock and builds a page object. The tests set timers so they never fire, call tick or
 * refresh by hand, and pump the main event loop with spinUntil and settle so queued results
 * arrive. Semaphores block a sample inside the sampler so the tests can act while it runs.
 */
#include "MachineFeed.h"
#include "SystemStatsFeed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Json = nlohmann::json;

namespace {

// Runs the main thread's events until done() or 10 seconds have passed.
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 10 ms, so the clock is checked often.
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checked once more, so a condition met during the last pass still counts after the time is
    // up.
    return done();
}

// Lets the main thread's queued results arrive, then stops.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    // There is no condition to wait for: this is used to show that something did not happen, so
    // the wait is a fixed 100 ms.
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One hour in milliseconds.
constexpr int never = 3'600'000; // no timer ticks during a test: the test ticks

// Only gpu is set, and every other member keeps its default.
SystemStats statsWithGpu(double gpu)
{
    SystemStats stats;
    stats.gpu = gpu;
    return stats;
}

} // namespace

TEST(SystemStatsFeed, EncodesEveryPropertyInSnakeCaseAndRefusesNonFiniteNumbers)
{
    SystemStats stats;
    // The seventh and eighth values come out as swap_used 3 and swap_total 6. The last, pressure,
    // is nullopt and so is absent.
    stats.memory = SystemStats::Memory {8, 4, 2, 1, 1, 1, 3, 6, std::nullopt};
    stats.memoryDetail = SystemStats::MemoryDetail {};
    stats.thermal.chipHottest = 61.5;
    // The first total is nullopt, so disk_read is left out; disk_written is 7.
    stats.totals = SystemStats::Totals {std::nullopt, 7, 1, 2};
    const auto text = SystemStatsFeed::encode(stats);
    ASSERT_TRUE(text);
    const Json json = Json::parse(text->toStdString());
    EXPECT_EQ(json["memory"]["swap_used"], 3);
    EXPECT_EQ(json["memory"]["swap_total"], 6);
    EXPECT_FALSE(json["memory"].contains("pressure"));
    EXPECT_TRUE(json["memory_detail"].contains("compressed_original"));
    EXPECT_EQ(json["thermal"]["chip_hottest"], 61.5);
    // chip_sensors is written with its default of 0 although it was never set.
    EXPECT_EQ(json["thermal"]["chip_sensors"], 0);
    EXPECT_EQ(json["totals"]["disk_written"], 7);
    EXPECT_FALSE(json["totals"].contains("disk_read"));
    EXPECT_FALSE(json.contains("cpu"));
    EXPECT_FALSE(json.contains("memoryDetail"));

    // Either value on its own makes encode return nothing, because JSON cannot write it.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(SystemStatsFeed::encode(statsWithGpu(bad)));
    SystemStats fan;
    // A NaN inside one fan entry fails the whole encode, not just that fan.
    fan.fans = {{std::numeric_limits<double>::quiet_NaN(), 0, 0}};
    EXPECT_FALSE(SystemStatsFeed::encode(fan));
}

TEST(SystemStatsFeed, FirstSampleAtOnceThenOnlyWhileThePageReads)
{
    std::atomic<int> samples = 0;
    bool shouldRead = false;
    std::vector<QString> delivered;
    SystemStatsFeed feed([&] { return statsWithGpu(++samples); }, [&] { return shouldRead; },
                         [&](const QString& json) { delivered.push_back(json); }, never);
    // The constructor starts the first sample even though shouldRead is false and no tick has
    // come.
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));
    // The members left at their defaults show what an otherwise empty sample encodes to. gpu is
    // 1.0, the first sample's count.
    EXPECT_EQ(delivered[0], "{\"fans\":[],\"gpu\":1.0,\"thermal\":{\"chip_sensors\":0}}");

    // While the page does not read, a tick samples nothing, so samples stays 1.
    feed.tick();
    settle();
    EXPECT_EQ(samples, 1);
    shouldRead = true;
    feed.tick();
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(samples, 2);
}

TEST(SystemStatsFeed, SkipsTicksWhileASampleRunsAndDropsWhatCannotBeDelivered)
{
    QSemaphore release;
    std::atomic<int> samples = 0;
    std::atomic<bool> broken = false;
    std::vector<QString> delivered;
    SystemStatsFeed feed(
        [&] {
            ++samples;
            // Each sample blocks here until the test gives one permit, so the test decides when a
            // sample ends.
            release.acquire();
            return statsWithGpu(broken ? std::numeric_limits<double>::quiet_NaN() : 50.0);
        },
        [] { return true; }, [&](const QString& json) { delivered.push_back(json); }, never);

    // The first sample is slow: ticks meanwhile start nothing.
    feed.tick();
    // The constructor's first sample is still blocked, so neither tick starts another.
    feed.tick();
    settle();
    EXPECT_EQ(samples, 1);
    release.release();
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 1; }));

    // A sample with a number JSON cannot carry is dropped; the next tick reads again.
    broken = true;
    // The permit is given before the tick, so sample 2 returns at once with NaN and fails to
    // encode.
    release.release();
    feed.tick();
    ASSERT_TRUE(spinUntil([&] { return samples == 2; }));
    settle();
    // The NaN sample was dropped, yet the feed was free to take the next tick.
    EXPECT_EQ(delivered.size(), 1u);
    broken = false;
    // The tick comes before the permit here, so sample 3 blocks until it arrives.
    feed.tick();
    release.release();
    ASSERT_TRUE(spinUntil([&] { return delivered.size() == 2; }));

    // Stopped while a sample runs: that sample is not delivered, and no tick starts another.
    feed.tick();
    // Sample 4 is now blocked with no permit.
    ASSERT_TRUE(spinUntil([&] { return samples == 4; }));
    // Stopped with sample 4 in flight; its result must be thrown away when it is released.
    feed.stop();
    release.release();
    settle();
    feed.tick();
    settle();
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(delivered.size(), 2u);
    EXPECT_FALSE(feed.isRunning());
}

TEST(SystemStatsFeed, ReleasedWhileRunningLeavesNoTimer)
{
    std::atomic<int> samples = 0;
    int delivered = 0;
    {
        // A 20 ms interval, so here the timer really fires.
        SystemStatsFeed feed([&] { return statsWithGpu(++samples); }, [] { return true; },
                             [&](const QString&) { ++delivered; }, 20);
        // A second delivery can only come from a timer tick after the first sample.
        ASSERT_TRUE(spinUntil([&] { return delivered >= 2; }));
    }
    // The feed was destroyed at the brace. The count holding through settle shows that nothing of
    // it keeps sampling.
    const int samplesThen = samples;
    settle();
    EXPECT_EQ(samples, samplesThen);
}

TEST(MachineFeed, SamplesAtMostEveryThreeSecondsOfItsClock)
{
    std::atomic<double> now = 1000.0;
    std::atomic<int> reads = 0;
    MachineFeed feed(
        [&] {
            ++reads;
            return MachineActivity {};
        },
        [] { return std::vector<ProcessMemory::Process> {{"/Applications/Big.app/Contents/MacOS/Big", 3'145'727}}; },
        [&] { return now.load(); });
    EXPECT_FALSE(feed.latest());

    struct Step {
        double at;
        int reads;
    };
    // The first call samples at once; then every call of each second.
    const Step steps[] = {{1000, 1}, {1001, 1}, {1002, 1}, {1003, 2}, {1004, 2}, {1005.9, 2}, {1006, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        now = step.at;
        feed.refresh();
        // spinUntil waits for the expected count, then settle checks that no extra read followed.
        ASSERT_TRUE(spinUntil([&] { return reads == step.reads; }));
        settle();
        EXPECT_EQ(reads, step.reads);
    }
    ASSERT_TRUE(feed.latest());
    // ts is the clock value of the last sample that ran.
    EXPECT_EQ((*feed.latest())["ts"], 1006);
    // The app is named by the last path component, and its one-byte-short 3 MiB counts as 2, so
    // sizes round down.
    EXPECT_EQ((*feed.latest())["apps"], Json::parse(R"([{"app":"Big","mb":2}])"));

    // A clock without a number starts nothing.
    now = std::numeric_limits<double>::quiet_NaN();
    feed.refresh();
    settle();
    EXPECT_EQ(reads, 3);
}

TEST(MachineFeed, SamplesNeverOverlap)
{
    QSemaphore release;
    std::atomic<double> now = 0.0;
    std::atomic<int> reads = 0;
    MachineFeed feed(
        [&] {
            ++reads;
            release.acquire();
            return MachineActivity {};
        },
        [] { return std::vector<ProcessMemory::Process> {}; }, [&] { return now.load(); });
    feed.refresh();
    // Ten seconds on, the interval has passed, so only the running sample can keep this refresh
    // from starting another.
    now = 10.0;
    feed.refresh();
    settle();
    EXPECT_EQ(reads, 1);
    release.release();
    // Once released, the blocked sample becomes latest.
    ASSERT_TRUE(spinUntil([&] { return feed.latest().has_value(); }));
}

TEST(MachineFeed, PageObject)
{
    MachineActivity bare;
    // The clock value 1,700,000,000.9 is written as 1700000000; the fraction is dropped.
    const Json empty = MachineFeed::page(bare, {}, 1'700'000'000.9);
    // With nothing known, memory and storage are left out, while the other keys are present as
    // empty arrays or null.
    EXPECT_EQ(empty, Json::parse(R"({"ts":1700000000,"apps":[],"apps_open":null,"dock_apps":[],"front":null})"));

    MachineActivity full;
    // Bytes become whole MiB, rounded down. (3<<20)-1 gives app_mb 2 and (2<<20)+5 gives swap_mb
    // 2. The eighth value does not appear in the page.
    full.memory = SystemStats::Memory {16ull << 30, 8ull << 30, (3ull << 20) - 1, 1ull << 20, 0, 5ull << 20,
                                       (2ull << 20) + 5, 64ull << 20, QString("warning")};
    // 500 MiB plus 1,048,575 bytes still gives total_mb 500.
    full.storage = SystemStats::Storage {500LL * 1048576 + 1048575, 200LL * 1048576};
    full.appsOpen = 4;
    full.dockApps = {"/Applications/Mail.app", "/Applications/Xcode.app/Contents/Applications/Instruments.app"};
    full.frontPath = "/Applications/Mail.app/Contents/MacOS/Mail";
    MachineFeed::AppMemory apps;
    for (int i = 0; i < 7; ++i)
        apps.emplace_back(QString("App %1").arg(i), 3'145'727);
    const Json page = MachineFeed::page(full, apps, 5);

    // Seven apps go in and six come out; the last one kept is App 5.
    EXPECT_EQ(page["apps"].size(), 6u);
    EXPECT_EQ(page["apps"][5], Json::parse(R"({"app":"App 5","mb":2})"));
    EXPECT_EQ(page["memory"], Json::parse(R"({"total_mb":16384,"used_mb":8192,"app_mb":2,"wired_mb":1,
        "compressed_mb":0,"cached_mb":5,"swap_mb":2,"pressure":"warning"})"));
    EXPECT_EQ(page["storage"], Json::parse(R"({"total_mb":500,"free_mb":200})"));
    EXPECT_EQ(page["apps_open"], 4);
    // Each dock entry is named by its outermost .app, so the Instruments path inside Xcode gives
    // Xcode.
    EXPECT_EQ(page["dock_apps"], Json::parse(R"(["Mail","Xcode"])"));
    // front is named by the bundle that holds the executable path.
    EXPECT_EQ(page["front"], "Mail");

    full.memory->pressure.reset();
    // With pressure unset, the key stays present as null instead of being left out.
    EXPECT_EQ(MachineFeed::page(full, {}, 5)["memory"]["pressure"], nullptr);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
