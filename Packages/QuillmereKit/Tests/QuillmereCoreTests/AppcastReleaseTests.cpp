/*
 * Exercises reading releases from an RSS update feed. compareBuilds orders build strings by their
 * numeric segments. AppcastRelease::newest picks the item with the highest build, taking the first
 * of equal builds, and returns nothing for malformed, oversized, DOCTYPE-bearing or
 * entity-declaring feeds. AppcastItem::newest also carries the chosen item's notes, first
 * enclosure URL, that enclosure's signature, and its page. UpdateFeed::inInfo reads the feed
 * address and build from Info.plist values, with an environment variable able to replace the
 * address or, when empty, to remove it. feedOf wraps item markup in a fixed channel, so each case
 * states only its items.
 */
#include "QuillmereCore/AppcastRelease.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A feed of the given items, in the form the update feed takes.
QByteArray feedOf(const QByteArray& items)
{
    // The update prefix is bound to the feed namespace here. A later case binds another prefix to
    // the same namespace and is not read, which shows the prefix is matched as written.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:update=\"https://quillmere.app/xml-namespaces/update\">\n"
           "<channel><title>Quillmere</title>\n"
        + items + "</channel></rss>\n";
}

} // namespace

TEST(AppcastRelease, ComparesBuildsByTheirNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Segments compare by value: 1.10 beats 1.9, 007 equals 7, and 100 beats 1.10 on the first
    // segment. A longer build with the same prefix wins. Letters compare by character code, so B
    // sorts below a. Empty is lowest, and 30-digit builds still compare correctly beyond 64-bit
    // range.
    const Case cases[] = {
        {"100", "99", 1},
        {"1.10", "1.9", 1},
        {"1.10", "1.10", 0},
        {"1.9", "1.10", -1},
        {"100", "1.10", 1},
        {"2", "10", -1},
        {"007", "7", 0},
        {"1.2.3", "1.2", 1},
        {"1.2b", "1.2a", 1},
        {"1.2B", "1.2a", -1},
        {"", "1", -1},
        {"", "", 0},
        {"123456789012345678901234567890", "123456789012345678901234567889", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareBuilds(c.a, c.b), c.order);
        // Swapping the two builds must negate the result.
        EXPECT_EQ(compareBuilds(c.b, c.a), -c.order);
    }
    // isNewer goes by build, not version: build 99 with version 1.99 is not newer than build 100.
    EXPECT_TRUE((AppcastRelease{"1.10", "1.10"}.isNewer("1.9")));
    EXPECT_FALSE((AppcastRelease{"1.10", "1.10"}.isNewer("1.10")));
    EXPECT_FALSE((AppcastRelease{"99", "1.99"}.isNewer("100")));
}

TEST(AppcastRelease, PicksTheNewestReleaseOfAFeed)
{
    // Builds 1.9, 1.10, 99, 100 and 100 again; a build only in CDATA and one
    // only in the release notes do not count; the first 100 came from an
    // element after its enclosure's 99.
    const auto newest = AppcastRelease::newest(test::readFile(test::fixturePath("appcast/releases.xml")));
    ASSERT_TRUE(newest);
    // The first item with build 100 wins, with its version 2.0.
    EXPECT_EQ(*newest, (AppcastRelease{"100", "2.0"}));
}

TEST(AppcastRelease, ReadsEachItemsBuildAndVersion)
{
    struct Case {
        const char* name;
        QByteArray items;
        std::optional<AppcastRelease> newest;
    };
    const Case cases[] = {
        {"99, 100, 100: the first 100",
         "<item><update:version>99</update:version></item>"
         "<item><update:version>100</update:version><update:shortVersionString>2.0</update:shortVersionString></item>"
         "<item><update:version>100</update:version><update:shortVersionString>2.1</update:shortVersionString></item>",
         AppcastRelease{"100", "2.0"}},
        {"element before the enclosure wins",
         "<item><update:version>120</update:version><enclosure url=\"u\" update:version=\"119\"/></item>",
         AppcastRelease{"120", "120"}},
        {"element after the enclosure wins",
         "<item><enclosure url=\"u\" update:version=\"119\"/><update:version>120</update:version></item>",
         AppcastRelease{"120", "120"}},
        {"version from the enclosure, build from the element",
         "<item><enclosure update:shortVersionString=\"3.1\"/><update:version>310</update:version></item>",
         AppcastRelease{"310", "3.1"}},
        {"white space leaves the build as it was",
         "<item><enclosure update:version=\"119\"/><update:version> \n\t </update:version></item>",
         AppcastRelease{"119", "119"}},
        // A blank attribute is no value: the build stands in for a blank
        // version, and an item whose only build is blank has none.
        {"a blank version on the enclosure",
         "<item><enclosure update:version=\"42\" update:shortVersionString=\"  \"/></item>", AppcastRelease{"42", "42"}},
        {"a blank build on the enclosure", "<item><enclosure update:version=\"\" update:shortVersionString=\"4.2\"/></item>",
         std::nullopt},
        {"attribute values trimmed", "<item><enclosure update:version=\" 43 \" update:shortVersionString=\" 4.3\"/></item>",
         AppcastRelease{"43", "4.3"}},
        {"an item without a build is skipped",
         "<item><update:shortVersionString>9.0</update:shortVersionString></item>"
         "<item><update:version>5</update:version></item>",
         AppcastRelease{"5", "5"}},
        {"a build in CDATA is not read",
         "<item><update:version><![CDATA[900]]></update:version></item>"
         "<item><update:version>5</update:version></item>",
         AppcastRelease{"5", "5"}},
        {"values outside an item do nothing",
         "<update:version>900</update:version><enclosure update:version=\"901\"/>"
         "<item><update:version>5</update:version></item>",
         AppcastRelease{"5", "5"}},
        {"entities in a version", "<item><update:version>7</update:version>"
                                  "<update:shortVersionString>7 &amp; more</update:shortVersionString></item>",
         AppcastRelease{"7", "7 & more"}},
        {"prefix matched as written",
         "<item xmlns:su=\"https://quillmere.app/xml-namespaces/update\"><su:version>900</su:version></item>",
         std::nullopt},
        {"an empty channel", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's newest release, or nothing when no item has a usable build.
        EXPECT_EQ(AppcastRelease::newest(feedOf(c.items)), c.newest);
    }
}

TEST(AppcastRelease, RefusesWhatIsNoPlainWellFormedFeed)
{
    const QByteArray fixture = test::readFile(test::fixturePath("appcast/releases.xml"));
    const QByteArray item = "<item><update:version>5</update:version></item>";
    // The feed with a comment that brings it to the given size.
    const auto feedOfSize = [&](qsizetype size) {
        QByteArray feed = feedOf(item);
        const qsizetype fill = size - feed.size() - 7;
        feed.insert(feed.indexOf("<channel>"), "<!--" + QByteArray(fill, 'x') + "-->");
        return feed;
    };

    struct Case {
        const char* name;
        QByteArray feed;
    };
    const Case cases[] = {
        {"cut in the middle", fixture.left(fixture.size() / 2)},
        {"cut after the last item", fixture.left(fixture.lastIndexOf("</channel>"))},
        {"empty", ""},
        {"not XML", "{\"items\":[]}"},
        {"content after the end", feedOf(item) + "<rss/>"},
        {"a document type",
         "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"rss.dtd\">" + feedOf(item).mid(feedOf(item).indexOf("<rss"))},
        {"entity declarations",
         "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"5\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<rss xmlns:update=\"x\"><channel><item><update:version>&b;</update:version></item></channel></rss>"},
        {"an undeclared entity", feedOf("<item><update:version>&build;</update:version></item>")},
        {"larger than the limit", feedOfSize(AppcastRelease::largestFeed + 1)},
        {"an item with 100,000 attributes, which the XML reader compares pairwise", [&item] {
             // The attributes a0 to a99999, inserted at offset 5, just after "<item".
             QByteArray attributes;
             for (int i = 0; i < 100'000; ++i)
                 attributes += " a" + QByteArray::number(i) + "=''";
             return feedOf(QByteArray(item).insert(5, attributes));
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppcastRelease::newest(c.feed), std::nullopt);
    }
    // The same feed at the limit is read.
    const QByteArray atLimit = feedOfSize(AppcastRelease::largestFeed);
    ASSERT_EQ(atLimit.size(), AppcastRelease::largestFeed);
    EXPECT_EQ(AppcastRelease::newest(atLimit), (AppcastRelease{"5", "5"}));
}

TEST(AppcastRelease, ReadsNestedElementsAroundALongTextInOnePass)
{
    // Nested elements around one long text, then an item: reading them took
    // time growing with the square of their size (minutes for the larger).
    for (const char* name : {"appcast/nested-375KB-7s.xml.gz", "appcast/nested-long-text.xml.gz"}) {
        SCOPED_TRACE(name);
        // The fixtures are gzipped; each decompressed feed fits the limit and has one item with
        // build 2.
        const QByteArray feed = test::readGzipFile(test::fixturePath(name));
        ASSERT_LE(feed.size(), AppcastRelease::largestFeed);
        EXPECT_EQ(AppcastRelease::newest(feed), (AppcastRelease {"2", "2"}));
    }
}

TEST(AppcastItem, CarriesTheNewestItemsNotesArchiveSignatureAndPage)
{
    const QByteArray feed = feedOf(
        "<item><title>2.0</title><link> https://quillmere.app/releases/2.0 </link>"
        "<description><![CDATA[<ul lang=\"en\"><li>Old</li></ul>]]></description>"
        "<enclosure url=\"https://quillmere.app/Quillmere-99.tar.gz\" update:version=\"99\" update:signature=\"b2xk\"/>"
        "</item>"
        "<item><title>2.1</title><link>https://quillmere.app/releases/2.1</link>"
        "<description><![CDATA[<ul lang=\"en\"><li>Faster &amp; calmer</li></ul>]]></description>"
        "<enclosure url=\"https://quillmere.app/Quillmere-100.tar.gz\" update:version=\"100\""
        " update:shortVersionString=\"2.1\" update:signature=\" c2lnbmF0dXJl \"/>"
        "<enclosure url=\"https://elsewhere.example/other.tar.gz\" update:signature=\"b3RoZXI=\"/>"
        "</item>"
        // Escaped HTML arrives as the same text as a CDATA section.
        "<item><description>&lt;ul lang=\"ar\"&gt;&lt;li&gt;x&lt;/li&gt;&lt;/ul&gt;</description>"
        "<enclosure update:version=\"98\"/></item>");
    // Build 100 beats 99 and 98, so the second item is chosen.
    const auto item = AppcastItem::newest(feed);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->release, (AppcastRelease{"100", "2.1"}));
    // CDATA contents arrive verbatim, so &amp; stays as written.
    EXPECT_EQ(item->description, QStringLiteral("<ul lang=\"en\"><li>Faster &amp; calmer</li></ul>"));
    // The first enclosure's archive with its own signature, never another's.
    EXPECT_EQ(item->archive, QUrl(QStringLiteral("https://quillmere.app/Quillmere-100.tar.gz")));
    // The signature attribute is trimmed of its surrounding spaces.
    EXPECT_EQ(item->signature, QStringLiteral("c2lnbmF0dXJl"));
    EXPECT_EQ(item->page, QUrl(QStringLiteral("https://quillmere.app/releases/2.1")));
    // Both readers agree on which release is newest.
    EXPECT_EQ(AppcastRelease::newest(feed), item->release);

    // An item without description, enclosure address or link still counts.
    const auto bare = AppcastItem::newest(feedOf("<item><update:version>7</update:version></item>"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->release, (AppcastRelease{"7", "7"}));
    EXPECT_TRUE(bare->description.isEmpty());
    EXPECT_TRUE(bare->archive.isEmpty());
    EXPECT_TRUE(bare->signature.isEmpty());
    EXPECT_TRUE(bare->page.isEmpty());

    const auto escaped = AppcastItem::newest(feedOf(
        "<item><description>&lt;ul lang=\"ar\"&gt;&lt;li&gt;x&lt;/li&gt;&lt;/ul&gt;</description>"
        "<enclosure update:version=\"98\"/></item>"));
    ASSERT_TRUE(escaped);
    // Escaped markup decodes to the same text a CDATA section gives.
    EXPECT_EQ(escaped->description, QStringLiteral("<ul lang=\"ar\"><li>x</li></ul>"));
}

// The environment's address stands in for the Info.plist's, and set empty it
// leaves no feed: a run that must not reach the real feed is pointed away
// from it, whatever the bundle names.
TEST(UpdateFeed, TheEnvironmentsAddressStandsInForTheInfoPlists)
{
    const QVariantMap info {{AppcastRelease::feedInfoKey, QStringLiteral("https://quillmere.app/appcast.xml")},
                            {QStringLiteral("CFBundleVersion"), QStringLiteral("42")}};
    struct Case {
        const char* name;
        std::optional<QString> variable;
        std::optional<QString> url;
    };
    const Case cases[] = {
        {"not set", std::nullopt, QStringLiteral("https://quillmere.app/appcast.xml")},
        {"a feed of the run's own", QStringLiteral("https://127.0.0.1:8443/feed.xml"),
         QStringLiteral("https://127.0.0.1:8443/feed.xml")},
        {"empty", QString(), std::nullopt},
        {"no address", QStringLiteral("not an address"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only HOME and, where given, the override are set, so nothing else in the environment
        // affects the result.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/someone"));
        if (c.variable)
            environment.insert(UpdateFeed::addressVariable, *c.variable);
        const auto feed = UpdateFeed::inInfo(info, environment);
        ASSERT_EQ(feed.has_value(), c.url.has_value());
        if (feed) {
            EXPECT_EQ(feed->url, QUrl(*c.url));
            EXPECT_EQ(feed->build, QStringLiteral("42"));
        }
    }
    // The build still comes from the Info.plist alone.
    QProcessEnvironment environment;
    environment.insert(UpdateFeed::addressVariable, QStringLiteral("https://127.0.0.1:8443/feed.xml"));
    // An override address with no Info.plist values still gives no feed, because the build only
    // ever comes from the Info.plist.
    EXPECT_FALSE(UpdateFeed::inInfo(QVariantMap {}, environment));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
