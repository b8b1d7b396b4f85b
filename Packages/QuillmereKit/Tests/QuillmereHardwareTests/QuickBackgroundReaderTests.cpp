/*
 * Checks that QuickBackgroundReader lists background items from four sources: launchd property
 * lists in the user's and the system's LaunchAgents folders, launchd property lists in
 * LaunchDaemons, agents and login-item helpers bundled in top-level application folders, and the
 * login items that osascript reports. QuickBackgroundMac writes a whole Mac's files in its
 * constructor. addTools then installs shell scripts under the names launchctl and osascript, so
 * loaded, disabled and login-item answers exist only after that call. The item and login helpers
 * build the expected records with the "quick." id prefix. The first test compares the full ordered
 * list and the script handed to osascript; the second reads without tools and keeps only launchd
 * folder items.
 */
#include "QuillmereHardware/QuickBackgroundReader.h"

#include "BackgroundItemTestSupport.h"

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = BackgroundItem::Kind;

namespace {

const auto dictionary = test::BackgroundItemFakeMac::dictionary;

// A Mac with items in every place the quick listing looks, and the tools it asks.
class QuickBackgroundMac : public test::BackgroundItemFakeMac {
public:
    QuickBackgroundMac()
    {
        // Paths built with rooted() come back in the expected list without that root, as
        // "/Library/LaunchAgents/...". Paths under home() keep the home prefix.
        const QString userAgents = home() + QStringLiteral("/Library/LaunchAgents/");
        // The same label in both LaunchAgents folders: the user's copy wins.
        writePlist(userAgents + "com.shared.agent.plist",
                   dictionary({{"Label", "com.shared.agent"}, {"Program", "/opt/shared/user-copy"}}));
        writePlist(rooted("/Library/LaunchAgents/com.shared.agent.plist"),
                   dictionary({{"Label", "com.shared.agent"}, {"Program", "/opt/shared/system-copy"}}));
        // No Program key here, so the expected executable is the first ProgramArguments element
        // and the name is its file name, backup.sh.
        writePlist(userAgents + "net.ada.backup.plist",
                   dictionary({{"Label", "net.ada.backup"},
                               {"ProgramArguments", QVariantList {home() + "/bin/backup.sh", "--quiet"}}}));
        // Neither file appears in the expected list: the first is skipped by its extension, and
        // the second fails to parse as a property list.
        test::writeFile(userAgents + "README.txt", "not a property list by name");
        test::writeFile(userAgents + "broken.plist", "not a property list by content");
        writePlist(
            rooted("/Library/LaunchAgents/com.printbridge.agent.plist"),
            dictionary({{"Label", "com.printbridge.agent"}, {"Program", "/Library/PrintBridge/printbridge-agent"}}));
        // Only the system listing of launchctl names this daemon. It is expected with
        // Kind::daemon.
        writePlist(rooted("/Library/LaunchDaemons/com.printbridge.helper.plist"),
                   dictionary({{"Label", "com.printbridge.helper"},
                               {"Program", "/Library/PrivilegedHelperTools/com.printbridge.helper"}}));

        const QString cloudnest = rooted("/Applications/Cloudnest.app/Contents/");
        // BundleProgram is relative to the .app folder, so the expected executable becomes
        // /Applications/Cloudnest.app/Contents/MacOS/CloudnestSync and the app field becomes
        // /Applications/Cloudnest.app.
        writePlist(cloudnest + "Library/LaunchAgents/com.cloudnest.sync.plist",
                   dictionary({{"Label", "com.cloudnest.sync"}, {"BundleProgram", "Contents/MacOS/CloudnestSync"}}));
        // launchctl never lists com.cloudnest.idle, so it is left out even though it sits beside
        // the sync agent.
        writePlist(cloudnest + "Library/LaunchAgents/com.cloudnest.idle.plist",
                   dictionary({{"Label", "com.cloudnest.idle"}, {"BundleProgram", "Contents/MacOS/Idle"}}));

        const QString clipdeck = rooted("/Applications/Clipdeck.app/Contents/");
        // osascript also reports Clipdeck as a login item with this folder as its path, yet the
        // expected list carries only its helper, identified by the helper's own
        // CFBundleIdentifier.
        writePlist(clipdeck + "Info.plist", dictionary({{"CFBundleIdentifier", "com.clipdeck.Clipdeck"}}));
        writePlist(
            clipdeck + "Library/LoginItems/ClipdeckHelper.app/Contents/Info.plist",
            dictionary({{"CFBundleIdentifier", "com.clipdeck.helper"}, {"CFBundleExecutable", "ClipdeckHelper"}}));
        // This helper has no CFBundleIdentifier, so nothing can match it against the loaded
        // labels, and it appears nowhere in the expected list.
        writePlist(clipdeck + "Library/LoginItems/Nameless.app/Contents/Info.plist",
                   dictionary({{"CFBundleExecutable", "Nameless"}}));

        // Only the top level of an application folder is searched.
        writePlist(rooted("/Applications/Utilities/Deep.app/Contents/Library/LaunchAgents/com.deep.agent.plist"),
                   dictionary({{"Label", "com.deep.agent"}, {"Program", "/opt/deep"}}));
        // osascript gives Notewell's path as "missing value". The expected login item still
        // carries /Applications/Notewell.app, matched by its name among the applications.
        writePlist(rooted("/Applications/Notewell.app/Contents/Info.plist"),
                   dictionary({{"CFBundleIdentifier", "com.notewell.Notewell"}}));
        // Tidy lives in the home Applications folder. Its agent is listed before any system
        // application's items, and its login entry resolves to this folder.
        writePlist(home() + "/Applications/Tidy.app/Contents/Library/LaunchAgents/com.tidy.agent.plist",
                   dictionary({{"Label", "com.tidy.agent"}, {"Program", "/opt/tidy"}}));
    }

    void addTools() const
    {
        // The script answers only three argument pairs and exits 1 for anything else. The gui
        // listing marks the Cloudnest sync agent, the Clipdeck helper, Tidy's agent and the deep
        // agent as loaded. The system listing marks the PrintBridge helper. The disabled listing
        // marks com.shared.agent. com.deep.agent is loaded but lies too deep to be found, so it
        // never reaches the result.
        addTool("/bin/launchctl",
                "case \"$1 $2\" in\n"
                "\"print gui/501\") printf 'gui/501 = {\\n\\tservices = {\\n"
                "\\t\\t  12  -  \\tcom.cloudnest.sync\\n\\t\\t  13  -  \\tcom.clipdeck.helper\\n"
                "\\t\\t  14  -  \\tcom.tidy.agent\\n\\t\\t  15  -  \\tcom.deep.agent\\n\\t}\\n}\\n' ;;\n"
                "\"print system\") printf 'system = {\\n\\tservices = {\\n\\t\\t 7 - "
                "com.printbridge.helper\\n\\t}\\n}\\n' ;;\n"
                "\"print-disabled gui/501\") printf 'disabled services = {\\n\\t\"com.shared.agent\" => "
                "disabled\\n}\\n' ;;\n"
                "*) exit 1 ;;\n"
                "esac");
        // Keeps the script it was given, to compare.
        addTool(
            "/usr/bin/osascript",
            "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$(dirname \"$0\")/../../script\"\n"
            "printf 'Clipdeck\\t/Applications/Clipdeck.app/\\nNotewell\\tmissing value\\nTidy\\tmissing value\\n\\n'");
    }
};

// Builds an expected launchd or helper record. Its id is "quick." plus the label, and the label is
// repeated in its own field. The third field is always nullopt, both flags after app are always
// true, and disabled is false unless given.
BackgroundItem item(const QString& label, const QString& name, Kind kind, std::optional<QString> plist,
                    std::optional<QString> executable, std::optional<QString> app, bool disabled = false)
{
    return {QStringLiteral("quick.") + label,
            name,
            std::nullopt,
            kind,
            label,
            std::move(plist),
            std::move(executable),
            std::move(app),
            true,
            true,
            disabled};
}

// Builds an expected login item: id "quick.login." plus the app path, no label, plist or
// executable, the app path in the app field, and never disabled.
BackgroundItem login(const QString& path, const QString& name)
{
    return {QStringLiteral("quick.login.") + path,
            name,
            std::nullopt,
            Kind::login,
            std::nullopt,
            std::nullopt,
            std::nullopt,
            path,
            true,
            true,
            false};
}

} // namespace

TEST(QuickBackgroundReader, ListsEveryPlaceInOrder)
{
    QuickBackgroundMac mac;
    mac.addTools();
    const QString home = mac.home();

    // The reader runs its tools through mac.command(). After addTools, these are the scripts
    // installed above.
    const auto items = QuickBackgroundReader(mac.command(), mac.uid, home).read();

    // The order is user agents, system agents, daemons, then application items, then login items.
    // com.shared.agent appears once, from the user folder, and is disabled because launchctl lists
    // it as disabled.
    const std::vector<BackgroundItem> expected {
        item("com.shared.agent", "user-copy", Kind::agent, home + "/Library/LaunchAgents/com.shared.agent.plist",
             "/opt/shared/user-copy", std::nullopt, true),
        item("net.ada.backup", "backup.sh", Kind::agent, home + "/Library/LaunchAgents/net.ada.backup.plist",
             home + "/bin/backup.sh", std::nullopt),
        item("com.printbridge.agent", "printbridge-agent", Kind::agent,
             "/Library/LaunchAgents/com.printbridge.agent.plist", "/Library/PrintBridge/printbridge-agent",
             std::nullopt),
        item("com.printbridge.helper", "com.printbridge.helper", Kind::daemon,
             "/Library/LaunchDaemons/com.printbridge.helper.plist",
             "/Library/PrivilegedHelperTools/com.printbridge.helper", std::nullopt),
        // Applications of the home folder first, then those of the system.
        item("com.tidy.agent", "tidy", Kind::agent, std::nullopt, "/opt/tidy", home + "/Applications/Tidy.app"),
        item("com.clipdeck.helper", "ClipdeckHelper", Kind::login, std::nullopt,
             "/Applications/Clipdeck.app/Contents/Library/LoginItems/ClipdeckHelper.app/Contents/MacOS/ClipdeckHelper",
             "/Applications/Clipdeck.app"),
        item("com.cloudnest.sync", "CloudnestSync", Kind::agent, std::nullopt,
             "/Applications/Cloudnest.app/Contents/MacOS/CloudnestSync", "/Applications/Cloudnest.app"),
        // Clipdeck's own login item is listed through its embedded helper only.
        login("/Applications/Notewell.app", "Notewell"),
        login(home + "/Applications/Tidy.app", "Tidy"),
    };
    EXPECT_EQ(items, expected);

    // The osascript script wrote each argument on its own line to /script under the root. Empty
    // lines are dropped before comparing.
    const QStringList script = QString::fromUtf8(test::readFile(mac.rooted("/script")))
                                   .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(script,
              (QStringList {
                  "-e",
                  "tell application \"System Events\" to set {names, paths} to {name, path} of every login item",
                  "-e",
                  "set found to \"\"",
                  "-e",
                  "repeat with i from 1 to count names",
                  "-e",
                  "set found to found & item i of names & tab & (item i of paths as text) & linefeed",
                  "-e",
                  "end repeat",
                  "-e",
                  "return found",
              }));
}

TEST(QuickBackgroundReader, WithoutToolsListsTheLaunchdFoldersOnly)
{
    QuickBackgroundMac mac;

    const auto items = QuickBackgroundReader(mac.command(), mac.uid, mac.home()).read();

    // Nothing counts as loaded, so nothing inside an application is listed,
    // and nothing is marked disabled.
    QStringList ids;
    for (const auto& found : items) {
        ids << found.id;
        EXPECT_FALSE(found.disabled) << found.id.toStdString();
    }
    // The shared label still appears once and from the user folder, so the user copy wins with or
    // without launchctl.
    EXPECT_EQ(ids,
              (QStringList {"quick.com.shared.agent", "quick.net.ada.backup", "quick.com.printbridge.agent",
                            "quick.com.printbridge.helper"}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
