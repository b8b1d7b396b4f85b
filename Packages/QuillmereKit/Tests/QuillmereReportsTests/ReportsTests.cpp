/*
 * Checks that Reports loads its history when it is built and then answers from the loaded lists. A
 * ListedHistory counts its loads. Dark-wake sessions are kept out of the awake list, and short
 * gaps are merged only when the last constructor flag is true. Errors from a history or a real
 * BatteryStore, thrown in construction or in a later lastNight call, must reach the caller
 * unchanged.
 */
#include "ListedHistory.h"

#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;
using test::session;

// With nothing recorded, every list and even an away-period query over a wide range come back
// empty.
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
    // This is a 20 s dark wake between two battery sessions. Once it is left out, the neighbours
    // at 400 and 450 are 50 s apart, so merging joins them into one awake session that ends at
    // 900.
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
    // Construction costs three loads, and the later checks show that range queries and a copy add
    // none.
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

    // With merging off, the dark wake is still left out but the 50 s gap stays, so three awake
    // sessions remain.
    const Reports unmerged(history, QTimeZone("UTC"), false);
    EXPECT_EQ(unmerged.awakeSessions().size(), 3u);
}

TEST(Reports, PassesTheHistorysErrorOn)
{
    // One of its reads throws, so building the reports must fail with that same exception and
    // message.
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

// Each call builds its own store over a new in-memory database, so the two cases below share no
// rows.
std::shared_ptr<BatteryStore> memoryStore()
{
    return std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
}

// The store's own errors reach the caller unchanged, and no report is made.
TEST(Reports, PassesTheStoresErrorsOn)
{
    const auto unknownEvent = memoryStore();
    // Writes an event kind the store has no PowerEventKind for, straight through SQL, so reading
    // events during construction fails.
    unknownEvent->database().run("INSERT INTO power_events (ts, kind) VALUES (?, ?)",
                                 {SQLValue::integer(100), SQLValue::text(QStringLiteral("Hibernate"))});
    try {
        const Reports reports(unknownEvent, QTimeZone("UTC"), true);
        FAIL() << "built reports over an unreadable event";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unknown event Hibernate"));
    }

    // A night whose wake requests cannot be read has no report.
    const auto noRequests = memoryStore();
    noRequests->saveSession(session(0, 3600, PowerMode::onBattery, 90, 80));
    noRequests->saveSession(session(8 * 3600, 9 * 3600, PowerMode::onBattery, 75, 70));
    const Reports reports(noRequests, QTimeZone("UTC"), true);
    // The table is dropped only after construction, so the error can only come from lastNight
    // reading that night's wake requests.
    noRequests->database().execute("DROP TABLE wake_requests");
    EXPECT_THROW((void)reports.lastNight(9 * 3600), DatabaseError);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
