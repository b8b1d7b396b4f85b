#include "AgentRun.h"

#include "Platform/Notify/DBusNotificationCenter.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/Signal.h"
#include "QuillmereCore/WidgetSnapshot.h"
#include "QuillmereRecording/LiveActivity.h"

#include <QFileInfo>
#include <QMutex>

#include <gtest/gtest.h>

#include <chrono>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// The running agent on the simulated Mac: its first step publishes the widget
// snapshot and announces it with "recorded" on the session bus.
TEST(AgentService, AnnouncesEachPublishedSnapshotOnTheSessionBus)
{
    test::AgentRun agent;
    const SharedContainer container(agent.container());

    // What the application would read the moment "recorded" reaches it. Other
    // tests running beside this one post "recorded" on the same bus, so a signal
    // that finds no snapshot in this container yet is not this agent's.
    QMutex mutex;
    std::optional<WidgetSnapshot> announced;
    DBusNotificationCenter center(SystemRoot(test::simulatedMac));
    const auto observation = observe(Signal::recorded, center, DispatchQueue::global(), [&] {
        QMutexLocker lock(&mutex);
        if (!announced)
            announced = WidgetSnapshotFile::load(container);
    });
    ASSERT_TRUE(observation->token());

    QProcess process;
    process.setProcessEnvironment(agent.environment(test::simulatedMac));
    process.start(QStringLiteral(QUILLMERE_AGENT), {});
    ASSERT_TRUE(process.waitForStarted());
    const bool heard = test::waitUntil(
        [&] {
            QMutexLocker lock(&mutex);
            return announced.has_value();
        },
        std::chrono::seconds(60));
    process.kill();
    process.waitForFinished();
    ASSERT_TRUE(heard) << process.readAllStandardError().toStdString();

    QMutexLocker lock(&mutex);
    // The simulated Mac at the moment of its dumps: on battery at 64 %, its
    // adapter unplugged, a manual charge limit of 80 %.
    const CurrentReading& current = announced->current;
    EXPECT_EQ(current.charge, 64);
    EXPECT_EQ(current.cycles, 213);
    EXPECT_FALSE(current.plugged);
    EXPECT_EQ(current.source, std::nullopt);
    EXPECT_EQ(current.voltageMV, 11620);
    EXPECT_EQ(current.amperageMA, -1180);
    EXPECT_EQ(current.chargeLimit, 80);
    EXPECT_EQ(current.chargeLimitAvailable, true);
    EXPECT_EQ(announced->staleAfter, 150);
    EXPECT_EQ(announced->language, Language::english);
    EXPECT_EQ(announced->mode, QStringLiteral("On battery"));
    // Written compact, in one piece.
    const QByteArray file = test::readFile(container.widgetSnapshot());
    EXPECT_FALSE(file.contains('\n'));
}

// While the dashboard keeps sending "live", the running agent keeps the live
// activity file current with the simulated Mac's processes.
TEST(AgentService, WritesTheLiveActivityWhileAsked)
{
    test::AgentRun agent;
    const SharedContainer container(agent.container());
    DBusNotificationCenter center(SystemRoot(test::simulatedMac));

    QProcess process;
    process.setProcessEnvironment(agent.environment(test::simulatedMac));
    process.start(QStringLiteral(QUILLMERE_AGENT), {});
    ASSERT_TRUE(process.waitForStarted());
    // The observers are registered before the first reading is published.
    const bool started = test::waitUntil([&] { return QFileInfo::exists(container.widgetSnapshot()); },
                                         std::chrono::seconds(60));

    // Asked twice a second, as the dashboard does while it is open.
    std::optional<LiveActivity> activity;
    for (int ask = 0; started && !activity && ask < 60; ++ask) {
        post(Signal::live, center);
        test::processEventsFor(std::chrono::milliseconds(500));
        QFile file(container.liveActivity());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!json.is_discarded())
            activity = json.get<LiveActivity>();
    }
    const bool written = activity.has_value();
    process.kill();
    process.waitForFinished();
    ASSERT_TRUE(started) << process.readAllStandardError().toStdString();
    ASSERT_TRUE(written) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(activity->apps.empty());
    EXPECT_GT(activity->ts, 0);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
