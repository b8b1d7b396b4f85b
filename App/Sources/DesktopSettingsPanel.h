#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace quillmere {

// A page of the desktop's own settings program, where the user allows what
// the application cannot allow itself.
enum class DesktopPanel {
    // Programs started at login: where a blocked background agent is allowed.
    loginItems,
    notifications,
};

// Opens the page in the first settings program of the desktop that has it
// and is installed; when none is, nothing opens and the log says so. Returns
// whether a program was started. `findProgram` gives a program's path from
// its name, empty when it is not installed (the PATH search by default).
bool openDesktopSettingsPanel(DesktopPanel panel, const std::function<QString(const QString&)>& findProgram = {});

// The command lines that show the page, in the order they are tried: the
// program's name, then its arguments.
std::vector<QStringList> desktopPanelCommands(DesktopPanel panel);

} // namespace quillmere
