#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmere {
namespace {

using test::ListedHistory;
using test::session;

TEST(Reports, AnEmptyHistoryGivesEmptyLists)
{
    const Reports reports = test::reportsOf(std::make_shared<ListedHistory>());
    EXPECT_TRUE(reports.sessions().empty());
    EXPECT_TRUE(reports.awakeSessions().empty());
    EXPECT_TRUE(reports.powerEvents().empty());
    EXPECT_TRUE(reports.healthChecks().empty());
    EXPECT_TRUE(reports.awayPeriods(0, 100000).empty());
}

TEST(Reports, LoadsTheHistoryOnceAndKeepsDarkWakesOutOfTheAwakeSessions)
{
    auto history = std::make_shared<ListedHistory>();
    SessionRecord dark = session(420, 440, PowerMode::onBattery, 79, 79);
    dark.darkWake = true;
    history->sessions = {session(100, 400, PowerMode::onBattery, 90, 80), dark,
                         session(450, 900, PowerMode::onBattery, 79, 70),
                         session(20000, 30000, PowerMode::onBattery, 60, 50)};
    history->events = {test::event(5000, PowerEventKind::sleep)};
    HealthCheck check;
    check.ts = 1000;
    check.health = 92;
    history->checks = {check};

    const Reports merged(history, QTimeZone("UTC"), true);
    EXPECT_EQ(history->loads, 3);
    EXPECT_EQ(merged.sessions().size(), 4u);
    ASSERT_EQ(merged.awakeSessions().size(), 2u);
    EXPECT_EQ(merged.awakeSessions()[0].end, 900);
    EXPECT_EQ(merged.powerEvents(), history->events);
    EXPECT_EQ(merged.healthChecks(), history->checks);

    // The reports read the loaded lists; only the range queries go back to the history.
    (void)merged.awayPeriods(0, 40000);
    (void)merged.lastNight(40000);
    const Reports copy = merged;
    (void)copy.lastNight(40000);
    EXPECT_EQ(history->loads, 3);

    const Reports unmerged(history, QTimeZone("UTC"), false);
    EXPECT_EQ(unmerged.awakeSessions().size(), 3u);
}

TEST(Reports, PassesTheHistorysErrorOn)
{
    struct FailingHistory : ListedHistory {
        std::vector<HealthCheck> healthChecks() override { throw std::runtime_error("disk I/O error"); }
    };
    try {
        const Reports reports(std::make_shared<FailingHistory>(), QTimeZone("UTC"), true);
        FAIL() << "built reports from a failing history";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk I/O error");
    }
}

} // namespace
} // namespace quillmere
