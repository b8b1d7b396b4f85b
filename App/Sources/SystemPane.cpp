/*
 * Finds the command that opens a desktop's battery or notification settings panel. panelCommand
 * walks the desktop names in the order given. XFCE gets its own program per panel from
 * xfcePanelProgram, with no arguments. Any other name is looked up in the table of
 * desktopSettingsPrograms, whose programs are tried in order and get the panel's name as their one
 * argument. The first program that findExecutable resolves gives the result, so the caller's
 * lookup decides both whether a program counts as present and which path is used.
 */
#include "SystemPane.h"

namespace quillmere {
namespace {

// One desktop's settings program and the names of its two panels.
struct DesktopSettingsProgram {
    QStringList desktops;
    // Tried in order: a desktop's program may go by an older name.
    QStringList programs;
    QString battery;
    QString notifications;
};

const std::vector<DesktopSettingsProgram>& desktopSettingsPrograms()
{
    // Built once, on the first call, and shared by every later search.
    static const std::vector<DesktopSettingsProgram> programs {
        {{QStringLiteral("GNOME"), QStringLiteral("Unity")},
         {QStringLiteral("gnome-control-center")},
         QStringLiteral("power"),
         QStringLiteral("notifications")},
        {{QStringLiteral("KDE")},
         {QStringLiteral("systemsettings"), QStringLiteral("systemsettings5")},
         QStringLiteral("powerdevilprofilesconfig"),
         QStringLiteral("kcm_notifications")},
    };
    return programs;
}

// XFCE has one program per panel rather than one with panels.
std::optional<QString> xfcePanelProgram(SystemPane pane)
{
    // A value outside the two enumerators falls through to none, so that desktop is skipped.
    switch (pane) {
    case SystemPane::battery: return QStringLiteral("xfce4-power-manager-settings");
    case SystemPane::notifications: return QStringLiteral("xfce4-notifyd-config");
    }
    return std::nullopt;
}

} // namespace

QString rawWord(SystemPane pane)
{
    switch (pane) {
    case SystemPane::battery: return QStringLiteral("battery");
    case SystemPane::notifications: return QStringLiteral("notifications");
    }
    // Reached only for a value outside the enumerators, which gives an empty word.
    return {};
}

std::optional<PanelCommand> panelCommand(SystemPane pane, const QStringList& currentDesktops,
                                         const std::function<QString(const QString&)>& findExecutable)
{
    // For example, with ["ubuntu", "GNOME"] and pane battery, "ubuntu" matches no row, and "GNOME"
    // matches the first row: if gnome-control-center resolves to a path, the result is that path
    // with ["power"].
    for (const QString& desktop : currentDesktops) {
        if (desktop.compare(QLatin1String("XFCE"), Qt::CaseInsensitive) == 0) {
            if (const auto program = xfcePanelProgram(pane)) {
                const QString path = findExecutable(*program);
                if (!path.isEmpty())
                    return PanelCommand {path, {}};
            }
            // An XFCE whose panel program is not found moves on to the next name without
            // consulting the table.
            continue;
        }
        for (const DesktopSettingsProgram& settings : desktopSettingsPrograms()) {
            // Names match case-insensitively, so "kde" matches the KDE row.
            if (!settings.desktops.contains(desktop, Qt::CaseInsensitive))
                continue;
            // For KDE, when "systemsettings" is not found, "systemsettings5" is tried with the
            // same panel word.
            for (const QString& program : settings.programs) {
                const QString path = findExecutable(program);
                if (!path.isEmpty())
                    return PanelCommand {path, {pane == SystemPane::battery ? settings.battery : settings.notifications}};
            }
        }
    }
    return std::nullopt;
}

} // namespace quillmere
