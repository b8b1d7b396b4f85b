/*
 * Drives MinuteProcessSampler against FakeTop, a process sampler whose one-shot samples return at
 * once and whose streams the test feeds by hand, with a clock the test sets through Minutes. The
 * first sample() starts a 60-second stream and answers with a one-shot sample. A minute sample is
 * handed out only when its span from the previous one is near a minute and it is still fresh, and
 * each is handed out once. A stream that ended is restarted at most once a minute. The last test
 * runs a script as top to check that destroying the sampler ends the stream's process.
 */
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/MinuteProcessSampler.h"

#include "MacRoot.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <mutex>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A one-shot sample is told apart from a minute sample by this date.
constexpr double oneShotDate = -1;

// A process sampler whose minute streams the test fills by hand and whose
// one-shot samples come at once.
class FakeTop : public ProcessSampler {
public:
    using ProcessSampler::stream;

    // Counts every call. It answers with a ready future dated oneShotDate, so tests can tell this
    // path from a handed-out minute sample, or with a failed future while failing is set.
    QFuture<ProcessActivity> sample() override
    {
        ++oneShots;
        if (failing)
            return QtFuture::makeExceptionalFuture<ProcessActivity>(
                std::make_exception_ptr(HardwareError::commandFailed("/usr/bin/top exited with 1")));
        return QtFuture::makeReadyFuture(ProcessActivity {oneShotDate, {}});
    }

    // Records the requested interval and keeps the producing side so a test can later yield into
    // it or finish it. The termination callback counts into terminated, and the mutex guards the
    // vectors that intervals() and newest() read.
    ProcessActivityStream stream(int every) override
    {
        auto [stream, continuation] = ProcessActivityStream::make([this] { ++terminated; });
        std::lock_guard lock(m_mutex);
        m_intervals.push_back(every);
        m_continuations.push_back(continuation);
        return std::move(stream);
    }

    std::vector<int> intervals() const
    {
        std::lock_guard lock(m_mutex);
        return m_intervals;
    }
    // The producing side of the newest stream.
    ProcessActivityStream::Continuation newest() const
    {
        std::lock_guard lock(m_mutex);
        // Precondition: at least one stream has been started, which is why tests call take()
        // before arrive() or newest().
        return m_continuations.back();
    }

    std::atomic<int> oneShots = 0;
    std::atomic<int> terminated = 0;
    std::atomic<bool> failing = false;

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_intervals;
    std::vector<ProcessActivityStream::Continuation> m_continuations;
};

// Every minute sample carries the same single process row, so two samples differ only by date and
// whole-activity comparisons still work.
ProcessActivity minuteSample(double date)
{
    return {date, {{1187, "/Applications/Safari.app/Contents/MacOS/Safari", 4.2, 5.0, 1.5}}};
}

// A minute sampler over the fake top, on a clock the test sets.
class Minutes {
public:
    // Members are declared top, now, sampler, so both exist before the sampler is built from them.
    // The lambda loads now on each call, so assigning now moves the sampler's clock without
    // rebuilding it.
    Minutes()
        : top(std::make_shared<FakeTop>())
        , sampler(top, [this] { return now.load(); })
    {
    }

    // Blocks on the future; the date alone tells a minute sample (its own date) from a one-shot
    // one (oneShotDate).
    double take() { return sampler.sample().result().date; }

    // Sends a minute sample down the newest stream and waits until the sampler has it.
    void arrive(double date)
    {
        top->newest().yield(minuteSample(date));
        // The yield reaches the sampler asynchronously, so waiting for latestDate keeps the next
        // step from racing the sampler.
        ASSERT_TRUE(test::waitUntil([&] { return sampler.status().latestDate == date; }));
    }

    // Starts the minute stream and has a regular minute sample, dated 1060, handed out.
    void handOutAMinute()
    {
        // The first take() starts the stream, and arrivals at 1000 and 1060 give a 60 s span. At
        // now 1070 the newest sample is 10 s old, inside the freshness window.
        take();
        arrive(1000);
        arrive(1060);
        now = 1070;
        EXPECT_EQ(take(), 1060);
    }

    std::shared_ptr<FakeTop> top;
    std::atomic<double> now = 0;
    MinuteProcessSampler sampler;
};

bool processExists(pid_t pid)
{
    // Signal 0 only probes the pid. Any error other than ESRCH, such as lacking permission, still
    // means the process exists.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

TEST(MinuteProcessSampler, TheFirstCallStartsTheMinuteStreamAndSamplesOnce)
{
    Minutes minutes;
    EXPECT_EQ(minutes.sampler.status(), MinuteProcessSampler::Status {});
    EXPECT_TRUE(minutes.top->intervals().empty());

    // The first call answers with a one-shot sample while requesting a 60-second stream, and
    // status reports it as reading.
    EXPECT_EQ(minutes.take(), oneShotDate);
    EXPECT_EQ(minutes.top->intervals(), std::vector<int> {60});
    EXPECT_TRUE(minutes.sampler.status().reading);

    // One minute sample has no span yet: still one-shot, and no second stream.
    minutes.arrive(1000);
    minutes.now = 1010;
    EXPECT_EQ(minutes.take(), oneShotDate);
    EXPECT_EQ(minutes.top->intervals(), std::vector<int> {60});
    // Both take() calls found no eligible minute sample and went through the one-shot path.
    EXPECT_EQ(minutes.top->oneShots, 2);
}

TEST(MinuteProcessSampler, HandsOutOnlyAFreshMinuteSampleThatCameOnTime)
{
    struct Case {
        const char* name;
        double span;
        double age;
        bool handedOut;
    };
    // Bounds traced through the cases: a span is accepted from 48 to 75 s inclusive, so 47.9 and
    // 75.1 fail. An age is accepted from 0 to 75 s inclusive; 76 s and a negative age, from a
    // sample dated after now, fail.
    const Case cases[] = {
        {"60 s apart, 10 s old", 60, 10, true},
        {"span 47.9 s", 47.9, 10, false},
        {"span 48 s", 48, 10, true},
        {"span 75 s", 75, 10, true},
        {"span 75.1 s", 75.1, 10, false},
        {"just arrived", 60, 0, true},
        {"75 s old", 60, 75, true},
        {"76 s old: the stream stalled", 60, 76, false},
        {"dated after now: the clock went back", 60, -0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Minutes minutes;
        minutes.take();
        // Arrivals at 1000 and 1000 + span make latestSpan equal the case's span. It is compared
        // to within 1e-9 because 47.9 and 75.1 are not exact in binary.
        const double latest = 1000 + c.span;
        minutes.arrive(1000);
        minutes.arrive(latest);
        EXPECT_NEAR(minutes.sampler.status().latestSpan.value_or(-1), c.span, 1e-9);
        minutes.now = latest + c.age;
        const ProcessActivity activity = minutes.sampler.sample().result();
        if (c.handedOut) {
            EXPECT_EQ(activity, minuteSample(latest));
            EXPECT_EQ(minutes.sampler.status().handedOut, latest);
        } else {
            EXPECT_EQ(activity.date, oneShotDate);
            // A rejected minute sample is not recorded as handed out.
            EXPECT_EQ(minutes.sampler.status().handedOut, std::nullopt);
        }
    }
}

TEST(MinuteProcessSampler, HandsOutEachMinuteSampleOnce)
{
    Minutes minutes;
    minutes.handOutAMinute();
    minutes.now = 1075;
    // At 1075 the 1060 sample is fresh by age but was already handed out, so a one-shot answers.
    // The arrival at 1120, 60 s later, is then handed out at 1121.
    EXPECT_EQ(minutes.take(), oneShotDate);
    minutes.arrive(1120);
    minutes.now = 1121;
    EXPECT_EQ(minutes.take(), 1120);
    // Only the first take() and the one at 1075 used the one-shot path.
    EXPECT_EQ(minutes.top->oneShots, 2);
}

TEST(MinuteProcessSampler, AfterTheStreamEndsANewTopStartsAndNoSampleComesTwice)
{
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "stream failed" : "stream ended");
        Minutes minutes;
        minutes.handOutAMinute();

        const auto error = failed ? std::make_exception_ptr(HardwareError::commandFailed("top")) : nullptr;
        // A null error ends the stream normally and an exception ends it as failed. Either way the
        // latest date and span are cleared but handedOut is kept, which is what blocks the repeat
        // below.
        minutes.top->newest().finish(error);
        ASSERT_TRUE(test::waitUntil([&] { return !minutes.sampler.status().reading; }));
        const auto status = minutes.sampler.status();
        EXPECT_EQ(status.latestDate, std::nullopt);
        EXPECT_EQ(status.latestSpan, std::nullopt);
        EXPECT_EQ(status.handedOut, 1060);

        EXPECT_EQ(minutes.take(), oneShotDate);
        // now is still 1070, more than a minute after the first stream began at 0, so the restart
        // is allowed.
        EXPECT_EQ(minutes.top->intervals(), (std::vector<int> {60, 60}));
        // The new top brings a sample with the date already handed out.
        minutes.arrive(1000);
        minutes.arrive(1060);
        // The new stream repeats the span 1000 to 1060, valid and 10 s old. It is still refused
        // because 1060 equals handedOut.
        EXPECT_EQ(minutes.take(), oneShotDate);
    }
}

TEST(MinuteProcessSampler, AMinuteStreamThatEndsIsStartedAgainAtMostOnceAMinute)
{
    struct Case {
        const char* name;
        double next; // when sample() is called after the stream ended
        bool restarted;
    };
    // With the stream started at 1000, a call before 1060 starts no new stream. A call from 1060
    // on, or with the clock set before the start, requests one more.
    const Case cases[] = {
        {"30 s after the start", 1030, false},
        {"59.9 s after", 1059.9, false},
        {"a minute after", 1060, true},
        {"the clock set back", 990, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Minutes minutes;
        minutes.now = 1000;
        minutes.take();
        // The stream fails at once, as a tool that cannot run.
        minutes.top->newest().finish(std::make_exception_ptr(HardwareError::commandFailed("top")));
        ASSERT_TRUE(test::waitUntil([&] { return !minutes.sampler.status().reading; }));
        minutes.now = c.next;
        EXPECT_EQ(minutes.take(), oneShotDate);
        // intervals() grows by one per stream() call on top, so its size counts starts.
        EXPECT_EQ(minutes.top->intervals().size(), c.restarted ? 2u : 1u);
        EXPECT_EQ(minutes.sampler.status().reading, c.restarted);
    }
}

TEST(MinuteProcessSampler, TheOneShotSamplesErrorReachesTheCaller)
{
    Minutes minutes;
    minutes.top->failing = true;
    try {
        // With failing set, the first call's one-shot exception comes out of result() as the
        // HardwareError itself.
        minutes.sampler.sample().result();
        ADD_FAILURE() << "no error";
    } catch (const HardwareError& error) {
        EXPECT_EQ(error.description(), "Command failed: /usr/bin/top exited with 1");
    }
}

TEST(MinuteProcessSampler, StreamIsTopsTwoSecondStream)
{
    Minutes minutes;
    // stream() passes top's 2-second stream straight through and leaves the minute-stream state
    // alone, so reading stays false.
    ProcessActivityStream stream = minutes.sampler.stream();
    EXPECT_EQ(minutes.top->intervals(), std::vector<int> {2});
    EXPECT_FALSE(minutes.sampler.status().reading);
}

TEST(MinuteProcessSampler, DroppingTheSamplerEndsItsTop)
{
    QTemporaryDir root;
    test::makeMacRoot(root.path());
    // The minute top runs until it is ended; a one-shot run prints nothing.
    test::writeScript(root.filePath("usr/bin/top"), R"(#!/bin/sh
case "$*" in
    "-l 0 -s 60 -stats pid,cpu,power") echo $$ > "$(dirname "$0")/minute.pid"; exec sleep 30 ;;
esac
exit 0
)");
    const QString pidFile = root.filePath("usr/bin/minute.pid");
    {
        MinuteProcessSampler sampler(SystemRoot(root.path()));
        // For the one-shot call the script exits 0 with no output, which the sampler reports as a
        // HardwareError. The minute call writes its pid and execs sleep, so that pid belongs to
        // the stream's process.
        EXPECT_THROW(sampler.sample().result(), HardwareError);
        // Waiting for the trailing newline ensures the pid was fully written before the sampler
        // goes out of scope.
        ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(pidFile) && test::readFile(pidFile).endsWith('\n'); }));
    }
    // The sampler was destroyed at the end of the block, so the process it ran must disappear
    // within the wait.
    const pid_t pid = test::readFile(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(test::waitUntil([&] { return !processExists(pid); }));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
