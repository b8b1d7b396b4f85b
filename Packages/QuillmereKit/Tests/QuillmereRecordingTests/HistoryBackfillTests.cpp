/*
 * Tests HistoryBackfill, which rebuilds closed sessions and their readings from a sequence of
 * wake, sleep and charge-level events. rebuild cuts the events into awake stretches, segments
 * splits a stretch into runs of one power state, and each run gets a mode from its first and last
 * charge. The tests check each step separately, then the fields of the finished records. Compact
 * text forms of the results keep each expected result to one string.
 */
#include "QuillmereRecording/HistoryBackfill.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

using namespace quillmere;
using namespace quillmere::HistoryBackfill;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Helpers for a point read on battery or on the adapter, at a given time and charge.
Point battery(std::int64_t ts, std::int64_t charge)
{
    return Point{.ts = ts, .charge = charge, .onBattery = true};
}

Point adapter(std::int64_t ts, std::int64_t charge)
{
    return Point{.ts = ts, .charge = charge, .onBattery = false};
}

// A rebuilt session in one line, "start-last mode startCharge>endCharge", then
// its readings as "ts:charge"; the rest of every record is checked once, below.
std::string shown(const std::vector<Rebuilt>& rebuilt)
{
    std::ostringstream out;
    for (const Rebuilt& pair : rebuilt) {
        const SessionRecord& s = pair.session;
        out << s.start << '-' << s.last << ' ' << rawWord(s.mode).toStdString() << ' ' << s.startCharge << '>'
            << s.endCharge << " [";
        for (const ReadingRecord& r : pair.readings)
            out << ' ' << r.ts << ':' << r.charge;
        out << " ]\n";
    }
    return out.str();
}

// Prints runs as "[ ts:charge ... ]" groups, each point marked b on battery or a on the adapter.
std::string shown(const std::vector<std::vector<Point>> & runs)
{
    std::ostringstream out;
    for (const auto& run : runs) {
        out << '[';
        for (const Point& p : run)
            out << ' ' << p.ts << ':' << p.charge << (p.onBattery ? 'b' : 'a');
        out << " ]";
    }
    return out.str();
}

} // namespace

TEST(HistoryBackfill, AwakeStretchesBecomeSessions)
{
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::optional<Point> awakeAt;
        std::string rebuilt;
    };
    // Traces with cutoff 5000: a stretch still awake at the end closes at 4999 with its last
    // charge repeated. An awake event without a point waits for the first level to open the
    // stretch. An asleep event without a point closes the stretch at its last point. Levels
    // outside a stretch are dropped, and a stretch of a single point makes no session.
    const Case cases[] = {
        {"wake, level, sleep",
         {Event::awake(battery(1000, 50)), Event::level(battery(1600, 45)), Event::asleep(battery(2000, 44))},
         std::nullopt,
         "1000-2000 battery 50>44 [ 1000:50 1600:45 2000:44 ]\n"},
        {"wake and sleep without a state", {Event::awake(std::nullopt), Event::asleep(std::nullopt)}, std::nullopt, ""},
        {"still awake at the cutoff: the last state repeats just before it",
         {Event::awake(battery(1000, 20))},
         std::nullopt,
         "1000-4999 battery 20>20 [ 1000:20 4999:20 ]\n"},
        {"a boot, then the first level tells the state",
         {Event::awake(std::nullopt), Event::level(battery(1200, 70)), Event::asleep(battery(1800, 68))},
         std::nullopt,
         "1200-1800 battery 70>68 [ 1200:70 1800:68 ]\n"},
        {"a dark wake ends the stretch without a point",
         {Event::awake(battery(1000, 50)), Event::level(battery(1500, 48)), Event::asleep(std::nullopt),
          Event::level(battery(1700, 47))},
         std::nullopt,
         "1000-1500 battery 50>48 [ 1000:50 1500:48 ]\n"},
        {"levels while asleep are ignored",
         {Event::asleep(battery(900, 60)), Event::level(adapter(1000, 61)), Event::awake(adapter(1100, 62)),
          Event::asleep(adapter(1400, 70))},
         std::nullopt,
         "1100-1400 charging 62>70 [ 1100:62 1400:70 ]\n"},
        {"known awake at the start", {Event::level(battery(1300, 40))}, battery(1000, 42),
         "1000-4999 battery 42>40 [ 1000:42 1300:40 4999:40 ]\n"},
        {"a wake after a single point starts anew",
         {Event::awake(battery(1000, 50)), Event::awake(adapter(2000, 30)), Event::asleep(adapter(2600, 35))},
         std::nullopt,
         "2000-2600 charging 30>35 [ 2000:30 2600:35 ]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 5000 is the cutoff; awakeAt, when set, opens a stretch at that point before the first
        // event.
        EXPECT_EQ(shown(rebuild(c.events, c.awakeAt, 5000)), c.rebuilt);
    }
}

TEST(HistoryBackfill, RunsOfOnePowerState)
{
    struct Case {
        const char* name;
        std::vector<Point> stretch;
        std::string segments;
    };
    // Tolerance of one: a rise of 1 on battery or a fall of 1 on the adapter stays in the run. A
    // move of two the other way is read as a hidden state change, giving a one-point run at each
    // end and a two-point bridge run of the other state between them. At a real state change, the
    // old run extends to the first point of the new state, relabelled with the old state.
    const Case cases[] = {
        {"no points", {}, ""},
        {"on battery the charge may rise by one", {battery(1000, 50), battery(1500, 51), battery(2000, 49)},
         "[ 1000:50b 1500:51b 2000:49b ]"},
        {"on the adapter it may fall by one", {adapter(1000, 80), adapter(1500, 79), adapter(2000, 85)},
         "[ 1000:80a 1500:79a 2000:85a ]"},
        {"rising by two on battery: charged in between",
         {battery(1000, 40), battery(2000, 42)},
         "[ 1000:40b ][ 1000:40a 2000:42a ][ 2000:42b ]"},
        {"falling by two on the adapter: on battery in between",
         {adapter(1000, 80), adapter(2000, 78)},
         "[ 1000:80a ][ 1000:80b 2000:78b ][ 2000:78a ]"},
        {"unplugged: the run on the adapter reaches the change",
         {battery(1000, 50), battery(1500, 49), adapter(2000, 48), adapter(3000, 60)},
         "[ 1000:50b 1500:49b 2000:48b ][ 2000:48a 3000:60a ]"},
        {"two points at one time: the later one in the stretch wins",
         {battery(1000, 50), battery(1500, 47), battery(1500, 46), battery(2000, 45)},
         "[ 1000:50b 1500:46b 2000:45b ]"},
        {"out of time order: sorted",
         {battery(2000, 45), battery(1000, 50)},
         "[ 1000:50b 2000:45b ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(segments(c.stretch)), c.segments);
    }
}

TEST(HistoryBackfill, ModesFromTheChargeLevels)
{
    struct Case {
        const char* name;
        Point first;
        Point last;
        PowerMode mode;
    };
    // Battery points always give onBattery, even when up by one. On the adapter, 100 to 100 is
    // fullyCharged, any rise (99 to 100 too) is charging, and no change below 100 or a fall of one
    // is notCharging.
    const Case cases[] = {
        {"on battery", battery(1000, 60), battery(2000, 55), PowerMode::onBattery},
        {"on battery, one up", battery(1000, 60), battery(2000, 61), PowerMode::onBattery},
        {"adapter, 100 to 100", adapter(1000, 100), adapter(2000, 100), PowerMode::fullyCharged},
        {"adapter, 95 to 95", adapter(1000, 95), adapter(2000, 95), PowerMode::notCharging},
        {"adapter, 95 to 97", adapter(1000, 95), adapter(2000, 97), PowerMode::charging},
        {"adapter, 97 to 96", adapter(1000, 97), adapter(2000, 96), PowerMode::notCharging},
        {"adapter, 99 to 100", adapter(1000, 99), adapter(2000, 100), PowerMode::charging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rebuilt = rebuild({Event::awake(c.first), Event::asleep(c.last)}, std::nullopt, 5000);
        ASSERT_EQ(rebuilt.size(), 1u);
        EXPECT_EQ(rebuilt[0].session.mode, c.mode);
        // Each reading must carry the session's mode.
        for (const ReadingRecord& reading : rebuilt[0].readings)
            EXPECT_EQ(reading.mode, c.mode);
    }
}

TEST(HistoryBackfill, ABridgeIsTheOnlySessionOfSinglePointRuns)
{
    // On battery at 40 %, then on battery at 80 %: it must have charged in
    // between; the single points on either side make nothing.
    const auto rebuilt =
        rebuild({Event::awake(battery(1000, 40)), Event::asleep(battery(2000, 80))}, std::nullopt, 5000);
    // The segments would be [40b] [40a 80a] [80b]; one-point runs make nothing, so only the bridge
    // becomes a session, charging from 40 to 80.
    EXPECT_EQ(shown(rebuilt), "1000-2000 charging 40>80 [ 1000:40 2000:80 ]\n");
}

TEST(HistoryBackfill, RebuiltRecordsAreClosedImportedAndBare)
{
    const auto rebuilt = rebuild({Event::awake(adapter(1000, 30)), Event::level(adapter(1500, 45)),
                                  Event::asleep(adapter(2000, 60))},
                                 std::nullopt, 5000);
    ASSERT_EQ(rebuilt.size(), 1u);
    // Rebuilt sessions have no id, an end equal to last, no dark wake and no mAh values, and are
    // marked imported.
    const SessionRecord expected{
        .id = std::nullopt,
        .start = 1000,
        .last = 2000,
        .end = 2000,
        .mode = PowerMode::charging,
        .darkWake = false,
        .startCharge = 30,
        .endCharge = 60,
        .startMAh = std::nullopt,
        .endMAh = std::nullopt,
        .imported = true,
    };
    EXPECT_EQ(rebuilt[0].session, expected);
    // Only ts, charge and mode are given here and imported is set next; every other field must
    // keep its default for the reading to compare equal.
    ReadingRecord middle{.ts = 1500, .charge = 45, .mode = PowerMode::charging};
    middle.imported = true;
    ASSERT_EQ(rebuilt[0].readings.size(), 3u);
    EXPECT_EQ(rebuilt[0].readings[1], middle);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
