/*
 * Checks the daily report that Reports builds from a `ListedHistory` filled by hand, over two
 * ordinary 24-hour Berlin days. Each test sets only the lists it needs (sessions, readings, checks
 * or events), builds a `Reports` through `test::reportsOf`, and reads the Monday or Tuesday
 * report. Together they cover an empty day, sleeps that span or swallow a midnight, clipping of a
 * session at midnight, brief checks against notable stretches, the cap of eight told stretches,
 * seconds by mode, the health lookup, dark wakes, and errors from the history's reads reaching the
 * caller.
 */
#include "ListedHistory.h"

#include "QuillmereStorage/DatabaseError.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
using test::session;
constexpr auto battery = PowerMode::onBattery;
constexpr auto charging = PowerMode::charging;
constexpr std::int64_t hour = 3600;

// Monday 2024-03-04 and Tuesday 2024-03-05 in Berlin: ordinary 24-hour days.
const QString mondayText = QStringLiteral("2024-03-04");
const QString tuesdayText = QStringLiteral("2024-03-05");
// The day texts resolve to epoch seconds of local midnight through `LocalTime::bounds`, so the
// tests never hard-code the +01:00 offset; the empty-day encoding shows the two bounds 86400
// apart.
const LocalTime berlin{QTimeZone("Europe/Berlin")};
const std::int64_t monday = berlin.bounds(mondayText).start;
const std::int64_t tuesday = berlin.bounds(tuesdayText).start;

// Sets only time, health and cycles; every other `HealthCheck` field keeps its default.
HealthCheck check(std::int64_t ts, std::int64_t health, std::int64_t cycles)
{
    HealthCheck result;
    result.ts = ts;
    result.health = health;
    result.cycles = cycles;
    return result;
}

TEST(DailyReport, ADayWithNothingRecorded)
{
    // With no records every count and duration is zero and both lists of wakes are empty, yet the
    // summary still carries the date and both day bounds; `sleep_drain` encodes as 0.0 while the
    // other drains encode as integers.
    const DailyReport report = test::reportsOf(std::make_shared<ListedHistory>()).dailyReport(mondayText);
    EXPECT_EQ(Reports::dashboardEncoder().encode(report),
              R"({"apps":[],"away":[],"levels":[],"notable_sessions":[],"sessions":[],)"
              R"("summary":{"awake":"0m 00s","awake_seconds":0,"away":"0m 00s","away_seconds":0,)"
              R"("battery":"0m 00s","battery_seconds":0,"brief_checks":0,"charging":"0m 00s",)"
              R"("charging_seconds":0,"dark_wakes":0,"date":"2024-03-04","day_end_ts":1709593200,)"
              R"("day_start_ts":1709506800,"idle":"0m 00s","idle_seconds":0,"imported":false,)"
              R"("notable_sessions":0,"observed_drain":0,"observed_gain":0,"other_notable_sessions":0,)"
              R"("readings":0,"sessions":0,"sleep_battery_seconds":0,"sleep_drain":0.0,"wake_causes":{}},)"
              R"("version":7,"wakes":[]})");
}

// A 22:00–06:00 sleep belongs to both days it touches, each with its share of
// the time away and of what it cost.
TEST(DailyReport, ASleepAcrossMidnightIsSharedByBothDays)
{
    // The gap runs from 22:00 Monday to 06:00 Tuesday, 8 hours: Monday holds 7200 s and Tuesday
    // 21600 s. On battery the charge falls from 60 to 52, 8 points in 8 hours, so 1 per hour,
    // split as 2 and 6.
    struct Case {
        const char* name;
        PowerMode mode;
        double mondayDrain, tuesdayDrain;
        std::optional<double> perHour;
        std::int64_t mondayBattery, tuesdayBattery;
    };
    const Case cases[] = {
        {"on battery", battery, 2.0, 6.0, 1.0, 7200, 21600},
        {"plugged in", charging, 0.0, 0.0, std::nullopt, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->sessions = {session(monday + 20 * hour, monday + 22 * hour, c.mode, 70, 60),
                             session(tuesday + 6 * hour, tuesday + 7 * hour, c.mode, 52, 50)};
        const Reports reports = test::reportsOf(history);
        const DaySummary first = reports.dailyReport(mondayText).summary;
        const DaySummary second = reports.dailyReport(tuesdayText).summary;
        EXPECT_EQ(first.awaySeconds, 7200);
        EXPECT_EQ(second.awaySeconds, 21600);
        EXPECT_EQ(first.away, QStringLiteral("2h 00m"));
        EXPECT_EQ(first.sleepBatterySeconds, c.mondayBattery);
        EXPECT_EQ(second.sleepBatterySeconds, c.tuesdayBattery);
        EXPECT_EQ(first.sleepDrain, c.mondayDrain);
        EXPECT_EQ(second.sleepDrain, c.tuesdayDrain);
        EXPECT_EQ(first.sleepDrainPerHour, c.perHour);
        EXPECT_EQ(second.sleepDrainPerHour, c.perHour);
        // Both days list the whole period.
        ASSERT_EQ(reports.dailyReport(tuesdayText).away.size(), 1u);
        // The listed away period keeps its full 28800 s on Tuesday, not Tuesday's 21600 s share.
        EXPECT_EQ(reports.dailyReport(tuesdayText).away[0].seconds, 28800);
    }
}

// A day spent wholly asleep still counts its whole length away.
TEST(DailyReport, ADayInsideOneLongSleep)
{
    auto history = std::make_shared<ListedHistory>();
    // The sleep runs from 23:00 Sunday to 02:00 Tuesday, 27 hours, and the charge falls from 90 to
    // 63, 27 points; Monday keeps its 24 hours of that.
    history->sessions = {session(monday - 2 * hour, monday - hour, battery, 90, 90),
                         session(tuesday + 2 * hour, tuesday + 3 * hour, battery, 63, 63)};
    const DaySummary summary = test::reportsOf(history).dailyReport(mondayText).summary;
    EXPECT_EQ(summary.awaySeconds, 86400);
    EXPECT_EQ(summary.sleepBatterySeconds, 86400);
    EXPECT_EQ(summary.sleepDrain, 24.0); // 27 points over 27 hours, 24 of them in the day
    EXPECT_EQ(summary.sleepDrainPerHour, 1.0);
    EXPECT_EQ(summary.awakeSeconds, 0);
}

TEST(DailyReport, AnUnpluggedHourLessASecondHasNoHourlyDrain)
{
    auto history = std::make_shared<ListedHistory>();
    // The gap from 02:00 to 02:59:59 is 3599 s, one short of an hour, so the 2 points lost give no
    // hourly rate.
    history->sessions = {session(monday + hour, monday + 2 * hour, battery, 90, 80),
                         session(monday + 3 * hour - 1, monday + 4 * hour, battery, 78, 70)};
    const DaySummary summary = test::reportsOf(history).dailyReport(mondayText).summary;
    EXPECT_EQ(summary.sleepBatterySeconds, 3599);
    EXPECT_EQ(summary.sleepDrain, 2.0);
    EXPECT_EQ(summary.sleepDrainPerHour, std::nullopt);
}

// A session from 23:00 to 01:00 is told by both days, each with the change of
// its own readings between the clipped ends (dark wakes left out).
TEST(DailyReport, AStretchAcrossMidnightIsClippedToEachDay)
{
    auto history = std::make_shared<ListedHistory>();
    history->sessions = {session(monday + 23 * hour, tuesday + hour, battery, 90, 70)};
    // Ten points is far below the readings around it, so a change that used it would come out at
    // −80 rather than −5.
    ReadingRecord dark = test::reading(monday + 23 * hour + 1800, 10);
    dark.darkWake = true;
    history->readingList = {test::reading(monday + 23 * hour, 90), dark, test::reading(tuesday - 60, 85),
                            test::reading(tuesday + hour, 70)};
    const Reports reports = test::reportsOf(history);

    const DailyReport first = reports.dailyReport(mondayText);
    ASSERT_EQ(first.sessions.size(), 1u);
    EXPECT_EQ(Reports::dashboardEncoder().encode(first.sessions[0]),
              R"({"change":-5,"duration":"1h 00m","duration_seconds":3600,)"
              R"("ended_at":"2024-03-05T00:00:00+01:00","mode":"On battery","started_at":"2024-03-04T23:00:00+01:00"})");
    // Three readings fall on Monday, but the count leaves out the dark wake's, while the lowest
    // charge includes it.
    EXPECT_EQ(first.summary.readings, 2);
    EXPECT_EQ(first.summary.minCharge, 10); // the dark wake's reading counts among the charges
    EXPECT_EQ(first.summary.observedDrain, 5);

    // Tuesday has one reading in the stretch: no change measured, not the session's own 20 points.
    const DailyReport second = reports.dailyReport(tuesdayText);
    ASSERT_EQ(second.sessions.size(), 1u);
    EXPECT_EQ(second.sessions[0].startedAt, QStringLiteral("2024-03-05T00:00:00+01:00"));
    EXPECT_EQ(second.sessions[0].durationSeconds, 3600);
    // Tuesday's only reading is at 01:00, the stretch's clipped end, so no pair of readings exists
    // to measure from.
    EXPECT_EQ(second.sessions[0].change, 0);
}

TEST(DailyReport, ASessionEndingAtMidnightAddsNothingButItsImportedMark)
{
    auto history = std::make_shared<ListedHistory>();
    // The session's overlap with Tuesday is zero seconds long, so it counts as no session there.
    history->sessions = {session(tuesday - hour, tuesday, battery, 90, 80)};
    history->sessions[0].imported = true;
    const DaySummary summary = test::reportsOf(history).dailyReport(tuesdayText).summary;
    EXPECT_EQ(summary.sessions, 0);
    EXPECT_EQ(summary.awakeSeconds, 0);
    EXPECT_TRUE(summary.imported);
}

TEST(DailyReport, BriefChecksAndNotableCandidates)
{
    struct Case { const char* name; std::int64_t seconds; std::int64_t change; bool candidate; };
    // Going by these cases, a stretch shorter than 300 s moving by one point or less is a brief
    // check; 300 s with no change, or 60 s moving by two points either way, makes a candidate.
    // Each session lands in exactly one of the two counts.
    const Case cases[] = {
        {"299 s, −1", 299, -1, false},
        {"300 s, 0", 300, 0, true},
        {"60 s, −2", 60, -2, true},
        {"60 s, +2", 60, 2, true},
        {"60 s, −1", 60, -1, false}, // however it would score, a point in a minute is no stretch to tell
        {"600 s, 0", 600, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->sessions = {session(monday + hour, monday + hour + c.seconds, battery, 80, 80 + c.change)};
        const DailyReport report = test::reportsOf(history).dailyReport(mondayText);
        EXPECT_EQ(report.summary.sessions, 1);
        EXPECT_EQ(report.summary.briefChecks, c.candidate ? 0 : 1);
        EXPECT_EQ(report.summary.notableSessions, c.candidate ? 1 : 0);
    }
}

// Ten candidates: the eight that weigh most are told, in time order, not in
// order of weight; a point of charge weighs a quarter of an hour.
TEST(DailyReport, TheEightWeightiestStretchesInTimeOrder)
{
    auto history = std::make_shared<ListedHistory>();
    // Alternating modes keep the sessions apart; each lasts 10 minutes.
    const std::int64_t changes[] = {0, -3, 2, -1, 5, 0, -2, 1, -4, 3};
    for (int i = 0; i < 10; ++i) {
        const PowerMode mode = i % 2 == 0 ? battery : charging;
        history->sessions.push_back(
            session(monday + (i + 1) * hour, monday + (i + 1) * hour + 600, mode, 50, 50 + changes[i]));
    }
    const DailyReport report = test::reportsOf(history).dailyReport(mondayText);
    EXPECT_EQ(report.summary.sessions, 10);
    EXPECT_EQ(report.summary.notableSessions, 8);
    EXPECT_EQ(report.summary.otherNotableSessions, 2);
    EXPECT_EQ(report.summary.briefChecks, 0);
    // The two without any change (scores 600) are left out; the rest keep their order.
    std::vector<std::int64_t> told;
    for (const auto& item : report.notableSessions)
        told.push_back(item.change);
    // The expected list is the ten changes in time order with the two zeros removed, showing that
    // selection by weight leaves the chronological order intact.
    EXPECT_EQ(told, (std::vector<std::int64_t> {-3, 2, -1, 5, -2, 1, -4, 3}));
}

TEST(DailyReport, SecondsByModeAndTheLongestStretchOnBattery)
{
    auto history = std::make_shared<ListedHistory>();
    // Battery holds 3600 + 3600 = 7200 s, charging 900 + 600 = 1500 s, and `fullyCharged` plus
    // `notCharging` 3600 + 1800 = 5400 s idle.
    history->sessions = {
        session(monday + 1 * hour, monday + 2 * hour, battery, 90, 80),
        session(monday + 3 * hour, monday + 4 * hour, PowerMode::fullyCharged, 100, 100),
        session(monday + 5 * hour, monday + 6 * hour, battery, 80, 75), // as long as the first: the first stays
        session(monday + 7 * hour, monday + 7 * hour + 1800, PowerMode::notCharging, 80, 80),
        session(monday + 8 * hour, monday + 8 * hour + 900, charging, 75, 85),
        session(monday + 9 * hour, monday + 9 * hour + 600, charging, 85, 84),
    };
    const DaySummary summary = test::reportsOf(history).dailyReport(mondayText).summary;
    EXPECT_EQ(summary.batterySeconds, 7200);
    EXPECT_EQ(summary.chargingSeconds, 1500);
    EXPECT_EQ(summary.idleSeconds, 5400);
    EXPECT_EQ(summary.awakeSeconds, 7200 + 1500 + 5400);
    EXPECT_EQ(summary.longestBatteryChange, -10);
    EXPECT_EQ(summary.longestBatterySeconds, 3600);
    EXPECT_EQ(summary.longestBattery, QStringLiteral("1h 00m"));
    // With no readings, drain equals the battery sessions' 10 + 5 points and gain the first
    // charging session's 10; the second charging session's one-point drop adds to neither.
    EXPECT_EQ(summary.observedDrain, 15);
    EXPECT_EQ(summary.observedGain, 10);
    EXPECT_EQ(summary.idle, QStringLiteral("1h 30m"));
}

TEST(DailyReport, HealthOfTheNewestCheckOnOrBeforeTheDay)
{
    struct Case {
        const char* name;
        std::vector<HealthCheck> checks;
        std::optional<std::int64_t> health, cycles;
    };
    // A check ten minutes before Tuesday's midnight belongs to Monday; one a minute after midnight
    // is skipped for the check of the day before; one exactly at Tuesday's midnight is already
    // outside Monday, so no health or cycles are reported.
    const Case cases[] = {
        {"a check late on the day itself", {check(monday - 86400, 97, 10), check(tuesday - 600, 96, 11)}, 96, 11},
        {"the day before", {check(monday - 86400, 97, 10), check(tuesday + 60, 95, 12)}, 97, 10},
        {"only later checks", {check(tuesday, 95, 12)}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->checks = c.checks;
        const DaySummary summary = test::reportsOf(history).dailyReport(mondayText).summary;
        EXPECT_EQ(summary.health, c.health);
        EXPECT_EQ(summary.cycles, c.cycles);
    }
}

TEST(DailyReport, DarkWakesFromTheDaysFirstSecond)
{
    auto history = std::make_shared<ListedHistory>();
    // Events one second before Monday and exactly at Tuesday fall outside the day, so Monday's
    // range includes its start and excludes its end.
    history->events = {test::event(monday - 1, PowerEventKind::darkWake, QStringLiteral("before")),
                       test::event(monday, PowerEventKind::darkWake, QStringLiteral("rtc")),
                       test::event(monday + hour, PowerEventKind::darkWake),
                       test::event(tuesday, PowerEventKind::darkWake, QStringLiteral("after"))};
    const DailyReport report = test::reportsOf(history).dailyReport(mondayText);
    EXPECT_EQ(report.summary.darkWakes, 2);
    // A wake with no cause is counted under "other", while its own mark keeps an empty cause.
    EXPECT_EQ(report.summary.wakeCauses, (std::map<QString, std::int64_t> {{"rtc", 1}, {"other", 1}}));
    EXPECT_EQ(report.wakes, (std::vector<WakeMark> {{monday, QStringLiteral("rtc")}, {monday + hour, std::nullopt}}));
}

// A history whose range queries fail, as a broken database would.
class FailingQueries : public ListedHistory {
public:
    std::vector<ReadingRecord> readings(std::int64_t, std::int64_t) override { throw failure(); }
    bool hasReadings(std::int64_t, std::int64_t) override { throw failure(); }
    std::optional<std::int64_t> firstReadingTime(bool) override { throw failure(); }
    std::vector<SweepRecord> sweeps(std::int64_t, std::int64_t) override { throw failure(); }

private:
    // Built anew for each throw, as an SQLite error carrying the message text.
    static DatabaseError failure() { return DatabaseError::sqlite(QStringLiteral("disk I/O error")); }
};

TEST(DailyReport, TheHistorysErrorsPassThrough)
{
    // Each public query of `Reports` must let the history's `DatabaseError` reach the caller
    // rather than return an empty or partial result.
    const Reports reports = test::reportsOf(std::make_shared<FailingQueries>());
    EXPECT_THROW(reports.dailyReport(mondayText), DatabaseError);
    EXPECT_THROW(reports.appSummary(monday, tuesday, 8), DatabaseError);
    EXPECT_THROW(reports.averageWatts(monday, tuesday, battery), DatabaseError);
    EXPECT_THROW(reports.recordedDays(tuesdayText), DatabaseError);
    EXPECT_THROW(reports.dayCompare(tuesday), DatabaseError);
    EXPECT_THROW(reports.compareSide(monday, tuesday), DatabaseError);
    EXPECT_THROW(reports.nowActivity(monday, tuesday), DatabaseError);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
