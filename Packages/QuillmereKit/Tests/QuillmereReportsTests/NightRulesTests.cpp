/*
 * Tests the static rules Reports builds the night reports from: the top wake cause, the length of
 * a union of time ranges, the median, and whether a time span covers the night in a zone.
 * wallClock turns a local wall-clock text into seconds since 1970, so the cases can be written in
 * local time, clock changes included.
 */
#include "QuillmereReports/Reports.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// Seconds since 1970 of a local wall-clock time "yyyy-MM-ddTHH:mm" in zone.
std::int64_t wallClock(const char* zone, const char* local)
{
    // Only the parsed date and time are kept. The next line reads them again as wall-clock time in
    // the given zone.
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
    return QDateTime(time.date(), time.time(), QTimeZone(zone)).toSecsSinceEpoch();
}

TEST(NightRules, TopCauseIsTheMostFrequentThenTheFirstInTextOrder)
{
    using Causes = std::map<QString, std::int64_t>;
    // An empty map has no top cause. Ties go to the name that comes first in QString order, in
    // which "B" (code point 0x42) comes before "b" (0x62).
    EXPECT_EQ(Reports::topCause({}), std::nullopt);
    EXPECT_EQ(Reports::topCause(Causes{{"wifi", 3}, {"bluetooth", 3}, {"user", 1}}), QStringLiteral("bluetooth"));
    EXPECT_EQ(Reports::topCause(Causes{{"bluetooth", 2}, {"wifi", 3}}), QStringLiteral("wifi"));
    EXPECT_EQ(Reports::topCause(Causes{{"b", 1}, {"B", 1}}), QStringLiteral("B")); // code-point order
}

TEST(NightRules, UnionLengthCountsOverlapsOnce)
{
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    struct Case { const char* name; Ranges ranges; std::int64_t length; };
    // Ranges are merged in any order: [36000, 37800] and [37200, 39000] cover 36000 to 39000,
    // which is 3000. Touching ranges add up to 20, and three ranges with the same start give the
    // longest, 40.
    const Case cases[] = {
        {"none", {}, 0},
        {"one", {{10, 70}}, 60},
        {"overlapping", {{36000, 37800}, {37200, 39000}}, 3000},
        {"out of order", {{37200, 39000}, {36000, 37800}}, 3000},
        {"inside another", {{0, 100}, {20, 30}}, 100},
        {"apart", {{0, 10}, {20, 30}}, 20},
        {"touching", {{0, 10}, {10, 20}}, 20},
        {"same start", {{0, 10}, {0, 40}, {0, 5}}, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reports::unionLength(c.ranges), c.length);
    }
}

TEST(NightRules, MedianTakesTheMeanOfTheMiddleTwo)
{
    struct Case { std::vector<double> values; double median; };
    // The inputs need not be sorted ({5, 1} gives 3), and an empty list gives 0.
    const Case cases[] = {
        {{}, 0}, {{7}, 7}, {{1, 3, 2, 4}, 2.5}, {{1, 2, 3}, 2}, {{0.05, 0.08, 0.1, 0.12, 0.2}, 0.1}, {{5, 1}, 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Reports::median(c.values), c.median);
}

TEST(NightRules, CoversNightAtItsLimits)
{
    struct Case { const char* name; const char* zone; const char* from; const char* to; bool overnight; };
    // Each case matches this rule: the span must spend at least an hour between the local day's
    // start and six hours (in seconds) after it. For example, 23:00 to 01:00 gives an hour and is
    // true, while 00:59 gives 59 minutes and is false. On 2024-09-08 Santiago's day starts at
    // 01:00, so 01:59 is short and 02:00 is enough.
    const Case cases[] = {
        {"an hour after midnight", "Europe/Berlin", "2024-01-10T23:00", "2024-01-11T01:00", true},
        {"a minute short", "Europe/Berlin", "2024-01-10T23:00", "2024-01-11T00:59", false},
        {"the hour before six", "Europe/Berlin", "2024-01-11T05:00", "2024-01-11T09:00", true},
        {"after six", "Europe/Berlin", "2024-01-11T06:00", "2024-01-11T08:00", false},
        {"a day without a midnight crossed", "Europe/Berlin", "2024-01-11T07:00", "2024-01-11T23:00", false},
        {"two days", "Europe/Berlin", "2024-01-10T07:00", "2024-01-12T07:00", true},
        {"the second night only", "Europe/Berlin", "2024-01-10T06:30", "2024-01-11T01:00", true},
        // Six hours after midnight in seconds: 07:00 when the clocks go forward...
        {"clocks forward", "Europe/Berlin", "2024-03-31T06:00", "2024-03-31T08:00", true},
        // ...05:00 when they go back.
        {"clocks back", "Europe/Berlin", "2024-10-27T04:00", "2024-10-27T06:00", true},
        {"clocks back, a minute short", "Europe/Berlin", "2024-10-27T04:01", "2024-10-27T06:00", false},
        // A day whose midnight is skipped starts at 01:00, its early morning ends at 07:00.
        {"midnight skipped", "America/Santiago", "2024-09-08T06:00", "2024-09-08T08:00", true},
        {"midnight skipped, evening before", "America/Santiago", "2024-09-07T22:00", "2024-09-08T01:59", false},
        {"midnight skipped, an hour in", "America/Santiago", "2024-09-07T22:00", "2024-09-08T02:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The zone that bounds the local day is the same one wallClock used for the span.
        const LocalTime time{QTimeZone(c.zone)};
        EXPECT_EQ(Reports::coversNight(wallClock(c.zone, c.from), wallClock(c.zone, c.to), time), c.overnight);
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
