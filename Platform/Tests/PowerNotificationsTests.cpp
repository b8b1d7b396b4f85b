/*
 * These tests cover two ways the platform raises power and thermal notification names on Linux.
 * powerNotificationNames turns one kernel uevent message (NUL-separated fields) into the names it
 * stands for. LinuxPowerNotificationCenter wraps an inner NotificationCenter: it watches the login
 * manager's PrepareForSleep signal on a given bus for the system power state, and it delivers
 * kernel-derived names only to handlers registered for them. Names it does not announce itself are
 * registered with the inner center instead. InnerCenter records those forwarded names, so the
 * tests can see what reached it.
 */
#include "Platform/PowerNotifications/KernelUevents.h"
#include "Platform/PowerNotifications/LinuxPowerNotificationCenter.h"
#include "Platform/Notify/PowerNotificationNames.h"

#include "TestSupport/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Each field is followed by a NUL, as in a kernel uevent message; for example, {"a", "b"} becomes
// the four bytes "a\0b\0".
QByteArray uevent(std::initializer_list<const char*> fields)
{
    QByteArray message;
    for (const char* field : fields) {
        message.append(field);
        message.append('\0');
    }
    return message;
}

// Remembers names and refuses nothing; nothing is ever delivered through it.
class InnerCenter final : public NotificationCenter {
public:
    QStringList registered;
    NotifyStatus post(const QString&) override { return NotifyStatus::ok; }
    NotifyStatus registerDispatch(const QString& name, int& token, DispatchQueue, Handler) override
    {
        registered.append(name);
        // The token is the count after appending, so the first registration gets 1.
        token = int(registered.size());
        return NotifyStatus::ok;
    }
    // These answers are fixed and ignore the name and token passed in.
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::invalidToken; }
    NotifyStatus cancel(int) override { return NotifyStatus::ok; }
};

} // namespace

TEST(KernelUevents, PowerAndThermalEventsStandForTheMacNames)
{
    struct Case {
        const char* name;
        QByteArray message;
        QStringList names;
    };
    const QString sources = QStringLiteral("com.apple.system.powersources");
    const Case cases[] = {
        {"battery change",
         uevent({"change@/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0", "ACTION=change",
                 "SUBSYSTEM=power_supply", "POWER_SUPPLY_NAME=BAT0", "POWER_SUPPLY_TYPE=Battery",
                 "POWER_SUPPLY_CAPACITY=64"}),
         {sources, QStringLiteral("com.apple.system.powersources.percent")}},
        {"adapter plugged in",
         uevent({"change@/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC", "ACTION=change",
                 "SUBSYSTEM=power_supply", "POWER_SUPPLY_NAME=AC", "POWER_SUPPLY_TYPE=Mains",
                 "POWER_SUPPLY_ONLINE=1"}),
         {sources, QStringLiteral("com.apple.system.powersources.source")}},
        {"USB-C port", uevent({"change@/devices/ucsi/power_supply/ucsi-source-psy-1", "SUBSYSTEM=power_supply",
                               "POWER_SUPPLY_TYPE=USB"}),
         {sources, QStringLiteral("com.apple.system.powersources.source")}},
        {"thermal zone", uevent({"change@/devices/virtual/thermal/thermal_zone0", "SUBSYSTEM=thermal", "TRIP=1"}),
         {QStringLiteral("com.apple.system.thermalpressurelevel")}},
        {"another class", uevent({"add@/devices/pci0000:00/usb1", "SUBSYSTEM=usb"}), {}},
        {"no header", uevent({"SUBSYSTEM=power_supply", "POWER_SUPPLY_TYPE=Battery"}), {}},
        {"the device manager's own format", QByteArray("libudev\0\xfe\xed\xca\xfe", 12), {}},
        {"empty", QByteArray(), {}},
        {"cut after the subsystem key", QByteArray("change@/x\0SUBSYSTEM=power_supply", 32), {sources,
          QStringLiteral("com.apple.system.powersources.source")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(powerNotificationNames(c.message), c.names);
    }
}

TEST(LinuxPowerNotificationCenter, TheLoginManagersSleepSignalIsTheSystemPowerState)
{
    // A private session bus stands in for the system bus; a second connection
    // plays the login manager.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    QDBusConnection manager = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("login1"));
    // Owning org.freedesktop.login1 makes this connection the sender the center accepts; the
    // impostor has a different unique name on the same bus.
    ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.login1")));

    auto inner = std::make_shared<InnerCenter>();
    LinuxPowerNotificationCenter center(inner, bus);
    QObject context;
    std::atomic<int> calls {0};
    int token = 0;
    ASSERT_EQ(center.registerDispatch(QString::fromLatin1(PowerNotificationNames::systemPowerState), token,
                                      DispatchQueue::onThreadOf(&context), [&](int) { ++calls; }),
              NotifyStatus::ok);

    // An impostor's signal with the same path and member is not the login manager's.
    QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
    auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("PrepareForSleep"));
    signal << true;
    impostor.send(signal);
    test::processEventsFor(std::chrono::milliseconds(300));
    // The 300 ms wait gives the impostor's signal time to arrive, so a count of zero means it was
    // refused, not that it was still in flight.
    EXPECT_EQ(calls, 0);

    manager.send(signal);
    EXPECT_TRUE(test::waitUntil([&] { return calls == 1; }));

    // After cancel, the manager's next signal reaches no handler, and the count stays at 1.
    EXPECT_EQ(center.cancel(token), NotifyStatus::ok);
    manager.send(signal);
    test::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(calls, 1);

    // Names the machine does not announce go to the inner center.
    int other = 0;
    EXPECT_EQ(center.registerDispatch(QStringLiteral("app.quillmere.Quillmere.refresh"), other,
                                      DispatchQueue::global(), [](int) {}),
              NotifyStatus::ok);
    // The refresh name was forwarded unchanged, and the inner center was asked for nothing else.
    EXPECT_EQ(inner->registered, QStringList {QStringLiteral("app.quillmere.Quillmere.refresh")});

    // Qt keeps named connections open until disconnectFromBus, so both are closed here.
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
}

TEST(LinuxPowerNotificationCenter, WithoutASystemBusThePowerStateCannotBeWatched)
{
    auto inner = std::make_shared<InnerCenter>();
    // A connection under a name never connected is not connected, so registering for the power
    // state reports failed.
    LinuxPowerNotificationCenter center(inner, QDBusConnection(QStringLiteral("no such bus")));
    int token = 0;
    EXPECT_EQ(center.registerDispatch(QString::fromLatin1(PowerNotificationNames::systemPowerState), token,
                                      DispatchQueue::global(), [](int) {}),
              NotifyStatus::failed);
}

TEST(LinuxPowerNotificationCenter, DeliversKernelNamesToTheirRegistrationsOnly)
{
    auto inner = std::make_shared<InnerCenter>();
    LinuxPowerNotificationCenter center(inner, QDBusConnection(QStringLiteral("no such bus")));
    QObject context;
    QStringList seen;
    for (const char* name : {"com.apple.system.powersources.percent", "com.apple.system.powersources.source"}) {
        int token = 0;
        // The kernel's event socket is open to every user; should this machine
        // refuse it, there is nothing to deliver through and nothing to test.
        if (center.registerDispatch(QString::fromLatin1(name), token, DispatchQueue::onThreadOf(&context),
                                    [&seen, name](int) { seen.append(QString::fromLatin1(name)); })
            != NotifyStatus::ok)
            GTEST_SKIP() << "no kernel event socket here";
    }
    // Only the percent name has a handler. The plain "powersources" name in the same delivery
    // finds none, and the extra 100 ms shows no second call arrives.
    center.deliver({QStringLiteral("com.apple.system.powersources"),
                    QStringLiteral("com.apple.system.powersources.percent")});
    EXPECT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(seen, QStringList {QStringLiteral("com.apple.system.powersources.percent")});
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
