#include "QuillmereHardware/LinuxPowerLog.h"
#include "QuillmereHardware/SleepRecord.h"

#include "HardwareFakes.h"
#include "PowerLogTestPrinting.h"
#include "TestSupport/FakeLoginManager.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = PowerLogEntry::Kind;

namespace {

// Clocks and a battery the test moves by hand.
struct FakeMoment {
    double wall = 1797300000.25;
    double asleep = 12;
    std::optional<std::int64_t> failed = 3;
    std::int64_t charge = 80;
    bool pluggedIn = false;
    bool batteryFails = false;

    SleepRecord::Clocks clocks()
    {
        return {[this] { return wall; }, [this] { return asleep; }, [this] { return failed; }};
    }
    std::shared_ptr<const BatterySource> battery()
    {
        auto fake = std::make_shared<test::FakeBattery>();
        fake->answer = [this] {
            if (batteryFails)
                throw HardwareError::noBattery();
            return test::readingOf({{"CurrentCapacity", QVariant::fromValue(charge)}, {"ExternalConnected", pluggedIn}});
        };
        return fake;
    }
};

constexpr std::int64_t sevenHours = 7 * 3600;

} // namespace

TEST(SleepRecord, MeasuresEachSleepByTheClocksAndTakesTheChargeAtBothEnds)
{
    test::FakeLoginManager manager;
    ASSERT_TRUE(manager.isRunning());
    FakeMoment moment;
    SleepRecord record(manager.bus.connect(), moment.battery(), moment.clocks());
    ASSERT_TRUE(record.isWatching());
    EXPECT_EQ(record.since(), moment.wall);
    // Awake, the record holds off sleep until it has noted the charge.
    ASSERT_TRUE(test::waitUntil([&] { return manager.inhibitorsTaken() == 1; }));
    EXPECT_EQ(manager.inhibitorKinds(), QStringList {QStringLiteral("sleep:delay")});

    const auto start = static_cast<std::int64_t>(moment.wall);
    manager.announce(true);
    ASSERT_TRUE(test::waitUntil([&] { return manager.lastInhibitorReleased(); }));
    // The wall clock was set forward 10 s while asleep: the length is the clocks'.
    moment.wall += sevenHours + 10;
    moment.asleep += sevenHours;
    moment.charge = 71;
    manager.announce(false);
    ASSERT_TRUE(test::waitUntil([&] { return manager.inhibitorsTaken() == 2; }));

    const SleepRecord::Taken taken = record.take();
    const std::vector<PowerLogEntry> expected {
        {start, Kind::sleep, std::nullopt, {}, 80, true},
        {start + sevenHours, Kind::wake, std::nullopt, {}, 71, true},
    };
    EXPECT_EQ(taken.entries, expected);
    EXPECT_FALSE(taken.missedSleep);
    EXPECT_TRUE(record.take().entries.empty());
}

TEST(SleepRecord, SleepsItCannotMeasureAreMissedAndOthersSignalsIgnored)
{
    test::FakeLoginManager manager;
    ASSERT_TRUE(manager.isRunning());
    FakeMoment moment;
    SleepRecord record(manager.bus.connect(), moment.battery(), moment.clocks());
    ASSERT_TRUE(test::waitUntil([&] { return manager.inhibitorsTaken() == 1; }));

    struct Case {
        const char* name;
        bool announceStart;
        double slept;
        std::int64_t failedMore;
        bool batteryFails;
        std::size_t entries;
        bool missed;
    };
    const Case cases[] = {
        {"a sleep of a minute", true, 60, 0, false, 2, false},
        {"a sleep the kernel counts as failed", true, 0.2, 1, false, 0, false},
        {"the start seen only after the sleep", true, 0, 0, false, 0, true},
        {"a wake without a start", false, 3600, 0, false, 0, true},
        {"a battery that cannot be read", true, 600, 0, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int inhibitors = manager.inhibitorsTaken();
        moment.batteryFails = c.batteryFails;
        if (c.announceStart) {
            manager.announce(true);
            ASSERT_TRUE(test::waitUntil([&] { return manager.lastInhibitorReleased(); }));
        }
        moment.asleep += c.slept;
        moment.wall += c.slept;
        *moment.failed += c.failedMore;
        manager.announce(false);
        ASSERT_TRUE(test::waitUntil([&] { return manager.inhibitorsTaken() == inhibitors + (c.announceStart ? 1 : 0); }));
        if (!c.announceStart)
            test::processEventsFor(std::chrono::milliseconds(200));
        const SleepRecord::Taken taken = record.take();
        EXPECT_EQ(taken.entries.size(), c.entries);
        EXPECT_EQ(taken.missedSleep, c.missed);
        for (const PowerLogEntry& entry : taken.entries)
            EXPECT_EQ(entry.charge.has_value(), !c.batteryFails);
    }

    // Another client sending the same signal is not the login manager.
    QDBusConnection impostor = manager.bus.connect();
    impostor.send(test::FakeLoginManager::prepareForSleep(true));
    moment.asleep += 3600;
    impostor.send(test::FakeLoginManager::prepareForSleep(false));
    test::processEventsFor(std::chrono::milliseconds(300));
    const SleepRecord::Taken taken = record.take();
    EXPECT_TRUE(taken.entries.empty());
    EXPECT_FALSE(taken.missedSleep);
}

TEST(SleepRecord, WithoutABusNothingIsWatched)
{
    FakeMoment moment;
    SleepRecord record(QDBusConnection(QStringLiteral("no such bus")), moment.battery(), moment.clocks());
    EXPECT_FALSE(record.isWatching());
    EXPECT_TRUE(record.take().entries.empty());
}

namespace {

// A journal tool that notes each call's arguments and prints what the test
// put in its output, then exits with the status the test set.
class ScriptedJournal {
public:
    ScriptedJournal()
    {
        test::writeScript(m_root.filePath("usr/bin/journalctl"),
                          "#!/bin/sh\nhere=$(dirname \"$0\")\necho \"$*\" >> \"$here/calls\"\n"
                          "[ -f \"$here/output\" ] && cat \"$here/output\"\nexit $(cat \"$here/status\")\n");
        answer("", 0);
    }
    void answer(const QByteArray& output, int status)
    {
        test::writeFile(m_root.filePath("usr/bin/output"), output);
        test::writeFile(m_root.filePath("usr/bin/status"), QByteArray::number(status));
    }
    // The calls that asked for the records of sleeps, not the probe's.
    QStringList calls() const
    {
        QFile file(m_root.filePath("usr/bin/calls"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList calls = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        calls.removeIf([](const QString& call) { return call.contains(QLatin1String("--lines=1")); });
        return calls;
    }
    std::shared_ptr<JournalPowerLog> log() const
    {
        return std::make_shared<JournalPowerLog>(Command(SystemRoot(m_root.path())));
    }

private:
    QTemporaryDir m_root;
};

// The kernel's first record of a boot, at `at` seconds since 1970.
QByteArray bootRecord(std::int64_t at)
{
    return "{\"__REALTIME_TIMESTAMP\":\"" + QByteArray::number(at * 1'000'000) + "\",\"__MONOTONIC_TIMESTAMP\":\"0\","
           "\"_BOOT_ID\":\"b" + QByteArray::number(at) + "\",\"_TRANSPORT\":\"kernel\",\"MESSAGE\":\"Linux version 6.1\"}\n";
}

// One whole sleep of an hour through the fake login manager.
void sleepAnHour(test::FakeLoginManager& manager, FakeMoment& moment)
{
    const int inhibitors = manager.inhibitorsTaken();
    manager.announce(true);
    ASSERT_TRUE(test::waitUntil([&] { return manager.lastInhibitorReleased(); }));
    moment.wall += 3600;
    moment.asleep += 3600;
    manager.announce(false);
    ASSERT_TRUE(test::waitUntil([&] { return manager.inhibitorsTaken() == inhibitors + 1; }));
}

// A record of sleeps watching the fake login manager, and a scripted journal.
class LinuxPowerLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(manager.isRunning());
        record = std::make_shared<SleepRecord>(manager.bus.connect(), moment.battery(), moment.clocks());
        ASSERT_TRUE(test::waitUntil([&] { return manager.inhibitorsTaken() == 1; }));
    }

    test::FakeLoginManager manager;
    FakeMoment moment;
    std::shared_ptr<SleepRecord> record;
    ScriptedJournal journal;
};

} // namespace

TEST_F(LinuxPowerLogTest, TheJournalFillsInOnlyWhatCameBeforeTheRecordAndRunsOnlyWhenItCanAdd)
{
    const auto began = static_cast<std::int64_t>(moment.wall);
    // A boot before the record began, and one the record would have seen.
    journal.answer(bootRecord(began - 86400) + bootRecord(began + 10), 0);
    LinuxPowerLog log(record, journal.log());

    const std::vector<PowerLogEntry> past {{began - 86400, Kind::boot}};
    EXPECT_EQ(log.read(), past);
    EXPECT_EQ(journal.calls().size(), 1);
    EXPECT_FALSE(journal.calls().value(0).contains(QLatin1String("--since")));

    // A sleep the record measured: the journal is not asked again.
    sleepAnHour(manager, moment);
    const std::vector<PowerLogEntry> entries = log.read();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, Kind::sleep);
    EXPECT_EQ(entries[1].ts - entries[0].ts, 3600);
    EXPECT_TRUE(log.read().empty());
    EXPECT_EQ(journal.calls().size(), 1);

    // A wake whose sleep the record missed: the journal is asked for the
    // records since its last read, and gives only what is newer than the record.
    const std::int64_t missedWake = static_cast<std::int64_t>(moment.wall) + 7200;
    journal.answer(bootRecord(began + 10) + bootRecord(missedWake), 0);
    moment.asleep += 7200;
    moment.wall += 7200;
    manager.announce(false);
    test::processEventsFor(std::chrono::milliseconds(300));
    const std::vector<PowerLogEntry> filled {{missedWake, Kind::boot}};
    EXPECT_EQ(log.read(), filled);
    ASSERT_EQ(journal.calls().size(), 2);
    EXPECT_TRUE(journal.calls().value(1).startsWith(QStringLiteral("--since=@") + QString::number(began + 10 - 120)))
        << qPrintable(journal.calls().value(1));
}

TEST_F(LinuxPowerLogTest, AJournalThatCannotBeReadFailsOnceAndTheRecordStandsAlone)
{
    journal.answer("", 1); // what a user outside the journal's groups sees
    LinuxPowerLog log(record, journal.log());

    // The first read fails; the sleep recorded meanwhile is kept for the next.
    sleepAnHour(manager, moment);
    EXPECT_THROW(log.read(), HardwareError);
    EXPECT_EQ(log.read().size(), 2u);
    // A missed sleep asks the journal again; the same failure is not thrown twice.
    manager.announce(false);
    test::processEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(log.read().empty());
    EXPECT_EQ(journal.calls().size(), 2);
    sleepAnHour(manager, moment);
    EXPECT_EQ(log.read().size(), 2u);
    EXPECT_EQ(journal.calls().size(), 2);
}

TEST(LinuxPowerLog, WithoutTheLoginManagerTheJournalIsReadEveryTime)
{
    FakeMoment moment;
    auto record = std::make_shared<SleepRecord>(QDBusConnection(QStringLiteral("no such bus")), moment.battery(),
                                                moment.clocks());
    ScriptedJournal journal;
    const auto began = static_cast<std::int64_t>(moment.wall);
    journal.answer(bootRecord(began + 10), 0);
    LinuxPowerLog log(record, journal.log());
    const std::vector<PowerLogEntry> boot {{began + 10, Kind::boot}};
    EXPECT_EQ(log.read(), boot);
    EXPECT_EQ(log.read(), boot);
    journal.answer("", 1);
    EXPECT_THROW(log.read(), HardwareError);
    EXPECT_THROW(log.read(), HardwareError);
    ASSERT_EQ(journal.calls().size(), 4);
    EXPECT_TRUE(journal.calls().value(1).startsWith(QStringLiteral("--since=@")));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
