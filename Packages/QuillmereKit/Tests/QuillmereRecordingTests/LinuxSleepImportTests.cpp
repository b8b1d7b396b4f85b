#include "RecorderTest.h"

#include "QuillmereHardware/LinuxPowerLog.h"

#include "TestSupport/FakeLoginManager.h"
#include "TestSupport/LogCapture.h"

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

class LinuxSleepImport : public RecorderTest {
protected:
    // The recorder again, its power log the agent's own record of sleeps on
    // the fake login manager, and a journal tool under root (none in an empty one).
    void recordSleepsWith(const QString& root)
    {
        sleepRecord = std::make_shared<SleepRecord>(
            manager.bus.connect(), FakeMachine::hardware(machine).battery,
            SleepRecord::Clocks {[this] { return wall; }, [this] { return asleep; }, [] { return std::nullopt; }});
        Hardware hardware = FakeMachine::hardware(machine);
        hardware.powerLog = std::make_shared<LinuxPowerLog>(
            sleepRecord, std::make_shared<JournalPowerLog>(Command(SystemRoot(root))));
        recorder = std::make_unique<Recorder>(hardware, store, QTimeZone(3600));
    }

    // Asleep for `seconds`, as the login manager and the clocks tell it; the
    // battery wakes at chargeAfter.
    void sleepFor(std::int64_t seconds, std::int64_t chargeAfter)
    {
        const int inhibitors = manager.inhibitorsTaken();
        manager.announce(true);
        ASSERT_TRUE(waitUntil([&] { return manager.lastInhibitorReleased(); }));
        wall += double(seconds);
        asleep += double(seconds);
        machine->battery->chargePercent = chargeAfter;
        manager.announce(false);
        ASSERT_TRUE(waitUntil([&] { return manager.inhibitorsTaken() == inhibitors + 1; }));
    }

    FakeLoginManager manager;
    double wall = double(morning);
    double asleep = 0;
    std::shared_ptr<SleepRecord> sleepRecord;
};

} // namespace

TEST_F(LinuxSleepImport, ASleepIsRecordedWithItsLengthAndChargesWithoutAnyJournal)
{
    ASSERT_TRUE(manager.isRunning());
    QTemporaryDir noJournal;
    recordSleepsWith(noJournal.path());
    ASSERT_TRUE(waitUntil([&] { return manager.inhibitorsTaken() == 1; }));

    const LogCapture log;
    step(double(morning));
    wall = double(morning + 60);
    sleepFor(7 * 3600, 71);
    step(wall);
    step(wall + 1800);

    const std::vector<PowerEventRecord> events = store->powerEvents(morning, morning + 86400);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, PowerEventKind::sleep);
    EXPECT_EQ(events[0].ts, morning + 60);
    EXPECT_EQ(events[0].charge, 80);
    EXPECT_EQ(events[0].onBattery, true);
    EXPECT_EQ(events[1].kind, PowerEventKind::wake);
    EXPECT_EQ(events[1].ts, morning + 60 + 7 * 3600);
    EXPECT_EQ(events[1].charge, 71);

    // The journal that is not there was said once, at the first read.
    const QStringList unavailable = log.messages().filter(QStringLiteral("Power log unavailable"));
    EXPECT_EQ(unavailable.size(), 1) << qPrintable(log.messages().join(u'\n'));
}

TEST_F(LinuxSleepImport, AJournalThatExitsWithOneIsLoggedOnce)
{
    ASSERT_TRUE(manager.isRunning());
    QTemporaryDir root;
    writeScript(root.filePath("usr/bin/journalctl"), "#!/bin/sh\nexit 1\n");
    recordSleepsWith(root.path());
    ASSERT_TRUE(waitUntil([&] { return manager.inhibitorsTaken() == 1; }));

    const LogCapture log;
    std::int64_t at = morning;
    step(double(at));
    for (int night = 0; night < 3; ++night) {
        // A wake the record could not measure asks the journal again.
        manager.announce(false);
        processEventsFor(std::chrono::milliseconds(200));
        sleepFor(3600, machine->battery->chargePercent - 1);
        at += 3 * 3600;
        step(double(at));
    }
    EXPECT_EQ(store->powerEvents(morning, at + 1).size(), 6u);
    const QStringList unavailable = log.messages().filter(QStringLiteral("Power log unavailable"));
    ASSERT_EQ(unavailable.size(), 1) << qPrintable(log.messages().join(u'\n'));
    EXPECT_TRUE(unavailable[0].contains(QLatin1String("the system journal cannot be read")));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
