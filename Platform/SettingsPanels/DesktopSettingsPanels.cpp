/*
 * Maps each settings panel to the program that opens it on GNOME, KDE Plasma or Xfce, and starts
 * that program. command() walks the session's desktop names in order and asks one table per
 * desktop. open() then tries that command's programs in order, asks Find for each one's path, and
 * hands the first absolute path to Start. Find and Start are set by the constructor and default to
 * a search of PATH and a detached start.
 */
#include "Platform/SettingsPanels/DesktopSettingsPanels.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <utility>

namespace quillmere {

// Gives the value's name as written in the enumeration. An out-of-range value gives an empty
// string.
QString rawWord(SettingsPanel panel)
{
    switch (panel) {
    case SettingsPanel::power: return QStringLiteral("power");
    case SettingsPanel::bluetooth: return QStringLiteral("bluetooth");
    case SettingsPanel::storage: return QStringLiteral("storage");
    case SettingsPanel::startupApplications: return QStringLiteral("startupApplications");
    case SettingsPanel::notifications: return QStringLiteral("notifications");
    }
    return {};
}

namespace {

using Command = DesktopSettingsPanels::Command;

std::optional<Command> gnomePanel(SettingsPanel panel)
{
    // Every GNOME panel but startup applications is the control centre, given the panel's name as
    // its only argument.
    const QStringList centre {QStringLiteral("gnome-control-center")};
    switch (panel) {
    case SettingsPanel::power: return Command {centre, {QStringLiteral("power")}};
    case SettingsPanel::bluetooth: return Command {centre, {QStringLiteral("bluetooth")}};
    case SettingsPanel::notifications: return Command {centre, {QStringLiteral("notifications")}};
    case SettingsPanel::startupApplications: return Command {{QStringLiteral("gnome-session-properties")}, {}};
    case SettingsPanel::storage: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Command> plasmaPanel(SettingsPanel panel)
{
    // Plasma 6 names its settings program without the 5 of Plasma 5.
    const QStringList settings {QStringLiteral("systemsettings"), QStringLiteral("systemsettings5")};
    // Both program names take the same module argument. open() tries them in list order, so the
    // Plasma 6 name is used when both are installed.
    switch (panel) {
    case SettingsPanel::power: return Command {settings, {QStringLiteral("kcm_powerdevilprofilesconfig")}};
    case SettingsPanel::bluetooth: return Command {settings, {QStringLiteral("kcm_bluetooth")}};
    case SettingsPanel::notifications: return Command {settings, {QStringLiteral("kcm_notifications")}};
    case SettingsPanel::startupApplications: return Command {settings, {QStringLiteral("kcm_autostart")}};
    case SettingsPanel::storage: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Command> xfcePanel(SettingsPanel panel)
{
    switch (panel) {
    case SettingsPanel::power: return Command {{QStringLiteral("xfce4-power-manager-settings")}, {}};
    case SettingsPanel::bluetooth: return Command {{QStringLiteral("blueman-manager")}, {}};
    case SettingsPanel::notifications: return Command {{QStringLiteral("xfce4-notifyd-config")}, {}};
    case SettingsPanel::startupApplications: return Command {{QStringLiteral("xfce4-session-settings")}, {}};
    case SettingsPanel::storage: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// An empty Find or Start is replaced by its default, so a caller can pass only the one it wants to
// change.
DesktopSettingsPanels::DesktopSettingsPanels(QString currentDesktop, Find find, Start start)
    : m_currentDesktop(std::move(currentDesktop))
    , m_find(find ? std::move(find) : Find([](const QString& program) { return QStandardPaths::findExecutable(program); }))
    , m_start(start ? std::move(start) : Start([](const QString& path, const QStringList& arguments) {
        return QProcess::startDetached(path, arguments);
    }))
{
}

DesktopSettingsPanels DesktopSettingsPanels::forSession()
{
    // An unset variable reads as an empty string, which command() splits into no names, so open()
    // then returns false.
    return DesktopSettingsPanels(QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")));
}

std::optional<DesktopSettingsPanels::Command> DesktopSettingsPanels::command(const QString& currentDesktop,
                                                                             SettingsPanel panel)
{
    // Example: "ubuntu:GNOME" gives "ubuntu", which matches no table, then "gnome" after
    // lowercasing, which gives the GNOME command. Empty pieces such as those from "::" are
    // skipped.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString desktop = name.trimmed().toLower();
        std::optional<Command> found;
        if (desktop == QLatin1String("gnome"))
            found = gnomePanel(panel);
        else if (desktop == QLatin1String("kde"))
            found = plasmaPanel(panel);
        else if (desktop == QLatin1String("xfce"))
            found = xfcePanel(panel);
        // A desktop that lacks this panel, such as storage on all three, lets the next name be
        // tried instead of ending the search.
        if (found)
            return found;
    }
    return std::nullopt;
}

bool DesktopSettingsPanels::open(SettingsPanel panel)
{
    const std::optional<Command> found = command(m_currentDesktop, panel);
    if (!found)
        return false;
    // A program that is not installed gives an empty path, so the next one is tried. The first one
    // found is started and its result is returned, with no fallback if that start fails.
    for (const QString& program : found->programs) {
        const QString path = m_find(program);
        // Only an absolute path: a program is never looked up in the working folder.
        if (!path.isEmpty() && path.startsWith(QLatin1Char('/')))
            return m_start(path, found->arguments);
    }
    return false;
}

} // namespace quillmere
