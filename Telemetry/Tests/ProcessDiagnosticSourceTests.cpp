/*
 * Drives ProcessDiagnosticSource with usage and clock values the test sets through Watched, then
 * checks which payloads reach the subscriber. Most tests set a long ping interval and call check()
 * themselves, stepping time and counters to land on either side of a limit. Two others let the
 * source's own watching thread run, against real process usage or on a BootClockBeat, and wait
 * until a payload arrives. Delivered payloads are appended under a mutex because they can come
 * from the watching thread.
 */
#include "Telemetry/ProcessDiagnosticSource.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/BootClock/BootClockBeat.h"
#include "TestSupport/TestSupport.h"

#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Usage and time that the test sets; payloads kept as they come.
struct Watched {
    // Copied out on each call of the usage lambda, so changes made between checks show at the next
    // check.
    ProcessDiagnosticSource::Usage usage;
    // Seconds on the test's clock, which each test moves forward itself.
    double now = 1000;
    // Guards delivered, which the watching thread may fill while the test reads it.
    QMutex mutex;
    std::vector<DiagnosticPayload> delivered;

    // Builds a source with version 1.4 and build 14 that reads usage and time from this object;
    // the lambdas capture this, so the Watched must outlive the source.
    std::unique_ptr<ProcessDiagnosticSource> source(ProcessDiagnosticSource::Limits limits)
    {
        auto made = std::make_unique<ProcessDiagnosticSource>(
            ProcessDiagnosticSource::Build {QStringLiteral("1.4"), QStringLiteral("14"), QStringLiteral("Linux 6.1")},
            limits, [this] { return usage; }, [this] { return now; });
        keep(*made);
        return made;
    }
    void keep(DiagnosticSource& source)
    {
        source.subscribe([this](const std::vector<DiagnosticPayload>& payloads) {
            QMutexLocker lock(&mutex);
            delivered.insert(delivered.end(), payloads.begin(), payloads.end());
        });
    }
};

ProcessDiagnosticSource::Limits quiet()
{
    ProcessDiagnosticSource::Limits limits;
    limits.pingInterval = 3600; // the test drives every check itself
    return limits;
}

} // namespace

TEST(ProcessDiagnosticSource, ReportsProcessorUseBeyondItsShareOncePerWindow)
{
    Watched watched;
    const auto source = watched.source(quiet());
    // 80 CPU seconds over 120 sampled seconds stays under the limit, while 95.4 over 150 exceeds
    // it.
    watched.now += 120;
    watched.usage.cpuSeconds = 80; // within the limit
    source->check();
    EXPECT_TRUE(watched.delivered.empty());

    watched.now += 30;
    watched.usage.cpuSeconds = 95.4;
    source->check();
    ASSERT_EQ(watched.delivered.size(), 1u);
    ASSERT_EQ(watched.delivered[0].cpuExceptions.size(), 1u);
    const Diagnostic& found = watched.delivered[0].cpuExceptions[0];
    EXPECT_DOUBLE_EQ(found.cpuSeconds, 95.4);
    // 150 sampled seconds: the 120 plus 30 since the source was made.
    EXPECT_DOUBLE_EQ(found.sampledSeconds, 150);
    EXPECT_EQ(found.applicationBuildVersion, QStringLiteral("14"));
    const auto json = nlohmann::json::parse(found.json.toStdString());
    EXPECT_EQ(json["diagnosticMetaData"]["appVersion"], "1.4");

    // A new window starts: what follows is judged on its own.
    watched.now += 10;
    watched.usage.cpuSeconds = 105;
    source->check();
    EXPECT_EQ(watched.delivered.size(), 1u);

    // Spread over windows, much use is no exception.
    watched.now += 180;
    source->check();
    for (int window = 0; window < 3; ++window) {
        watched.now += 180;
        watched.usage.cpuSeconds += 85;
        source->check();
    }
    EXPECT_EQ(watched.delivered.size(), 1u);
}

TEST(ProcessDiagnosticSource, ReportsDiskWritesBeyondADaysBudget)
{
    Watched watched;
    const auto source = watched.source(quiet());
    // 0.9e9 bytes after one hour is within budget; 1.25e9 after two hours is over it and shows as
    // 1250 megabytes, bytes divided by a million.
    watched.now += 3600;
    watched.usage.writtenBytes = 0.9e9;
    source->check();
    EXPECT_TRUE(watched.delivered.empty());
    watched.now += 3600;
    watched.usage.writtenBytes = 1.25e9;
    source->check();
    ASSERT_EQ(watched.delivered.size(), 1u);
    ASSERT_EQ(watched.delivered[0].diskWriteExceptions.size(), 1u);
    EXPECT_DOUBLE_EQ(watched.delivered[0].diskWriteExceptions[0].writtenMegabytes, 1250);
}

// A main thread held up well beyond the limit is reported as a hang once it
// answers again.
TEST(ProcessDiagnosticSource, ReportsAMainThreadThatStopsAnswering)
{
    Watched watched;
    ProcessDiagnosticSource::Limits limits;
    limits.pingInterval = 0.05;
    limits.hangSeconds = 0.5;
    auto source = std::make_unique<ProcessDiagnosticSource>(ProcessDiagnosticSource::Build {},
                                                            limits, ProcessDiagnosticSource::ownUsage);
    watched.keep(*source);
    // The main thread answers pings for 300 ms, then sleeps 3 seconds, six times hangSeconds, so
    // the watching thread sees it stop answering.
    test::processEventsFor(std::chrono::milliseconds(300));
    QThread::sleep(3);
    const bool reported = test::waitUntil([&watched] {
        QMutexLocker lock(&watched.mutex);
        return !watched.delivered.empty();
    });
    // Destroyed before the asserts, so nothing is delivered while the test reads the payloads.
    source.reset();
    ASSERT_TRUE(reported);
    ASSERT_FALSE(watched.delivered[0].hangs.empty());
    EXPECT_GE(watched.delivered[0].hangs[0].hangSeconds, 0.5);
}

// Given a beat, the watching thread checks at its times, however long its own
// interval.
TEST(ProcessDiagnosticSource, ChecksOnTheBeatWhenGivenOne)
{
    Watched watched;
    std::atomic<double> cpu {0};
    // A 0.05-second beat anchored now; with quiet()'s 3600-second interval, a report within the
    // wait can only come from checks on the beat.
    const auto beat = std::make_shared<BootClockBeat>(0.05);
    beat->setAnchor(BootClock::now());
    auto source = std::make_unique<ProcessDiagnosticSource>(
        ProcessDiagnosticSource::Build {}, quiet(), [&cpu] { return ProcessDiagnosticSource::Usage {cpu.load(), 0}; },
        nullptr, beat);
    watched.keep(*source);
    // 120 CPU seconds appear at once, so the first check on the beat finds use past the limit.
    cpu = 120;
    const bool reported = test::waitUntil([&watched] {
        QMutexLocker lock(&watched.mutex);
        return !watched.delivered.empty();
    });
    source.reset();
    ASSERT_TRUE(reported);
    ASSERT_EQ(watched.delivered[0].cpuExceptions.size(), 1u);
    EXPECT_DOUBLE_EQ(watched.delivered[0].cpuExceptions[0].cpuSeconds, 120);
}

TEST(ProcessDiagnosticSource, ReadsTheProcesssOwnUsage)
{
    const auto before = ProcessDiagnosticSource::ownUsage();
    volatile double sink = 0;
    // The volatile sink keeps the loop from being optimized away, so it uses measurable CPU time.
    for (int i = 0; i < 20'000'000; ++i)
        sink = sink + i;
    const auto after = ProcessDiagnosticSource::ownUsage();
    EXPECT_GT(after.cpuSeconds, before.cpuSeconds);
    // GE, not GT: the loop writes nothing to disk, so the count may stay the same.
    EXPECT_GE(after.writtenBytes, before.writtenBytes);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
