/*
 * Checks how the battery store keeps wake requests and sleep blockers, on both kinds of store. A
 * wake request sent again adds no row. A live blocker is keyed by its id and start, and only its
 * end moves forward. A logged blocker extends the logged row of the same holder, type and name
 * whose start is within two seconds, the nearest one first. A range read returns every blocker
 * that overlaps the range, ordered by start and then by insertion.
 */
#include "StoreTestSupport.h"

#include <algorithm>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using quillmere::test::StoreTest;

namespace {

using Source = SleepBlockerRecord::Source;

// Builds a live backupd blocker over the given span. The store's reads are compared against it, so
// its fixed fields must match what the store hands back.
SleepBlockerRecord blocker(std::int64_t start, std::int64_t end, std::optional<QString> onBehalfOf = std::nullopt,
                           QString name = "backup")
{
    return SleepBlockerRecord{.source = Source::live, .holder = "backupd", .onBehalfOf = std::move(onBehalfOf),
                              .type = "PreventUserIdleSystemSleep", .name = std::move(name),
                              .start = start, .end = end};
}

// The record is taken by value, so the caller's copy keeps its own source.
SleepBlockerRecord from(Source source, SleepBlockerRecord record)
{
    record.source = source;
    return record;
}

} // namespace

class WakeRequests : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(WakeRequests);

TEST_P(WakeRequests, AreKeptOnceAndReadByHalfOpenRange)
{
    // The first two share a time and a process but differ in request, so both are kept.
    const std::vector<WakeRequestRecord> requests = {
        {100, "com.apple.backupd", "wake", "backup", 3700},
        {100, "com.apple.backupd", "poweron", std::nullopt, 3700},
        {200, "mdmclient", "wake", std::nullopt, 5000},
    };
    store->addWakeRequests(requests);
    store->addWakeRequests(requests);
    // This has the same time, process and request as requests[0] but another name and end. The
    // count of three and the unchanged requests[0] show that it is dropped, not merged.
    store->addWakeRequests({{100, "com.apple.backupd", "wake", "changed", 9999}});
    EXPECT_EQ(count("wake_requests"), 3);
    auto early = store->wakeRequests(100, 200);
    // The read's order is not checked here, so the requests are sorted by request: "poweron" comes
    // before "wake".
    std::sort(early.begin(), early.end(), [](const auto& a, const auto& b) { return a.request < b.request; });
    EXPECT_EQ(early, (std::vector{requests[1], requests[0]}));
    // Read [101, 201) leaves out time 100 and takes 200, while [100, 200) above left 200 out: the
    // start is inclusive and the end exclusive.
    EXPECT_EQ(store->wakeRequests(101, 201), std::vector{requests[2]});
    EXPECT_TRUE(store->wakeRequests(200, 200).empty());
}

class LiveBlockers : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(LiveBlockers);

TEST_P(LiveBlockers, ExtendTheirRowAndNeverMoveItsEndBack)
{
    // The end goes from 1060 to 1120. The later 1090 would move it back, so it is ignored.
    store->recordLiveBlocker(7, blocker(1000, 1060));
    store->recordLiveBlocker(7, blocker(1000, 1120));
    store->recordLiveBlocker(7, blocker(1000, 1090));
    EXPECT_EQ(store->sleepBlockers(0, 2000), std::vector{blocker(1000, 1120)});
    // The key of a live row is the id and the start joined by '@'.
    const auto key = store->database().queryFirst("SELECT source || ' ' || key FROM sleep_blockers", {},
                                                  [](const Row& row) { return row.string(0); });
    EXPECT_EQ(key, "live 7@1000");
}

TEST_P(LiveBlockers, TakenAgainIsAnotherRowAndHolderTypeNameStartStay)
{
    store->recordLiveBlocker(7, blocker(1000, 1060));
    // The same id with a new start is another key, so it gets a second row.
    store->recordLiveBlocker(7, blocker(1200, 1260));
    auto renamed = blocker(1000, 1300, std::nullopt, "renamed");
    renamed.holder = "someone else";
    // This has the first row's key, but a new holder and name and a later end. Only the end
    // changes, to 1300.
    store->recordLiveBlocker(7, renamed);
    EXPECT_EQ(store->sleepBlockers(0, 2000), (std::vector{blocker(1000, 1300), blocker(1200, 1260)}));
}

TEST_P(LiveBlockers, KeepAKnownOnBehalfOfAndTakeANewOne)
{
    struct Case {
        std::optional<QString> sighting;
        std::optional<QString> stored;
    };
    // A sighting without on-behalf-of keeps the stored one, and a new value replaces it.
    const Case sightings[] = {{"x", "x"}, {std::nullopt, "x"}, {"y", "y"}, {std::nullopt, "y"}};
    std::int64_t end = 1000;
    for (const auto& c : sightings) {
        SCOPED_TRACE(c.sighting.value_or("none").toStdString());
        // The end grows by 60 on each pass, so every sighting extends the same row.
        store->recordLiveBlocker(9, blocker(1000, end += 60, c.sighting));
        EXPECT_EQ(store->sleepBlockers(0, 5000).at(0).onBehalfOf, c.stored);
    }
}

class LoggedBlockers : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(LoggedBlockers);

// A logged blocker starting at 1000 and ending at 1500, recorded over logged
// rows already there: which rows it extends, and whether it adds its own.
TEST_P(LoggedBlockers, MergeWithinTwoSecondsNearestStartFirst)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> starts; // logged rows there before, each ending at start + 100
        std::vector<SleepBlockerRecord> after;
    };
    const auto logged = [](std::int64_t start, std::int64_t end) { return from(Source::log, blocker(start, end)); };
    const Case cases[] = {
        {"none there", {}, {logged(1000, 1500)}},
        {"same start", {1000}, {logged(1000, 1500)}},
        {"2 s later", {1002}, {logged(1002, 1500)}},
        {"2 s earlier", {998}, {logged(998, 1500)}},
        {"3 s later", {1003}, {logged(1000, 1500), logged(1003, 1103)}},
        {"3 s earlier", {997}, {logged(997, 1097), logged(1000, 1500)}},
        {"the nearer of two", {998, 1001}, {logged(998, 1098), logged(1001, 1500)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store lives for the whole loop, so each case starts from an empty table.
        sql("DELETE FROM sleep_blockers");
        for (const auto start : c.starts)
            store->recordLoggedBlocker(logged(start, start + 100));
        // Trace of "the nearer of two": the row at 998 is 2 s away and the row at 1001 is 1 s
        // away. The nearer row, 1001, takes the end 1500, and 998 keeps 1098.
        store->recordLoggedBlocker(logged(1000, 1500));
        EXPECT_EQ(store->sleepBlockers(0, 5000), c.after);
    }
}

TEST_P(LoggedBlockers, OnlyMoveTheEndForward)
{
    auto first = from(Source::log, blocker(1000, 1500));
    store->recordLoggedBlocker(first);
    // An earlier end and a new on-behalf-of change nothing.
    store->recordLoggedBlocker(from(Source::log, blocker(1001, 1200, "x")));
    EXPECT_EQ(store->sleepBlockers(0, 5000), std::vector{first});
    const auto key = store->database().queryFirst("SELECT key FROM sleep_blockers", {},
                                                  [](const Row& row) { return row.string(0); });
    // The key of a logged row is holder, type, name and start joined by '|'.
    EXPECT_EQ(key, "backupd|PreventUserIdleSystemSleep|backup|1000");
}

TEST_P(LoggedBlockers, NeverMergeWithLiveRowsNorOtherAssertions)
{
    store->recordLiveBlocker(51, blocker(1000, 1100));
    // The source field of the record handed in does not decide where it goes.
    store->recordLoggedBlocker(from(Source::live, blocker(1000, 1600)));
    // A blocker with another name starting at 1001 stays its own row, though it is within two
    // seconds.
    store->recordLoggedBlocker(from(Source::log, blocker(1001, 1300, std::nullopt, "another name")));
    EXPECT_EQ(store->sleepBlockers(0, 5000),
              (std::vector{blocker(1000, 1100), from(Source::log, blocker(1000, 1600)),
                           from(Source::log, blocker(1001, 1300, std::nullopt, "another name"))}));
}

class BlockerRanges : public StoreTest {};
QUILLMERE_STORE_TEST_KINDS(BlockerRanges);

TEST_P(BlockerRanges, ReturnEveryBlockerThatOverlapsByStartThenInsertion)
{
    store->recordLiveBlocker(1, blocker(199, 500));
    store->recordLiveBlocker(2, blocker(50, 100));
    store->recordLiveBlocker(3, blocker(200, 300));
    store->recordLiveBlocker(4, blocker(10, 99));
    store->recordLoggedBlocker(from(Source::log, blocker(50, 60)));
    store->recordLoggedBlocker(from(Source::log, blocker(150, 160)));
    // For range [100, 200): 50-100 is kept because it ends at the range's start, and 199-500
    // because it starts inside. 10-99 ended before 100, and 200-300 starts at the exclusive end.
    EXPECT_EQ(store->sleepBlockers(100, 200),
              (std::vector{blocker(50, 100), from(Source::log, blocker(150, 160)), blocker(199, 500)}));
    // All three overlap [50, 61). 50-100 comes before the logged 50-60 because it was inserted
    // first, and 150-160 starts past the end.
    EXPECT_EQ(store->sleepBlockers(50, 61),
              (std::vector{blocker(10, 99), blocker(50, 100), from(Source::log, blocker(50, 60))}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
