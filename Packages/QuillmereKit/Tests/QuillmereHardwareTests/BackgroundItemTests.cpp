/*
 * Tests BackgroundItem's kind words and JSON coding. Each Kind maps to a fixed lower-case word and
 * back again. Absent optional fields are left out of the JSON, and encoding then decoding gives
 * back an equal item. JSON with a missing required field or a wrong type fails to decode with
 * DecodingError.
 */
#include "QuillmereHardware/BackgroundItem.h"

#include "QuillmereCore/Coding.h"

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = BackgroundItem::Kind;

TEST(BackgroundItem, KindsHaveFixedWords)
{
    // Each kind survives a round trip through its word.
    for (const auto kind : {Kind::login, Kind::agent, Kind::daemon})
        EXPECT_EQ(backgroundItemKind(rawWord(kind)), kind);
    EXPECT_EQ(rawWord(Kind::login), "login");
    EXPECT_EQ(rawWord(Kind::daemon), "daemon");
    // Word matching is exact: a capital letter or an extra word gives no kind.
    EXPECT_FALSE(backgroundItemKind(QStringLiteral("Agent")));
    EXPECT_FALSE(backgroundItemKind(QStringLiteral("login item")));
}

TEST(BackgroundItem, CodesToJsonWithoutAbsentFields)
{
    const BackgroundItem full {"8.com.example.sync",
                               "Sync",
                               "Example Inc.",
                               Kind::agent,
                               "com.example.sync",
                               "/Library/LaunchAgents/com.example.sync.plist",
                               "/opt/example/sync",
                               "/Applications/Example.app",
                               true,
                               false,
                               true};
    // ordered_json keeps the fields in coding order, so the dump can be compared as a string.
    const nlohmann::ordered_json json = full;
    EXPECT_EQ(json.dump(),
              R"({"id":"8.com.example.sync","name":"Sync","developer":"Example Inc.","kind":"agent",)"
              R"("label":"com.example.sync","plist":"/Library/LaunchAgents/com.example.sync.plist",)"
              R"("executable":"/opt/example/sync","app":"/Applications/Example.app",)"
              R"("enabled":true,"allowed":false,"disabled":true})");
    // Decoding the JSON gives back an item equal to the one encoded.
    EXPECT_EQ(json.get<BackgroundItem>(), full);

    const BackgroundItem bare {"quick.login./Applications/Notes.app",
                               "Notes",
                               std::nullopt,
                               Kind::login,
                               std::nullopt,
                               std::nullopt,
                               std::nullopt,
                               std::nullopt,
                               true,
                               true,
                               false};
    const nlohmann::ordered_json bareJson = bare;
    // Absent optional fields are left out of the JSON rather than written as null.
    EXPECT_EQ(bareJson.dump(),
              R"({"id":"quick.login./Applications/Notes.app","name":"Notes","kind":"login",)"
              R"("enabled":true,"allowed":true,"disabled":false})");
    EXPECT_EQ(bareJson.get<BackgroundItem>(), bare);
}

TEST(BackgroundItem, RefusesJsonOfAnotherForm)
{
    const auto valid = nlohmann::ordered_json::parse(
        R"({"id":"a","name":"A","kind":"daemon","enabled":true,"allowed":true,"disabled":false})");
    EXPECT_EQ(valid.get<BackgroundItem>().kind, Kind::daemon);

    // merge_patch with null removes a key, so the kind and name nulls test missing required
    // fields, while the other patches put a value of the wrong type, or an unknown kind word, into
    // a field.
    for (const char* change :
         {R"({"kind":"service"})", R"({"kind":null})", R"({"enabled":1})", R"({"name":null})", R"({"label":7})"}) {
        SCOPED_TRACE(change);
        auto broken = valid;
        broken.merge_patch(nlohmann::ordered_json::parse(change));
        EXPECT_THROW(broken.get<BackgroundItem>(), DecodingError);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
