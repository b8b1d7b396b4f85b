/*
 * Checks that LiveMachineActivity, on a root that is not a Mac, takes idle time from a fake login
 * manager published on a private D-Bus. App figures stay absent, and the launch-services tool laid
 * under the root is never run. FakeIdleHints exports the two idle properties. Each case registers
 * or drops the service name and sets those properties, then reads on another thread while this one
 * serves the bus.
 */
#include "QuillmereHardware/LiveMachineActivity.h"

#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <time.h>

#include <future>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The login manager's idle properties, as it publishes them.
class FakeIdleHints : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(bool IdleHint READ idleHint)
    Q_PROPERTY(qulonglong IdleSinceHintMonotonic READ idleSince)
public:
    // These getters back the exported D-Bus properties. The test sets the fields directly before
    // each read.
    bool idleHint() const { return idle; }
    qulonglong idleSince() const { return since; }

    bool idle = false;
    // The value is in microseconds on CLOCK_MONOTONIC, and 0 means no start time was given.
    qulonglong since = 0;
};

qulonglong monotonicMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds become one microsecond count: 5 s and 250000 ns give 5000250.
    return qulonglong(now.tv_sec) * 1'000'000 + qulonglong(now.tv_nsec) / 1000;
}

} // namespace

TEST(LiveMachineActivity, OnLinuxIdleTimeComesFromTheLoginManagerAndAppFiguresStayAbsent)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection service = bus.connect();
    ASSERT_TRUE(service.isConnected());
    FakeIdleHints manager;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllProperties));

    // A Linux machine, which happens to hold a launch-services tool: the root,
    // not the tool, says whether to run it.
    QTemporaryDir root;
    // The memory figures come only from these files. 8388608 kB is 8 GiB, the total checked after
    // each read.
    test::writeFile(root.filePath("proc/meminfo"), "MemTotal: 8388608 kB\nMemFree: 1048576 kB\n"
                                                   "SwapTotal: 0 kB\nSwapFree: 0 kB\n");
    test::writeFile(root.filePath("proc/vmstat"), "pgpgin 0\n");
    // If the script were ever run, it would leave a file named ran beside itself. The final check
    // proves it never was.
    test::writeScript(root.filePath("usr/bin/lsappinfo"),
                      "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\necho ' 1) \"A\" type=\"Foreground\"'\n");

    struct Case {
        const char* name;
        bool running;
        bool idle;
        double secondsAgo; // of the idle hint's start; 0: none given
        std::optional<std::int64_t> atLeast;
    };
    // atLeast is the expected lower bound of the idle seconds. Without one, the reading must have
    // no idle time.
    const Case cases[] = {
        {"idle for two minutes", true, true, 125, 125},
        {"in use", true, false, 125, std::nullopt},
        {"idle since an unknown time", true, true, 0, std::nullopt},
        {"idle since a time to come", true, true, -30, std::nullopt},
        {"no login manager", false, true, 125, std::nullopt},
    };
    const LiveMachineActivity reader(SystemRoot(root.path()), std::make_shared<ProcHostStatistics>(SystemRoot(root.path())),
                                     EventSource(SystemRoot(root.path()), LoginManager(bus.connect())));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.running)
            ASSERT_TRUE(service.registerService("org.freedesktop.login1"));
        else
            service.unregisterService("org.freedesktop.login1");
        manager.idle = c.idle;
        // The hint starts secondsAgo before now. For 125, that is now minus 125000000 µs, and a
        // negative value puts the start in the future.
        manager.since = c.secondsAgo == 0 ? 0 : qulonglong(double(monotonicMicroseconds()) - c.secondsAgo * 1e6);

        // The bus answers on this thread's event loop: read on another.
        auto reading = std::async(std::launch::async, [&] { return reader.read(); });
        // The future is polled with a zero wait for up to 20 s.
        ASSERT_TRUE(test::waitUntil([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    std::chrono::seconds(20)));
        const MachineActivity activity = reading.get();
        if (c.atLeast) {
            ASSERT_TRUE(activity.idleSeconds.has_value());
            EXPECT_GE(*activity.idleSeconds, *c.atLeast);
            // The 60 s allowance covers the time between setting the hint and the read.
            EXPECT_LT(*activity.idleSeconds, *c.atLeast + 60);
        } else {
            EXPECT_EQ(activity.idleSeconds, std::nullopt);
        }
        EXPECT_EQ(activity.appsOpen, std::nullopt);
        EXPECT_TRUE(activity.dockApps.isEmpty());
        EXPECT_EQ(activity.frontPath, std::nullopt);
        ASSERT_TRUE(activity.memory.has_value());
        EXPECT_EQ(activity.memory->total, 8ull << 30);
    }
    EXPECT_FALSE(QFile::exists(root.filePath("usr/bin/ran")));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace

#include "LinuxMachineActivityTests.moc"
