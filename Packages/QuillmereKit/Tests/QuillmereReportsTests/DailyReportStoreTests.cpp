#include "ListedHistory.h"

#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <limits>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// Saturday 2024-10-26 and Sunday 2024-10-27 in Berlin; on Sunday the clocks
// go back from 03:00 to 02:00, so it lasts 25 hours.
constexpr std::int64_t saturday = 1729893600; // 00:00 +02:00
constexpr std::int64_t sunday = 1729980000;   // 00:00 +02:00
constexpr std::int64_t hour = 3600;
constexpr std::int64_t minute = 60;

void addSession(BatteryStore& store, std::int64_t start, std::int64_t end, PowerMode mode, std::int64_t startCharge,
                std::int64_t endCharge, bool imported = false)
{
    store.saveSession(test::session(start, end, mode, startCharge, endCharge, imported));
}

void addReading(BatteryStore& store, std::int64_t ts, std::int64_t charge, PowerMode mode = PowerMode::onBattery,
                std::optional<std::int64_t> systemMilliwatts = std::nullopt, bool darkWake = false)
{
    ReadingRecord reading = test::reading(ts, charge, mode);
    reading.systemMilliwatts = systemMilliwatts;
    reading.darkWake = darkWake;
    store.saveReading(reading);
}

void addSweep(BatteryStore& store, std::int64_t ts, PowerMode mode, std::vector<AppUsage> apps)
{
    AppSweep sweep;
    sweep.ts = ts;
    sweep.mode = mode;
    sweep.apps = std::move(apps);
    store.saveSweep(sweep);
}

// Two days of a Mac: a morning on battery and charging, a brief check in the
// afternoon, an evening session that runs past midnight, a nap on battery,
// two stretches in the hour that comes twice, a long sleep and a rebuilt
// morning session.
std::shared_ptr<BatteryStore> twoDays()
{
    auto store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
    const auto charging = PowerMode::charging;
    const auto battery = PowerMode::onBattery;

    store->saveHealthCheck({saturday - 12 * hour, 95, 100, QStringLiteral("Normal")});
    store->saveHealthCheck({sunday + 25 * hour - 10 * minute, 94, 101, QStringLiteral("Normal")});
    store->addPowerEvents({
        {saturday, PowerEventKind::darkWake, QStringLiteral("rtc")},
        {sunday, PowerEventKind::darkWake, QStringLiteral("wifi")},
        {sunday + 2 * hour + 10 * minute, PowerEventKind::darkWake},
        {sunday + 3 * hour + 46 * minute + 40, PowerEventKind::sleep},
        {sunday + 10 * hour, PowerEventKind::wake},
    });

    // Saturday, +02:00.
    addSession(*store, saturday + 8 * hour, saturday + 10 * hour, battery, 100, 80);
    addReading(*store, saturday + 8 * hour, 100, battery, 10000);
    addReading(*store, saturday + 9 * hour, 90, battery, 8000);
    addReading(*store, saturday + 10 * hour, 80);
    addSweep(*store, saturday + 9 * hour, battery, {{"Editor", 20, 30, 0}, {"Mail", 5, 10, 0}});
    addSweep(*store, saturday + 9 * hour + 30 * minute, battery, {{"Editor", 10, 20, 0}});

    addSession(*store, saturday + 10 * hour + 30 * minute, saturday + 12 * hour, charging, 80, 100);
    addReading(*store, saturday + 10 * hour + 30 * minute, 80, charging, 30000);
    addReading(*store, saturday + 12 * hour, 100, charging);
    addSweep(*store, saturday + 11 * hour, charging, {{"Editor", 99, 99, 0}});

    addSession(*store, saturday + 14 * hour, saturday + 14 * hour + 4 * minute, battery, 100, 99);
    addReading(*store, saturday + 14 * hour, 100);
    addReading(*store, saturday + 14 * hour + 4 * minute, 99);

    // 23:00 on Saturday to 01:30 on Sunday.
    addSession(*store, saturday + 23 * hour, sunday + hour + 30 * minute, battery, 98, 95);
    addReading(*store, saturday + 23 * hour, 98);
    addReading(*store, sunday - minute, 97);
    addReading(*store, sunday, 97);
    addReading(*store, sunday + hour + 30 * minute, 95);

    // Sunday: asleep on battery until 02:30 +02:00, with a dark wake.
    addReading(*store, sunday + 2 * hour + 10 * minute, 95, battery, std::nullopt, true);
    addSession(*store, sunday + 2 * hour + 30 * minute, sunday + 2 * hour + 50 * minute, battery, 94, 93);
    addReading(*store, sunday + 2 * hour + 30 * minute, 94);
    addReading(*store, sunday + 2 * hour + 50 * minute, 93);
    // 02:15 to 02:45 +01:00: after the stretch above, though earlier by the clock.
    addSession(*store, sunday + 3 * hour + 15 * minute, sunday + 3 * hour + 45 * minute, charging, 93, 97);
    addReading(*store, sunday + 3 * hour + 15 * minute, 93, charging);
    addReading(*store, sunday + 3 * hour + 45 * minute, 97, charging);

    // 09:00 to 11:00 +01:00, rebuilt from the power log.
    addSession(*store, sunday + 10 * hour, sunday + 12 * hour, battery, 97, 85, true);
    addReading(*store, sunday + 10 * hour, 97, battery, 12000);
    addReading(*store, sunday + 11 * hour, 91, battery, 11000);
    addReading(*store, sunday + 12 * hour, 85);
    // The editor's figures are too small to keep a sample of.
    addSweep(*store, sunday + 10 * hour + 30 * minute, battery, {{"Browser", 40, 60, 1.5}, {"Editor", 0.04, 0.04, 0}});
    return store;
}

TEST(DailyReportStore, TwoDaysAcrossMidnightAndAClockChange)
{
    const Reports reports(twoDays(), QTimeZone("Europe/Berlin"), true);
    for (const char* day : {"2024-10-26", "2024-10-27"}) {
        SCOPED_TRACE(day);
        // The fixture is laid out to be read; the encoder writes it compact, keys sorted.
        const QByteArray expected =
            test::readFile(test::fixturePath(QStringLiteral("daily-report-%1.json").arg(QLatin1String(day))));
        EXPECT_EQ(Reports::dashboardEncoder().encode(reports.dailyReport(QString::fromLatin1(day))),
                  nlohmann::json::parse(expected.toStdString()).dump());
    }
}

// In the hour that comes twice, the stretch that began first is told first,
// though its local time reads later.
TEST(DailyReportStore, NotableStretchesInTheRepeatedHourKeepTheirOrder)
{
    const Reports reports(twoDays(), QTimeZone("Europe/Berlin"), true);
    const DailyReport sunday = reports.dailyReport(QStringLiteral("2024-10-27"));
    ASSERT_EQ(sunday.notableSessions.size(), 4u);
    EXPECT_EQ(sunday.notableSessions[1].startedAt, QStringLiteral("2024-10-27T02:30:00+02:00"));
    EXPECT_EQ(sunday.notableSessions[2].startedAt, QStringLiteral("2024-10-27T02:15:00+01:00"));
}

TEST(DailyReportStore, TheDaysAddUpIntoTheirWeekAndMonth)
{
    const Reports reports(twoDays(), QTimeZone("Europe/Berlin"), true);
    const std::vector<QString> days = reports.recordedDays(QStringLiteral("2024-10-28"));
    EXPECT_EQ(days, (std::vector<QString> {"2024-10-28", "2024-10-27", "2024-10-26"}));
    std::vector<DaySummary> summaries;
    for (const QString& day : days)
        summaries.push_back(reports.dailyReport(day).summary);
    const PeriodReports periods = Reports::periodReports(summaries);
    // Monday starts a new ISO week.
    ASSERT_EQ(periods.weeks.size(), 2u);
    EXPECT_EQ(periods.weeks[1].key, QStringLiteral("2024-W43"));
    EXPECT_EQ(periods.weeks[1].batterySeconds, 11040 + 13800);
    EXPECT_EQ(periods.weeks[1].sleepDrain, 2.0);
    EXPECT_EQ(periods.weeks[1].startHealth, 95);
    EXPECT_EQ(periods.weeks[1].endHealth, 94);
    ASSERT_EQ(periods.months.size(), 1u);
    EXPECT_EQ(periods.months[0].recordedDays, 3);
    // The Monday's health is Sunday evening's check.
    EXPECT_EQ(periods.months[0].endCycles, 101);
}

// The two days and the days after them: sweeps on either side of Monday's
// midnight, nothing on Tuesday, Wednesday with sweeps again, on charge and
// on battery.
std::shared_ptr<BatteryStore> twoDaysAndAWeek()
{
    auto store = twoDays();
    const std::int64_t monday = sunday + 25 * hour;
    const std::int64_t wednesday = monday + 2 * 24 * hour;
    addSession(*store, monday - hour, monday + 2 * hour, PowerMode::onBattery, 90, 80);
    addReading(*store, monday - hour, 90, PowerMode::onBattery, 9000);
    addSweep(*store, monday - 1, PowerMode::onBattery, {{"Editor", 5, 6, 0}, {"Mail", 1, 2, 0}});
    addSweep(*store, monday, PowerMode::onBattery, {{"Editor", 7, 8, 0}, {"Music", 3, 0, 0}});
    addReading(*store, monday + hour, 85, PowerMode::onBattery, 9500);
    addReading(*store, monday + 2 * hour, 80);
    addSession(*store, wednesday + 9 * hour, wednesday + 11 * hour, PowerMode::onBattery, 80, 60);
    addReading(*store, wednesday + 9 * hour, 80, PowerMode::onBattery, 7000);
    addSweep(*store, wednesday + 9 * hour, PowerMode::onBattery, {{"Browser", 30, 40, 2}, {"Mail", 4, 5, 0}});
    addSweep(*store, wednesday + 10 * hour, PowerMode::charging, {{"Browser", 60, 70, 2}});
    addSweep(*store, wednesday + 10 * hour + minute, PowerMode::onBattery, {{"Editor", 9, 0, 0}});
    addReading(*store, wednesday + 11 * hour, 60);
    return store;
}

// The same history in lists, read through the history's plain reads.
std::shared_ptr<test::ListedHistory> listed(BatteryStore& store)
{
    constexpr std::int64_t always = std::numeric_limits<std::int64_t>::max();
    auto history = std::make_shared<test::ListedHistory>();
    history->sessions = store.allSessions();
    history->events = store.powerEvents(0, always);
    history->checks = store.healthChecks();
    history->readingList = store.readings(0, always);
    history->sweepList = store.sweeps(0, always);
    history->samples = store.appSamples(0, always);
    return history;
}

// count consecutive day texts from first.
std::vector<QString> daysFrom(const QString& first, int count)
{
    const QDate start = QDate::fromString(first, Qt::ISODate);
    std::vector<QString> days;
    for (int i = 0; i < count; ++i)
        days.push_back(start.addDays(i).toString(Qt::ISODate));
    return days;
}

// The reports of many days made together are each day's report made alone,
// in any time zone: whichever days are asked, in whatever order, and whether
// the history is the store's or the same records in lists.
TEST(DailyReportStore, DaysReportedTogetherAreEachDayReportedAlone)
{
    const auto store = twoDaysAndAWeek();
    const auto lists = listed(*store);
    struct Case {
        const char* zone;
        std::vector<QString> days;
    };
    const Case cases[] = {
        {"Europe/Berlin", {"2024-10-30", "2024-10-26", "2024-10-28", "2024-10-27", "2024-10-29", "2024-10-31"}},
        {"Europe/Berlin", {"2024-10-28", "2024-10-26"}},
        {"Asia/Kolkata", {"2024-10-26", "2024-10-27", "2024-10-28", "2024-10-30"}},
        {"America/Los_Angeles", {"2024-10-27", "2024-10-25", "2024-10-26", "2024-10-29"}},
        // More days than are read together: the first reading ends with
        // Sunday, so Monday's midnight, with sweeps and readings on either
        // side, falls between two reads.
        {"Europe/Berlin", daysFrom(QStringLiteral("2024-09-27"), 35)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        const Reports stored(store, zone, true);
        const Reports fromLists(lists, zone, true);
        std::vector<DailyReport> together;
        stored.eachDailyReport(c.days, [&together](DailyReport report) { together.push_back(std::move(report)); });
        std::vector<QString> expectedDays = c.days;
        std::sort(expectedDays.begin(), expectedDays.end());
        ASSERT_EQ(together.size(), expectedDays.size());
        for (std::size_t i = 0; i < together.size(); ++i) {
            SCOPED_TRACE(expectedDays[i].toStdString());
            const DailyReport alone = fromLists.dailyReport(expectedDays[i]);
            EXPECT_EQ(together[i], alone);
            EXPECT_EQ(stored.dailyReport(expectedDays[i]), alone);
        }
    }
    // The fixture's days hold what the cases are about.
    const Reports berlin(store, QTimeZone("Europe/Berlin"), true);
    EXPECT_EQ(berlin.dailyReport(QStringLiteral("2024-10-27")).apps.size(), 3u);
    EXPECT_EQ(berlin.dailyReport(QStringLiteral("2024-10-28")).apps.size(), 2u);
    EXPECT_EQ(berlin.dailyReport(QStringLiteral("2024-10-30")).apps.size(), 3u);
    EXPECT_TRUE(berlin.dailyReport(QStringLiteral("2024-10-29")).levels.empty());
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
