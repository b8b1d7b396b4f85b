// The simulated Mac's Monday night, from its power-management log: the media
// app's helper wakes the Mac every 15 minutes and the battery loses 9 %.
#include "ListedHistory.h"

#include "QuillmereHardware/PowerLogParser.h"
#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
using Kind = PowerLogEntry::Kind;

// Seconds since 1970 of a local time of the simulated Mac's log (+01:00).
std::int64_t local(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text) + QStringLiteral("+01:00"), Qt::ISODate)
        .toSecsSinceEpoch();
}

std::optional<PowerEventKind> eventKind(Kind kind)
{
    switch (kind) {
    case Kind::sleep: return PowerEventKind::sleep;
    case Kind::wake: return PowerEventKind::wake;
    case Kind::darkWake: return PowerEventKind::darkWake;
    case Kind::displayOff: return PowerEventKind::displayOff;
    case Kind::displayOn: return PowerEventKind::displayOn;
    default: return std::nullopt;
    }
}

// The log's entries stored as the power-log import stores them, the charge
// levels it reports as readings, and the sessions of the story the log tells.
std::shared_ptr<ListedHistory> simulatedMac()
{
    const QString log = QString::fromUtf8(
        test::readFile(test::sourcePath(QStringLiteral("Platform/SimulatedMac/usr/share/simulated/pmset-g-log.txt"))));
    auto history = std::make_shared<ListedHistory>();
    for (const PowerLogEntry& entry : PowerLogParser::parse(log)) {
        if (const auto kind = eventKind(entry.kind)) {
            history->events.push_back(
                {entry.ts, *kind, entry.cause, entry.detail, entry.charge, entry.onBattery});
        } else if (entry.kind == Kind::wakeRequest && entry.process && entry.cause) {
            history->requests.push_back({entry.ts, *entry.process, *entry.cause,
                                         entry.detail.isEmpty() ? std::nullopt : std::optional(entry.detail),
                                         entry.ts + entry.seconds.value_or(0)});
        } else if ((entry.kind == Kind::blockerHeld || entry.kind == Kind::blockerReleased) && entry.process
                   && entry.cause && entry.seconds) {
            history->blockers.push_back({SleepBlockerRecord::Source::log, *entry.process, std::nullopt,
                                         *entry.cause, entry.detail, entry.ts - *entry.seconds, entry.ts});
        } else if (entry.kind == Kind::chargeLevel && entry.charge) {
            history->readingList.push_back(test::reading(
                entry.ts, *entry.charge, entry.onBattery.value_or(false) ? PowerMode::onBattery : PowerMode::charging));
        }
    }
    constexpr auto battery = PowerMode::onBattery;
    constexpr auto charging = PowerMode::charging;
    history->sessions = {
        test::session(local("2026-12-13T16:02:11"), local("2026-12-13T17:12:45"), battery, 52, 45),
        test::session(local("2026-12-13T18:40:31"), local("2026-12-13T19:30:08"), battery, 44, 41),
        test::session(local("2026-12-13T19:30:08"), local("2026-12-13T23:40:13"), charging, 41, 80),
        test::session(local("2026-12-14T07:30:02"), local("2026-12-14T12:22:16"), battery, 80, 45),
        test::session(local("2026-12-14T13:14:37"), local("2026-12-14T18:20:44"), charging, 45, 80),
        test::session(local("2026-12-14T18:20:44"), local("2026-12-14T23:55:06"), battery, 80, 40),
        test::session(local("2026-12-15T07:45:02"), local("2026-12-15T07:52:30"), battery, 31, 31),
        test::session(local("2026-12-15T07:52:30"), local("2026-12-15T12:40:15"), charging, 31, 80),
        test::session(local("2026-12-15T12:40:15"), local("2026-12-15T14:04:52"), battery, 80, 64),
    };
    history->sessions.back().end.reset();
    return history;
}

void expectTheStory(const std::optional<NightReport>& night)
{
    ASSERT_TRUE(night);

    // Lid closed at 23:55 on Monday, woken at 07:45 on Tuesday: 40 % to 31 %.
    EXPECT_EQ(night->fromTs, local("2026-12-14T23:55:06"));
    EXPECT_EQ(night->toTs, local("2026-12-15T07:45:02"));
    EXPECT_EQ(night->seconds, 28196);
    EXPECT_TRUE(night->overnight);
    EXPECT_EQ(night->startCharge, 40);
    EXPECT_EQ(night->endCharge, 31);
    EXPECT_EQ(night->drain, 9);
    EXPECT_EQ(night->drainPerHour, 1.15);
    // No earlier night was spent on battery, so the typical 0.3 per hour
    // stands: 1.15 is above twice that, not above four times.
    EXPECT_TRUE(night->usualIsTypical);
    EXPECT_EQ(night->verdict, NightReport::Verdict::high);

    // A dark wake every 15 minutes from 00:10 to 07:40, by an alarm the log
    // names no source for; the helper that scheduled them is the cause.
    EXPECT_EQ(night->darkWakes, 31);
    EXPECT_EQ(night->wakeCauses, (std::map<QString, std::int64_t>{{QStringLiteral("other"), 31}}));
    EXPECT_EQ(night->cause, (NightCause{NightCause::Kind::wakeRequester, QStringLiteral("TunewellAgent"), 32,
                                        std::nullopt}));

    // Before the lid closed, Tunewell held the Mac awake with the display off
    // from 22:53 until the display came on at 23:54.
    ASSERT_EQ(night->awakeInTheDark.size(), 1u);
    const DarkStretch& stretch = night->awakeInTheDark[0];
    EXPECT_EQ(stretch.fromTs, local("2026-12-14T22:53:10"));
    EXPECT_EQ(stretch.toTs, local("2026-12-14T23:54:30"));
    EXPECT_EQ(stretch.drain, 2);
    EXPECT_EQ(stretch.holders, (std::vector<DarkStretch::Holder>{
                                   {QStringLiteral("Tunewell"), local("2026-12-14T23:48:14") - stretch.fromTs}}));
}

TEST(SimulatedMacNight, TheMediaAppsHelperWokeItAllNight)
{
    const Reports reports(simulatedMac(), QTimeZone("Europe/Berlin"), true);
    expectTheStory(reports.lastNight(local("2026-12-15T14:05:00")));
}

// The same history written to the store as the recorder and the power-log
// import write it tells the same night.
TEST(SimulatedMacNight, TheStoreTellsTheSameNight)
{
    const auto store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
    const auto history = simulatedMac();
    store->transaction([&] {
        for (const SessionRecord& session : history->sessions)
            store->saveSession(session);
        for (const ReadingRecord& reading : history->readingList)
            store->saveReading(reading);
        store->addPowerEvents(history->events);
        store->addWakeRequests(history->requests);
        for (const SleepBlockerRecord& blocker : history->blockers)
            store->recordLoggedBlocker(blocker);
    });
    const Reports reports(store, QTimeZone("Europe/Berlin"), true);
    const auto night = reports.lastNight(local("2026-12-15T14:05:00"));
    expectTheStory(night);
    EXPECT_EQ(night, Reports(history, QTimeZone("Europe/Berlin"), true).lastNight(local("2026-12-15T14:05:00")));
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
