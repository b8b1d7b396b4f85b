/*
 * Checks Reports::mergingBlips. It sorts sessions by start and then id, and joins same-mode
 * neighbours that overlap or lie under 60 s apart. A short session of another mode between two
 * same-mode neighbours is dropped so that they join. Results are compared as spans, and the merged
 * record is also checked field by field.
 */
#include "ListedHistory.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// A closed session; charges and capacities tell the sessions apart.
SessionRecord session(std::int64_t id, std::int64_t start, std::int64_t end, PowerMode mode = PowerMode::onBattery)
{
    // Charges and capacities fall with the id, so session 9 ends at 81 % and 3991 mAh. Any field
    // of a merged record thus shows which session it came from.
    SessionRecord record = test::session(start, end, mode, 100 - id, 90 - id);
    record.id = id;
    record.startMAh = 5000 - id;
    record.endMAh = 4000 - id;
    return record;
}

struct Span {
    std::int64_t start;
    std::int64_t end;
    friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(const std::vector<SessionRecord>& sessions)
{
    std::vector<Span> result;
    // An open session's span ends at its latest reading.
    for (const auto& s : sessions)
        result.push_back({s.start, s.end.value_or(s.last)});
    return result;
}

// Lets gtest print a Span in failure messages.
void PrintTo(const Span& span, std::ostream* out)
{
    *out << span.start << "–" << span.end;
}

TEST(MergingBlips, JoinsWhatTheRecorderSplit)
{
    constexpr auto battery = PowerMode::onBattery;
    constexpr auto charging = PowerMode::charging;
    struct Case {
        const char* name;
        std::vector<SessionRecord> sessions;
        std::vector<Span> merged;
    };
    // A 59 s gap joins and a 60 s gap doesn't. A blip must last under 60 s with its neighbours
    // under 60 s apart. With equal starts, id 2 comes first, then id 3 joins id 4 across a 30 s
    // gap.
    const Case cases[] = {
        {"gap of 30 s", {session(1, 100, 400), session(2, 430, 900)}, {{100, 900}}},
        {"gap of 59 s", {session(1, 100, 400), session(2, 459, 900)}, {{100, 900}}},
        {"gap of 60 s", {session(1, 100, 400), session(2, 460, 900)}, {{100, 400}, {460, 900}}},
        {"overlap", {session(1, 100, 400), session(2, 350, 900)}, {{100, 900}}},
        {"other mode close by", {session(1, 100, 400), session(2, 410, 900, charging)}, {{100, 400}, {410, 900}}},
        {"20 s blip, neighbours 50 s apart",
         {session(1, 100, 400), session(2, 420, 440, charging), session(3, 450, 900)},
         {{100, 900}}},
        {"20 s blip, neighbours 120 s apart",
         {session(1, 100, 400), session(2, 420, 440, charging), session(3, 520, 900)},
         {{100, 400}, {420, 440}, {520, 900}}},
        {"blip of exactly 60 s stays",
         {session(1, 100, 400), session(2, 410, 470, charging), session(3, 480, 900)},
         {{100, 400}, {410, 470}, {480, 900}}},
        {"blip between sessions of different modes stays",
         {session(1, 100, 400, charging), session(2, 420, 440), session(3, 450, 900, PowerMode::fullyCharged)},
         {{100, 400}, {420, 440}, {450, 900}}},
        {"out of order", {session(2, 430, 900), session(1, 100, 400)}, {{100, 900}}},
        {"equal starts ordered by id",
         {session(3, 100, 200, charging), session(2, 100, 150, battery), session(4, 230, 300, charging)},
         {{100, 150}, {100, 300}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spans(Reports::mergingBlips(c.sessions)), c.merged);
    }
}

TEST(MergingBlips, KeepsTheFirstStartAndTakesTheLastEnd)
{
    // The merged record keeps the first session's id, start and start values. It takes the later
    // one's latest reading, open end, end charge, end capacity and imported flag.
    SessionRecord first = session(7, 100, 400);
    SessionRecord open = session(9, 430, 900);
    open.end.reset();
    open.last = 880;
    open.imported = true;
    const auto merged = Reports::mergingBlips({first, open});
    ASSERT_EQ(merged.size(), 1u);
    SessionRecord expected = first;
    expected.last = 880;
    expected.end.reset();
    expected.endCharge = open.endCharge;
    expected.endMAh = open.endMAh;
    expected.imported = true;
    EXPECT_EQ(merged[0], expected);

    // A dropped blip leaves nothing behind, not even its imported flag.
    SessionRecord blip = session(8, 410, 430, PowerMode::charging);
    blip.imported = true;
    // The blip is dropped whole. Joining 7 and 9 keeps id 7, takes 81 % from session 9, and stays
    // not imported.
    const auto withBlip = Reports::mergingBlips({first, blip, session(9, 450, 900)});
    ASSERT_EQ(withBlip.size(), 1u);
    EXPECT_FALSE(withBlip[0].imported);
    EXPECT_EQ(withBlip[0].id, 7);
    EXPECT_EQ(withBlip[0].endCharge, 81);
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
