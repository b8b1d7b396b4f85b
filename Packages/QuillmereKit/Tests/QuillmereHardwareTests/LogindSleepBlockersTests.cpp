/*
 * Tests the Linux sleep-blocker reader against a fake login manager on a private D-Bus.
 * FakeLoginManager registers a virtual object under the login manager's path and service name, and
 * runs it on a worker thread so that it can answer the reader's blocking call; a test may swap the
 * answer at any time, under a mutex. Machine writes proc/<pid>/comm files so holders can be named.
 * The tests cover filtering, numbering and since times across reads; rejected replies; the absence
 * of a list when no manager answers; a read of the real machine; and the readers that
 * Hardware::live picks for a Linux root and a Mac root.
 */
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/IOKitSleepBlockers.h"
#include "QuillmereHardware/JournalPowerLog.h"
#include "QuillmereHardware/HardwareSnapshot.h"
#include "QuillmereHardware/LogindSleepBlockers.h"
#include "QuillmereHardware/PmsetPowerLog.h"

#include "Platform/LoginManager/LoginManager.h"

#include "PowerLogTestPrinting.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

using namespace quillmere;
using Inhibitor = LoginManager::Inhibitor;
using test::PrivateBus;

Q_DECLARE_METATYPE(quillmere::LoginManager::Inhibitor)

namespace quillmere {

// The fake marshals an Inhibitor as a struct of what, who, why, mode, uid and pid in that order;
// the reading operator must keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const Inhibitor& inhibitor)
{
    argument.beginStructure();
    argument << inhibitor.what << inhibitor.who << inhibitor.why << inhibitor.mode << inhibitor.uid << inhibitor.pid;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Inhibitor& inhibitor)
{
    argument.beginStructure();
    argument >> inhibitor.what >> inhibitor.who >> inhibitor.why >> inhibitor.mode >> inhibitor.uid >> inhibitor.pid;
    argument.endStructure();
    return argument;
}

} // namespace quillmere

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The login manager's object, answering ListInhibitors as the test says, on a
// thread of its own: the reader's call blocks the test's thread.
class FakeManagerObject final : public QDBusVirtualObject {
public:
    using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;

    void setAnswer(Answer answer)
    {
        const std::lock_guard lock(m_mutex);
        m_answer = std::move(answer);
    }
    QString introspect(const QString&) const override { return {}; }
    // Any other interface or member returns false, so the connection treats the message as not
    // handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(LoginManager::interfaceName) || message.member() != u"ListInhibitors")
            return false;
        // The lock keeps setAnswer, called on the test's thread, from replacing the function while
        // the worker thread runs it.
        const std::lock_guard lock(m_mutex);
        return connection.send(m_answer(message));
    }

private:
    std::mutex m_mutex;
    Answer m_answer;
};

class FakeLoginManager {
public:
    // Both metatypes are registered before any reply is built, and the object is moved to its
    // thread before that thread starts and before the object is registered on the bus.
    explicit FakeLoginManager(PrivateBus& bus)
        : m_connection(bus.connect())
    {
        qDBusRegisterMetaType<Inhibitor>();
        qDBusRegisterMetaType<QList<Inhibitor>>();
        m_object.moveToThread(&m_thread);
        m_thread.start();
        m_connection.registerVirtualObject(QString::fromLatin1(LoginManager::objectPath), &m_object);
        m_connection.registerService(QString::fromLatin1(LoginManager::service));
    }
    ~FakeLoginManager()
    {
        // The path is unregistered before the thread stops, so the bus stops handing calls to the
        // object first.
        m_connection.unregisterObject(QString::fromLatin1(LoginManager::objectPath));
        m_thread.quit();
        m_thread.wait();
    }

    void lists(const QList<Inhibitor>& inhibitors)
    {
        // The list is captured by value, and each call is answered with the whole list as a single
        // argument.
        m_object.setAnswer([inhibitors](const QDBusMessage& call) { return call.createReply(QVariant::fromValue(inhibitors)); });
    }
    void answers(FakeManagerObject::Answer answer) { m_object.setAnswer(std::move(answer)); }

private:
    QDBusConnection m_connection;
    QThread m_thread;
    FakeManagerObject m_object;
};

// A machine whose process table names the holders.
class Machine {
public:
    Machine()
    {
        // Pids 5555, 0 and 0x80000000, which the inhibitors below use, have no comm file.
        const std::pair<int, const char*> names[] = {
            {2210, "gnome-shell"}, {3170, "firefox-esr"}, {880, "packagekitd"}, {4100, "backup"}, {920, "NetworkManager"},
        };
        for (const auto& [pid, name] : names)
            test::writeFile(m_folder.filePath(QStringLiteral("proc/%1/comm").arg(pid)), QByteArray(name) + '\n');
    }
    SystemRoot root() const { return SystemRoot(m_folder.path()); }

private:
    QTemporaryDir m_folder;
};

SleepBlocker blocker(std::int64_t id, std::int32_t pid, const char* process, std::optional<QString> onBehalfOf,
                     const char* type, QString name, std::int64_t since)
{
    return SleepBlocker {id, pid, QString::fromLatin1(process), std::move(onBehalfOf), QString::fromLatin1(type),
                         std::move(name), since};
}

// In the expectations, "sleep" inhibitors become PreventSystemSleep and "idle"-only ones become
// PreventUserIdleSystemSleep.
constexpr const char* preventsSleep = "PreventSystemSleep";
constexpr const char* preventsIdle = "PreventUserIdleSystemSleep";

} // namespace

TEST(LogindSleepBlockers, TurnsInhibitorsThatBlockSleepIntoBlockers)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeLoginManager manager(bus);
    const Machine machine;
    std::int64_t now = 1797400000;
    // The clock captures now by reference, so the test moves time by changing the variable.
    LogindSleepBlockers blockers(machine.root(), LoginManager(bus.connect()), [&] { return now; });

    // A 300-character reason; the blocker keeps its first 200 characters.
    const QString longWhy = QString(150, u'a') + QString(150, u'b');
    manager.lists({
        {"sleep", "GNOME Shell", "Playing a video", "block", 1000, 2210},
        {"idle", "Firefox", "video-playing", "block", 1000, 3170},
        {"sleep", "NetworkManager", "NetworkManager needs to turn off networks", "delay", 0, 920},
        {"handle-lid-switch", "GNOME Shell", "External monitor attached", "block", 1000, 2210},
        {"shutdown:sleep", "PackageKit", "Installing updates", "block", 0, 880},
        {"idle:sleep", "backup", longWhy, "block", 1000, 4100},
        {"idle:sleep", "backup", longWhy, "block", 1000, 4100},
        {"sleep", "", "", "block", 1000, 5555},
        {"sleep", "ghost", "from pid 0", "block", 0, 0},
        {"sleep", "ghost", "from a pid past 32 bits", "block", 0, 0x80000000u},
        {"sleep", "odd", "an unknown mode", "Block", 0, 880},
    });
    // The delay-mode, lid-switch, pid-0, past-32-bit and "Block"-mode entries are dropped, and so
    // is the second backup entry. "idle:sleep" counts as preventing sleep. A who equal to the
    // process name gives no onBehalfOf, and an unnamed holder is called "pid <n>".
    const std::vector<SleepBlocker> first {
        blocker(1, 2210, "gnome-shell", "GNOME Shell", preventsSleep, "Playing a video", now),
        blocker(2, 3170, "firefox-esr", "Firefox", preventsIdle, "video-playing", now),
        blocker(3, 880, "packagekitd", "PackageKit", preventsSleep, "Installing updates", now),
        // Held by itself; named at its length as a power-log detail; listed once.
        blocker(4, 4100, "backup", std::nullopt, preventsSleep, longWhy.first(200), now),
        // A holder gone from the process table.
        blocker(5, 5555, "pid 5555", std::nullopt, preventsSleep, "", now),
    };
    EXPECT_EQ(blockers.read(), first);

    // A minute on: the video stopped, the updates still run, a download began.
    now += 60;
    manager.lists({
        {"shutdown:sleep", "PackageKit", "Installing updates", "block", 0, 880},
        {"idle", "Firefox", "Downloading", "block", 1000, 3170},
    });
    // PackageKit keeps id 3 and its first since time; Firefox's new reason makes a new blocker
    // with the next id, 6, and since set to now.
    const std::vector<SleepBlocker> second {
        blocker(3, 880, "packagekitd", "PackageKit", preventsSleep, "Installing updates", now - 60),
        blocker(6, 3170, "firefox-esr", "Firefox", preventsIdle, "Downloading", now),
    };
    EXPECT_EQ(blockers.read(), second);

    // A manager that cannot answer for a while makes no one new.
    manager.answers([](const QDBusMessage& call) {
        return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("no"));
    });
    // After a failed read, the same inhibitors come back as ids 3 and 6 with their earlier since
    // times, so a failed read does not lose what the reader remembers.
    EXPECT_TRUE(blockers.read().empty());
    now += 60;
    manager.lists({
        {"shutdown:sleep", "PackageKit", "Installing updates", "block", 0, 880},
        {"idle", "Firefox", "Downloading", "block", 1000, 3170},
    });
    EXPECT_EQ(blockers.read(), second);
}

TEST(LoginManager, RefusesAnswersOfAnotherShape)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeLoginManager manager(bus);
    const LoginManager reader(bus.connect());

    struct Case {
        const char* name;
        FakeManagerObject::Answer answer;
    };
    // Every case must give nullopt: a text, a list of texts, two lists instead of one, or an error
    // reply.
    const Case cases[] = {
        {"a text", [](const QDBusMessage& call) { return call.createReply(QStringLiteral("sleep")); }},
        {"a list of texts",
         [](const QDBusMessage& call) { return call.createReply(QStringList {QStringLiteral("sleep")}); }},
        {"two lists",
         [](const QDBusMessage& call) {
             const QList<Inhibitor> one {{"sleep", "a", "b", "block", 0, 1}};
             return call.createReply(QVariantList {QVariant::fromValue(one), QVariant::fromValue(one)});
         }},
        {"an error",
         [](const QDBusMessage& call) {
             return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.answers(c.answer);
        EXPECT_EQ(reader.listInhibitors(), std::nullopt);
    }

    manager.lists({{"sleep", "a", "b", "block", 7, 1}});
    EXPECT_EQ(reader.listInhibitors(), (std::vector<Inhibitor> {{"sleep", "a", "b", "block", 7, 1}}));
    // An empty list is an empty vector rather than nullopt.
    manager.lists({});
    EXPECT_EQ(reader.listInhibitors(), std::vector<Inhibitor> {});
}

TEST(LoginManager, WithoutAManagerOrABusThereIsNoList)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    EXPECT_EQ(LoginManager(bus.connect()).listInhibitors(), std::nullopt);
    // Neither a bus without a registered manager nor a connection that never connected yields a
    // list.
    EXPECT_EQ(LoginManager(QDBusConnection(QStringLiteral("never-connected"))).listInhibitors(), std::nullopt);

    // No list is not a list of none: the machine now leaves the blockers out.
    LogindSleepBlockers unreachable(SystemRoot(), LoginManager(bus.connect()));
    EXPECT_EQ(unreachable.readIfReachable(), std::nullopt);
    EXPECT_TRUE(unreachable.read().empty());
    HardwareSnapshot snapshot;
    // A snapshot with no sleepBlockers set leaves the key out, while an empty vector is written as
    // an empty array.
    EXPECT_FALSE(nlohmann::json(snapshot).contains("sleepBlockers"));
    snapshot.sleepBlockers = std::vector<SleepBlocker> {};
    EXPECT_EQ(nlohmann::json(snapshot)["sleepBlockers"], nlohmann::json::array());
}

TEST(LogindSleepBlockers, ReadsThisMachine)
{
    // The real system bus is read here; the loop may run zero times, and each blocker it does find
    // is checked only for its type, pid and since time.
    LogindSleepBlockers blockers {SystemRoot()};
    for (const SleepBlocker& found : blockers.read()) {
        SCOPED_TRACE(::testing::PrintToString(found));
        EXPECT_TRUE(found.type == preventsSleep || found.type == preventsIdle);
        EXPECT_GT(found.pid, 0);
        EXPECT_GT(found.since, 0);
    }
}

TEST(Hardware, ReadsALinuxMachinesJournalAndInhibitorsAndAMacsLogAndAssertions)
{
    QTemporaryDir linux;
    // An empty temporary root gets the journal and logind readers, while the simulated Mac tree
    // gets the pmset and IOKit readers.
    const Hardware onLinux = Hardware::live(SystemRoot(linux.path()), nullptr);
    EXPECT_NE(dynamic_cast<JournalPowerLog*>(onLinux.powerLog.get()), nullptr);
    EXPECT_NE(dynamic_cast<LogindSleepBlockers*>(onLinux.sleepBlockers.get()), nullptr);

    const Hardware onMac = Hardware::live(SystemRoot(test::sourcePath("Platform/SimulatedMac")), nullptr);
    EXPECT_NE(dynamic_cast<PmsetPowerLog*>(onMac.powerLog.get()), nullptr);
    EXPECT_NE(dynamic_cast<IOKitSleepBlockers*>(onMac.sleepBlockers.get()), nullptr);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
