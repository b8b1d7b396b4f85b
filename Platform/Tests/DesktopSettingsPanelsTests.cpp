/*
 * Checks how a settings panel maps to a program and its arguments for the running desktop, which
 * is given as a colon-separated list of names. A command holds candidate programs in order and the
 * arguments for them. open() asks a lookup for each candidate's path and starts the first one
 * found at an absolute path through a starter. It then reports the starter's answer.
 */
#include "Platform/SettingsPanels/DesktopSettingsPanels.h"

#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

using Command = DesktopSettingsPanels::Command;

TEST(DesktopSettingsPanels, EachDesktopHasItsOwnPanels)
{
    const QStringList control {QStringLiteral("gnome-control-center")};
    const QStringList plasma {QStringLiteral("systemsettings"), QStringLiteral("systemsettings5")};
    struct Case {
        const char* desktop;
        SettingsPanel panel;
        std::optional<Command> command;
    };
    // Desktop names match whole entries and ignore case: "ubuntu:GNOME" and "kde" match, but
    // "GNOME-Flashback" does not. A panel the desktop lacks gives no command.
    const Case cases[] = {
        {"GNOME", SettingsPanel::power, Command {control, {QStringLiteral("power")}}},
        {"ubuntu:GNOME", SettingsPanel::bluetooth, Command {control, {QStringLiteral("bluetooth")}}},
        {"GNOME", SettingsPanel::notifications, Command {control, {QStringLiteral("notifications")}}},
        {"GNOME", SettingsPanel::startupApplications, Command {{QStringLiteral("gnome-session-properties")}, {}}},
        {"GNOME", SettingsPanel::storage, std::nullopt},
        {"KDE", SettingsPanel::power, Command {plasma, {QStringLiteral("kcm_powerdevilprofilesconfig")}}},
        {"kde", SettingsPanel::startupApplications, Command {plasma, {QStringLiteral("kcm_autostart")}}},
        {"XFCE", SettingsPanel::power, Command {{QStringLiteral("xfce4-power-manager-settings")}, {}}},
        {"X-Cinnamon", SettingsPanel::power, std::nullopt},
        {"", SettingsPanel::power, std::nullopt},
        // The first desktop that has the panel.
        {"X-Unknown:XFCE:GNOME", SettingsPanel::bluetooth, Command {{QStringLiteral("blueman-manager")}, {}}},
        {"GNOME-Flashback", SettingsPanel::power, std::nullopt},
    };
    for (const Case& c : cases) {
        // The trace names both desktop and panel, since several cases share a desktop.
        SCOPED_TRACE(std::string(c.desktop) + " " + rawWord(c.panel).toStdString());
        EXPECT_EQ(DesktopSettingsPanels::command(QString::fromLatin1(c.desktop), c.panel), c.command);
    }
}

TEST(DesktopSettingsPanels, StartsTheFirstProgramFoundByItsAbsolutePath)
{
    struct Case {
        const char* name;
        std::map<QString, QString> found; // program → its path
        bool starts;
        std::optional<std::pair<QString, QStringList>> started;
    };
    // Plasma lists systemsettings before systemsettings5, so the second is reached only when the
    // first is not found.
    const Case cases[] = {
        {"the first program", {{QStringLiteral("systemsettings"), QStringLiteral("/usr/bin/systemsettings")}}, true,
         std::pair {QStringLiteral("/usr/bin/systemsettings"), QStringList {QStringLiteral("kcm_bluetooth")}}},
        {"the second program", {{QStringLiteral("systemsettings5"), QStringLiteral("/usr/bin/systemsettings5")}}, true,
         std::pair {QStringLiteral("/usr/bin/systemsettings5"), QStringList {QStringLiteral("kcm_bluetooth")}}},
        {"none found", {}, false, std::nullopt},
        {"a relative path is never run", {{QStringLiteral("systemsettings"), QStringLiteral("bin/systemsettings")}},
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::pair<QString, QStringList>> started;
        // The lookup returns an empty text for a program it does not know, as a failed search
        // would. The starter records what it was asked to run.
        DesktopSettingsPanels panels(
            QStringLiteral("KDE"), [&c](const QString& program) { return c.found.count(program) ? c.found.at(program) : QString(); },
            [&started](const QString& path, const QStringList& arguments) {
                started = std::pair {path, arguments};
                return true;
            });
        EXPECT_EQ(panels.open(SettingsPanel::bluetooth), c.starts);
        EXPECT_EQ(started, c.started);
    }
}

TEST(DesktopSettingsPanels, AProgramThatCannotStartIsFalse)
{
    // The lookup always finds the program, so the false result comes from the starter alone.
    DesktopSettingsPanels panels(
        QStringLiteral("GNOME"), [](const QString&) { return QStringLiteral("/usr/bin/gnome-control-center"); },
        [](const QString&, const QStringList&) { return false; });
    EXPECT_FALSE(panels.open(SettingsPanel::power));
    // A desktop without the panel starts nothing at all.
    EXPECT_FALSE(panels.open(SettingsPanel::storage));
}

TEST(DesktopSettingsPanels, ARealProgramIsStartedDetached)
{
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("started"));
    const QString program = folder.filePath(QStringLiteral("xfce4-notifyd-config"));
    // The script writes its argument count to the marker, so "0\n" shows that the notifications
    // panel on XFCE starts with no arguments.
    test::writeScript(program, "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n");
    // No starter is passed, so the default one starts the real program. The marker is then awaited
    // because the child runs apart from the test.
    DesktopSettingsPanels panels(QStringLiteral("XFCE"), [&program](const QString& name) {
        return name == QLatin1String("xfce4-notifyd-config") ? program : QString();
    });
    EXPECT_TRUE(panels.open(SettingsPanel::notifications));
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(marker) && test::readFile(marker) == "0\n"; }));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
