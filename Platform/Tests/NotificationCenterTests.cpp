#include "Platform/Notify/DBusNotificationCenter.h"

#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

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

// A listening center and a posting one on a bus of their own, so that what
// reaches the listener can be counted: signals from one sender arrive in
// order, and the handlers run one after another on one thread, so once a
// marker posted last is handled, every earlier post that was going to arrive
// has been.
class ObservedNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon to start a private bus";
        handlerContext.moveToThread(&handlerThread);
        handlerThread.start();
        listener.emplace(SystemRoot(root.path()), bus.connect());
        poster.emplace(SystemRoot(root.path()), bus.connect());
    }

    void TearDown() override
    {
        listener.reset();
        poster.reset();
        handlerThread.quit();
        handlerThread.wait();
    }

    int observe(const QString& name)
    {
        int token = 0;
        EXPECT_EQ(listener->registerDispatch(name, token, DispatchQueue::onThreadOf(&handlerContext),
                                             [this, name](int) {
                                                 QMutexLocker lock(&mutex);
                                                 ++heard[name];
                                             }),
                  NotifyStatus::ok);
        return token;
    }

    int timesHeard(const QString& name)
    {
        QMutexLocker lock(&mutex);
        return heard.value(name);
    }

    // Posts the names, then a marker the listener observes, and waits for it.
    void postThenMarker(const QStringList& names)
    {
        const int markers = timesHeard(marker);
        for (const QString& name : names)
            ASSERT_EQ(poster->post(name), NotifyStatus::ok);
        ASSERT_EQ(poster->post(marker), NotifyStatus::ok);
        ASSERT_TRUE(test::waitUntil([&] { return timesHeard(marker) == markers + 1; }));
    }

    const QString marker = QStringLiteral("test.marker");
    // Before the centers, so that they outlast the handlers the centers run.
    QMutex mutex;
    QHash<QString, int> heard;
    // Not the shared pool, whose threads could run the marker's handler
    // before an earlier name's.
    QThread handlerThread;
    QObject handlerContext;
    test::PrivateBus bus;
    QTemporaryDir root;
    std::optional<DBusNotificationCenter> listener;
    std::optional<DBusNotificationCenter> poster;
};

TEST_F(ObservedNames, TheBusBringsOnlyTheNamesObserved)
{
    observe(marker);
    const int observed = observe("test.observed");
    // The listener's own posts of a name it does not observe do not come back to it.
    ASSERT_EQ(listener->post("test.own"), NotifyStatus::ok);
    ASSERT_EQ(listener->post(marker), NotifyStatus::ok);
    ASSERT_TRUE(test::waitUntil([&] { return timesHeard(marker) == 1; }));
    postThenMarker({"test.unobserved", "test.observed", "test.unobserved.too"});
    EXPECT_EQ(timesHeard("test.observed"), 1);
    EXPECT_EQ(listener->signalsReceived(), 3u);

    // Once its last handler is gone, a name no longer reaches the process.
    ASSERT_EQ(listener->cancel(observed), NotifyStatus::ok);
    postThenMarker({"test.observed"});
    EXPECT_EQ(timesHeard("test.observed"), 1);
    EXPECT_EQ(listener->signalsReceived(), 4u);
    // Nor does the poster, which observes nothing, hear anything.
    EXPECT_EQ(poster->signalsReceived(), 0u);
}

TEST_F(ObservedNames, ANameIsHeardWhileAnyHandlerOfItRemains)
{
    observe(marker);
    const QString name = QStringLiteral("test.name");

    const int first = observe(name);
    const int second = observe(name);
    ASSERT_EQ(listener->cancel(first), NotifyStatus::ok);
    postThenMarker({name});
    EXPECT_EQ(timesHeard(name), 1);

    ASSERT_EQ(listener->cancel(second), NotifyStatus::ok);
    postThenMarker({name});
    EXPECT_EQ(timesHeard(name), 1);

    // Observed again after its last handler went.
    observe(name);
    postThenMarker({name});
    EXPECT_EQ(timesHeard(name), 2);

    // A check registration of the name brings no signals and takes none away.
    int check = 0;
    ASSERT_EQ(listener->registerCheck(name, check), NotifyStatus::ok);
    ASSERT_EQ(listener->cancel(check), NotifyStatus::ok);
    postThenMarker({name});
    EXPECT_EQ(timesHeard(name), 3);
}

TEST_F(ObservedNames, NamesNoBusRuleCanSpellAreHeardOnce)
{
    observe(marker);
    const QString names[] = {QStringLiteral("test.it's"), QStringLiteral("test.") + QString(300, QLatin1Char('x'))};
    QList<int> tokens;
    for (const QString& name : names)
        tokens.append(observe(name));
    postThenMarker({names[0], names[1], "test.unobserved"});
    for (const QString& name : names)
        EXPECT_EQ(timesHeard(name), 1) << name.left(20).toStdString();

    // The rule that brings every name goes with the last of them.
    for (const int token : tokens)
        ASSERT_EQ(listener->cancel(token), NotifyStatus::ok);
    const std::uint64_t before = listener->signalsReceived();
    postThenMarker({names[0], names[1], "test.unobserved"});
    EXPECT_EQ(listener->signalsReceived(), before + 1);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
