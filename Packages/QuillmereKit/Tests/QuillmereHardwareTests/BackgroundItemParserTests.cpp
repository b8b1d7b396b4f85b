/*
 * Tests BackgroundItemParser against a recorded dump fixture and against small hand-written dumps.
 * sections splits dump text into per-UID sections of numbered entries, each read into a
 * key-to-value DumpRecord. item turns one record into a BackgroundItem or into nothing, given a
 * uid, a home folder and a set of disabled labels. disabledLabels reads that set from launchctl
 * print-disabled output. parse takes a whole dump with the same inputs and returns the items in
 * dump order.
 */
#include "QuillmereHardware/BackgroundItemParser.h"

#include "BackgroundItemTestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = BackgroundItem::Kind;

namespace {

// The home folder handed to the parser together with uid 501; the expected paths of that user's
// own files are built from it.
const QString home = QStringLiteral("/home/ada");

// Reads a file from the BackgroundItem fixture folder and decodes it as UTF-8, so tests can feed
// real command output to the parser.
QString fixture(const QString& name)
{
    return QString::fromUtf8(test::readFile(test::fixturePath(QStringLiteral("BackgroundItem/") + name)));
}

// Builds a DumpRecord from literal pairs, so expected entries can be written inline and compared
// with what sections returns.
BackgroundItemParser::DumpRecord record(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    BackgroundItemParser::DumpRecord made;
    for (const auto& [key, value] : pairs)
        made.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return made;
}

} // namespace

TEST(BackgroundItemParser, ReadsTheItemsOfAWholeDump)
{
    const auto disabled = BackgroundItemParser::disabledLabels(fixture("launchctl-print-disabled.txt"));
    // The disabled set comes from the launchctl fixture and feeds the last flag of each item, so
    // the two fixtures have to agree on labels.
    const auto items = BackgroundItemParser::parse(fixture("sfltool-dumpbtm.txt"), 501, home, disabled);

    // Fields in order: id, name, developer, kind, label, plist, executable, app, then enabled,
    // allowed and disabled, the same order the JSON coding uses.
    const std::vector<BackgroundItem> expected {
        {"16.com.printbridge.helper", "com.printbridge.helper", "PrintBridge Ltd", Kind::daemon,
         "com.printbridge.helper", "/Library/LaunchDaemons/com.printbridge.helper.plist",
         "/Library/PrivilegedHelperTools/com.printbridge.helper", std::nullopt, true, true, true},
        // Relative paths resolve inside the parent application.
        {"8.com.cloudnest.sync", "CloudnestSync", "Cloudnest Inc.", Kind::agent, "com.cloudnest.sync", std::nullopt,
         "/Applications/Cloudnest.app/Contents/MacOS/CloudnestSync", "/Applications/Cloudnest.app", true, true, false},
        {"4.com.clipdeck.helper", "ClipdeckHelper", "Clipdeck Software", Kind::login, std::nullopt, std::nullopt,
         std::nullopt, "/Applications/Clipdeck.app", true, true, false},
        // The user's own files are reported under the home folder.
        {"8.net.ada.backup", "net.ada.backup", std::nullopt, Kind::agent, "net.ada.backup",
         "/home/ada/Library/LaunchAgents/net.ada.backup.plist", "/home/ada/bin/backup.sh", std::nullopt, true, true,
         true},
        {"8.org.other.sync", "org.other.sync", std::nullopt, Kind::agent, "org.other.sync",
         "/Users/502/Library/LaunchAgents/org.other.sync.plist", "/Users/502/bin/sync", std::nullopt, false, true,
         false},
        // No disposition: neither enabled nor disallowed; its parent is in another section.
        {"8.com.printbridge.agent", "printbridge-agent", "PrintBridge Ltd", Kind::agent, "com.printbridge.agent",
         "/Library/LaunchAgents/com.printbridge.agent.plist", "/Library/PrintBridge/printbridge-agent", std::nullopt,
         false, true, false},
        // Relative paths without a parent give nothing.
        {"16.com.vpnkit.daemon", "VPNKit", std::nullopt, Kind::daemon, "com.vpnkit.daemon", std::nullopt, std::nullopt,
         std::nullopt, true, false, false},
    };
    // The whole vector is compared, so item order and every optional field must match.
    EXPECT_EQ(items, expected);

    // Asserting the size first stops the test before the index checks below can read past the end
    // of a short result.
    ASSERT_EQ(items.size(), expected.size());
    // The canSwitch checks cover two ways to be refused: a daemon kind (items[0]) and a property
    // list found through a parent application (items[1]).
    EXPECT_FALSE(items[0].canSwitch()) << "a daemon is never switched";
    EXPECT_FALSE(items[1].canSwitch()) << "a property list inside an application is the application's";
    EXPECT_TRUE(items[3].canSwitch());
    // The isOn checks cover each flag that turns an item off: items[3] is disabled, items[5] is
    // not enabled and items[6] is not allowed, while items[1] has all three in its favour.
    EXPECT_FALSE(items[3].isOn()) << "launchd holds a disabled override";
    EXPECT_TRUE(items[1].isOn());
    EXPECT_FALSE(items[5].isOn());
    EXPECT_FALSE(items[6].isOn());
}

TEST(BackgroundItemParser, SplitsSectionsAndNumberedEntries)
{
    // Headings here are a single leading space, then '#', a signed number and a colon; the other
    // lines test indentation, missing colons, repeated keys and headings with bad numbers.
    const QString dump = QStringLiteral(" Records for UID 0 : A\n"
                                        " Summary: before any entry\n"
                                        " #1:\n"
                                        "   Name: first\n"
                                        "   Name: repeated\n"
                                        "   Developer Name:   spaced value  \n"
                                        "   Embedded Item Identifiers:\n"
                                        "  #2:\n"
                                        "    #3: 8.com.example.inner\n"
                                        "   no colon here\n"
                                        " #-4:\n"
                                        "   Name: signed heading\n"
                                        " #x:\n"
                                        "   Name: not a heading\n"
                                        " #:\n"
                                        " #99999999999999999999:\n"
                                        " # 5:\n"
                                        " Records for UID 501 : B\n"
                                        " Records for UID 502 : C\n"
                                        " Items:\n"
                                        "\t #6:\n"
                                        " #+7:\n"
                                        "Type: app\n");
    const auto sections = BackgroundItemParser::sections(dump);

    // The empty section of UID 501 is left out.
    ASSERT_EQ(sections.size(), 2u);
    // The first section holds the #1 and #-4 entries; the Summary line comes before any heading
    // and so belongs to no entry.
    ASSERT_EQ(sections[0].size(), 2u);
    // Trace of entry #1: the repeated Name keeps its first value, the developer value loses its
    // outer spaces, a key with nothing after its colon maps to an empty string, the more deeply
    // indented #2 and #3 lines become plain keys, and the line without a colon is dropped.
    EXPECT_EQ(sections[0][0],
              record({{"Name", "first"},
                      {"Developer Name", "spaced value"},
                      {"Embedded Item Identifiers", ""},
                      {"#2", ""},
                      {"#3", "8.com.example.inner"}}));
    // Malformed headings are ordinary lines of the entry before them.
    EXPECT_EQ(sections[0][1],
              record({{"Name", "signed heading"}, {"#x", ""}, {"#", ""}, {"#99999999999999999999", ""}, {"# 5", ""}}));
    // A tab before the heading is no heading; "+7" is a number.
    ASSERT_EQ(sections[1].size(), 1u);
    // Both the Items line and the tab-indented #6 come before the first heading of the UID 502
    // section and are dropped, so only Type follows #+7.
    EXPECT_EQ(sections[1][0], record({{"Type", "app"}}));
}

TEST(BackgroundItemParser, LabelsComeFromTheIdentifier)
{
    struct Case {
        const char* identifier;
        std::optional<QString> label;
    };
    // The cases fit one rule: leading digits are dropped and then one more character, so
    // "com.example.helper" loses only its "c", and nothing left over gives no label.
    const Case cases[] = {
        {"16.com.example.helper", QStringLiteral("com.example.helper")},
        {"com.example.helper", QStringLiteral("om.example.helper")},
        {"8-com.example", QStringLiteral("com.example")},
        {"16", std::nullopt},
        {"16.", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        const auto agent = record({{"Identifier", c.identifier}, {"Name", "x"}, {"Type", "agent (0x8)"}});
        // Only the record, uid and home folder carry anything here; the other two arguments are
        // empty.
        const auto found = BackgroundItemParser::item(agent, {}, 501, home, {});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->label, c.label);
        // The id stays the whole identifier whatever label it yields.
        EXPECT_EQ(found->id, QString::fromUtf8(c.identifier));
    }
}

TEST(BackgroundItemParser, RecordsThatGiveNoItem)
{
    struct Case {
        const char* name;
        BackgroundItemParser::DumpRecord record;
    };
    // Each case lacks one thing a usable record needs, or has a type, executable or identifier
    // that the parser leaves out.
    const Case cases[] = {
        {"no identifier", record({{"Name", "x"}, {"Type", "agent"}})},
        {"no type", record({{"Identifier", "8.a"}, {"Name", "x"}})},
        {"no name", record({{"Identifier", "8.a"}, {"Type", "agent"}})},
        {"empty name", record({{"Identifier", "8.a"}, {"Name", ""}, {"Type", "agent"}})},
        {"application", record({{"Identifier", "2.a"}, {"Name", "x"}, {"Type", "app (0x2)"}})},
        {"login type not at the start", record({{"Identifier", "4.a"}, {"Name", "x"}, {"Type", "legacy login item"}})},
        {"executable /usr/bin/true",
         record({{"Identifier", "8.a"}, {"Name", "x"}, {"Type", "agent"}, {"Executable Path", "/usr/bin/true"}})},
        {"system executable without a path",
         record({{"Identifier", "8.a"}, {"Name", "x"}, {"Type", "agent"}, {"Executable Path", "/System/x"}})},
        {"own identifier", record({{"Identifier", "x.app.quillmere.other"}, {"Name", "x"}, {"Type", "daemon"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional is the parser's answer for a record that names no item to show.
        EXPECT_FALSE(BackgroundItemParser::item(c.record, {}, 501, home, {}));
    }

    // The item's own path decides before the executable does.
    const auto outsideSystem = record({{"Identifier", "8.a"},
                                       {"Name", "x"},
                                       {"Type", "agent"},
                                       {"URL", "/Library/LaunchAgents/a.plist"},
                                       {"Executable Path", "/System/x"}});
    // The same /System executable that drops a record without a URL is kept once the record names
    // a URL outside /System.
    EXPECT_TRUE(BackgroundItemParser::item(outsideSystem, {}, 501, home, {}));
}

TEST(BackgroundItemParser, DisabledLabelsNeedTheFinalMarker)
{
    EXPECT_EQ(BackgroundItemParser::disabledLabels(fixture("launchctl-print-disabled.txt")),
              (QSet<QString> {"net.ada.backup", "com.printbridge.helper"}));
    // Empty input gives an empty set rather than an error.
    EXPECT_TRUE(BackgroundItemParser::disabledLabels(QString()).isEmpty());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
