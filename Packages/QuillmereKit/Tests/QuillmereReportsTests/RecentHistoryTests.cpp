// The widget snapshot the agent builds from recent history must be the one the
// reports of the whole history give: these tests build both from the same
// seeded random histories (blips, long sleeps, dark wakes, imported sessions)
// and compare them as published.
#include "ListedHistory.h"

#include "QuillmereStorage/BatteryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;

constexpr std::int64_t minute = 60;
constexpr std::int64_t hour = 3600;
constexpr std::int64_t day = 86400;
constexpr std::int64_t historyStart = 1767225600; // 2026-01-01 00:00 UTC

// Days of laptop use: awake sessions in every mode, gaps from a blip to a
// night, dark wakes and display changes in the nights, and now and then an
// imported session, a stay on the charger for days or a sleep of days.
class RandomHistory {
public:
    explicit RandomHistory(std::uint64_t seed) : m_random(seed) {}

    std::shared_ptr<ListedHistory> write(int days)
    {
        auto history = std::make_shared<ListedHistory>();
        std::int64_t t = historyStart;
        const std::int64_t end = historyStart + days * day;
        while (t < end) {
            t = awake(*history, t);
            t = away(*history, t);
        }
        m_end = t;
        return history;
    }

    std::int64_t end() const { return m_end; }

private:
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return std::uniform_int_distribution<std::int64_t>(low, high)(m_random);
    }
    bool chance(int percent) { return between(1, 100) <= percent; }

    std::int64_t awake(ListedHistory& history, std::int64_t start)
    {
        std::int64_t length = between(5 * minute, 6 * hour);
        if (chance(8))
            length = between(1, 59); // a blip
        else if (chance(3))
            length = between(2 * day, 4 * day); // days on the charger, or working through

        const PowerMode mode = chance(55) ? PowerMode::onBattery
                                          : std::array {PowerMode::charging, PowerMode::fullyCharged,
                                                        PowerMode::notCharging}[std::size_t(between(0, 2))];
        const std::int64_t startCharge = m_charge;
        const std::int64_t hours = std::max<std::int64_t>(1, length / hour);
        m_charge = std::clamp<std::int64_t>(m_charge + (mode == PowerMode::onBattery ? -between(0, 6) : between(0, 9))
                                                * hours,
                                            5, 100);
        SessionRecord session = test::session(start, start + length, mode, startCharge, m_charge);
        session.id = ++m_id;
        session.imported = chance(10);
        if (chance(50)) {
            session.startMAh = startCharge * 50;
            session.endMAh = m_charge * 50;
        }
        history.sessions.push_back(session);
        for (std::int64_t ts = start; ts <= start + length; ts += 15 * minute) {
            const std::int64_t charge = startCharge + (m_charge - startCharge) * (ts - start) / std::max<std::int64_t>(1, length);
            history.readingList.push_back(test::reading(ts, charge, mode));
        }
        return start + length;
    }

    std::int64_t away(ListedHistory& history, std::int64_t from)
    {
        const int kind = int(between(1, 100));
        if (kind <= 15)
            return from + between(5, 119); // a blip between two sessions
        if (kind <= 45)
            return from + between(2 * minute, 40 * minute);
        const std::int64_t length = chance(4) ? between(2 * day, 8 * day) : between(3 * hour, 11 * hour);
        if (chance(70))
            history.events.push_back(test::event(from + between(0, 30), PowerEventKind::sleep));
        for (std::int64_t ts = from + between(20 * minute, 2 * hour); ts < from + length - 10 * minute;
             ts += between(20 * minute, 3 * hour)) {
            if (chance(60)) {
                static const char* const causes[] = {"RTC/Maintenance", "bluetooth", "wifi", "EC.LidOpen"};
                history.events.push_back(test::event(ts, PowerEventKind::darkWake,
                                                     QString::fromLatin1(causes[between(0, 3)])));
            } else {
                SessionRecord dark = test::session(ts, ts + between(30, 180), PowerMode::onBattery, m_charge, m_charge);
                dark.id = ++m_id;
                dark.darkWake = true;
                history.sessions.push_back(dark);
            }
        }
        if (chance(30)) {
            const std::int64_t off = from - between(31 * minute, 2 * hour);
            history.events.push_back(test::event(off, PowerEventKind::displayOff));
            history.events.push_back(test::event(from - between(0, 5 * minute), PowerEventKind::displayOn));
        }
        const std::int64_t wake = from + length;
        if (chance(70))
            history.events.push_back(test::event(wake - between(0, 90), PowerEventKind::wake));
        m_charge = std::max<std::int64_t>(5, m_charge - between(0, 4));
        return wake;
    }

    std::mt19937_64 m_random;
    std::int64_t m_charge = 80;
    std::int64_t m_id = 0;
    std::int64_t m_end = 0;
};

// The lists as the store keeps them: every list by time.
void sortByTime(ListedHistory& history)
{
    const auto byTime = [](const auto& a, const auto& b) { return a.ts < b.ts; };
    std::stable_sort(history.events.begin(), history.events.end(), byTime);
    std::stable_sort(history.readingList.begin(), history.readingList.end(), byTime);
}

using test::published;
using test::readingAt;

// Moments of the history's last weeks to take snapshots at: awake, asleep,
// just after waking, and a few days after the history ended.
std::vector<std::int64_t> momentsOf(const ListedHistory& history, std::int64_t end)
{
    std::vector<std::int64_t> moments = {end, end + 3 * day};
    for (const SessionRecord& session : history.sessions) {
        if (!session.darkWake && session.start > end - 20 * day)
            moments.insert(moments.end(), {session.start, session.start + 61, session.last});
    }
    return moments;
}

TEST(RecentWidgetSnapshot, EqualsTheSnapshotOfTheWholeHistory)
{
    const QTimeZone zone("Europe/Berlin");
    int fromRecent = 0;
    int moments = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        RandomHistory random(seed);
        const auto history = random.write(75);
        sortByTime(*history);
        for (const std::int64_t now : momentsOf(*history, random.end())) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(now));
            const CurrentReading current = readingAt(now, 55, zone);
            const WidgetSnapshot whole = Reports(history, zone, true).widgetSnapshot(current, Language::english);
            EXPECT_EQ(published(Reports::widgetSnapshot(history, zone, current, Language::english)),
                      published(whole));
            ++moments;
            if (const auto recent = Reports::recent(history, zone, true, now - 36 * hour - 26 * day)) {
                try {
                    EXPECT_EQ(recent->widgetSnapshot(current, Language::english), whole);
                    ++fromRecent;
                } catch (const Reports::OutOfReach&) {
                }
            }
        }
    }
    // Most snapshots must come from the recent history, or the comparison
    // above would only ever have compared the whole history with itself.
    EXPECT_GT(fromRecent, moments * 3 / 4);
}

TEST(RecentWidgetSnapshot, ReadFromAStoreEqualsTheWholeHistory)
{
    RandomHistory random(42);
    const auto listed = random.write(60);
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    store->transaction([&] {
        for (SessionRecord session : listed->sessions) {
            session.id.reset();
            store->saveSession(session);
        }
        store->addPowerEvents(listed->events);
        for (const ReadingRecord& reading : listed->readingList)
            store->saveReading(reading);
    });

    const QTimeZone zone("America/New_York");
    for (const std::int64_t now : momentsOf(*listed, random.end())) {
        SCOPED_TRACE(now);
        const CurrentReading current = readingAt(now, 40, zone);
        EXPECT_EQ(published(Reports::widgetSnapshot(store, zone, current, Language::arabic)),
                  published(Reports(store, zone, true).widgetSnapshot(current, Language::arabic)));
    }
}

TEST(RecentReports, StartAtAGapNoBlipCanJoinAndRefuseOlderWindows)
{
    auto history = std::make_shared<ListedHistory>();
    const std::int64_t t = historyStart;
    history->sessions = {
        test::session(t, t + 10 * hour, PowerMode::charging, 40, 90),
        // Starts after the horizon, but only 100 s after the one before ended:
        // a blip could join them, so the recent history starts later.
        test::session(t + 10 * hour + 100, t + 11 * hour, PowerMode::onBattery, 90, 85),
        test::session(t + 11 * hour + 300, t + 12 * hour, PowerMode::onBattery, 85, 80),
        test::session(t + 20 * hour, t + 21 * hour, PowerMode::onBattery, 78, 70),
    };
    for (std::size_t i = 0; i < history->sessions.size(); ++i)
        history->sessions[i].id = std::int64_t(i + 1);
    const QTimeZone zone("UTC");

    const std::optional<Reports> recent = Reports::recent(history, zone, true, t + 5 * hour);
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->sessions().size(), 2u);
    EXPECT_EQ(recent->sessions().front().id, 3);
    EXPECT_THROW(recent->awayPeriods(t + 12 * hour, t + 30 * hour), Reports::OutOfReach);
    EXPECT_EQ(recent->awayPeriods(t + 12 * hour + 1, t + 30 * hour),
              test::reportsOf(history, "UTC").awayPeriods(t + 12 * hour + 1, t + 30 * hour));

    // One stay on the charger from before the horizon to now leaves no such gap.
    history->sessions = {test::session(t, t + 30 * day, PowerMode::fullyCharged, 100, 100)};
    EXPECT_FALSE(Reports::recent(history, zone, true, t + 5 * day));
}

TEST(RecentWidgetSnapshot, ANightLongerThanTheRecentHistoryReadsTheWholeHistory)
{
    // Forty days of 08:00 to 22:00 on battery, then eight days asleep: the
    // night's usual drain comes from the three weeks before it, which starts
    // before the recent history does.
    auto history = std::make_shared<ListedHistory>();
    for (std::int64_t d = 0; d < 40; ++d) {
        const std::int64_t morning = historyStart + d * day + 8 * hour;
        history->sessions.push_back(
            test::session(morning, morning + 14 * hour, PowerMode::onBattery, 90 + d % 3, 50));
    }
    const std::int64_t wake = historyStart + 39 * day + 22 * hour + 8 * day;
    history->sessions.push_back(test::session(wake, wake + 2 * hour, PowerMode::onBattery, 45, 40));
    for (std::size_t i = 0; i < history->sessions.size(); ++i)
        history->sessions[i].id = std::int64_t(i + 1);
    const QTimeZone zone("UTC");
    const CurrentReading current = readingAt(wake + 2 * hour, 40, zone);

    const WidgetSnapshot whole = Reports(history, zone, true).widgetSnapshot(current, Language::english);
    ASSERT_TRUE(whole.night);
    EXPECT_EQ(Reports::widgetSnapshot(history, zone, current, Language::english), whole);
    const std::optional<Reports> recent = Reports::recent(history, zone, true, current.ts - 36 * hour - 26 * day);
    ASSERT_TRUE(recent);
    EXPECT_THROW(recent->widgetSnapshot(current, Language::english), Reports::OutOfReach);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
