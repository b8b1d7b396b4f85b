/*
 * Tests of the record types and of the rules for stored words. They check that a session opened at
 * one reading starts and ends at that reading, and that app usage is coded as JSON with exactly
 * four typed keys. They also cover how integers in the meta table are read, how the
 * within-an-interval test treats extreme or backward times, and that each meta key and
 * sleep-blocker source maps to its one word and back.
 */
#include "QuillmereStorage/AppUsage.h"
#include "QuillmereStorage/MetaKey.h"
#include "QuillmereStorage/SessionRecord.h"
#include "QuillmereStorage/SleepBlockerRecord.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>


using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(SessionRecord, OpensAtOneReading)
{
    const auto session = SessionRecord::opening(1000, PowerMode::charging, true, 42, 3100);
    // The opening reading fills both ends: start 1000 gives last 1000, and charge 42 and capacity
    // 3100 are both start and end values, while end and id stay unset.
    EXPECT_EQ(session, (SessionRecord{.id = std::nullopt,
                                      .start = 1000,
                                      .last = 1000,
                                      .end = std::nullopt,
                                      .mode = PowerMode::charging,
                                      .darkWake = true,
                                      .startCharge = 42,
                                      .endCharge = 42,
                                      .startMAh = 3100,
                                      .endMAh = 3100,
                                      .imported = false}));
    // Without a capacity reading, both the start and end capacities stay empty.
    const auto withoutCapacity = SessionRecord::opening(5, PowerMode::onBattery, false, 80, std::nullopt);
    EXPECT_FALSE(withoutCapacity.startMAh);
    EXPECT_FALSE(withoutCapacity.endMAh);
}

TEST(AppUsage, CodesExactlyItsFourKeys)
{
    const AppUsage mail{"Mail", 1.5, 2, 0};
    const auto json = nlohmann::json(mail);
    EXPECT_EQ(json, nlohmann::json::parse(R"({"app":"Mail","cpu":1.5,"energy":2.0,"gpu":0.0})"));
    EXPECT_EQ(json.get<AppUsage>(), mail);
    // Decoding ignores an unknown key and takes the integer literals 2 and 0 for the numeric
    // fields.
    EXPECT_EQ(nlohmann::json::parse(R"({"app":"Mail","cpu":1.5,"energy":2,"gpu":0,"extra":true})").get<AppUsage>(),
              mail);
}

TEST(AppUsage, DecodingNeedsEveryKeyWithItsType)
{
    // Each text lacks one key, has a null or wrongly typed value, or is an array instead of an
    // object.
    const char* broken[] = {
        R"({"app":"Mail","cpu":1.5,"energy":2})",
        R"({"cpu":1.5,"energy":2,"gpu":0})",
        R"({"app":"Mail","energy":2,"gpu":0})",
        R"({"app":"Mail","cpu":1.5,"gpu":0})",
        R"({"app":"Mail","cpu":1.5,"energy":2,"gpu":null})",
        R"({"app":"Mail","cpu":"1.5","energy":2,"gpu":0})",
        R"({"app":7,"cpu":1.5,"energy":2,"gpu":0})",
        R"(["Mail",1.5,2,0])",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // Each broken text must throw DecodingError rather than yield a default value.
        EXPECT_THROW(nlohmann::json::parse(text).get<AppUsage>(), DecodingError);
    }
}

// Every integer marker of the meta table is read by the same rule.
TEST(StoredWords, MetaIntegers)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // Only an optional single sign and ASCII digits within the int64 range are accepted, so one
    // past the maximum, blanks, decimals, hex and the empty string give no value.
    const Case cases[] = {
        {"1800", 1800},
        {"+1800", 1800},
        {"-1800", -1800},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12.5", std::nullopt},
        {"0x10", std::nullopt},
        {"\u0661", std::nullopt}, // an Arabic-Indic one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(metaInteger(QString::fromUtf8(c.text)), c.value);
    }
}

// Whether less than an interval passed, for any stored time however far off.
TEST(StoredWords, IsWithinNeverOverflows)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t since;
        std::int64_t now;
        bool within;
    };
    // With an interval of 1800, 1799 seconds is within and 1800 is not, so the bound is exclusive.
    // A since later than now counts as within. The extreme cases would overflow a plain now minus
    // since.
    const Case cases[] = {
        {"1799 s", 1000, 2799, true},
        {"1800 s", 1000, 2800, false},
        {"a clock that went back", 5000, 1000, true},
        {"the earliest time", lowest, 1'700'000'000, false},
        {"the earliest to the latest", lowest, highest, false},
        {"the latest time", highest, 1'700'000'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWithin(c.since, c.now, 1800), c.within);
    }
}

TEST(StoredWords, MetaKeysAndBlockerSources)
{
    const std::pair<MetaKey, const char*> keys[] = {
        {MetaKey::powerLogReadAt, "power_log"},     {MetaKey::backfillCutoff, "backfill"},
        {MetaKey::upkeepDay, "upkeep"},             {MetaKey::lowBatteryAlert, "low_alert"},
        {MetaKey::highDrawAlertAt, "high_draw_alert"}, {MetaKey::legacyImport, "legacy_import"},
        {MetaKey::updateCheckedAt, "update_check"}, {MetaKey::updateAnnounced, "update_announced"},
        {MetaKey::nightReported, "night_reported"}, {MetaKey::historyRewritten, "rewritten"},
        {MetaKey::historyGeneration, "generation"},
    };
    // Failing here means a meta key was added without its word in this table.
    ASSERT_EQ(std::size(keys), allMetaKeys.size());
    for (const auto& [key, word] : keys)
        EXPECT_EQ(rawWord(key), QString::fromLatin1(word));

    EXPECT_EQ(rawWord(SleepBlockerRecord::Source::live), "live");
    EXPECT_EQ(rawWord(SleepBlockerRecord::Source::log), "log");
    // Each source must come back from its own word.
    for (const auto source : allSleepBlockerSources)
        EXPECT_EQ(sleepBlockerSourceFromWord(rawWord(source)), source);
    // Matching is exact, so a different case, a longer word, an empty word or a leading space all
    // give no source.
    for (const char* word : {"Live", "logged", "", " log"}) {
        SCOPED_TRACE(word);
        EXPECT_FALSE(sleepBlockerSourceFromWord(QString::fromLatin1(word)));
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
