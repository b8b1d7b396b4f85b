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
        EXPECT_EQ(compareBuilds(c.b, c.a), -c.order);
    }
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
        const QByteArray feed = test::readGzipFile(test::fixturePath(name));
        ASSERT_LE(feed.size(), AppcastRelease::largestFeed);
        EXPECT_EQ(AppcastRelease::newest(feed), (AppcastRelease {"2", "2"}));
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
