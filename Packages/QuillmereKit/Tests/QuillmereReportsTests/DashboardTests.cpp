#include "ListedHistory.h"

#include "QuillmereReports/ReportText.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereReports/SnapshotHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// Saturday 2024-10-26 to Monday 2024-10-28 in Berlin; on Sunday the clocks go
// back from 03:00 to 02:00, so it lasts 25 hours.
constexpr std::int64_t saturday = 1729893600; // 00:00 +02:00
constexpr std::int64_t sunday = 1729980000;   // 00:00 +02:00
constexpr std::int64_t monday = 1730070000;   // 00:00 +01:00
constexpr std::int64_t hour = 3600;
constexpr std::int64_t minute = 60;
constexpr std::int64_t now = monday + 9 * hour + 30 * minute;

const QTimeZone berlin("Europe/Berlin");

ReadingRecord reading(std::int64_t ts, std::int64_t charge, PowerMode mode = PowerMode::onBattery,
                      std::optional<std::int64_t> systemMilliwatts = std::nullopt)
{
    ReadingRecord record = test::reading(ts, charge, mode);
    record.systemMilliwatts = systemMilliwatts;
    return record;
}

void addSweep(BatteryStore& store, std::int64_t ts, PowerMode mode, std::vector<AppUsage> apps)
{
    AppSweep sweep;
    sweep.ts = ts;
    sweep.mode = mode;
    sweep.apps = std::move(apps);
    store.saveSweep(sweep);
}

// Three days of a Mac: a rebuilt morning and a charge on Saturday, an evening
// into Sunday, a morning on Sunday, a night asleep on battery with dark wakes,
// and Monday's session on battery, still open at now, with apps swept. One
// reading lies a minute past now (a clock that was ahead).
void writeThreeDays(BatteryStore& store)
{
    const auto battery = PowerMode::onBattery;
    const auto charging = PowerMode::charging;
    store.saveHealthCheck({saturday - 12 * hour, 95, 100, QStringLiteral("Normal")});
    store.saveHealthCheck({sunday + 20 * hour, 94, 101, QStringLiteral("Normal")});
    store.addPowerEvents({
        {sunday + 2 * hour + 10 * minute, PowerEventKind::darkWake, QStringLiteral("wifi")},
        {sunday + 23 * hour, PowerEventKind::sleep},
        {monday + 2 * hour, PowerEventKind::darkWake, QStringLiteral("wifi")},
        {monday + 4 * hour, PowerEventKind::darkWake, QStringLiteral("wifi")},
        {monday + 5 * hour, PowerEventKind::darkWake, QStringLiteral("rtc")},
        {monday + 7 * hour, PowerEventKind::wake},
    });

    store.saveSession(test::session(saturday + 8 * hour, saturday + 10 * hour, battery, 100, 80, true));
    store.addImportedReadings({reading(saturday + 8 * hour, 100), reading(saturday + 9 * hour, 90, battery, 10000),
                               reading(saturday + 10 * hour, 80)});
    addSweep(store, saturday + 9 * hour, battery, {{"Editor", 25, 20, 0}, {"Mail", 4, 2, 0}});
    store.saveSession(test::session(saturday + 10 * hour + 30 * minute, saturday + 12 * hour, charging, 80, 100));
    store.saveReading(reading(saturday + 10 * hour + 30 * minute, 80, charging, 30000));
    store.saveReading(reading(saturday + 12 * hour, 100, charging));

    store.saveSession(test::session(saturday + 23 * hour, sunday + hour + 30 * minute, battery, 98, 95));
    store.saveReading(reading(saturday + 23 * hour, 98));
    store.saveReading(reading(sunday + hour + 30 * minute, 95));

    store.saveSession(test::session(sunday + 10 * hour, sunday + 12 * hour, battery, 95, 85));
    store.saveReading(reading(sunday + 10 * hour, 95, battery, 12000));
    store.saveReading(reading(sunday + 12 * hour, 85, battery, 11000));
    store.saveSession(test::session(sunday + 12 * hour + 5 * minute, sunday + 23 * hour, charging, 85, 80));
    store.saveReading(reading(sunday + 12 * hour + 5 * minute, 85, charging));
    store.saveReading(reading(sunday + 23 * hour, 80, charging));

    // Monday, on battery since 07:00 and still open.
    SessionRecord open = SessionRecord::opening(monday + 7 * hour, battery, false, 76, 3800);
    open.last = now - 5 * minute;
    open.endCharge = 70;
    open.endMAh = 3500;
    store.saveSession(open);
    for (const auto& [ts, charge, remaining] : {std::tuple {monday + 7 * hour, 76, 3800},
                                               std::tuple {monday + 8 * hour, 73, 3650},
                                               std::tuple {now - 5 * minute, 70, 3500}}) {
        ReadingRecord record = reading(ts, charge, battery, 9000);
        record.remainingMAh = remaining;
        record.fullChargeMAh = 5000;
        record.thermal = 1;
        record.batteryTemperature = 31.5;
        store.saveReading(record);
    }
    store.saveReading(reading(now + minute, 70));
    addSweep(store, monday + 9 * hour, battery, {{"Browser", 40, 30, 2}, {"Editor", 20, 10, 0}});
    addSweep(store, monday + 9 * hour + 20 * minute, battery, {{"Browser", 35, 25, 1}, {"Mail", 5, 3, 0}});
}

DashboardMoment moment(std::int64_t at)
{
    return {at, 70, PowerMode::onBattery, 101, 12345, 1000, saturday - 365 * 24 * hour};
}

nlohmann::json current(std::int64_t at)
{
    CurrentReading reading(at, CurrentReading::localTimeText(at, berlin), 94, 101, QStringLiteral("Normal"), 70, false,
                           false, false, std::nullopt, {41.5, 31.5, std::nullopt});
    reading.systemMW = 12345;
    return nlohmann::ordered_json(reading);
}

std::shared_ptr<BatteryStore> memoryStore()
{
    return std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
}

// The fixture is written readably; the encoder writes it compactly, keys sorted.
std::string golden(const QString& name)
{
    return nlohmann::json::parse(test::readFile(test::fixturePath(name)).toStdString()).dump();
}

// The document and each day's report, as the page builder encodes them: a
// day the cache kept in its default form is its text.
std::vector<std::string> encoded(const Reports::Dashboard& dashboard)
{
    std::vector<std::string> texts {Reports::dashboardEncoder().encode(dashboard.data)};
    for (const auto& [day, built] : dashboard.days) {
        texts.push_back(day.toStdString() + " "
                        + (built.kept.isNull() ? Reports::dashboardEncoder().encode(*built.report)
                                               : built.kept.toStdString()));
    }
    return texts;
}

TEST(Dashboard, EmptyHistory)
{
    const Reports reports(memoryStore(), berlin, true);
    const Reports::Dashboard dashboard = reports.dashboard(moment(now), current(now));
    EXPECT_EQ(Reports::dashboardEncoder().encode(dashboard.data), golden("dashboard-empty.json"));
    ASSERT_EQ(dashboard.days.size(), 1u);
    EXPECT_EQ(dashboard.days.begin()->first, QStringLiteral("2024-10-28"));
}

TEST(Dashboard, ThreeDays)
{
    const auto store = memoryStore();
    writeThreeDays(*store);
    const Reports reports(store, berlin, true);
    const Reports::Dashboard dashboard = reports.dashboard(moment(now), current(now));
    EXPECT_EQ(Reports::dashboardEncoder().encode(dashboard.data), golden("dashboard-three-days.json"));
    // The days' own reports are those the day reports give.
    ASSERT_EQ(dashboard.days.size(), 3u);
    for (const auto& [day, built] : dashboard.days) {
        SCOPED_TRACE(day.toStdString());
        ASSERT_TRUE(built.report);
        EXPECT_EQ(*built.report, reports.dailyReport(day));
        EXPECT_EQ(built.summary, built.report->summary);
        EXPECT_TRUE(built.kept.isNull());
    }
}

// Today runs from local midnight; an open session counts to its latest
// reading, and nothing counts past now.
TEST(Dashboard, TodaysTotals)
{
    struct Case {
        const char* name;
        std::int64_t start;
        std::optional<std::int64_t> end;
        std::int64_t last;
        std::int64_t battery;
    };
    const Case cases[] = {
        {"open since yesterday 23:00, last read 00:50", monday - hour, std::nullopt, monday + 50 * minute, 50 * minute},
        {"ended before midnight", monday - 2 * hour, monday - minute, monday - minute, 0},
        {"read last after now", monday + 30 * minute, std::nullopt, monday + 2 * hour, 30 * minute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<test::ListedHistory>();
        SessionRecord session = SessionRecord::opening(c.start, PowerMode::onBattery, false, 80, std::nullopt);
        session.id = 1;
        session.last = c.last;
        session.end = c.end;
        history->sessions = {session};
        const Reports reports(history, berlin, true);
        const DashboardData data = reports.dashboard(moment(monday + hour), current(monday + hour)).data;
        EXPECT_EQ(data.todaySeconds.battery, c.battery);
        EXPECT_EQ(data.todaySeconds.awake, c.battery);
        EXPECT_EQ(data.today.battery, durationText(double(c.battery)));
    }
}

// Rows for sessions of five minutes or more, or whose charge moved two
// points; at most six, newest first.
TEST(Dashboard, SessionRows)
{
    auto history = std::make_shared<test::ListedHistory>();
    std::int64_t start = monday;
    std::int64_t id = 0;
    const auto add = [&](std::int64_t seconds, std::int64_t change, PowerMode mode) {
        SessionRecord session = test::session(start, start + seconds, mode, 80, 80 + change);
        session.id = ++id;
        history->sessions.push_back(session);
        start += seconds + 10 * minute;
    };
    // Modes alternate, so no two neighbours are joined.
    add(299, -1, PowerMode::onBattery); // 1: left out
    add(300, 0, PowerMode::charging);   // 2
    add(10, -2, PowerMode::onBattery);  // 3
    for (int i = 0; i < 5; ++i)
        add(600, 0, i % 2 ? PowerMode::onBattery : PowerMode::charging); // 4 to 8
    const Reports reports(history, berlin, true);
    const DashboardData data = reports.dashboard(moment(start), current(start)).data;
    std::vector<std::int64_t> ids;
    for (const DashboardSession& row : data.sessions)
        ids.push_back(row.id.value_or(0));
    EXPECT_EQ(ids, (std::vector<std::int64_t> {8, 7, 6, 5, 4, 3}));

    // The newest session is the current one too, its length counted to now.
    ASSERT_TRUE(data.session);
    EXPECT_EQ(data.session->id, 8);
    EXPECT_EQ(data.session->duration, durationText(double(start - (start - 10 * minute - 600))));
    EXPECT_EQ(data.sessions.front().duration, QStringLiteral("10m 00s"));
}

TEST(Dashboard, PowerInWatts)
{
    struct Case {
        std::optional<std::int64_t> milliwatts;
        std::optional<double> watts;
    };
    const Case cases[] = {{12345, 12.3}, {250, 0.2}, {350, 0.4}, {0, std::nullopt}, {std::nullopt, std::nullopt}};
    const Reports reports(std::make_shared<test::ListedHistory>(), berlin, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliwatts.value_or(-1));
        DashboardMoment at = moment(now);
        at.systemMilliwatts = c.milliwatts;
        EXPECT_EQ(reports.dashboard(at, current(now)).data.powerWatts, c.watts);
    }
}

// The last sleep is the newest away period of the day spent unplugged, not
// merely the newest.
TEST(Dashboard, LastSleepPassesOverAPluggedOne)
{
    auto history = std::make_shared<test::ListedHistory>();
    history->sessions = {
        test::session(now - 20 * hour, now - 18 * hour, PowerMode::onBattery, 90, 80),
        test::session(now - 12 * hour, now - 10 * hour, PowerMode::onBattery, 78, 70),
        test::session(now - 8 * hour, now - 6 * hour, PowerMode::charging, 70, 90),
        test::session(now - 2 * hour, now - hour, PowerMode::charging, 90, 95),
    };
    for (std::int64_t i = 0; i < 4; ++i)
        history->sessions[std::size_t(i)].id = i + 1;
    const Reports reports(history, berlin, true);
    const DashboardData data = reports.dashboard(moment(now), current(now)).data;
    ASSERT_EQ(data.away24h.size(), 3u);
    ASSERT_TRUE(data.lastSleep);
    EXPECT_EQ(data.lastSleep->fromTs, now - 18 * hour);
    EXPECT_EQ(data.lastSleep->toTs, now - 12 * hour);

    history->sessions[1].mode = PowerMode::charging;
    EXPECT_FALSE(Reports(history, berlin, true).dashboard(moment(now), current(now)).data.lastSleep);
}

// An app both swept now and among today's battery apps is detailed once.
TEST(Dashboard, AppDetailsOncePerName)
{
    const auto store = memoryStore();
    writeThreeDays(*store);
    const DashboardData data = Reports(store, berlin, true).dashboard(moment(now), current(now)).data;
    QStringList details;
    for (const auto& [app, detail] : data.appDetails)
        details.append(app);
    EXPECT_EQ(details, (QStringList {"Browser", "Editor", "Mail"}));
}

// Today's battery apps run to now; today's report runs to midnight. Apps
// swept after now (a clock that was ahead) are in the report only.
TEST(Dashboard, BatteryAppsStopAtNow)
{
    const auto store = memoryStore();
    writeThreeDays(*store);
    const auto battery = [&] {
        const Reports::Dashboard dashboard = Reports(store, berlin, true).dashboard(moment(now), current(now));
        QStringList apps;
        for (const DailyReport::AppSummary& app : dashboard.data.batteryApps)
            apps.append(app.app);
        QStringList reported;
        for (const DailyReport::AppSummary& app : dashboard.days.at(QStringLiteral("2024-10-28")).report->apps)
            reported.append(app.app);
        return std::pair(apps, reported);
    };
    EXPECT_EQ(battery(), std::pair(QStringList({"Browser", "Editor", "Mail"}), QStringList({"Browser", "Editor", "Mail"})));

    addSweep(*store, now + 1, PowerMode::onBattery, {{"Game", 90, 80, 5}});
    EXPECT_EQ(battery(),
              std::pair(QStringList({"Browser", "Editor", "Mail"}), QStringList({"Game", "Browser", "Editor", "Mail"})));
}

// The comparison's apps of today are those of the battery apps, which run to
// now: the document's comparison is the one made on its own, with more apps
// on battery today than it names, and after a sweep past now.
TEST(Dashboard, DayCompareNamesTodaysAppsUpToNow)
{
    const auto store = memoryStore();
    writeThreeDays(*store);
    addSweep(*store, now - 2 * minute, PowerMode::onBattery,
             {{"Shell", 9, 9, 0}, {"Music", 7, 6, 0}, {"Notes", 3, 2, 0}, {"Photos", 2, 1, 0}, {"Maps", 1, 1, 0}});
    const auto compared = [&] {
        const Reports reports(store, berlin, true);
        const DashboardData data = reports.dashboard(moment(now), current(now)).data;
        EXPECT_TRUE(data.dayCompare.has_value());
        EXPECT_EQ(data.dayCompare.value_or(DayCompare {}).today.apps.size(), 5u);
        return std::pair(nlohmann::json(data.dayCompare.value_or(DayCompare {})).dump(),
                         nlohmann::json(reports.dayCompare(now).value_or(DayCompare {})).dump());
    };
    const auto [document, alone] = compared();
    EXPECT_EQ(document, alone);
    addSweep(*store, now + 1, PowerMode::onBattery, {{"Game", 90, 80, 5}});
    const auto [later, laterAlone] = compared();
    EXPECT_EQ(later, laterAlone);
    EXPECT_EQ(later, document);
}

// A number JSON cannot carry stops the encoding rather than turn into null.
TEST(Dashboard, NonFiniteNumbersAreRefused)
{
    const Reports reports(memoryStore(), berlin, true);
    nlohmann::json reading = current(now);
    reading["temps"]["chip"] = std::numeric_limits<double>::quiet_NaN();
    const Reports::Dashboard dashboard = reports.dashboard(moment(now), reading);
    EXPECT_THROW(Reports::dashboardEncoder().encode(dashboard.data), ReportEncodingError);
}

// The store's errors end the build.
TEST(Dashboard, StoreErrorsPassThrough)
{
    const auto store = memoryStore();
    writeThreeDays(*store);
    const Reports reports(store, berlin, true);
    store->database().execute("DROP TABLE app_samples");
    EXPECT_THROW(reports.dashboard(moment(now), current(now)), DatabaseError);
}

// The dashboard reads the history through its own connection while the
// recorder writes through another, as the application and the agent do.
class DashboardCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        writer = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
        reader = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
        writeThreeDays(*writer);
    }

    // Builds the document with the cache and afresh, and compares them byte for byte.
    void expectSameAsFresh(std::int64_t at, const QTimeZone& zone = berlin)
    {
        const Reports reports(reader, zone, true);
        const std::vector<std::string> cached = encoded(reports.dashboard(moment(at), current(at), cache));
        const std::vector<std::string> fresh =
            encoded(Reports(reader, zone, true).dashboard(moment(at), current(at)));
        ASSERT_EQ(cached.size(), fresh.size());
        for (std::size_t i = 0; i < cached.size(); ++i)
            EXPECT_EQ(cached[i], fresh[i]);

        // The same through the whole history kept across builds, as the
        // dashboard's builder reads it, with a cache of its own.
        if (!whole || wholeReader != reader) {
            whole = SnapshotHistory::whole(reader);
            wholeReader = reader;
        }
        const std::vector<std::string> kept =
            encoded(Reports(whole, zone, true).dashboard(moment(at), current(at), wholeCache));
        ASSERT_EQ(kept.size(), fresh.size());
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i], fresh[i]) << "through the kept history";
    }

    // The health changes of the document built afresh.
    std::string healthChangesAt(std::int64_t at)
    {
        const Reports::Dashboard dashboard = Reports(reader, berlin, true).dashboard(moment(at), current(at));
        return nlohmann::json::parse(Reports::dashboardEncoder().encode(dashboard.data))["health_changes"].dump();
    }

    QTemporaryDir folder;
    std::shared_ptr<BatteryStore> writer;
    std::shared_ptr<BatteryStore> reader;
    DashboardCache cache;
    std::shared_ptr<SnapshotHistory> whole;
    std::shared_ptr<BatteryStore> wholeReader;
    DashboardCache wholeCache;
};

TEST_F(DashboardCacheTest, KeepsPastDaysWhileTheRecorderWritesThePresent)
{
    expectSameAsFresh(now);
    EXPECT_EQ(cache.lastBuilt(), 3u);
    expectSameAsFresh(now);
    EXPECT_EQ(cache.lastBuilt(), 1u);
    // Of a kept day the cache holds its text, not the whole report.
    for (const auto& [day, built] : Reports(reader, berlin, true).dashboard(moment(now), current(now), cache).days) {
        SCOPED_TRACE(day.toStdString());
        const bool today = day == QStringLiteral("2024-10-28");
        EXPECT_EQ(built.report == nullptr, !today);
        EXPECT_EQ(built.kept.isNull(), today);
    }

    // A step a minute later continues Monday's session.
    SessionRecord open = writer->openSession().value();
    open.last = now + minute;
    open.endCharge = 69;
    writer->transaction([&] {
        writer->saveReading(reading(now + minute, 69));
        writer->saveSession(open);
        addSweep(*writer, now + minute, PowerMode::onBattery, {{"Browser", 30, 20, 1}});
    });
    expectSameAsFresh(now + minute);
    EXPECT_EQ(cache.lastBuilt(), 1u);
}

// The application opens a connection of its own for every build: what the
// agent wrote meanwhile must reach the cache all the same, even where it
// moves none of the present's marks.
TEST_F(DashboardCacheTest, APastDarkWakeReachesTheNextConnection)
{
    const QString path = folder.filePath(QStringLiteral("Quillmere.sqlite"));
    reader = BatteryStore::open(path);
    expectSameAsFresh(now);

    // The power log tells late of a dark wake early on Saturday.
    writer->transaction([&] {
        SessionRecord dark = SessionRecord::opening(saturday + 3 * hour, PowerMode::onBattery, true, 100, std::nullopt);
        dark.last = dark.end.emplace(saturday + 3 * hour + 2 * minute);
        writer->saveSession(dark);
    });
    reader = BatteryStore::open(path);
    expectSameAsFresh(now);
}

TEST_F(DashboardCacheTest, AWakeningCompletesYesterdaysNight)
{
    // Monday's session ends at 22:00; past midnight the Mac is still asleep.
    const std::int64_t tuesday = monday + 24 * hour;
    SessionRecord open = writer->openSession().value();
    open.last = open.end.emplace(monday + 22 * hour);
    writer->saveSession(open);
    writer->saveReading(reading(monday + 22 * hour, 50));
    expectSameAsFresh(tuesday + 30 * minute);

    // It wakes at 08:00, and the power log later tells of a dark wake at
    // 03:00: both change Monday's night.
    writer->saveSession(SessionRecord::opening(tuesday + 8 * hour, PowerMode::onBattery, false, 45, std::nullopt));
    writer->saveReading(reading(tuesday + 8 * hour, 45));
    expectSameAsFresh(tuesday + 8 * hour + minute);
    EXPECT_EQ(cache.lastBuilt(), 2u);
    writer->addPowerEvents({{tuesday + 3 * hour, PowerEventKind::darkWake, QStringLiteral("wifi")}});
    expectSameAsFresh(tuesday + 8 * hour + 2 * minute);
    EXPECT_EQ(cache.lastBuilt(), 2u);
}

TEST_F(DashboardCacheTest, AnImportRewritesAnOldDay)
{
    expectSameAsFresh(now);
    // A rebuilt half hour on Saturday afternoon.
    writer->transaction([&] {
        writer->saveSession(test::session(saturday + 15 * hour, saturday + 15 * hour + 30 * minute, PowerMode::onBattery,
                                   99, 96, true));
        writer->addImportedReadings({reading(saturday + 15 * hour, 99), reading(saturday + 15 * hour + 30 * minute, 96)});
    });
    expectSameAsFresh(now);
    EXPECT_EQ(cache.lastBuilt(), 3u);

    // Readings alone, without a session, on Sunday: the rewrite mark tells.
    writer->addImportedReadings({reading(sunday + 5 * hour, 90)});
    expectSameAsFresh(now);
    EXPECT_EQ(cache.lastBuilt(), 2u);

    // Two rewrites between builds: everything is built again.
    writer->addImportedReadings({reading(sunday + 6 * hour, 89)});
    writer->addImportedReadings({reading(sunday + 7 * hour, 88)});
    expectSameAsFresh(now);
    EXPECT_EQ(cache.lastBuilt(), 3u);
}

// The recorded days are kept from one build to the next and walked again
// only from where the readings may have changed.
TEST_F(DashboardCacheTest, RecordedDaysFollowMidnightsRewritesAndAClockSetBack)
{
    const std::int64_t tuesday = monday + 24 * hour;
    const std::int64_t thursday = tuesday + 48 * hour;
    const auto dayCount = [&](std::int64_t at) {
        return Reports(reader, berlin, true).dashboard(moment(at), current(at), cache).days.size();
    };
    expectSameAsFresh(now);
    EXPECT_EQ(dayCount(now), 3u);

    // Past midnight with a reading of the new day, then two days later after
    // a silent Wednesday: Monday and Tuesday become past days.
    writer->saveReading(reading(tuesday + 20 * minute, 60));
    expectSameAsFresh(tuesday + 30 * minute);
    EXPECT_EQ(dayCount(tuesday + 30 * minute), 4u);
    expectSameAsFresh(thursday + 10 * hour);
    EXPECT_EQ(dayCount(thursday + 10 * hour), 5u);

    // Readings imported into a Friday before the first day add it.
    writer->addImportedReadings({reading(saturday - 12 * hour, 99)});
    expectSameAsFresh(thursday + 10 * hour);
    EXPECT_EQ(dayCount(thursday + 10 * hour), 6u);

    // An import that takes Sunday's readings out again, as a takeover of an
    // older history does.
    writer->transaction([&] {
        writer->markRewritten(std::numeric_limits<std::int64_t>::min());
        writer->database().run("DELETE FROM readings WHERE ts >= ? AND ts < ?", {sunday, monday});
    });
    expectSameAsFresh(thursday + 10 * hour);
    EXPECT_EQ(dayCount(thursday + 10 * hour), 5u);

    // The clock set back to Monday morning, and on again.
    expectSameAsFresh(monday + 8 * hour);
    EXPECT_EQ(dayCount(monday + 8 * hour), 3u);
    expectSameAsFresh(thursday + 11 * hour);
    EXPECT_EQ(dayCount(thursday + 11 * hour), 5u);
}

TEST_F(DashboardCacheTest, HealthChecksCleanUpAndTimeZones)
{
    expectSameAsFresh(now);
    // Sunday's check refreshed in place.
    writer->saveHealthCheck({sunday + 21 * hour, 93, 101, QStringLiteral("Normal")}, sunday + 20 * hour);
    expectSameAsFresh(now);
    EXPECT_EQ(cache.lastBuilt(), 2u);

    // The daily clean-up drops Saturday's sweep.
    writer->deleteAppActivity(sunday);
    expectSameAsFresh(now);

    expectSameAsFresh(now, QTimeZone("America/New_York"));
    EXPECT_GE(cache.lastBuilt(), 3u);
}

// The seven days' app details, whose past days the cache keeps: Monday
// becomes a past day, then hears of a late sweep, has it replaced at its
// second, and loses its sweeps to the clean-up.
TEST_F(DashboardCacheTest, PastDaysOfTheAppDetailsFollowTheirSweeps)
{
    const std::int64_t tuesday = monday + 24 * hour;
    const auto appDetailsAt = [&](std::int64_t at) {
        const Reports::Dashboard dashboard = Reports(reader, berlin, true).dashboard(moment(at), current(at));
        return nlohmann::json::parse(Reports::dashboardEncoder().encode(dashboard.data))["app_details"].dump();
    };
    const auto sweepAt = [&](std::int64_t ts, std::vector<AppUsage> apps) {
        writer->transaction([&] {
            writer->saveReading(reading(ts, 60));
            addSweep(*writer, ts, PowerMode::onBattery, std::move(apps));
        });
    };
    expectSameAsFresh(now);
    expectSameAsFresh(tuesday + 30 * minute);
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a late sweep on Monday", [&] { sweepAt(tuesday - minute, {{"Browser", 80, 60, 5}, {"Editor", 3, 1, 0}}); }},
        {"the same second again", [&] { sweepAt(tuesday - minute, {{"Browser", 10, 5, 0}}); }},
        {"the clean-up", [&] { writer->deleteAppActivity(tuesday); }},
    };
    std::string before = appDetailsAt(tuesday + 30 * minute);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const std::string after = appDetailsAt(tuesday + 30 * minute);
        EXPECT_NE(after, before);
        expectSameAsFresh(tuesday + 30 * minute);
        before = after;
    }
}

// The wear summary's hot apps over a window that moves with now: hot sweeps
// recorded at each step, one replaced at its second, and a month later the
// window's start passing the first ones.
TEST_F(DashboardCacheTest, TheWearWindowMovesWithNow)
{
    const auto hotSweep = [&](std::int64_t ts, std::vector<AppUsage> apps) {
        AppSweep sweep;
        sweep.ts = ts;
        sweep.mode = PowerMode::onBattery;
        sweep.chipTemperature = 85;
        sweep.apps = std::move(apps);
        writer->transaction([&] {
            writer->saveReading(reading(ts, 69));
            writer->saveSweep(sweep);
        });
    };
    const auto hotAppsAt = [&](std::int64_t at) {
        const Reports::Dashboard dashboard = Reports(reader, berlin, true).dashboard(moment(at), current(at));
        return nlohmann::json::parse(Reports::dashboardEncoder().encode(dashboard.data))["wear"]["hot_apps"].dump();
    };
    expectSameAsFresh(now);
    struct Step {
        const char* name;
        std::int64_t at;
        std::vector<AppUsage> apps;
    };
    const Step steps[] = {
        {"a first hot sweep", now + 2 * minute, {{"Compiler", 95, 0, 0}, {"Game", 5, 0, 20.5}}},
        {"another app", now + 3 * minute, {{"Renderer", 60, 0, 40}}},
        {"the last sweep again", now + 3 * minute, {{"Compiler", 30.25, 0, 0}}},
        {"a month later", now + 31 * 24 * hour, {{"Game", 12, 0, 11}}},
    };
    std::string before = hotAppsAt(now);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        hotSweep(step.at, step.apps);
        const std::string after = hotAppsAt(step.at);
        EXPECT_NE(after, before);
        expectSameAsFresh(step.at);
        before = after;
    }
}

// Each change alters the health changes, which the cache keeps between
// builds: the document must follow every one of them.
TEST_F(DashboardCacheTest, HealthChangesFollowTheirLevelsHistory)
{
    // A hot sweep on Sunday morning, inside the level that Sunday's check ended.
    AppSweep hot;
    hot.ts = sunday + 10 * hour + 30 * minute;
    hot.chipTemperature = 82;
    hot.apps = {{"Compiler", 95, 0, 0}};
    writer->saveSweep(hot);
    expectSameAsFresh(now);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"an import rewrites Saturday evening",
         [&] { writer->addImportedReadings({reading(saturday + 20 * hour, 97), reading(saturday + 20 * hour + 5 * minute, 96)}); }},
        {"a new check shows another drop",
         [&] { writer->saveHealthCheck({monday + 8 * hour, 92, 102, QStringLiteral("Normal")}); }},
        {"the daily clean-up drops the hot sweep", [&] { writer->deleteAppActivity(sunday + 12 * hour); }},
    };
    std::string before = healthChangesAt(now);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const std::string after = healthChangesAt(now);
        EXPECT_NE(after, before);
        expectSameAsFresh(now);
        before = after;
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
