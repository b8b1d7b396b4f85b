// The agent builds the widget snapshot every minute from the recent history it
// keeps across steps. These tests record a laptop into a store step by step,
// as the recorder does, and compare every snapshot built through the kept
// history with a fresh build over the whole store: across days, sleeps whose
// events the power log brings later, a stretch the agent missed and rebuilt,
// a clock set back, a change of summer time and a change of zone. The
// dashboard keeps the whole history the same way; its lists are compared at
// every step too.
#include "ListedHistory.h"

#include "QuillmereReports/SnapshotHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

constexpr std::int64_t minute = 60;
constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 86400;
constexpr std::int64_t firstDay = 1771545600; // 2026-02-20 00:00 UTC
constexpr std::int64_t noEnd = std::numeric_limits<std::int64_t>::max();
// How far back the snapshot reads its lists.
constexpr std::int64_t lookBack = 36 * hour + 26 * day;

// Writes as the recorder writes: the open session continued or closed and a
// new one opened, and the step's reading, in one transaction.
class SteppedLaptop {
public:
    explicit SteppedLaptop(std::shared_ptr<BatteryStore> store) : m_store(std::move(store)) {}

    void step(std::int64_t ts, PowerMode mode, std::int64_t charge, bool darkWake = false)
    {
        m_store->transaction([&] {
            std::optional<SessionRecord> open = m_store->openSession();
            const bool continues = open && open->mode == mode && open->darkWake == darkWake && ts >= open->last
                && ts - open->last <= 10 * minute;
            if (continues) {
                open->last = ts;
                open->endCharge = charge;
                open->endMAh = charge * 50;
                m_store->saveSession(*open);
            } else {
                if (open) {
                    open->end = open->last;
                    m_store->saveSession(*open);
                }
                m_store->saveSession(SessionRecord::opening(ts, mode, darkWake, charge, charge * 50));
            }
            ReadingRecord reading = test::reading(ts, charge, mode);
            reading.darkWake = darkWake;
            reading.remainingMAh = charge * 50;
            reading.fullChargeMAh = 5000;
            reading.systemMilliwatts = 9000;
            m_store->saveReading(reading);
        });
    }

    // What the power log tells of a night, imported the morning after.
    void loggedNight(std::int64_t morning)
    {
        m_store->addPowerEvents({
            test::event(morning - 10 * hour, PowerEventKind::displayOff),
            test::event(morning - 9 * hour, PowerEventKind::displayOn),
            test::event(morning - 8 * hour + 30, PowerEventKind::sleep),
            test::event(morning - 6 * hour, PowerEventKind::darkWake, QStringLiteral("wifi")),
            test::event(morning - 3 * hour - 30 * minute, PowerEventKind::darkWake, QStringLiteral("bluetooth")),
            test::event(morning - 3 * hour - 30 * minute, PowerEventKind::wake),
            test::event(morning - 30, PowerEventKind::wake),
        });
    }

    // A stretch the agent missed, rebuilt from the power log: a rewrite of the past.
    void rebuilt(std::int64_t from, std::int64_t to, std::int64_t charge)
    {
        m_store->transaction([&] {
            m_store->saveSession(test::session(from, to, PowerMode::onBattery, charge, charge - 3, true));
            ReadingRecord first = test::reading(from, charge);
            first.imported = true;
            ReadingRecord last = test::reading(to, charge - 3);
            last.imported = true;
            m_store->addImportedReadings({first, last});
        });
    }

private:
    std::shared_ptr<BatteryStore> m_store;
};

// One day of the laptop from 07:00 to 23:00, a step every ten minutes and a
// dark wake at night; `after` runs after every step.
void liveDay(SteppedLaptop& laptop, std::int64_t midnight, const std::function<void(std::int64_t, std::int64_t)>& after)
{
    laptop.step(midnight + 2 * hour, PowerMode::onBattery, 90, true);
    laptop.step(midnight + 2 * hour + minute, PowerMode::onBattery, 90, true);
    laptop.loggedNight(midnight + 7 * hour);
    for (std::int64_t ts = midnight + 7 * hour; ts < midnight + 23 * hour; ts += 10 * minute) {
        const std::int64_t since = (ts - midnight) / (10 * minute);
        PowerMode mode = PowerMode::onBattery;
        std::int64_t charge = std::max<std::int64_t>(8, 95 - since / 3);
        if (ts >= midnight + 12 * hour && ts < midnight + 14 * hour) {
            mode = PowerMode::charging;
            charge = 60 + (ts - midnight - 12 * hour) / (10 * minute);
        }
        laptop.step(ts, mode, charge);
        after(ts, charge);
    }
}

// Days of the laptop recorded in full from the first day on, nothing compared.
void recordDays(SteppedLaptop& laptop, std::int64_t days)
{
    for (std::int64_t d = 0; d < days; ++d)
        liveDay(laptop, firstDay + d * day, [](std::int64_t, std::int64_t) {});
}

using test::published;
using test::readingAt;

// Builds the snapshot through the kept history and compares it, and the
// lists it was read from, with the whole store's; and the lists of the whole
// history kept alongside, as the dashboard's builds keep it.
class Comparison {
public:
    explicit Comparison(std::shared_ptr<BatteryStore> store)
        : m_store(store), m_kept(std::make_shared<SnapshotHistory>(store)), m_whole(SnapshotHistory::whole(store))
    {
    }

    void at(std::int64_t ts, std::int64_t charge, const QTimeZone& zone)
    {
        SCOPED_TRACE("at " + std::to_string(ts) + " in " + zone.id().toStdString());
        const CurrentReading current = readingAt(ts, charge, zone);
        const WidgetSnapshot kept = Reports::widgetSnapshot(m_kept, zone, current, Language::english);
        const std::string bytes = published(kept);
        EXPECT_EQ(bytes, published(Reports(m_store, zone, true).widgetSnapshot(current, Language::english)));
        EXPECT_EQ(bytes, published(Reports::widgetSnapshot(m_store, zone, current, Language::english)));
        // Compared whole; a difference is named, not printed record by record.
        for (const std::int64_t from : {ts - lookBack, ts - lookBack + 5 * day, ts - day}) {
            SCOPED_TRACE("from " + std::to_string(from));
            EXPECT_TRUE(m_kept->sessionsFrom(from) == m_store->sessionsFrom(from));
            EXPECT_EQ(m_kept->latestAwakeSessionEnd(from), m_store->latestAwakeSessionEnd(from));
            EXPECT_TRUE(m_kept->powerEvents(from, noEnd) == m_store->powerEvents(from, noEnd));
            EXPECT_TRUE(m_kept->powerEvents(from, ts - 2 * hour) == m_store->powerEvents(from, ts - 2 * hour));
        }
        EXPECT_TRUE(m_whole->allSessions() == m_store->allSessions());
        for (const std::int64_t from : {std::numeric_limits<std::int64_t>::min(), std::int64_t(0), ts - 3 * day}) {
            SCOPED_TRACE("whole, from " + std::to_string(from));
            EXPECT_TRUE(m_whole->sessionsFrom(from) == m_store->sessionsFrom(from));
            EXPECT_EQ(m_whole->latestAwakeSessionEnd(from), m_store->latestAwakeSessionEnd(from));
            EXPECT_TRUE(m_whole->powerEvents(from, noEnd) == m_store->powerEvents(from, noEnd));
        }
        ++m_steps;
        m_nights += kept.night.has_value();
        m_sleeps += kept.lastSleep.has_value();
    }

    const SnapshotHistory& kept() const { return *m_kept; }
    const SnapshotHistory& whole() const { return *m_whole; }
    int steps() const { return m_steps; }
    int nights() const { return m_nights; }
    int sleeps() const { return m_sleeps; }

private:
    std::shared_ptr<BatteryStore> m_store;
    std::shared_ptr<SnapshotHistory> m_kept;
    std::shared_ptr<SnapshotHistory> m_whole;
    int m_steps = 0;
    int m_nights = 0;
    int m_sleeps = 0;
};

TEST(SnapshotHistory, StepByStepEqualsAFreshBuildOfTheWholeStore)
{
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    SteppedLaptop laptop(store);
    // Five weeks recorded before the comparison starts.
    recordDays(laptop, 35);

    Comparison compare(store);
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    const std::int64_t dayA = firstDay + 35 * day; // 2026-03-27

    // A day as usual, then awake across midnight on battery.
    liveDay(laptop, dayA, [&](std::int64_t ts, std::int64_t charge) { compare.at(ts, charge, berlin); });
    for (std::int64_t ts = dayA + 23 * hour; ts <= dayA + day + 90 * minute; ts += 10 * minute) {
        laptop.step(ts, PowerMode::onBattery, 30);
        compare.at(ts, 30, berlin);
    }

    // The agent does not run from 09:00 to 14:00; the stretch is rebuilt
    // when it starts again. Summer time begins the night after.
    const std::int64_t dayB = dayA + day;
    liveDay(laptop, dayB, [&](std::int64_t ts, std::int64_t charge) {
        if (ts == dayB + 14 * hour)
            laptop.rebuilt(dayB + 10 * hour, dayB + 11 * hour, 70);
        if (ts < dayB + 9 * hour || ts >= dayB + 14 * hour)
            compare.at(ts, charge, berlin);
    });

    // The clock goes back two hours at 16:00 and on again; from noon the
    // Mac is in another zone.
    const std::int64_t dayC = dayB + day;
    liveDay(laptop, dayC, [&](std::int64_t ts, std::int64_t charge) {
        const QTimeZone& zone = ts < dayC + 12 * hour ? berlin : newYork;
        if (ts == dayC + 16 * hour) {
            laptop.step(ts - 2 * hour, PowerMode::onBattery, charge);
            compare.at(ts - 2 * hour, charge, zone);
        }
        compare.at(ts, charge, zone);
    });
    // An import of the predecessor's history takes the rebuilt stretch out again.
    store->transaction([&] {
        store->database().run("DELETE FROM sessions WHERE imported = 1");
        store->markRewritten(std::numeric_limits<std::int64_t>::min());
    });
    const std::int64_t dayD = dayC + day;
    liveDay(laptop, dayD, [&](std::int64_t ts, std::int64_t charge) { compare.at(ts, charge, newYork); });

    // The snapshots held nights and sleeps, and every other step read only
    // what was new: the kept lists were loaded at the first step and after
    // each of the two rewrites of the past.
    EXPECT_GT(compare.steps(), 300);
    EXPECT_GT(compare.nights(), 100);
    EXPECT_GT(compare.sleeps(), 100);
    EXPECT_EQ(compare.kept().loads(), 3u);
    EXPECT_EQ(compare.whole().loads(), 3u);
}

TEST(SnapshotHistory, TheLiveAppsAreTheLatestSweepsAsStored)
{
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    const auto kept = std::make_shared<SnapshotHistory>(store);
    StoredHistory whole(store);
    const std::int64_t t = firstDay + 40 * day;
    const auto sweep = [&](std::int64_t ts, std::vector<AppUsage> apps) {
        store->saveSweep(AppSweep {.ts = ts, .mode = PowerMode::onBattery, .apps = std::move(apps)});
    };
    const auto compare = [&](const char* when, std::size_t apps) {
        SCOPED_TRACE(when);
        const auto live = Reports::liveApps(*kept, Reports::mostTopApps);
        EXPECT_EQ(live, Reports::liveApps(whole, Reports::mostTopApps));
        EXPECT_EQ(live.size(), apps);
    };

    compare("before any sweep", 0);
    sweep(t, {{"Safari", 10, 20, 1}, {"Mail", 1, 2, 0}});
    compare("after the first sweep", 2);
    compare("with nothing new", 2);
    sweep(t + minute, {{"Safari", 0.04, 0.04, 0}});
    compare("after a sweep of only tiny apps", 0);
    // A second read before its sweep is stored.
    EXPECT_TRUE(kept->appSamples(t + 2 * minute, t + 2 * minute + 1, std::nullopt, std::nullopt).empty());
    sweep(t + 2 * minute, {{"Notes", 3, 4, 0}, {"Mail", 2, 2, 0}, {"Music", 1, 1, 0}});
    compare("after a sweep at a second read before", 3);
    // The same second swept again, as after a clock set back.
    sweep(t + 2 * minute, {{"Notes", 7, 9, 0}});
    compare("after its second was swept again", 3);

    // An import rewrites the latest sweep's samples and marks the past rewritten.
    store->transaction([&] {
        store->database().run("DELETE FROM app_samples WHERE ts = ?", {t + 2 * minute});
        store->database().run("INSERT INTO app_samples (ts, app, cpu, power, gpu, mode) VALUES (?, 'Xcode', 9, 9, 0, 'battery')",
                              {t + 2 * minute});
        store->markRewritten(t);
    });
    kept->update(t + 2 * minute - lookBack);
    compare("after a rewrite", 1);

    store->deleteAppActivity(t + 3 * minute);
    compare("after the daily clean-up removed every sweep", 0);
    sweep(t + 3 * minute, {{"Terminal", 5, 5, 0}});
    compare("after a new sweep", 1);
}

TEST(SnapshotHistory, AStayOnTheChargerFromBeforeTheRecentHistory)
{
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    SteppedLaptop laptop(store);
    recordDays(laptop, 5);
    // On the charger, fully charged, for 40 days and still open: the only
    // session the kept lists hold from before their start.
    const std::int64_t plugged = firstDay + 5 * day + 8 * hour;
    SessionRecord stay = SessionRecord::opening(plugged, PowerMode::fullyCharged, false, 100, 5000);
    stay.last = plugged + 40 * day;
    store->saveSession(stay);

    Comparison compare(store);
    const QTimeZone zone("Asia/Tokyo");
    std::int64_t ts = stay.last;
    for (int i = 0; i < 12; ++i, ts += 10 * minute) {
        laptop.step(ts, PowerMode::fullyCharged, 100);
        compare.at(ts, 100, zone);
    }
    // Unplugged: the stay ends and a session on battery begins; then a night.
    for (int i = 0; i < 12; ++i, ts += 10 * minute) {
        laptop.step(ts, PowerMode::onBattery, 100 - i);
        compare.at(ts, 100 - i, zone);
    }
    laptop.loggedNight(ts + 9 * hour);
    ts += 9 * hour;
    for (int i = 0; i < 6; ++i, ts += 10 * minute) {
        laptop.step(ts, PowerMode::onBattery, 80 - i);
        compare.at(ts, 80 - i, zone);
    }
    EXPECT_EQ(compare.kept().loads(), 1u);
    EXPECT_EQ(compare.whole().loads(), 1u);
    EXPECT_GT(compare.sleeps(), 0);
}

TEST(SnapshotHistory, AnUnreadableRewriteMarkFailsNoSnapshot)
{
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    SteppedLaptop laptop(store);
    // Long enough that no snapshot needs the whole history, whose reports
    // read the mark themselves.
    recordDays(laptop, 35);
    store->setMeta(MetaKey::historyRewritten, QStringLiteral("twice"));
    ASSERT_THROW(store->latestRewrite(), DatabaseError);

    // The snapshot as the agent built it before it kept any history.
    const auto kept = std::make_shared<SnapshotHistory>(store);
    const QTimeZone zone("UTC");
    const auto compare = [&](std::int64_t ts, std::int64_t charge) {
        const CurrentReading current = readingAt(ts, charge, zone);
        EXPECT_EQ(published(Reports::widgetSnapshot(kept, zone, current, Language::english)),
                  published(Reports::widgetSnapshot(store, zone, current, Language::english)));
    };
    liveDay(laptop, firstDay + 35 * day, compare);
    EXPECT_EQ(kept->loads(), 1u);
    // A mark that changes, readable or not, still loads the lists afresh.
    store->setMeta(MetaKey::historyRewritten, QStringLiteral("three times"));
    compare(firstDay + 35 * day + 23 * hour, 50);
    EXPECT_EQ(kept->loads(), 2u);
}

TEST(SnapshotHistory, EventsHandedOutStayAsTheyWereWhileTheKeptOnesMoveOn)
{
    using Events = std::vector<PowerEventRecord>;
    // The events of a list from `from` on.
    const auto fromOn = [](const Events& events, std::int64_t from) {
        Events later;
        std::copy_if(events.begin(), events.end(), std::back_inserter(later),
                     [from](const PowerEventRecord& event) { return event.ts >= from; });
        return later;
    };
    struct Case {
        const char* name;
        std::int64_t nextStep; // after the first step
        bool loggedNight;      // the power log brings a night before the next step
    };
    const Case cases[] = {
        {"the power log brings a night", 9 * hour, true},
        {"three days on, the lists trimmed at their start", 3 * day, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
        SteppedLaptop laptop(store);
        recordDays(laptop, 35);
        const auto kept = std::make_shared<SnapshotHistory>(store);

        const std::int64_t first = firstDay + 35 * day + 8 * hour;
        laptop.step(first, PowerMode::onBattery, 80);
        kept->update(first - lookBack);
        const std::shared_ptr<const Events> handed = kept->powerEventsFrom(first - lookBack);
        const Events asHanded = *handed;
        ASSERT_EQ(fromOn(asHanded, first - lookBack), store->powerEvents(first - lookBack, noEnd));

        const std::int64_t next = first + c.nextStep;
        if (c.loggedNight)
            laptop.loggedNight(next);
        laptop.step(next, PowerMode::onBattery, 70);
        kept->update(next - lookBack);
        const std::shared_ptr<const Events> now = kept->powerEventsFrom(next - lookBack);
        EXPECT_NE(now, handed);
        EXPECT_TRUE(*handed == asHanded);
        EXPECT_TRUE(fromOn(*now, next - lookBack) == store->powerEvents(next - lookBack, noEnd));
        EXPECT_NE(fromOn(*now, first - lookBack), asHanded);
        EXPECT_EQ(kept->loads(), 1u);
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
