#include "QuillmereRecording/LiveActivity.h"
#include "QuillmereRecording/LiveFeed.h"

#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/TopProcessSampler.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Generous: the machine may be busy; a condition met ends the wait at once.
bool eventually(const std::function<bool()>& condition)
{
    return test::waitUntil(condition, std::chrono::seconds(30));
}

// A process source whose streams the test fills by hand.
class ScriptedProcesses final : public ProcessActivitySource {
public:
    QFuture<ProcessActivity> sample() override { throw HardwareError::commandFailed("not sampled here"); }

    ProcessActivityStream stream() override
    {
        auto [stream, continuation] = ProcessActivityStream::make([this] { ++ended; });
        const std::lock_guard lock(m_mutex);
        m_continuations.push_back(continuation);
        ++started;
        return std::move(stream);
    }

    // The newest stream's producing side.
    ProcessActivityStream::Continuation latest()
    {
        const std::lock_guard lock(m_mutex);
        return m_continuations.back();
    }

    std::atomic<int> started = 0;
    std::atomic<int> ended = 0;

private:
    std::mutex m_mutex;
    std::vector<ProcessActivityStream::Continuation> m_continuations;
};

struct FixedSensors final : TemperatureSource {
    Temperatures read() const override { return {.battery = 31.5, .chip = 52.25, .ssd = std::nullopt}; }
};

// A sample of `apps` apps, app i using i percent.
ProcessActivity sampleOf(double date, int apps)
{
    ProcessActivity activity {date, {}};
    for (int i = 1; i <= apps; ++i)
        activity.processes.push_back({i, QStringLiteral("/Applications/App%1.app/Contents/MacOS/App").arg(i, 2, 10, QLatin1Char('0')),
                                      double(i), double(i), 0});
    return activity;
}

class LiveFeedTest : public ::testing::Test {
protected:
    LiveFeedTest()
    {
        hardware.processes = processes;
        hardware.temperatures = std::make_shared<FixedSensors>();
    }

    LiveFeed feed(const QString& output)
    {
        return LiveFeed(hardware, output, [this] { return now.load(); });
    }

    std::optional<nlohmann::json> written() const
    {
        QFile file(output);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return nlohmann::json::parse(file.readAll().toStdString());
    }

    // Hands the feed an activity and waits until the file shows its time.
    bool deliverAndSee(double date, int apps)
    {
        processes->latest().yield(sampleOf(date, apps));
        return eventually([&] {
            const auto json = written();
            return json && (*json)["ts"] == std::int64_t(date);
        });
    }

    std::shared_ptr<ScriptedProcesses> processes = std::make_shared<ScriptedProcesses>();
    Hardware hardware;
    QTemporaryDir folder;
    QString output = folder.filePath("live/activity.json");
    std::atomic<double> now = 1000;
};

} // namespace

TEST_F(LiveFeedTest, WritesWhileAskedAndStopsAtTheFirstSampleAfterTheSilence)
{
    LiveFeed live = feed(output);
    EXPECT_FALSE(live.isRunning());
    // Requests while it runs only keep it going: one stream.
    for (int i = 0; i < 10; ++i)
        live.requested(1000 + i * 0.1);
    ASSERT_TRUE(eventually([&] { return processes->started == 1; }));
    EXPECT_TRUE(live.isRunning());

    now = 1001;
    ASSERT_TRUE(deliverAndSee(1000.9, 12));
    const auto first = written()->get<LiveActivity>();
    EXPECT_EQ(first.ts, 1000);
    // The temperatures as read, the SSD's left out; the first 8 apps in the grouping's order.
    EXPECT_EQ((*written())["temperatures"], (nlohmann::json {{"battery", 31.5}, {"chip", 52.25}}));
    ASSERT_EQ(first.apps.size(), 8u);
    EXPECT_EQ(first.apps.front(), (AppUsage {"App12", 12, 12, 0}));
    EXPECT_EQ(first.apps.back().app, "App05");

    // Exactly the silence after the last request: still written.
    now = 1000.9 + LiveFeed::silence;
    ASSERT_TRUE(deliverAndSee(1004, 3));
    EXPECT_EQ(written()->get<LiveActivity>().apps.size(), 3u);

    // More than the silence: dropped, and the stream ends.
    now = 1005;
    processes->latest().yield(sampleOf(1005, 3));
    ASSERT_TRUE(eventually([&] { return !live.isRunning(); }));
    EXPECT_EQ(processes->ended, 1);
    EXPECT_EQ((*written())["ts"], 1004);

    // A request after the stop starts a new stream.
    live.requested(1006);
    ASSERT_TRUE(eventually([&] { return processes->started == 2; }));
    now = 1007;
    EXPECT_TRUE(deliverAndSee(1007, 1));
}

TEST_F(LiveFeedTest, RequestsKeepItGoing)
{
    LiveFeed live = feed(output);
    live.requested(now);
    ASSERT_TRUE(eventually([&] { return processes->started == 1; }));
    for (int second = 1; second <= 20; ++second) {
        now = now + 1;
        live.requested(now);
        if (second % 2 == 0) {
            ASSERT_TRUE(deliverAndSee(now, 2));
        }
    }
    EXPECT_TRUE(live.isRunning());
    EXPECT_EQ(processes->started, 1);
}

TEST_F(LiveFeedTest, AFailureStopsItAndTheNextRequestStartsAfresh)
{
    // A regular file where the feed's folder should be.
    test::writeFile(folder.filePath("live"), "in the way");
    LiveFeed live = feed(output);
    live.requested(now);
    ASSERT_TRUE(eventually([&] { return !live.isRunning(); }));
    EXPECT_EQ(processes->started, 0);

    // Once the folder can be made, the next request streams.
    ASSERT_TRUE(QFile::remove(folder.filePath("live")));
    live.requested(now);
    ASSERT_TRUE(eventually([&] { return processes->started == 1; }));
    ASSERT_TRUE(deliverAndSee(now, 1));

    // A stream that fails stops the feed too.
    processes->latest().finish(std::make_exception_ptr(HardwareError::commandFailed("top ended")));
    ASSERT_TRUE(eventually([&] { return !live.isRunning(); }));
    live.requested(now);
    EXPECT_TRUE(eventually([&] { return processes->started == 2; }));
}

TEST_F(LiveFeedTest, DroppingTheFeedEndsItsStream)
{
    {
        LiveFeed live = feed(output);
        live.requested(now);
        ASSERT_TRUE(eventually([&] { return processes->started == 1; }));
    }
    EXPECT_EQ(processes->ended, 1);
}

namespace {

// The pids of this process's children whose command line names top.
std::vector<pid_t> topChildren()
{
    std::vector<pid_t> result;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        QFile command("/proc/" + entry + "/cmdline");
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == getpid() && command.readAll().contains("usr/bin/top"))
            result.push_back(entry.toInt());
    }
    return result;
}

} // namespace

TEST(LiveFeed, TheSamplingToolIsGoneOnceTheFeedStops)
{
    const SystemRoot mac(test::sourcePath("Platform/SimulatedMac"));
    Hardware hardware;
    hardware.processes = std::make_shared<TopProcessSampler>(mac);
    hardware.temperatures = std::make_shared<FixedSensors>();
    QTemporaryDir folder;
    const QString output = folder.filePath("live/activity.json");
    LiveFeed live(hardware, output);

    // Asked once a second, as the dashboard does, until the first document.
    for (int second = 0; second < 30 && !QFile::exists(output); ++second) {
        live.requested(systemClockSeconds());
        test::waitUntil([&] { return QFile::exists(output); }, std::chrono::seconds(1));
    }
    ASSERT_TRUE(QFile::exists(output));
    const std::vector<pid_t> tools = topChildren();
    ASSERT_FALSE(tools.empty());

    // No more requests: the feed stops by itself and takes the tool with it.
    ASSERT_TRUE(eventually([&] { return !live.isRunning(); }));
    // Collected in the background once it has ended.
    for (const pid_t tool : tools) {
        EXPECT_TRUE(eventually([&] { return !QDir(QStringLiteral("/proc/%1").arg(tool)).exists(); })) << tool;
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
