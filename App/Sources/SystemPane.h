#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillmere {

// The panels of the desktop's own settings that the application's windows
// point to: the power settings (where a charge limit would be set) and the
// notification settings.
enum class SystemPane { battery, notifications };

// "battery" or "notifications".
QString rawWord(SystemPane pane);

// A program of the desktop and the arguments that open one of its panels.
struct PanelCommand {
    QString program;
    QStringList arguments;
    friend bool operator==(const PanelCommand&, const PanelCommand&) = default;
};

// The command that opens the pane in the settings program of the first of
// currentDesktops (the names of XDG_CURRENT_DESKTOP, most specific first)
// whose program findExecutable finds (it returns an absolute path, or
// nothing). None when no desktop of the list has one; a desktop's settings
// are never started on another desktop. The arguments are fixed words.
std::optional<PanelCommand> panelCommand(SystemPane pane, const QStringList& currentDesktops,
                                         const std::function<QString(const QString&)>& findExecutable);

} // namespace quillmere
