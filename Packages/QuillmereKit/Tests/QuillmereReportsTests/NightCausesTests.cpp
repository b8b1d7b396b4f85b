/*
 * Tests how Reports explains a night (by wake source or wake requester), how it finds dark
 * stretches on battery and how it sums the time sleep blockers were held. Each case fills a fresh
 * ListedHistory and reads the answer through test::reportsOf, so no case sees another's records.
 * The helpers build the records: wake requests with a fixed type, log blockers with an optional
 * on-behalf-of process, and an eight-hour AwayPeriod whose dark-wake total and top cause come from
 * its cause counts. Afternoon sets up a battery session with the display going off at 10:00, and
 * tests add the event that ends the stretch.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::event;
using test::ListedHistory;
using test::session;

constexpr std::int64_t hour = 3600;

// The record's last field is set 900 s after ts, so every request spans a quarter of an hour; only
// ts and the process name change between cases.
WakeRequestRecord request(std::int64_t ts, const char* process)
{
    return {ts, QString::fromLatin1(process), QStringLiteral("UserWake"), std::nullopt, ts + 900};
}

// onBehalfOf names the process the time is credited to: in the coreaudiod case below, the
// blocker's 1200 s count for Player, not for coreaudiod.
SleepBlockerRecord blocker(const char* holder, const char* name, std::int64_t start, std::int64_t end,
                           std::optional<QString> onBehalfOf = std::nullopt)
{
    SleepBlockerRecord record;
    record.source = SleepBlockerRecord::Source::log;
    record.holder = QString::fromLatin1(holder);
    record.onBehalfOf = std::move(onBehalfOf);
    record.type = QStringLiteral("PreventUserIdleSystemSleep");
    record.name = QString::fromLatin1(name);
    record.start = start;
    record.end = end;
    return record;
}

// An eight-hour night from 0 with the given dark wakes per cause.
AwayPeriod night(std::map<QString, std::int64_t> causes)
{
    // The night covers [0, 8 h). The case "requests outside the night" shows that requests at -1
    // and at exactly 8 h are left out.
    AwayPeriod period;
    period.fromTs = 0;
    period.toTs = 8 * hour;
    period.seconds = 8 * hour;
    // The total is the sum of all counts, "other" included: {wifi 6, other 4} gives 10 dark wakes.
    for (const auto& [cause, count] : causes)
        period.darkWakes += count;
    // topCause has to run before the next line moves causes into the period, because after the
    // move the local map is empty.
    period.topCause = Reports::topCause(causes);
    period.causes = std::move(causes);
    return period;
}

TEST(NightCauses, WakeSourceWakeRequesterOrUnclear)
{
    using Kind = NightCause::Kind;
    // Three is the smallest number of requests that names a requester: the "two requests are not
    // enough" case gives no cause.
    const std::vector<WakeRequestRecord> threeFromSyncer = {request(100, "Syncer"), request(200, "Syncer"),
                                                            request(300, "Syncer")};
    struct Case {
        const char* name;
        std::map<QString, std::int64_t> causes;
        std::optional<double> usualWakesPerHour;
        std::vector<WakeRequestRecord> requests;
        NightCause cause;
    };
    // Worked rates: 10 wakes over 8 hours is 1.25 per hour. With a usual rate of 1.0 the limit is
    // 1.5 × 1.0 = 1.5, 1.25 does not pass it, and the requester Syncer is named instead. With 0.5
    // the limit is 0.75, so wifi stands. A source must hold more than half of the wakes (5 of 10
    // gives no cause). On equal counts, Alpha wins over Zed with 4 each.
    const Case cases[] = {
        {"wifi behind 6 of 10, no usual rate", {{"wifi", 6}, {"other", 4}}, std::nullopt, threeFromSyncer,
         {Kind::wakeSource, QStringLiteral("wifi"), 6, QStringLiteral("network")}},
        {"1.25 per hour is not above 1.5 × 1.0", {{"wifi", 6}, {"other", 4}}, 1.0, threeFromSyncer,
         {Kind::wakeRequester, QStringLiteral("Syncer"), 3, std::nullopt}},
        {"1.25 per hour is above 1.5 × 0.5", {{"wifi", 6}, {"other", 4}}, 0.5, {},
         {Kind::wakeSource, QStringLiteral("wifi"), 6, QStringLiteral("network")}},
        {"bluetooth behind 6 of 10", {{"bluetooth", 6}, {"user", 4}}, std::nullopt, {},
         {Kind::wakeSource, QStringLiteral("bluetooth"), 6, QStringLiteral("bluetooth")}},
        {"half is not most", {{"bluetooth", 5}, {"other", 5}}, std::nullopt, {}, {}},
        {"other does not count", {{"other", 9}}, std::nullopt, threeFromSyncer,
         {Kind::wakeRequester, QStringLiteral("Syncer"), 3, std::nullopt}},
        {"two requests are not enough", {}, std::nullopt, {request(100, "Syncer"), request(200, "Syncer")}, {}},
        {"system requesters never count", {}, std::nullopt,
         {request(100, "dasd"), request(200, "dasd"), request(300, "dasd"), request(400, "powerd"),
          request(500, "powerd"), request(600, "powerd"), request(700, "powerd")},
         {}},
        {"names compared exactly", {}, std::nullopt,
         {request(100, "DASD"), request(200, "DASD"), request(300, "DASD")},
         {Kind::wakeRequester, QStringLiteral("DASD"), 3, std::nullopt}},
        {"equal counts: the first name", {}, std::nullopt,
         {request(10, "Zed"), request(20, "Alpha"), request(30, "Zed"), request(40, "Alpha"), request(50, "Zed"),
          request(60, "Alpha"), request(70, "Zed"), request(80, "Alpha")},
         {Kind::wakeRequester, QStringLiteral("Alpha"), 4, std::nullopt}},
        {"requests outside the night", {}, std::nullopt,
         {request(-1, "Syncer"), request(100, "Syncer"), request(200, "Syncer"), request(8 * hour, "Syncer")},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->requests = c.requests;
        // An empty NightCause in a case means no cause was found.
        EXPECT_EQ(test::reportsOf(history).cause(night(c.causes), c.usualWakesPerHour), c.cause);
    }
}

// An afternoon on battery from 10:00 to 16:00 (in seconds from 0), the
// display going off at 10:00 and a blocker of the given holders.
struct Afternoon {
    std::shared_ptr<ListedHistory> history = std::make_shared<ListedHistory>();
    Afternoon()
    {
        // The session runs from 9:00 to 16:00, so it covers all of the 8:00–12:00 window that the
        // tests below ask about.
        history->sessions = {session(9 * hour, 16 * hour, PowerMode::onBattery, 90, 60)};
        history->events = {event(10 * hour, PowerEventKind::displayOff)};
    }
};

TEST(NightCauses, DarkStretchesNeedHalfAnHourOnBatteryWithTheDisplayOff)
{
    struct Case {
        const char* name;
        std::vector<PowerEventRecord> events;
        PowerMode mode;
        std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
    };
    constexpr auto off = PowerEventKind::displayOff;
    constexpr auto on = PowerEventKind::displayOn;
    const std::int64_t t = 10 * hour;
    // Each case needs a stretch of at least 1800 s (1799 s gives none). A stretch ends at
    // display-on or sleep, or else at the window's end, which is 12:00 here. Plugged-in time gives
    // no stretch, and neither does an off before the session starts or before the window. Two offs
    // in a row each start a stretch, and both end at the same display-on.
    const Case cases[] = {
        {"on again after 1799 s", {event(t, off), event(t + 1799, on)}, PowerMode::onBattery, {}},
        {"on again after 1800 s", {event(t, off), event(t + 1800, on)}, PowerMode::onBattery, {{t, t + 1800}}},
        {"ended by sleep", {event(t, off), event(t + 2000, PowerEventKind::sleep)}, PowerMode::onBattery,
         {{t, t + 2000}}},
        {"never on again: up to the window's end", {event(t, off)}, PowerMode::onBattery, {{t, 12 * hour}}},
        {"plugged in", {event(t, off), event(t + 3600, on)}, PowerMode::charging, {}},
        {"no session awake then", {event(8 * hour + 1800, off)}, PowerMode::onBattery, {}},
        {"two offs in a row share an end",
         {event(t, off), event(t + 600, off), event(t + 3600, on)}, PowerMode::onBattery,
         {{t, t + 3600}, {t + 600, t + 3600}}},
        {"before the window", {event(7 * hour, off), event(t + 3600, on)}, PowerMode::onBattery, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->sessions = {session(9 * hour, 16 * hour, c.mode, 90, 60)};
        history->events = c.events;
        std::vector<std::pair<std::int64_t, std::int64_t>> found;
        for (const auto& stretch : test::reportsOf(history).darkStretches(8 * hour, 12 * hour)) {
            // Each stretch must report a length that equals its end minus its start.
            EXPECT_EQ(stretch.seconds, stretch.toTs - stretch.fromTs);
            found.emplace_back(stretch.fromTs, stretch.toTs);
        }
        EXPECT_EQ(found, c.stretches);
    }
}

TEST(NightCauses, StretchDrainFromTheReadingsAroundIt)
{
    const std::int64_t t = 10 * hour;
    struct Case { const char* name; std::vector<std::int64_t> readingTimes; std::optional<std::int64_t> drain; };
    // With the display on again at t + 3600, the stretch is [t, t + 3600]. A reading counts if it
    // is at most 120 s before the start: t - 120 is used, but t - 121 is not. A single reading, or
    // none, gives no drain.
    const Case cases[] = {
        {"two minutes before to the end", {t - 120, t + 1000, t + 3600}, 3},
        {"too early to count", {t - 121, t + 3600}, std::nullopt},
        {"one reading", {t + 60}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Afternoon afternoon;
        afternoon.history->events.push_back(event(t + 3600, PowerEventKind::displayOn));
        // Charges count down from 80, one per reading, so readings of the same case never hold
        // equal charges.
        std::int64_t charge = 80;
        for (const std::int64_t ts : c.readingTimes)
            afternoon.history->readingList.push_back(test::reading(ts, charge--));
        // In the three-reading case the last reading is set to 77, so the expected drain of 3 is
        // 80 minus 77, from the first reading to the last.
        if (c.readingTimes.size() == 3)
            afternoon.history->readingList.back().charge = 77;
        const auto stretches = test::reportsOf(afternoon.history).darkStretches(8 * hour, 12 * hour);
        ASSERT_EQ(stretches.size(), 1u);
        EXPECT_EQ(stretches[0].drain, c.drain);
    }
}

TEST(NightCauses, HoldersOfSleepBlockers)
{
    const std::int64_t t = 10 * hour;
    struct Case {
        const char* name;
        std::vector<SleepBlockerRecord> blockers;
        std::vector<DarkStretch::Holder> holders;
    };
    // Time is clipped to [t, t + 3600], and each holder's overlapping blockers count once (1800
    // and 1800 overlapping by 600 give 3000). A holder needs at least 60 s to be listed. Only
    // powerd's blocker whose name says the display is on is dropped, whatever its case. The list
    // is sorted longest first, then by name.
    const Case cases[] = {
        {"overlapping blockers of one app count once",
         {blocker("Player", "Playing", t, t + 1800), blocker("Player", "Playing", t + 1200, t + 3000)},
         {{"Player", 3000}}},
        {"clipped to the range", {blocker("Player", "Playing", t - 600, t + 5000)}, {{"Player", 3600}}},
        {"59 s left out, 60 s listed",
         {blocker("Brief", "x", t + 100, t + 159), blocker("Minute", "x", t + 100, t + 160)},
         {{"Minute", 60}}},
        {"the display's own blocker ignored in any case",
         {blocker("powerd", "Powerd - Display is ON", t, t + 3600),
          blocker("powerd", "DISPLAY IS ON", t, t + 3600)},
         {}},
        {"other blockers of the power daemon count",
         {blocker("powerd", "Prevent sleep while display is dimmed", t, t + 600)},
         {{"powerd", 600}}},
        {"other holders naming the display count", {blocker("Player", "display is on", t, t + 600)},
         {{"Player", 600}}},
        {"held on behalf of another process",
         {blocker("coreaudiod", "audio", t, t + 1200, QStringLiteral("Player")),
          blocker("Player", "Playing", t + 600, t + 1800)},
         {{"Player", 1800}}},
        {"longest first, then by name",
         {blocker("Beta", "x", t, t + 600), blocker("Alpha", "x", t, t + 600), blocker("Gamma", "x", t, t + 900)},
         {{"Gamma", 900}, {"Alpha", 600}, {"Beta", 600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->blockers = c.blockers;
        EXPECT_EQ(test::reportsOf(history).holders(t, t + 3600), c.holders);
    }
}

TEST(NightCauses, AStretchListsItsHolders)
{
    const std::int64_t t = 10 * hour;
    Afternoon afternoon;
    afternoon.history->events.push_back(event(t + 3600, PowerEventKind::displayOn));
    // The blocker runs from t - 300 to t + 4000 but is clipped to the stretch [t, t + 3600], which
    // gives 3600 s.
    afternoon.history->blockers = {blocker("Player", "Playing", t - 300, t + 4000)};
    const auto stretches = test::reportsOf(afternoon.history).darkStretches(8 * hour, 12 * hour);
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_EQ(stretches[0].holders, (std::vector<DarkStretch::Holder>{{"Player", 3600}}));
    // Keys come out in text order. There is no drain key because this stretch has no readings.
    EXPECT_EQ(Reports::dashboardEncoder().encode(stretches[0]),
              R"({"from_ts":36000,"holders":[{"name":"Player","seconds":3600}],"seconds":3600,"to_ts":39600})");
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
