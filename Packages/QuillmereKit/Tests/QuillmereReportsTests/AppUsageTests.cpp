/*
 * Tests two per-app reports over a ListedHistory. appDetails gives each named app seven local days
 * ending on a date, each with its share of sweeps, its CPU and an energy impact. backgroundUsage
 * counts front and behind minutes from each sweep's front app and idle time, takes awake minutes
 * from sleep blockers, and gives busy and energy shares for the window ending at now. The fixtures
 * are a week around the spring-forward day in Berlin and five sweeps an hour before now. A
 * FailingHistory checks that a store error leaves each report, and an empty name list must issue
 * no queries.
 */
#include "ListedHistory.h"

#include "QuillmereReports/ReportJson.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
constexpr std::int64_t day = 86400;
constexpr std::int64_t lastMarchMorning = 1711879200; // 2024-03-31 10:00 UTC, a day of 23 hours in Berlin
constexpr std::int64_t dayBeforeMorning = 1711792800; // 2024-03-30 10:00 UTC

SweepRecord sweep(std::int64_t ts, std::optional<double> energy, std::optional<QString> front = std::nullopt,
                  std::optional<std::int64_t> idle = std::nullopt)
{
    SweepRecord record;
    record.ts = ts;
    record.totalEnergy = energy;
    record.machine.frontApp = std::move(front);
    record.machine.idleSeconds = idle;
    return record;
}

// Samples are always on battery; an absent energy is stored as 0 with the measured flag false.
AppSampleRecord sample(std::int64_t ts, const char* app, double cpu, std::optional<double> energy = std::nullopt)
{
    return AppSampleRecord {ts, PowerMode::onBattery, AppUsage {app, cpu, energy.value_or(0), 0}, energy.has_value()};
}

// Eight sweeps on the last day of March (one of them at 00:30 local time,
// still 30 March in UTC), all measuring energy: "Three" in three of them,
// "Five" in five without an energy figure. Four sweeps the day before, none
// measuring energy, "Three" in one. One sweep just after midnight at the end
// of the day, which belongs to April.
std::shared_ptr<ListedHistory> lastWeekOfMarch()
{
    auto history = std::make_shared<ListedHistory>();
    for (std::int64_t k = 0; k < 4; ++k)
        history->sweepList.push_back(sweep(dayBeforeMorning + k * 60, std::nullopt));
    history->samples.push_back(sample(dayBeforeMorning, "Three", 10, 9));

    // The first time is 37800 s (10.5 h) before lastMarchMorning, which is 23:30 UTC on 30 March.
    const std::int64_t todayTimes[] = {1711841400, lastMarchMorning, lastMarchMorning + 60, lastMarchMorning + 120,
                                       lastMarchMorning + 180, lastMarchMorning + 240, lastMarchMorning + 300,
                                       lastMarchMorning + 360};
    for (std::size_t k = 0; k < 8; ++k) {
        const std::int64_t ts = todayTimes[k];
        history->sweepList.push_back(sweep(ts, 50));
        // k < 3 puts Three in the first three sweeps, each with energy 4; k < 5 puts Five in five
        // sweeps, without energy.
        if (k < 3)
            history->samples.push_back(sample(ts, "Three", 10, 4));
        if (k < 5)
            history->samples.push_back(sample(ts, "Five", 8));
    }
    history->sweepList.push_back(sweep(1711922400, 50)); // 2024-04-01 00:00 in Berlin
    history->samples.push_back(sample(1711922400, "Three", 99, 99));
    // Both lists end in rising timestamp order.
    std::sort(history->sweepList.begin(), history->sweepList.end(),
              [](const auto& a, const auto& b) { return a.ts < b.ts; });
    std::sort(history->samples.begin(), history->samples.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
    return history;
}

TEST(AppDetails, SevenLocalDaysPerApp)
{
    // Days follow Berlin time. The 23:30 UTC sweep falls on 31 March locally, making that day's
    // eight. The sweep at 22:00 UTC on 31 March opens 1 April, so its 99 figures are left out.
    const Reports reports = test::reportsOf(lastWeekOfMarch(), "Europe/Berlin");
    // Absent gets a row although it has no samples.
    const std::map<QString, AppDetail> details = reports.appDetails({"Three", "Five", "Absent"}, "2024-03-31");
    ASSERT_EQ(details.size(), 3u);

    // The five quiet days have no sweeps at all and so no impact key. On 30 March Three is in 1 of
    // 4 sweeps, which is 25 %, with CPU 10 / 4 = 2.5.
    const std::string quietDays = R"({"active":0,"cpu":0.0,"date":"2024-03-25","sweeps":0},)"
                                  R"({"active":0,"cpu":0.0,"date":"2024-03-26","sweeps":0},)"
                                  R"({"active":0,"cpu":0.0,"date":"2024-03-27","sweeps":0},)"
                                  R"({"active":0,"cpu":0.0,"date":"2024-03-28","sweeps":0},)"
                                  R"({"active":0,"cpu":0.0,"date":"2024-03-29","sweeps":0},)";
    // 3 of 8 sweeps is 37.5 %, which goes to the even 38; CPU 30 over 8 sweeps is 3.75, which goes to 3.8.
    // The day before measured no energy, so the app's own energy there gives no impact.
    EXPECT_EQ(Reports::dashboardEncoder().encode(details.at("Three")),
              R"({"days":[)" + quietDays + R"({"active":25,"cpu":2.5,"date":"2024-03-30","sweeps":4},)"
              R"({"active":38,"cpu":3.8,"date":"2024-03-31","impact":1.5,"sweeps":8}]})");
    // 5 of 8 is 62.5 %, which goes to the even 62; no energy figure of its own is an impact of 0.
    EXPECT_EQ(Reports::dashboardEncoder().encode(details.at("Five").days.back()),
              R"({"active":62,"cpu":5.0,"date":"2024-03-31","impact":0.0,"sweeps":8})");
    // sweeps counts the day's sweeps whatever the app. impact appears only on a day whose sweeps
    // measured energy, and it is 0 for an app without samples.
    EXPECT_EQ(Reports::dashboardEncoder().encode(details.at("Absent")),
              R"({"days":[)" + quietDays + R"({"active":0,"cpu":0.0,"date":"2024-03-30","sweeps":4},)"
              R"({"active":0,"cpu":0.0,"date":"2024-03-31","impact":0.0,"sweeps":8}]})");
}

TEST(AppDetails, NoNamesNoQueriesAndEachNameOnce)
{
    const auto history = lastWeekOfMarch();
    const Reports reports = test::reportsOf(history, "Europe/Berlin");
    EXPECT_TRUE(reports.appDetails({}, "2024-03-31").empty());
    // An empty name list returns before the history is asked anything.
    EXPECT_EQ(history->queries, 0);

    // A repeated name yields one map entry, encoded the same as asking once.
    const std::map<QString, AppDetail> twice = reports.appDetails({"Three", "Three"}, "2024-03-31");
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.at("Three").days.size(), 7u);
    EXPECT_EQ(Reports::dashboardEncoder().encode(ReportJson::members(twice)),
              Reports::dashboardEncoder().encode(ReportJson::members(reports.appDetails({"Three"}, "2024-03-31"))));
}

TEST(AppDetails, AStoreErrorEndsTheReport)
{
    using Query = test::FailingHistory::Query;
    // Each query in turn throws, and the DatabaseError passes out of appDetails.
    for (const Query query : {Query::sweeps, Query::samples}) {
        SCOPED_TRACE(int(query));
        const auto history = std::make_shared<test::FailingHistory>(query);
        EXPECT_THROW(test::reportsOf(history).appDetails({"Mail"}, "2024-03-31"), DatabaseError);
    }
}

// now is 200 whole days past the epoch; windowStart is seven days before it, where the blocker
// cases below start counting.
constexpr std::int64_t now = 200 * day;
constexpr std::int64_t windowStart = now - 7 * day;

SleepBlockerRecord blocker(const char* holder, std::int64_t start, std::int64_t end,
                           std::optional<QString> onBehalfOf = std::nullopt)
{
    SleepBlockerRecord record;
    record.holder = holder;
    record.onBehalfOf = std::move(onBehalfOf);
    record.type = QStringLiteral("PreventUserIdleSystemSleep");
    record.start = start;
    record.end = end;
    return record;
}

// Five sweeps a minute apart: the user active in the editor, idle for 120 s
// in it, its idle time unknown, no front app known, and active in mail.
std::shared_ptr<ListedHistory> fiveSweeps()
{
    auto history = std::make_shared<ListedHistory>();
    const std::int64_t t = now - 3600;
    history->sweepList = {sweep(t, 10, "Editor", 119), sweep(t + 60, 10, "Editor", 120),
                          sweep(t + 120, std::nullopt, "Editor"), sweep(t + 180, 20), sweep(t + 240, 0, "Mail", 5)};
    for (std::int64_t k = 0; k < 5; ++k)
        history->samples.push_back(sample(t + k * 60, "Editor", 10, k == 2 ? std::nullopt : std::optional(4.0)));
    for (const std::int64_t k : {0, 1, 3})
        history->samples.push_back(sample(t + k * 60, "Sync", 1, 2));
    return history;
}

std::string encoded(const std::vector<BackgroundUsage>& rows)
{
    return Reports::dashboardEncoder().encode(rows);
}

TEST(BackgroundUsage, FrontAndBehindFromTheSweepsFrontApp)
{
    const auto history = fiveSweeps();
    const std::vector<BackgroundUsage> rows =
        test::reportsOf(history, "UTC").backgroundUsage({"Editor", "Sync", "Mail"}, now);
    // The editor was in front with the user active once (idle 119 s); idle
    // 120 s, an unknown idle time and mail in front make it behind.
    // Sync is behind whenever a front app is known; mail never ran.
    const std::string since = std::to_string(now - 3600);
    // Busy share is the sweeps an app ran in over all five: Editor 5/5 = 100 and Sync 3/5 = 60.
    // Energy share is its energy over the sweeps' total 10 + 10 + 20 + 0 = 40: Editor 4 × 4 = 16
    // gives 40 and Sync 2 × 3 = 6 gives 15. watched_since is the first sweep, an hour before now.
    EXPECT_EQ(encoded(rows),
              R"([{"app":"Editor","awake_minutes":0,"behind_minutes":3,"busy_share":100.0,"energy_share":40.0,)"
              R"("front_minutes":1,"watched_since":)" + since + R"(},)"
              R"({"app":"Sync","awake_minutes":0,"behind_minutes":2,"busy_share":60.0,"energy_share":15.0,)"
              R"("front_minutes":0,"watched_since":)" + since + R"(},)"
              R"({"app":"Mail","awake_minutes":0,"behind_minutes":0,"busy_share":0.0,"energy_share":0.0,)"
              R"("front_minutes":1,"watched_since":)" + since + R"(}])");
}

TEST(BackgroundUsage, WithoutFrontAppsOrEnergy)
{
    auto history = std::make_shared<ListedHistory>();
    history->sweepList = {sweep(now - 120, std::nullopt), sweep(now - 60, 0)};
    history->samples = {sample(now - 60, "Sync", 1, 3)};
    // Sync ran in 1 of 2 sweeps, which is 50 %. No sweep knew a front app and the measured total
    // is 0, so front_minutes, watched_since and energy_share are left out.
    EXPECT_EQ(encoded(test::reportsOf(history, "UTC").backgroundUsage({"Sync"}, now)),
              R"([{"app":"Sync","awake_minutes":0,"behind_minutes":0,"busy_share":50.0}])");

    // With no sweeps at all, the busy share is still written, as 0.0.
    EXPECT_EQ(encoded(test::reportsOf(std::make_shared<ListedHistory>(), "UTC").backgroundUsage({"Sync"}, now)),
              R"([{"app":"Sync","awake_minutes":0,"behind_minutes":0,"busy_share":0.0}])");
}

TEST(BackgroundUsage, AwakeMinutesFromBlockersClippedToTheWindow)
{
    // ten is ten hours before now, well inside the seven-day window.
    constexpr std::int64_t ten = now - 10 * 3600;
    struct Case {
        const char* name;
        std::vector<SleepBlockerRecord> blockers;
        std::int64_t backup;
        std::int64_t helper;
    };
    // Minutes are whole seconds divided by 60, rounded down. The overlapping 0–1800 and 900–2700
    // join into 2700 s, which is 45 minutes. 600 s clipped at now or at windowStart gives 10.
    const Case cases[] = {
        {"overlaps count once", {blocker("Backup", ten, ten + 1800), blocker("Backup", ten + 900, ten + 2700)}, 45, 0},
        {"held on behalf of another: both", {blocker("Helper", ten, ten + 1200, "Backup")}, 20, 20},
        {"held on its own behalf: once", {blocker("Backup", ten, ten + 1200, "Backup")}, 20, 0},
        {"counts up to now only", {blocker("Backup", now - 600, now + 3600)}, 10, 0},
        {"counts from the window's start only", {blocker("Backup", windowStart - 3600, windowStart + 600)}, 10, 0},
        {"119 seconds are one minute", {blocker("Backup", ten, ten + 119)}, 1, 0},
        {"a blocker stored the wrong way round is nothing", {blocker("Backup", ten + 600, ten)}, 0, 0},
        {"a blocker starting at now is nothing", {blocker("Backup", now, now + 600)}, 0, 0},
        {"unlisted holders are left out", {blocker("Other", ten, ten + 1200)}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = std::make_shared<ListedHistory>();
        history->blockers = c.blockers;
        const std::vector<BackgroundUsage> rows =
            test::reportsOf(history, "UTC").backgroundUsage({"Backup", "Helper"}, now);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].awakeMinutes, c.backup);
        EXPECT_EQ(rows[1].awakeMinutes, c.helper);
    }
}

TEST(BackgroundUsage, RowsInTheOrderGivenWithoutQueriesForNoNames)
{
    const auto history = fiveSweeps();
    const Reports reports = test::reportsOf(history, "UTC");
    EXPECT_TRUE(reports.backgroundUsage({}, now).empty());
    EXPECT_EQ(history->queries, 0);

    // Unlike appDetails, a repeated name gives a repeated, equal row, in the order asked.
    const std::vector<BackgroundUsage> rows = reports.backgroundUsage({"Sync", "Editor", "Sync"}, now);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].app, "Sync");
    EXPECT_EQ(rows[1].app, "Editor");
    EXPECT_EQ(rows[2], rows[0]);
    // Sync is behind in the first two sweeps, with Editor in front; at t + 180 no front app is
    // known.
    EXPECT_EQ(rows[0].behindMinutes, 2);
}

TEST(BackgroundUsage, AStoreErrorEndsTheReport)
{
    using Query = test::FailingHistory::Query;
    // Blockers are queried too here, for the awake minutes.
    for (const Query query : {Query::sweeps, Query::samples, Query::blockers}) {
        SCOPED_TRACE(int(query));
        const auto history = std::make_shared<test::FailingHistory>(query);
        EXPECT_THROW(test::reportsOf(history).backgroundUsage({"Mail"}, now), DatabaseError);
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
