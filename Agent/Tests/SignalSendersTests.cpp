#include "Platform/Notify/DBusNotificationCenter.h"
#include "QuillmereCore/Signal.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// A one-shot sender of our own user leaves the bus right after it posted: each
// of its signals is still heard.
TEST(SignalSenders, EverySignalOfAOneShotSenderIsHeard)
{
    const QString send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (send.isEmpty())
        GTEST_SKIP() << "No dbus-send here";

    // A bus of its own: other test programs post on the shared session bus too.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    DBusNotificationCenter center(SystemRoot(test::sourcePath(QStringLiteral("Platform/SimulatedMac"))), bus.connect());
    std::atomic<int> heard {0};
    const auto observation = observe(Signal::refresh, center, DispatchQueue::global(), [&] { ++heard; });
    ASSERT_TRUE(observation->token());

    constexpr int sent = 15;
    for (int i = 0; i < sent; ++i) {
        QProcess process;
        process.start(send, {QStringLiteral("--bus=") + bus.address(), QStringLiteral("--type=signal"),
                             QString::fromLatin1(DBusNotificationCenter::objectPath),
                             QString::fromLatin1(DBusNotificationCenter::interfaceName) + QLatin1Char('.')
                                 + QString::fromLatin1(DBusNotificationCenter::signalName),
                             QStringLiteral("string:") + notificationName(Signal::refresh)});
        ASSERT_TRUE(process.waitForFinished());
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(test::waitUntil([&] { return heard >= sent; }, std::chrono::seconds(10)));
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(heard, sent);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
