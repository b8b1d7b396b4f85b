/*
 * Opens the desktop's own settings program at a given page. desktopPanelCommands lists the
 * candidate command lines for each page in the order they are tried. openDesktopSettingsPanel
 * walks that list, finds each program's path through the injected lookup, and starts the first one
 * found as a detached process.
 */
#include "DesktopSettingsPanel.h"

#include "AppLog.h"

#include "Platform/Process/DetachedLaunch.h"
#include "Platform/Process/LaunchError.h"

#include <QStandardPaths>

namespace quillmere {

// A value outside the switch yields an empty list, so the caller tries nothing and returns false.
std::vector<QStringList> desktopPanelCommands(DesktopPanel panel)
{
    switch (panel) {
    case DesktopPanel::loginItems:
        return {{QStringLiteral("systemsettings"), QStringLiteral("kcm_autostart")},
                {QStringLiteral("systemsettings5"), QStringLiteral("kcm_autostart")}};
    case DesktopPanel::notifications:
        return {{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")},
                {QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")},
                {QStringLiteral("systemsettings5"), QStringLiteral("kcm_notifications")}};
    }
    return {};
}

bool openDesktopSettingsPanel(DesktopPanel panel, const std::function<QString(const QString&)>& findProgram)
{
    // A null std::function falls back to the PATH search, so a caller can pass its own lookup
    // without touching the machine.
    const auto find = findProgram ? findProgram : [](const QString& name) { return QStandardPaths::findExecutable(name); };
    for (const QStringList& command : desktopPanelCommands(panel)) {
        const QString program = find(command.constFirst());
        if (program.isEmpty())
            continue;
        try {
            // A launch that throws is logged and the loop moves on to the next candidate, so a
            // broken first program does not hide a working later one.
            launchDetached(program, command.mid(1));
            return true;
        } catch (const LaunchError& error) {
            qCWarning(appLog(), "%s", error.what());
        }
    }
    qCInfo(appLog(), "No settings program of this desktop shows the %s page",
           panel == DesktopPanel::loginItems ? "login items" : "notifications");
    return false;
}

} // namespace quillmere
