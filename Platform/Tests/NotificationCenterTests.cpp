#include "Platform/Notify/DBusNotificationCenter.h"

#include "TestSupport/TestSupport.h"

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace std::chrono_literals;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

bool hasSessionBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

} // namespace

TEST(DBusNotificationCenter, DeliversPostedNamesToTheirRegistrationsOnly)
{
    if (!hasSessionBus())
        GTEST_SKIP() << "no D-Bus session bus";
    QTemporaryDir root;
    DBusNotificationCenter center{SystemRoot(root.path())};
    QAtomicInt first = 0;
    QAtomicInt second = 0;
    QAtomicInt other = 0;
    QObject context;
    int firstToken = 0;
    int secondToken = 0;
    int otherToken = 0;
    ASSERT_EQ(center.registerDispatch("test.first", firstToken, DispatchQueue::onThreadOf(&context),
                                      [&](int token) {
                                          EXPECT_EQ(QThread::currentThread(), context.thread());
                                          EXPECT_EQ(token, firstToken);
                                          ++first;
                                      }),
              NotifyStatus::ok);
    ASSERT_EQ(center.registerDispatch("test.first", secondToken, DispatchQueue::global(), [&](int) { ++second; }),
              NotifyStatus::ok);
    ASSERT_EQ(center.registerDispatch("test.other", otherToken, DispatchQueue::global(), [&](int) { ++other; }),
              NotifyStatus::ok);
    EXPECT_NE(firstToken, secondToken);

    ASSERT_EQ(center.post("test.first"), NotifyStatus::ok);
    EXPECT_TRUE(test::waitUntil([&] { return first == 1 && second == 1; }));
    test::processEventsFor(200ms);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(other, 0);

    EXPECT_EQ(center.cancel(firstToken), NotifyStatus::ok);
    EXPECT_EQ(center.cancel(firstToken), NotifyStatus::invalidToken);
    center.post("test.first");
    EXPECT_TRUE(test::waitUntil([&] { return second == 2; }));
    test::processEventsFor(200ms);
    EXPECT_EQ(first, 1);
}

TEST(DBusNotificationCenter, IgnoresSignalsThatDoNotCarryOneName)
{
    if (!hasSessionBus())
        GTEST_SKIP() << "no D-Bus session bus";
    QTemporaryDir root;
    DBusNotificationCenter center{SystemRoot(root.path())};
    QAtomicInt deliveries = 0;
    int token = 0;
    center.registerDispatch("test.shape", token, DispatchQueue::global(), [&](int) { ++deliveries; });
    auto message = QDBusMessage::createSignal(DBusNotificationCenter::objectPath,
                                              DBusNotificationCenter::interfaceName,
                                              DBusNotificationCenter::signalName);
    message << QString("test.shape") << 7;
    QDBusConnection::sessionBus().send(message);
    center.post("test.shape");
    EXPECT_TRUE(test::waitUntil([&] { return deliveries == 1; }));
    test::processEventsFor(200ms);
    EXPECT_EQ(deliveries, 1);
}

TEST(DBusNotificationCenter, ReadsStateKeptUnderTheSystemRoot)
{
    QTemporaryDir root;
    test::writeFile(root.filePath("notify/test.thermal"), "3\n");
    test::writeFile(root.filePath("notify/test.garbage"), "three");
    DBusNotificationCenter center{SystemRoot(root.path())};
    test::writeFile(root.filePath("notify/test.zero"), "0\n");
    struct Case {
        const char* name;
        NotifyStatus status;
        std::uint64_t state;
    };
    const Case cases[] = {
        {"test.thermal", NotifyStatus::ok, 3},
        {"test.zero", NotifyStatus::ok, 0},
        // Neither reads as a state someone set to 0.
        {"test.garbage", NotifyStatus::notSet, 0},
        {"test.unset", NotifyStatus::notSet, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int token = -1;
        ASSERT_EQ(center.registerCheck(c.name, token), NotifyStatus::ok);
        std::uint64_t state = 99;
        EXPECT_EQ(center.getState(token, state), c.status);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(center.cancel(token), NotifyStatus::ok);
    }
    std::uint64_t state = 0;
    EXPECT_EQ(center.getState(12345, state), NotifyStatus::invalidToken);
}

TEST(DBusNotificationCenter, RefusesNamesThatAreNoNames)
{
    QTemporaryDir root;
    DBusNotificationCenter center{SystemRoot(root.path())};
    int token = 0;
    EXPECT_EQ(center.post(""), NotifyStatus::invalidName);
    EXPECT_EQ(center.registerCheck("../etc/passwd", token), NotifyStatus::invalidName);
    EXPECT_EQ(center.registerDispatch("", token, DispatchQueue::global(), [](int) {}), NotifyStatus::invalidName);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
