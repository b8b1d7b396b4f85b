#include "QuillmereRecording/Recorder.h"

#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

// 15 December 2026, 14:05 at the simulated Mac's +01:00: the moment of its dumps.
constexpr std::int64_t dumped = 1797339900;

TEST(RecorderEndToEnd, StepsOfTheSimulatedMacReadBackFromTheFile)
{
    const SystemRoot root(test::sourcePath(QStringLiteral("Platform/SimulatedMac")));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("container/Quillmere.sqlite"));
    {
        Recorder recorder(Hardware::live(root, std::make_shared<DBusNotificationCenter>(root)),
                          BatteryStore::open(path), QTimeZone(3600));
        std::vector<Recorder::Outcome> outcomes;
        for (std::int64_t offset : {0, 30, 60})
            outcomes.push_back(recorder.record(dumped + offset, [](const Recorder::Outcome&) {}));
        EXPECT_TRUE(outcomes[0].startedSession);
        EXPECT_EQ(outcomes[0].battery.chargePercent, 64);
        EXPECT_FALSE(outcomes[1].savedReading);
        EXPECT_TRUE(outcomes[2].savedReading);
    }

    // A new connection reads what the steps left in the file.
    const auto reopened = BatteryStore::open(path);
    const auto readings = reopened->readings(dumped, dumped + 61);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].ts, dumped);
    EXPECT_EQ(readings[1].ts, dumped + 60);
    EXPECT_EQ(readings[0].charge, 64);
    EXPECT_EQ(readings[0].mode, PowerMode::onBattery);
    EXPECT_EQ(readings[0].remainingMAh, 3655);
    EXPECT_EQ(readings[0].voltageMV, 11620);
    EXPECT_EQ(readings[0].amperageMA, -1180);
    EXPECT_EQ(readings[0].batteryTemperature, 30.5);
    EXPECT_FALSE(readings[0].imported);

    const auto sessions = reopened->allSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].start, dumped);
    EXPECT_EQ(sessions[0].last, dumped + 60);
    EXPECT_EQ(sessions[0].end, std::nullopt);
    EXPECT_EQ(sessions[0].startCharge, 64);

    const auto checks = reopened->healthChecks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].ts, dumped);
    EXPECT_EQ(checks[0].cycles, 213);
    EXPECT_EQ(checks[0].designMAh, 6249);

    const auto blockers = reopened->sleepBlockers(dumped, dumped + 61);
    ASSERT_FALSE(blockers.empty());
    for (const auto& blocker : blockers) {
        EXPECT_EQ(blocker.source, SleepBlockerRecord::Source::live);
        EXPECT_EQ(blocker.end, dumped + 60);
    }
    EXPECT_EQ(reopened->meta(MetaKey::upkeepDay), "2026-12-15");
}
