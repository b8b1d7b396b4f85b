#include "AgentRun.h"
#include "Publisher.h"

#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/ProcessCounters/ProcessCounters.h"
#include "QuillmereHardware/JournalPowerLog.h"
#include "QuillmereHardware/LinuxPowerLog.h"
#include "QuillmereHardware/ProcMinuteSampler.h"
#include "QuillmereHardware/SleepRecord.h"
#include "QuillmereHardwareTests/LinuxRoot.h"
#include "QuillmereRecording/Recorder.h"
#include "QuillmereReports/DashboardMoment.h"
#include "QuillmereReports/LocalTime.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/Database.h"

#include "TestSupport/LogCapture.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::LinuxRoot;

namespace {

constexpr std::int64_t at = 1797339900;

std::shared_ptr<BatteryStore> memoryStore()
{
    return std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
}

} // namespace

// Whatever a laptop's kernel leaves out, every step stores a reading and a
// health check with the figures there are, and the reports built on them
// carry the missing ones as absent.
TEST(LinuxLaptop, EveryBatteryRecordsWithTheFiguresItHas)
{
    struct Case {
        const char* name;
        const char* fixture;
        LinuxRoot::Changes changes;
        QByteArray more; // further supplies beside the fixture's
        std::int64_t charge;
        std::optional<std::int64_t> cycles;
        std::optional<std::int64_t> voltageMV;
        std::optional<std::int64_t> health;
    };
    const Case cases[] = {
        {"cycle count 0", "ChargeDischarging", {{"BAT0/cycle_count", "0"}}, {}, 61, std::nullopt, 11712, 86},
        {"cycle count -1", "ChargeDischarging", {{"BAT0/cycle_count", "-1"}}, {}, 61, std::nullopt, 11712, 86},
        {"no cycle count", "ChargeDischarging", {{"BAT0/cycle_count", std::nullopt}}, {}, 61, std::nullopt, 11712,
         86},
        {"charge files, no energy files", "ChargeDischarging", {}, {}, 61, 412, 11712, 86},
        {"no voltage at all", "ChargeDischarging",
         {{"BAT0/voltage_now", std::nullopt}, {"BAT0/voltage_min_design", std::nullopt}}, {}, 61, 412, std::nullopt,
         86},
        {"no capacities, only the kernel's percentage", "ChargeDischarging",
         {{"BAT0/charge_now", std::nullopt},
          {"BAT0/charge_full", std::nullopt},
          {"BAT0/charge_full_design", std::nullopt}},
         {}, 60, 412, 11712, std::nullopt},
        {"not charging, held at its limit", "HeldAtChargeLimit", {}, {}, 80, 644, 12405, 89},
        {"two packs", "TwoBatteries", {}, {}, 70, 301, 11020, 91},
        {"a mouse's battery beside the laptop's", "ChargeDischarging", {{"BAT0/cycle_count", "0"}},
         "[hid-00:1f:20:aa:bb:cc-battery]\ntype=Battery\nscope=Device\nstatus=Discharging\ncapacity=40\n"
         "cycle_count=12\n",
         61, std::nullopt, 11712, 86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxRoot machine(c.fixture, c.changes);
        machine.lay(c.more);
        const SystemRoot root = machine.root();
        const auto store = memoryStore();
        Recorder::Outcome outcome;
        {
            Recorder recorder(Hardware::live(root, std::make_shared<DBusNotificationCenter>(root)), store,
                              QTimeZone::utc());
            outcome = recorder.record(double(at), [](const Recorder::Outcome&) {});
        }
        EXPECT_EQ(outcome.battery.chargePercent, c.charge);
        EXPECT_EQ(outcome.battery.cycleCount, c.cycles);
        EXPECT_TRUE(outcome.savedReading);

        const auto readings = store->readings(at, at + 1);
        ASSERT_EQ(readings.size(), 1u);
        EXPECT_EQ(readings[0].charge, c.charge);
        EXPECT_EQ(readings[0].voltageMV, c.voltageMV);

        // The health check comes with the first step; without capacities the
        // kernel gives no health to check.
        const auto checks = store->healthChecks();
        ASSERT_EQ(checks.size(), c.health ? 1u : 0u);
        if (c.health) {
            EXPECT_EQ(checks[0].health, c.health);
            EXPECT_EQ(checks[0].cycles, c.cycles);
        }

        const LocalTime time(QTimeZone::utc());
        const CurrentReading current = currentReading(outcome, time, {});
        const nlohmann::ordered_json currentJson = current;
        EXPECT_EQ(currentJson.at("cycles"), c.cycles ? nlohmann::ordered_json(*c.cycles) : nlohmann::ordered_json());
        EXPECT_EQ(currentJson.get<CurrentReading>(), current);

        const WidgetSnapshot snapshot = Reports::widgetSnapshot(store, QTimeZone::utc(), current, Language::english);
        const nlohmann::ordered_json snapshotJson = snapshot;
        EXPECT_EQ(snapshotJson.get<WidgetSnapshot>(), snapshot);
        EXPECT_EQ(snapshot.current.cycles, c.cycles);

        const Reports reports(store, QTimeZone::utc(), true);
        const DashboardMoment moment{.now = at + 60,
                                     .charge = outcome.battery.chargePercent,
                                     .mode = outcome.mode,
                                     .cycles = outcome.battery.cycleCount,
                                     .systemMilliwatts = std::nullopt,
                                     .designCycles = std::nullopt,
                                     .setupDate = at - 400 * 86400};
        const nlohmann::json document = reports.dashboard(moment, nlohmann::json::parse(currentJson.dump())).data;
        ASSERT_EQ(document.at("health_history").size(), c.health ? 1u : 0u);
        if (c.health) {
            EXPECT_EQ(document.at("health_history")[0].contains("cycles"), c.cycles.has_value());
        }
        // A pace of cycles needs a cycle count.
        EXPECT_EQ(document.contains("lifetime") && !document.at("lifetime").is_null(), c.cycles.has_value());
    }
}

// Ten minutes of a laptop whose kernel counts no cycles, recorded as the agent
// records a Linux root: its own minute sampler on the live /proc, its sleeps
// from the login manager with the journal behind them (none here). Every
// minute stores its reading, the health check comes at once and once only, and
// nothing that goes wrong is said twice.
TEST(LinuxLaptop, TenMinutesWithoutACycleCountRecordEveryMinute)
{
    LinuxRoot machine("ChargeDischarging", {{"BAT0/cycle_count", "0"}});
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), machine.path(QStringLiteral("proc"))));
    const SystemRoot root = machine.root();
    const auto store = memoryStore();
    Hardware hardware = Hardware::live(root, std::make_shared<DBusNotificationCenter>(root));
    hardware.processes = std::make_shared<ProcMinuteSampler>(root);
    const auto sleeps =
        std::make_shared<SleepRecord>(QDBusConnection::sessionBus(), hardware.battery, SleepRecord::Clocks::live(root));
    hardware.powerLog = std::make_shared<LinuxPowerLog>(sleeps, std::make_shared<JournalPowerLog>(Command(root)));

    const test::LogCapture log;
    constexpr int minutes = 10;
    {
        Recorder recorder(hardware, store, QTimeZone::utc());
        for (int minute = 0; minute < minutes; ++minute) {
            SCOPED_TRACE(minute);
            // The pack drains a little each minute, as a laptop in use does.
            test::writeFile(machine.path(QStringLiteral("sys/class/power_supply/BAT0/charge_now")),
                            QByteArray::number(3015000 - minute * 20000) + '\n');
            const Recorder::Outcome outcome = recorder.record(double(at + minute * 60), [](const Recorder::Outcome&) {});
            EXPECT_TRUE(outcome.savedReading);
            EXPECT_EQ(outcome.battery.cycleCount, std::nullopt);
            EXPECT_EQ(outcome.healthCheck.has_value(), true);
        }
    }
    EXPECT_EQ(store->readings(at, at + minutes * 60).size(), std::size_t(minutes));
    const auto checks = store->healthChecks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].health, 86);
    EXPECT_EQ(checks[0].cycles, std::nullopt);
    EXPECT_TRUE(store->latestSweepTime().has_value());

    const QStringList messages = log.messages();
    for (const QString& message : messages)
        EXPECT_EQ(messages.count(message), 1) << qPrintable(message);
    EXPECT_TRUE(messages.filter(QStringLiteral("Invalid battery reading")).isEmpty());
    EXPECT_TRUE(messages.filter(QStringLiteral("Battery report unavailable")).isEmpty());
}
// Without a login manager to watch, a Linux machine has nothing that could
// announce sleep and wake: the agent says so once, and does not report the
// watch it has no source for as failed. On the simulated Mac a watch that
// fails, here for want of a session bus, is still reported.
TEST(LinuxLaptop, AMissingLoginManagerIsSaidOnceNotAsAFailedWatch)
{
    LinuxRoot machine("ChargeDischarging");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), machine.path(QStringLiteral("proc"))));
    const QByteArray failedWatch = "Could not watch com.apple.powermanagement.systempowerstate";
    struct Case {
        const char* name;
        QString root;
        const char* unreachableBus;
        bool watchFailureSaid;
    };
    const Case cases[] = {
        {"a Linux root without a system bus", machine.root().folder(), "DBUS_SYSTEM_BUS_ADDRESS", false},
        {"the simulated Mac without a session bus", test::simulatedMac, "DBUS_SESSION_BUS_ADDRESS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AgentRun agent;
        QProcessEnvironment environment = agent.environment(c.root);
        environment.insert(QString::fromLatin1(c.unreachableBus),
                           QStringLiteral("unix:path=") + agent.home.filePath(QStringLiteral("no-bus")));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUILLMERE_AGENT), {});
        ASSERT_TRUE(process.waitForStarted());
        QByteArray log;
        const bool started = test::waitForAgentStart(process, log);
        process.kill();
        process.waitForFinished();
        ASSERT_TRUE(started) << log.toStdString();
        EXPECT_EQ(log.contains(failedWatch), c.watchFailureSaid) << log.toStdString();
        if (!c.watchFailureSaid) {
            EXPECT_EQ(log.count("The login manager cannot be watched"), 1) << log.toStdString();
        }
    }
}

// Started with the usual desktop soft limit of open files, the agent raises
// its own to what the process sample can use, within the hard limit.
TEST(LinuxLaptop, TheAgentRaisesItsOpenFileLimitForTheProcessSample)
{
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    constexpr rlim_t desktopSoftLimit = 1024;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= desktopSoftLimit)
        GTEST_SKIP() << "The hard limit leaves nothing to raise";
    const rlim_t expected = limit.rlim_max == RLIM_INFINITY
        ? ProcessCounters::openFilesWanted()
        : std::min<rlim_t>(limit.rlim_max, ProcessCounters::openFilesWanted());

    LinuxRoot machine("ChargeDischarging");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), machine.path(QStringLiteral("proc"))));
    test::AgentRun agent;
    QProcess process;
    process.setProcessEnvironment(agent.environment(machine.root().folder()));
    process.setChildProcessModifier([] {
        rlimit lowered {};
        ::getrlimit(RLIMIT_NOFILE, &lowered);
        lowered.rlim_cur = desktopSoftLimit;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    });
    process.start(QStringLiteral(QUILLMERE_AGENT), {});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray log;
    const bool started = test::waitForAgentStart(process, log);
    // "Max open files  <soft>  <hard>  files" of the running agent.
    const QByteArray limits = test::readFile(QStringLiteral("/proc/%1/limits").arg(process.processId()));
    process.kill();
    process.waitForFinished();
    ASSERT_TRUE(started) << log.toStdString();
    const qsizetype line = limits.indexOf("Max open files");
    ASSERT_GE(line, 0) << limits.toStdString();
    const QList<QByteArray> fields = limits.mid(line + 14).simplified().split(' ');
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(fields.first().toULongLong(), expected) << limits.toStdString();
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
