/*
 * Tests three pieces of the update offer, each table-driven where it can be, with SCOPED_TRACE
 * naming the failing row. The first piece is AvailableUpdate: turning an appcast description into
 * plain-text notes per language, and writing itself as compact JSON. The second is UpdatePrompt,
 * which hands `found` only the first answer of a check marked quiet and clears the mark. The third
 * is QuietUpdateCheck, which admits a check by time and by whether the updater can check. The
 * order of calls matters: a test sets `quiet` before the answer it wants passed on.
 */
#include "AvailableUpdate.h"
#include "QuietUpdateCheck.h"
#include "UpdatePrompt.h"

#include "TestSupport/TestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

using Notes = std::map<QString, QStringList>;

// The rows fix the parser's rules. A list counts only as `<ul lang="xx">` in lower case, with
// double quotes and `lang` as its only attribute, and only the first list per language is taken.
// Items split at every `<li>`, and the first `</ul>` ends the list, so "Next" after the nested
// list is lost. Tags inside an item are stripped and entities are decoded once. Blank items are
// dropped, and a language left with no item gets no key.
TEST(AvailableUpdate, NotesAreTheListOfEachLanguageAsPlainText)
{
    struct Case {
        const char* name;
        std::optional<QString> html;
        Notes notes;
    };
    const Case cases[] = {
        {"no description", std::nullopt, {}},
        {"no list at all", QStringLiteral("<p>Bug fixes</p>"), {}},
        {"both languages, English first in the feed",
         QStringLiteral("<h2>2.1</h2><ul lang=\"en\"><li>Faster</li><li>Calmer</li></ul>"
                        "<ul lang=\"ar\"><li>أسرع</li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("Faster"), QStringLiteral("Calmer")}},
          {QStringLiteral("ar"), {QStringLiteral("أسرع")}}}},
        {"Arabic first in the feed",
         QStringLiteral("<ul lang=\"ar\"><li>أسرع</li></ul><ul lang=\"en\"><li>Faster</li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("Faster")}}, {QStringLiteral("ar"), {QStringLiteral("أسرع")}}}},
        {"only the other language", QStringLiteral("<ul lang=\"ar\"><li>أسرع</li></ul>"),
         {{QStringLiteral("ar"), {QStringLiteral("أسرع")}}}},
        {"an ampersand entity, and an item of blanks dropped",
         QStringLiteral("<ul lang=\"en\"><li>Charts &amp; tables</li><li>   \n </li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("Charts & tables")}}}},
        {"entities decoded once: an entity written as text stays text",
         QStringLiteral("<ul lang=\"en\"><li>Write &amp;lt;b&amp;gt; &lt;3 &quot;x&quot;</li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("Write &lt;b&gt; <3 \"x\"")}}}},
        {"tags inside an item go, their text stays",
         QStringLiteral("<ul lang=\"en\"><li><b>Bold</b> and <a href=\"https://x.example\">a <i>link</i></a></li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("Bold and a link")}}}},
        {"nested list items are split at every item",
         QStringLiteral("<ul lang=\"en\"><li>Outer<ul><li>Inner</li></ul></li><li>Next</li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("Outer"), QStringLiteral("Inner")}}}},
        {"only empty items: no key", QStringLiteral("<ul lang=\"en\"><li></li><li><br></li></ul>"), {}},
        {"text before the first item is not an item",
         QStringLiteral("<ul lang=\"en\">Intro<li>One</li></ul>"), {{QStringLiteral("en"), {QStringLiteral("One")}}}},
        {"single quotes are not the list", QStringLiteral("<ul lang='en'><li>One</li></ul>"), {}},
        {"another attribute is not the list", QStringLiteral("<ul class=\"n\" lang=\"en\"><li>One</li></ul>"), {}},
        {"upper case is not the list", QStringLiteral("<UL lang=\"en\"><li>One</li></UL>"), {}},
        {"only the first list of a language",
         QStringLiteral("<ul lang=\"en\"><li>First</li></ul><ul lang=\"en\"><li>Second</li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("First")}}}},
        {"markup that looks like a script is only text",
         QStringLiteral("<ul lang=\"en\"><li>&lt;script&gt;alert(1)&lt;/script&gt;</li></ul>"),
         {{QStringLiteral("en"), {QStringLiteral("<script>alert(1)</script>")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Notes is a std::map ordered by key, so the "Arabic first" row compares equal to the
        // English-first one whatever order the feed used.
        EXPECT_EQ(AvailableUpdate::notesFromHtml(c.html), c.notes);
    }
}

// The JSON must be on one line with no space after colons, and `build` must come before `notes`.
// The tricky note text must survive a real JSON parser unchanged.
TEST(AvailableUpdate, JsonHoldsTheBuildAndTheNotesCompactly)
{
    const AvailableUpdate update {QStringLiteral("120"),
                                  {{QStringLiteral("en"), {QStringLiteral("A \"quoted\" </script> line")}},
                                   {QStringLiteral("ar"), {QStringLiteral("سطر")}}}};
    const QString text = update.json();
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QStringLiteral(": ")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"build\":\"120\",\"notes\":{")));
    // Parsing the output, rather than comparing strings, checks the escaping of the quotes and of
    // `</script>` without fixing how they are escaped.
    const auto parsed = nlohmann::json::parse(text.toStdString());
    EXPECT_EQ(parsed.at("build"), "120");
    EXPECT_EQ(parsed.at("notes").at("en"), nlohmann::json::array({"A \"quoted\" </script> line"}));
    EXPECT_EQ(parsed.at("notes").at("ar"), nlohmann::json::array({"سطر"}));
    // An empty notes map is written as an empty object, so a reader always finds `notes` as an
    // object.
    EXPECT_EQ((AvailableUpdate {QStringLiteral("7"), {}}).json(), QStringLiteral("{\"build\":\"7\",\"notes\":{}}"));
}

// What the prompt hands on: each call of found, in order.
struct PromptFixture {
    PromptFixture()
    {
        // Every call is recorded, including std::nullopt for "nothing found", so a test sees both
        // how many answers reached `found` and what they were.
        prompt.found = [this](std::optional<AvailableUpdate> update) { answers.push_back(std::move(update)); };
    }
    UpdatePrompt prompt;
    std::vector<std::optional<AvailableUpdate>> answers;
};

// Builds an appcast item whose version is "2." followed by the build, e.g. build "11" gives
// version "2.11". An empty description stands for a release with no description.
AppcastItem item(const char* build, const char* description)
{
    AppcastItem made;
    made.release = {QString::fromUtf8(build), QStringLiteral("2.") + QString::fromUtf8(build)};
    made.description = QString::fromUtf8(description);
    return made;
}

// Answers with `quiet` unset belong to a check whose own window shows them, so none reaches
// `found`. The first answer after `quiet` is set is passed on and clears `quiet`, so later answers
// are dropped until `quiet` is set again.
TEST(UpdatePrompt, OnlyTheFirstAnswerToAQuietCheckReachesFound)
{
    PromptFixture f;
    // A background or user check: its own window shows it.
    f.prompt.didFindValidUpdate(item("10", ""));
    f.prompt.didNotFindUpdate();
    EXPECT_TRUE(f.answers.empty());

    f.prompt.quiet = true;
    f.prompt.didFindValidUpdate(item("11", "<ul lang=\"en\"><li>New &amp; better</li></ul>"));
    // The mark is spent by this one answer, which is why the next two calls add nothing.
    EXPECT_FALSE(f.prompt.quiet);
    // A second answer of the same check, and one of a later check that is not quiet.
    f.prompt.didFindValidUpdate(item("12", ""));
    f.prompt.didNotFindUpdate();
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0], (AvailableUpdate {QStringLiteral("11"), {{QStringLiteral("en"), {QStringLiteral("New & better")}}}}));

    // A release without a description is still offered, without notes.
    f.prompt.quiet = true;
    // An empty description gives an empty notes map, and the release is still handed on.
    f.prompt.didFindValidUpdate(item("13", ""));
    ASSERT_EQ(f.answers.size(), 2u);
    EXPECT_EQ(f.answers[1], (AvailableUpdate {QStringLiteral("13"), {}}));
}

// An abort clears `quiet` and hands nothing on, so the quiet caller gets no answer. A not-found
// answer on a quiet check hands on std::nullopt.
TEST(UpdatePrompt, NotFoundClearsTheOfferAndAnAbortKeepsIt)
{
    PromptFixture f;
    f.prompt.quiet = true;
    f.prompt.didAbortWithError(QStringLiteral("The feed could not be reached"));
    EXPECT_FALSE(f.prompt.quiet);
    EXPECT_TRUE(f.answers.empty());
    // The answer after an abort belongs to no quiet check.
    f.prompt.didNotFindUpdate();
    EXPECT_TRUE(f.answers.empty());

    f.prompt.quiet = true;
    f.prompt.didNotFindUpdate();
    EXPECT_FALSE(f.prompt.quiet);
    ASSERT_EQ(f.answers.size(), 1u);
    EXPECT_EQ(f.answers[0], std::nullopt);

    // Before the start-up sets found, an answer goes nowhere and does no harm.
    UpdatePrompt bare;
    bare.quiet = true;
    bare.didFindValidUpdate(item("1", ""));
    EXPECT_FALSE(bare.quiet);
}


// Traced rows: the busy load at 1000 starts nothing and records no time, so 1001 starts. 4601 is
// exactly 3600 after 1001 and does not start, because the gap must be strictly more than an hour.
// At 4601.5 the gap is long enough but the updater is busy; 4602 starts. At 10, a time before the
// last start admits at once. The start at 10 becomes the new base, so 70 is refused.
TEST(QuietUpdateCheck, StartsMoreThanAnHourAfterTheLastOneStartedAndOnlyWhenTheUpdaterCan)
{
    struct Step {
        const char* name;
        double at;
        bool canCheck;
        bool starts;
    };
    const Step steps[] = {
        {"the run's first page load, while the updater is busy", 1000, false, false},
        {"the next page load: the hour did not start", 1001, true, true},
        {"a minute later", 1061, true, false},
        {"exactly an hour later", 4601, true, false},
        {"just over an hour later, the updater busy", 4601.5, false, false},
        {"later still, the updater free", 4602, true, true},
        {"a clock set back before the last start", 10, true, true},
        {"a minute after that", 70, true, false},
    };
    QuietUpdateCheck gate;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(gate.admit(step.at, step.canCheck), step.starts);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
