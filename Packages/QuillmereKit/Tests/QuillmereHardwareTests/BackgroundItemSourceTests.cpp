/*
 * Tests LaunchdBackgroundItems, which lists background items from files (readQuick) or from an
 * sfltool dump plus launchctl's disabled overrides (readFull), and switches launch agents through
 * launchctl. Every test runs on a fake Mac: a temporary system root with shell scripts at the
 * tools' paths, and a separate home folder. SwitchingMac adds a launchctl that logs its arguments,
 * so tests compare the exact commands run. Switching on runs enable then bootstrap, switching off
 * runs disable then bootout. An item that cannot be switched gets a HardwareError with detail "not
 * switchable" before any command runs.
 */
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/LaunchdBackgroundItems.h"

#include "BackgroundItemTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = BackgroundItem::Kind;

namespace {

// Shorthand for building the property list dictionaries the tests write.
const auto dictionary = test::BackgroundItemFakeMac::dictionary;

// A Mac whose launchctl writes each call's arguments to a log, one line a
// call, and fails (status 3) for each subcommand named by a "fail-<name>" file.
class SwitchingMac : public test::BackgroundItemFakeMac {
public:
    SwitchingMac()
    {
        // The script finds the fake root as the parent of its own bin folder, so the log and the
        // fail- markers both live at the root; the marker name uses the first argument, which is
        // the subcommand.
        addTool("/bin/launchctl",
                "here=\"$(dirname \"$0\")/..\"\n"
                "printf '%s;' \"$@\" >> \"$here/launchctl.log\"\n"
                "echo >> \"$here/launchctl.log\"\n"
                "[ -e \"$here/fail-$1\" ] && exit 3\n"
                "exit 0");
    }

    // An empty marker file is enough, because the script only tests that it exists.
    void failing(const QString& subcommand) const { test::writeFile(rooted("/fail-" + subcommand), {}); }

    // No log file means launchctl never ran, which gives an empty list; each remaining line is one
    // call, with every argument followed by ';'.
    QStringList calls() const
    {
        QFile log(rooted("/launchctl.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // A fresh source on each call shares the same root, uid and home, so state between calls lives
    // only in the files on disk.
    LaunchdBackgroundItems source() const { return LaunchdBackgroundItems(command(), uid, home()); }

    // A launch agent in the system's LaunchAgents folder, named after its label.
    BackgroundItem agent(const QString& label) const
    {
        // The file goes under the fake root while the item keeps the system path, as a listing
        // would report it; the returned item is enabled, allowed and not disabled.
        const QString plist = "/Library/LaunchAgents/" + label + ".plist";
        writePlist(rooted(plist), dictionary({{"Label", label}, {"Program", "/opt/agent"}}));
        return {"quick." + label, label,        std::nullopt, Kind::agent, label, plist,
                "/opt/agent",     std::nullopt, true,         true,        false};
    }
};

// The detail of the HardwareError that switching throws; empty when none.
QString failureOf(const BackgroundItemSource& source, const BackgroundItem& item, bool on)
{
    // Every HardwareError is expected to be commandFailed; any other exception escapes and fails
    // the test.
    try {
        source.set(item, on);
    } catch (const HardwareError& error) {
        EXPECT_EQ(error.kind(), HardwareError::Kind::commandFailed);
        return error.detail();
    }
    return {};
}

} // namespace

TEST(LaunchdBackgroundItems, SwitchesAnAgentOnAndOff)
{
    SwitchingMac mac;
    const auto item = mac.agent("com.printbridge.agent");

    // Switching on gives "enable gui/501/<label>" then "bootstrap gui/501 <plist>"; switching off
    // gives "disable" then "bootout" with the same service target.
    mac.source().set(item, true);
    mac.source().set(item, false);

    EXPECT_EQ(mac.calls(),
              (QStringList {
                  "enable;gui/501/com.printbridge.agent;",
                  "bootstrap;gui/501;/Library/LaunchAgents/com.printbridge.agent.plist;",
                  "disable;gui/501/com.printbridge.agent;",
                  "bootout;gui/501/com.printbridge.agent;",
              }));
}

TEST(LaunchdBackgroundItems, SwitchesAnAgentOfTheUsersFolder)
{
    SwitchingMac mac;
    // The home folder is a real path on disk, not under the root, so the item's plist path is used
    // unchanged.
    const QString plist = mac.home() + "/Library/LaunchAgents/net.ada.backup.plist";
    mac.writePlist(plist, dictionary({{"Label", "net.ada.backup"}}));
    const BackgroundItem item {
        "8.net.ada.backup", "backup", std::nullopt, Kind::agent, "net.ada.backup", plist, std::nullopt,
        std::nullopt,       true,     true,         true};

    mac.source().set(item, true);
    // A home folder given with a trailing slash is the same folder.
    LaunchdBackgroundItems(mac.command(), mac.uid, mac.home() + "/").set(item, false);

    EXPECT_EQ(mac.calls(), (QStringList {"enable;gui/501/net.ada.backup;", "bootstrap;gui/501;" + plist + ";",
                            "disable;gui/501/net.ada.backup;", "bootout;gui/501/net.ada.backup;"}));
}

TEST(LaunchdBackgroundItems, OnlyTheFirstStepOfASwitchMustSucceed)
{
    struct Case {
        const char* failing;
        bool on;
        QString detail;
        QStringList calls;
    };
    // Trace for "enable": the script exits 3, set throws with the detail shown, and bootstrap is
    // never called; when bootstrap or bootout fails instead, set returns without an error and both
    // calls appear in the log.
    const Case cases[] = {
        {"bootstrap", true, "", {"enable;gui/501/a.b;", "bootstrap;gui/501;/Library/LaunchAgents/a.b.plist;"}},
        {"bootout", false, "", {"disable;gui/501/a.b;", "bootout;gui/501/a.b;"}},
        {"enable", true, "/bin/launchctl exited with 3", {"enable;gui/501/a.b;"}},
        {"disable", false, "/bin/launchctl exited with 3", {"disable;gui/501/a.b;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        SwitchingMac mac;
        mac.failing(QString::fromUtf8(c.failing));
        // Each case gets a new Mac, so marker files and the log never carry over from one case to
        // the next.
        EXPECT_EQ(failureOf(mac.source(), mac.agent("a.b"), c.on), c.detail);
        EXPECT_EQ(mac.calls(), c.calls);
    }
}

TEST(LaunchdBackgroundItems, RefusesWhatItCannotSwitchWithoutRunningAnything)
{
    struct Case {
        const char* name;
        std::function<BackgroundItem(const SwitchingMac&)> item;
    };
    // Builds each case from a switchable agent with a single change, so a refusal can only come
    // from that change.
    const auto changed = [](std::function<void(const SwitchingMac&, BackgroundItem&)> change) {
        return [change](const SwitchingMac& mac) {
            auto item = mac.agent("com.example.agent");
            change(mac, item);
            return item;
        };
    };
    const Case cases[] = {
        {"a daemon", changed([](const SwitchingMac&, BackgroundItem& item) { item.kind = Kind::daemon; })},
        {"a login item", changed([](const SwitchingMac&, BackgroundItem& item) { item.kind = Kind::login; })},
        {"no label", changed([](const SwitchingMac&, BackgroundItem& item) { item.label.reset(); })},
        {"no property list", changed([](const SwitchingMac&, BackgroundItem& item) { item.plist.reset(); })},
        {"a label with a slash",
         changed([](const SwitchingMac&, BackgroundItem& item) { item.label = "com.example.agent/../x"; })},
        {"a label with a space",
         changed([](const SwitchingMac&, BackgroundItem& item) { item.label = "com.example agent"; })},
        {"a label with a semicolon",
         changed([](const SwitchingMac&, BackgroundItem& item) { item.label = "com.x;reboot"; })},
        {"a label beyond ASCII",
         changed([](const SwitchingMac&, BackgroundItem& item) { item.label = QStringLiteral("com.ex\u00e4mple"); })},
        {"a property list naming another label", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             // A real property list, but its Label is com.other.agent and does not match the
             // item's label.
             item.plist = mac.agent("com.other.agent").plist;
         })},
        {"a property list outside the LaunchAgents folders", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             item.plist = "/Library/LaunchDaemons/com.example.agent.plist";
             mac.writePlist(mac.rooted(*item.plist), dictionary({{"Label", "com.example.agent"}}));
         })},
        {"a property list in a folder below LaunchAgents", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             item.plist = "/Library/LaunchAgents/sub/com.example.agent.plist";
             mac.writePlist(mac.rooted(*item.plist), dictionary({{"Label", "com.example.agent"}}));
         })},
        {"a property list inside an application", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             item.plist = "/Applications/A.app/Contents/Library/LaunchAgents/com.example.agent.plist";
             mac.writePlist(mac.rooted(*item.plist), dictionary({{"Label", "com.example.agent"}}));
         })},
        {"a path that climbs out of the folder", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             // The file exists, but the path climbs out to LaunchDaemons, and it is refused there
             // as in the case above.
             item.plist = "/Library/LaunchAgents/../LaunchDaemons/com.example.agent.plist";
             mac.writePlist(mac.rooted("/Library/LaunchDaemons/com.example.agent.plist"),
                            dictionary({{"Label", "com.example.agent"}}));
         })},
        {"a relative path", changed([](const SwitchingMac&, BackgroundItem& item) {
             item.plist = "Library/LaunchAgents/com.example.agent.plist";
         })},
        {"another user's folder", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             // A LaunchAgents folder of uid 502, while the source runs for uid 501.
             item.plist = "/Users/502/Library/LaunchAgents/com.example.agent.plist";
             mac.writePlist(mac.rooted(*item.plist), dictionary({{"Label", "com.example.agent"}}));
         })},
        {"a missing property list",
         changed([](const SwitchingMac& mac, BackgroundItem& item) { QFile::remove(mac.rooted(*item.plist)); })},
        {"a link to a property list", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             const QString target = mac.rooted("/opt/com.example.agent.plist");
             mac.writePlist(target, dictionary({{"Label", "com.example.agent"}}));
             QFile::remove(mac.rooted(*item.plist));
             // The item's path stays in the agents folder but is now a symbolic link to a valid
             // list elsewhere.
             QFile::link(target, mac.rooted(*item.plist));
         })},
        {"a folder in place of the property list", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             QFile::remove(mac.rooted(*item.plist));
             // Putting a folder at the plist path makes it no longer a regular file.
             QDir().mkpath(mac.rooted(*item.plist));
         })},
        {"a file that is no property list", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             test::writeFile(mac.rooted(*item.plist), "Label=com.example.agent");
         })},
        {"a Label that is not text", changed([](const SwitchingMac& mac, BackgroundItem& item) {
             // The Label key exists but holds a number, which cannot match a label.
             mac.writePlist(mac.rooted(*item.plist), dictionary({{"Label", qint64(1)}}));
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchingMac mac;
        const auto item = c.item(mac);
        // Refusal happens in both directions, and the empty call list below shows neither
        // direction ran launchctl.
        for (const bool on : {true, false})
            EXPECT_EQ(failureOf(mac.source(), item, on), "not switchable");
        EXPECT_EQ(mac.calls(), QStringList());
    }
}

TEST(LaunchdBackgroundItems, TheListingOffersASwitchExactlyWhereSetAcceptsIt)
{
    SwitchingMac mac;
    const auto agentFile = [&](const QString& path, const QString& label) {
        mac.writePlist(path, dictionary({{"Label", label}, {"Program", "/opt/agent"}}));
    };
    // Four agents: two that set accepts and two it refuses, one reached by a link and one with a
    // label holding a space, a slash and "..".
    agentFile(mac.rooted("/Library/LaunchAgents/com.plain.agent.plist"), "com.plain.agent");
    agentFile(mac.home() + "/Library/LaunchAgents/net.ada.backup.plist", "net.ada.backup");
    // A link in the folder, pointing at a property list elsewhere.
    agentFile(mac.rooted("/opt/com.linked.agent.plist"), "com.linked.agent");
    ASSERT_TRUE(QFile::link(mac.rooted("/opt/com.linked.agent.plist"),
                            mac.rooted("/Library/LaunchAgents/com.linked.agent.plist")));
    // A label that could read as more than a label once handed to launchctl.
    agentFile(mac.rooted("/Library/LaunchAgents/com.odd.agent.plist"), "com.odd agent/../x");
    const LaunchdBackgroundItems source = mac.source();

    QStringList offered;
    // readQuick reads these files straight from disk, without running sfltool.
    const auto items = source.readQuick();
    ASSERT_EQ(items.size(), 4u);
    for (const auto& item : items) {
        SCOPED_TRACE(item.id.toStdString());
        if (item.canSwitch())
            offered << *item.label;
        // For a switchable item the logging launchctl succeeds and gives an empty detail; any
        // other item must give exactly "not switchable", so the listing and set agree item by
        // item.
        EXPECT_EQ(item.canSwitch(), failureOf(source, item, true) != "not switchable");
    }
    offered.sort();
    // The linked agent and the odd label are listed but not offered.
    EXPECT_EQ(offered, QStringList({"com.plain.agent", "net.ada.backup"}));
}

TEST(LaunchdBackgroundItems, FullListingFromTheDump)
{
    test::BackgroundItemFakeMac mac;
    const QString fixtures = test::fixturePath(QStringLiteral("BackgroundItem/"));
    // The script exits 64 for any subcommand other than dumpbtm, so a wrong call shows up as a
    // failed listing.
    mac.addTool("/usr/bin/sfltool",
                "[ \"$1\" = dumpbtm ] || exit 64\ncat '" + fixtures.toUtf8() + "sfltool-dumpbtm.txt'");
    // This launchctl answers only "print-disabled gui/501", which shows the source asks about the
    // user's own GUI domain.
    mac.addTool("/bin/launchctl",
                "[ \"$1 $2\" = 'print-disabled gui/501' ] || exit 64\ncat '" + fixtures.toUtf8()
                    + "launchctl-print-disabled.txt'");
    // The user's agent that the dump names, on disk.
    mac.writePlist(mac.home() + "/Library/LaunchAgents/net.ada.backup.plist",
                   dictionary({{"Label", "net.ada.backup"}}));
    const LaunchdBackgroundItems source(mac.command(), mac.uid, mac.home());

    const auto items = source.readFull();
    ASSERT_TRUE(items);
    // These are the same seven items the parser test expects from this fixture.
    ASSERT_EQ(items->size(), 7u);
    EXPECT_EQ(items->at(3).id, "8.net.ada.backup");
    // The user's plist path is built from the home folder given to the source.
    EXPECT_EQ(items->at(3).plist, mac.home() + "/Library/LaunchAgents/net.ada.backup.plist");
    EXPECT_TRUE(items->at(3).disabled);

    // Without launchd's overrides nothing is marked disabled, and the listing stands.
    mac.addTool("/bin/launchctl", "exit 1");
    const auto withoutOverrides = source.readFull();
    ASSERT_TRUE(withoutOverrides);
    ASSERT_EQ(withoutOverrides->size(), 7u);
    for (const auto& item : *withoutOverrides)
        EXPECT_FALSE(item.disabled) << item.id.toStdString();
}

TEST(LaunchdBackgroundItems, NoFullListingWhenTheDumpFails)
{
    struct Case {
        const char* name;
        QByteArray sfltool; // none: no tool at all
    };
    // A missing tool, a non-zero exit even with output, and a clean exit with no output all give
    // no listing.
    const Case cases[] = {
        {"no tool", {}},
        {"exits badly", "echo ' #1:'\nexit 1"},
        {"prints nothing", "exit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::BackgroundItemFakeMac mac;
        // An empty script body stands for a tool that is not installed at all.
        if (!c.sfltool.isEmpty())
            mac.addTool("/usr/bin/sfltool", c.sfltool);
        EXPECT_FALSE(LaunchdBackgroundItems(mac.command(), mac.uid, mac.home()).readFull());
    }
    // A dump without any item is still a listing.
    test::BackgroundItemFakeMac mac;
    // A section header with no entries gives an empty vector, not an empty optional.
    mac.addTool("/usr/bin/sfltool", "echo ' Records for UID 501 : A'");
    EXPECT_EQ(LaunchdBackgroundItems(mac.command(), mac.uid, mac.home()).readFull(), std::vector<BackgroundItem>());
}

TEST(LaunchdBackgroundItems, SimulatedMacListsTheSameItemsBothWays)
{
    const QTemporaryDir home;
    // The root is the simulated Mac in the source tree, and the home folder is an empty temporary
    // folder.
    const LaunchdBackgroundItems source(Command(SystemRoot(test::sourcePath("Platform/SimulatedMac"))), 501,
                                        home.path());

    const auto quick = source.readQuick();
    const auto full = source.readFull();
    ASSERT_TRUE(full);

    // One sorted line per item (kind, app, label, on or off, switchable) makes the quick and full
    // listings comparable whatever their order.
    const auto summary = [](const std::vector<BackgroundItem>& items) {
        QStringList lines;
        for (const auto& item : items) {
            lines << rawWord(item.kind) + ' ' + item.app.value_or("-") + ' ' + item.label.value_or("-") + ' '
                    + (item.isOn() ? "on" : "off") + (item.canSwitch() ? " switchable" : "");
        }
        lines.sort();
        return lines;
    };
    const QStringList expected {
        "agent - com.printbridge.agent on switchable",
        "agent /Applications/Cloudnest.app com.cloudnest.sync on",
        "agent /Applications/Inkpad.app com.inkpad.updater off switchable",
        "daemon - com.printbridge.helper on",
        "daemon - com.vpnkit.daemon off",
        "login /Applications/Clipdeck.app com.clipdeck.helper on",
        "login /Applications/Inkpad.app - on",
        "login /Applications/Notewell.app - on",
    };
    EXPECT_EQ(summary(quick), expected);
    // The full listing knows login items by application only.
    QStringList fullExpected = expected;
    // The only difference allowed is that the Clipdeck login item loses its label in the full
    // listing.
    fullExpected.replaceInStrings("login /Applications/Clipdeck.app com.clipdeck.helper",
                                  "login /Applications/Clipdeck.app -");
    fullExpected.sort();
    EXPECT_EQ(summary(*full), fullExpected);

    // Its simulated launchctl accepts a switch.
    const auto updater = std::find_if(quick.begin(), quick.end(),
                                      [](const auto& item) { return item.label == "com.inkpad.updater"; });
    ASSERT_NE(updater, quick.end());
    // The Inkpad updater is off and switchable, and switching it on runs the simulated launchctl
    // without an error.
    EXPECT_NO_THROW(source.set(*updater, true));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
