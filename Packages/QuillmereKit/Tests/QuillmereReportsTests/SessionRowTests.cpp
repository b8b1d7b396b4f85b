/*
 * Checks how sessionRow turns a SessionRecord into a dashboard row. It covers which keys appear
 * for closed and open sessions, local times at +01:00, the charge change, and the duration text.
 */
#include "ListedHistory.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

constexpr std::int64_t hour = 3600;
constexpr std::int64_t morning = 1705305600; // 2024-01-15 08:00 UTC, 09:00 in Berlin

// This is a closed charging session of 7265 s with its id, capacities and imported flag set, so
// every optional key shows. The change is 92 − 35 = 57.
SessionRecord charging()
{
    SessionRecord session = test::session(morning, morning + 2 * hour + 65, PowerMode::charging, 35, 92);
    session.id = 41;
    session.startMAh = 1800;
    session.endMAh = 4600;
    session.imported = true;
    return session;
}

TEST(SessionRow, AClosedSessionWithItsLocalTimesAndLength)
{
    const Reports reports = test::reportsOf(std::make_shared<test::ListedHistory>());
    // Keys come out sorted, end_ts is 1705305600 + 7265, and the duration drops the 5 s once hours
    // are shown.
    EXPECT_EQ(Reports::dashboardEncoder().encode(reports.sessionRow(charging(), std::nullopt)),
              R"({"change":57,"dark_wake":false,"duration":"2h 01m","end_charge":92,"end_mah":4600,)"
              R"("end_ts":1705312865,"ended_at":"2024-01-15T11:01:05+01:00","id":41,"imported":true,)"
              R"("last_at":"2024-01-15T11:01:05+01:00","last_ts":1705312865,"mode":"Charging","start_charge":35,)"
              R"("start_mah":1800,"start_ts":1705305600,"started_at":"2024-01-15T09:00:00+01:00"})");
}

TEST(SessionRow, AnOpenSessionHasNoEndAndFallingChargeIsNegative)
{
    // The session has no end and no start capacity, so end_ts, ended_at, start_mah, end_mah and id
    // are absent. Its 125 s read as "2m 05s", and 79 − 80 gives −1.
    SessionRecord open = SessionRecord::opening(morning, PowerMode::onBattery, true, 80, std::nullopt);
    open.last = morning + 125;
    open.endCharge = 79;
    const Reports reports = test::reportsOf(std::make_shared<test::ListedHistory>());
    EXPECT_EQ(Reports::dashboardEncoder().encode(reports.sessionRow(open, std::nullopt)),
              R"({"change":-1,"dark_wake":true,"duration":"2m 05s","end_charge":79,"imported":false,)"
              R"("last_at":"2024-01-15T09:02:05+01:00","last_ts":1705305725,"mode":"On battery","start_charge":80,)"
              R"("start_ts":1705305600,"started_at":"2024-01-15T09:00:00+01:00"})");
}

TEST(SessionRow, TheLengthRunsToTheGivenTimeElseTheEndElseTheLatestReading)
{
    SessionRecord closed = charging();
    closed.end = closed.last + hour; // ended an hour after its latest reading
    SessionRecord open = charging();
    open.end = std::nullopt;
    struct Case {
        const char* name;
        SessionRecord session;
        std::optional<std::int64_t> until;
        QString duration;
    };
    // The given time wins even when it falls before the session's end. 5 h 59 s shows as "5h 00m",
    // so seconds are cut, not rounded.
    const Case cases[] = {
        {"closed, no time given: its end", closed, std::nullopt, "3h 01m"},
        {"open, no time given: its latest reading", open, std::nullopt, "2h 01m"},
        {"open, until now", open, morning + 5 * hour + 59, "5h 00m"},
        {"closed, the given time wins", closed, morning + 30, "0m 30s"},
    };
    const Reports reports = test::reportsOf(std::make_shared<test::ListedHistory>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reports.sessionRow(c.session, c.until).duration, c.duration);
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
