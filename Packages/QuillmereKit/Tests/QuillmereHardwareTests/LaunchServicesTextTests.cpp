/*
 * Checks that LaunchServicesText::foregroundPaths picks, out of a process listing, the bundle
 * paths of entries marked type="Foreground", and skips foreground entries that carry no bundle
 * path. Two fixture files stand for real listings. A table of small inline texts then fixes where
 * an entry begins: only leading spaces, a number and ")" open a new one, and any other line
 * continues the entry before it, so its marks still count for that entry.
 */
#include "QuillmereHardware/LaunchServicesText.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

QString fixture(const char* name)
{
    // The name is appended to the fixture folder, so "list-build-machine.txt" is read from
    // "LaunchServicesText/list-build-machine.txt", and its bytes are decoded as UTF-8.
    return QString::fromUtf8(test::readFile(test::fixturePath(QStringLiteral("LaunchServicesText/") + name)));
}

} // namespace

TEST(LaunchServicesText, ListsForegroundEntriesWithABundlePath)
{
    // Finder is the only foreground app of the build machine; loginwindow is a UI
    // element, the agent runs in the background.
    EXPECT_EQ(LaunchServicesText::foregroundPaths(fixture("list-build-machine.txt")),
              QStringList {"/System/Library/CoreServices/Finder.app"});
    // A foreground entry without a bundle path is not listed.
    EXPECT_EQ(LaunchServicesText::foregroundPaths(fixture("list-three-entries.txt")),
              QStringList {"/Applications/Xcode.app"});
}

TEST(LaunchServicesText, OnlyANumberAndAParenthesisOpenAnEntry)
{
    struct Case {
        const char* name;
        const char* text;
        QStringList paths;
    };
    // Each case's paths is the whole expected list, in order. An empty list means no entry had
    // both a Foreground mark and a closed bundle path.
    const Case cases[] = {
        {"entries indented by spaces",
         "   1) \"A\" ASN:0x0-1:\n bundle path=\"/A.app\" type=\"Foreground\"\n  12) \"B\"\n bundle path=\"/B.app\"\n",
         {"/A.app"}},
        {"a line starting with \")\" continues the entry",
         " 1) \"A\"\n bundle path=\"/A.app\"\n) type=\"Foreground\"\n",
         {"/A.app"}},
        {"a line starting with letters continues the entry",
         " 1) \"A\"\n bundle path=\"/A.app\"\nx2) type=\"Foreground\"\n",
         {"/A.app"}},
        {"a number not followed by \")\" continues the entry",
         " 1) \"A\"\n bundle path=\"/A.app\"\n 2 ) type=\"Foreground\"\n",
         {"/A.app"}},
        {"a tab is no leading space",
         " 1) \"A\"\n bundle path=\"/A.app\"\n\t2) type=\"Foreground\"\n",
         {"/A.app"}},
        {"the mark does not carry over into the next entry",
         " 1) \"A\" type=\"Foreground\"\n 2) \"B\"\n bundle path=\"/B.app\"\n",
         {}},
        {"a bundle path without its closing quote is no path",
         " 1) \"A\" type=\"Foreground\"\n bundle path=\"/A.app\n",
         {}},
        {"the last entry counts without a line feed",
         " 1) \"A\" type=\"Foreground\"\n bundle path=\"/A.app\"",
         {"/A.app"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        // The trace puts the case's name on any failure, so a failing row can be found in the
        // table.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LaunchServicesText::foregroundPaths(QString::fromUtf8(c.text)), c.paths);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
