/*
 * Checks the QuickBackgroundParser functions that read launchctl print output, launchd property
 * lists and login item script lines. loadedLabels gives the labels of the first services block,
 * executable finds the program a property list runs, and item builds a BackgroundItem from a list,
 * its path, its Place and the loaded and disabled label sets. loginItems turns tab-separated name
 * and path lines into login items, using the installed and bundleID callbacks to find and exclude
 * applications. Each test feeds a table of inputs to one function and compares whole results.
 */
#include "QuillmereHardware/QuickBackgroundParser.h"

#include "BackgroundItemTestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = BackgroundItem::Kind;
using Place = QuickBackgroundParser::Place;

namespace {

// Builds the QVariantMap of a property list from key and value pairs.
const auto plist = test::BackgroundItemFakeMac::dictionary;

} // namespace

TEST(QuickBackgroundParser, LoadedLabelsAreThoseOfTheFirstServicesBlock)
{
    const QString printed = QString::fromUtf8(
        test::readFile(test::fixturePath(QStringLiteral("QuickBackground/launchctl-print.txt"))));
    // The fixture's later blocks also hold labels, but only those of the first services block
    // count.
    EXPECT_EQ(QuickBackgroundParser::loadedLabels(printed),
              (QSet<QString> {"com.printbridge.agent", "com.cloudnest.sync", "com.clipdeck.helper"}));
    // A block header with no entries gives no labels, and an entry outside any block is ignored.
    EXPECT_TRUE(QuickBackgroundParser::loadedLabels(QStringLiteral("\tservices = {\n")).isEmpty());
    EXPECT_TRUE(QuickBackgroundParser::loadedLabels(QStringLiteral("0 - com.outside.block\n")).isEmpty());
}

TEST(QuickBackgroundParser, ExecutableOfAPropertyList)
{
    const QString app = QStringLiteral("/Applications/Sync.app");
    struct Case {
        const char* name;
        QVariantMap plist;
        std::optional<QString> app;
        std::optional<QString> executable;
    };
    // Order of choice: a non-empty Program first, then BundleProgram resolved inside the app,
    // which needs an app, then the first ProgramArguments entry; an empty first argument or any
    // argument that is not text gives no executable.
    const Case cases[] = {
        {"Program first",
         plist({{"Program", "/opt/a"},
                {"BundleProgram", "Contents/MacOS/b"},
                {"ProgramArguments", QStringList {"/opt/c"}}}),
         app, QStringLiteral("/opt/a")},
        {"empty Program, BundleProgram inside the app", plist({{"Program", ""}, {"BundleProgram", "Contents/MacOS/b"}}),
         app, QStringLiteral("/Applications/Sync.app/Contents/MacOS/b")},
        {"BundleProgram without an app", plist({{"BundleProgram", "Contents/MacOS/b"}}), std::nullopt, std::nullopt},
        {"first argument", plist({{"ProgramArguments", QStringList {"/opt/c", "--flag"}}}), std::nullopt,
         QStringLiteral("/opt/c")},
        {"empty first argument", plist({{"ProgramArguments", QStringList {"", "/opt/c"}}}), std::nullopt, std::nullopt},
        {"an argument that is not text", plist({{"ProgramArguments", QVariantList {"/opt/c", qint64(1)}}}),
         std::nullopt, std::nullopt},
        {"Program that is not text", plist({{"Program", qint64(3)}}), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuickBackgroundParser::executable(c.plist, c.app), c.executable);
    }
}

TEST(QuickBackgroundParser, ItemOfAPropertyList)
{
    const QString app = QStringLiteral("/Applications/Sync.app");
    const QSet<QString> loaded {"com.sync.agent"};
    const QSet<QString> disabled {"com.sync.agent", "com.tool.agent"};

    // A launch agent of a launchd folder can be switched through its file.
    const QString folderPath = QStringLiteral("/Library/LaunchAgents/com.tool.agent.plist");
    // The id is "quick." plus the label, the name is the executable's file name, and the app is
    // the .app folder found in the executable's path.
    const auto fromFolder = QuickBackgroundParser::item(
        plist({{"Label", "com.tool.agent"},
               {"ProgramArguments", QStringList {"/Applications/Tool.app/Contents/MacOS/tool"}}}),
        folderPath, Place::folder(Kind::agent), {}, disabled);
    EXPECT_EQ(
        fromFolder,
        (BackgroundItem {"quick.com.tool.agent", "tool", std::nullopt, Kind::agent, "com.tool.agent", folderPath,
                         "/Applications/Tool.app/Contents/MacOS/tool", "/Applications/Tool.app", true, true, true}));
    ASSERT_TRUE(fromFolder);
    EXPECT_TRUE(fromFolder->canSwitch());

    // One inside an application counts only while loaded, and is the application's.
    const auto inApp = plist({{"Label", "com.sync.agent"}, {"BundleProgram", "Contents/MacOS/SyncAgent"}});
    const QString inAppPath = app + QStringLiteral("/Contents/Library/LaunchAgents/com.sync.agent.plist");
    // A list inside an application yields no item unless its label is among the loaded ones.
    EXPECT_FALSE(QuickBackgroundParser::item(inApp, inAppPath, Place::inApp(app, Kind::agent), {}, {}));
    // Once loaded, the item has no plist path, its executable is BundleProgram resolved inside the
    // app, and it cannot be switched.
    const auto loadedInApp = QuickBackgroundParser::item(inApp, inAppPath, Place::inApp(app, Kind::agent), loaded,
                                                         disabled);
    EXPECT_EQ(
        loadedInApp,
        (BackgroundItem {"quick.com.sync.agent", "SyncAgent", std::nullopt, Kind::agent, "com.sync.agent", std::nullopt,
                         "/Applications/Sync.app/Contents/MacOS/SyncAgent", app, true, true, true}));
    ASSERT_TRUE(loadedInApp);
    EXPECT_FALSE(loadedInApp->canSwitch());

    struct Case {
        const char* name;
        QVariantMap plist;
        QString path;
        std::optional<bool> enabled; // none: no item
        QString itemName;
    };
    const QString daemonPath = QStringLiteral("/Library/LaunchDaemons/d.plist");
    // Only a boolean Disabled turns the item off; a missing, empty or non-text Label, the
    // program's own label, a run of /usr/bin/true, or a program or file under /System gives no
    // item; with no executable the name is the label.
    const Case cases[] = {
        {"Disabled true", plist({{"Label", "d"}, {"Disabled", true}}), daemonPath, false, "d"},
        {"Disabled as text", plist({{"Label", "d"}, {"Disabled", "true"}}), daemonPath, true, "d"},
        {"no Label", plist({{"Program", "/opt/d"}}), daemonPath, std::nullopt, ""},
        {"empty Label", plist({{"Label", ""}}), daemonPath, std::nullopt, ""},
        {"Label not text", plist({{"Label", qint64(4)}}), daemonPath, std::nullopt, ""},
        {"our own", plist({{"Label", "app.quillmere.Quillmere.tracker"}}), daemonPath, std::nullopt, ""},
        {"runs /usr/bin/true", plist({{"Label", "d"}, {"Program", "/usr/bin/true"}}), daemonPath, std::nullopt, ""},
        {"system program", plist({{"Label", "d"}, {"Program", "/System/Library/d"}}), daemonPath, std::nullopt, ""},
        {"system file", plist({{"Label", "d"}}), QStringLiteral("/System/Library/LaunchDaemons/d.plist"), std::nullopt,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is read as a daemon of a folder with empty label sets, and a daemon is never
        // switchable even with its plist path.
        const auto found = QuickBackgroundParser::item(c.plist, c.path, Place::folder(Kind::daemon), {}, {});
        ASSERT_EQ(found.has_value(), c.enabled.has_value());
        if (found) {
            EXPECT_EQ(found->enabled, *c.enabled);
            EXPECT_EQ(found->name, c.itemName);
            EXPECT_EQ(found->plist, c.path);
            EXPECT_FALSE(found->canSwitch());
        }
    }
}

TEST(QuickBackgroundParser, LoginItemsOfTheScriptsLines)
{
    QStringList asked;
    // Records each name looked up, so the test can check which names reached the lookup.
    const auto installed = [&asked](const QString& name) -> std::optional<QString> {
        asked << name;
        if (name == QLatin1String("Notes"))
            return QStringLiteral("/Applications/Notes.app");
        return std::nullopt;
    };
    // Knows only the program's own application, so that line can be told apart and left out.
    const auto bundleID = [](const QString& path) -> std::optional<QString> {
        if (path == QLatin1String("/Applications/Quillmere.app"))
            return QStringLiteral("app.quillmere.Quillmere");
        return std::nullopt;
    };
    // Lines are name, tab, path, where "missing value" or no tab means no path and the name is
    // looked up; trailing slashes and surrounding spaces are trimmed, a repeated path is dropped,
    // and an empty name takes the app folder's name without ".app".
    const QString lines = QStringLiteral("Mail Helper\t/Applications/Mail Helper.app/\n"
                                         "\n"
                                         "Notes\tmissing value\n"
                                         "Unknown\tmissing value\n"
                                         "Mail Helper again\t/Applications/Mail Helper.app\n"
                                         "\t/Users/ada/Applications/Tidy.app\n"
                                         " Quillmere \t /Applications/Quillmere.app \n"
                                         "Quillmere\t/Applications/Quillmere.app\n"
                                         "Prefs\t/System/Applications/Prefs.app\n"
                                         "../../../tmp/evil\tmissing value\n"
                                         ".hidden\tmissing value\n"
                                         "Sub/Folder\n"
                                         "\tmissing value\n"
                                         "Notes\n");
    const auto items = QuickBackgroundParser::loginItems(lines, installed, bundleID);

    // Builds an expected login item: id "quick.login." plus the path, the app equal to that path,
    // and no label, plist or executable.
    const auto login = [](const char* path, const char* name, std::optional<QString> app) {
        return BackgroundItem {QStringLiteral("quick.login.") + QString::fromUtf8(path),
                               QString::fromUtf8(name),
                               std::nullopt,
                               Kind::login,
                               std::nullopt,
                               std::nullopt,
                               std::nullopt,
                               app,
                               true,
                               true,
                               false};
    };
    // Mail Helper's second line, the program's own app, the /System app, the unknown name and the
    // line with neither name nor path give no item; the second Notes line repeats the first one's
    // path.
    const std::vector<BackgroundItem> expected {
        login("/Applications/Mail Helper.app", "Mail Helper", QStringLiteral("/Applications/Mail Helper.app")),
        login("/Applications/Notes.app", "Notes", QStringLiteral("/Applications/Notes.app")),
        login("/Users/ada/Applications/Tidy.app", "Tidy", QStringLiteral("/Users/ada/Applications/Tidy.app")),
    };
    EXPECT_EQ(items, expected);
    // Names that could lead out of the application folders are never looked up.
    EXPECT_EQ(asked, (QStringList {"Notes", "Unknown", "Notes"}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
