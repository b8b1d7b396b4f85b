#pragma once

#include "Platform/SettingsPanels/SettingsPanels.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillmere {

// The settings panels of the desktop the session runs (GNOME, KDE Plasma,
// Xfce), each started as its own program found on the program search path,
// directly and without a shell. Other desktops, and panels a desktop lacks
// (none has one for storage), open nothing.
class DesktopSettingsPanels final : public SettingsPanels {
public:
    // How one panel is started: the first of programs found on the path, with arguments.
    struct Command {
        QStringList programs;
        QStringList arguments;
        friend bool operator==(const Command&, const Command&) = default;
    };
    // The absolute path of a program on the search path; empty when there is none.
    using Find = std::function<QString(const QString& program)>;
    // Starts a program in the background without waiting; false when it could not be.
    using Start = std::function<bool(const QString& path, const QStringList& arguments)>;

    // currentDesktop: the session's "XDG_CURRENT_DESKTOP", desktop names separated by ":".
    explicit DesktopSettingsPanels(QString currentDesktop, Find find = {}, Start start = {});
    // This session's desktop, programs found on PATH and started detached.
    static DesktopSettingsPanels forSession();

    // The command of the panel on the first desktop of currentDesktop that
    // has it; names compare without regard to case.
    static std::optional<Command> command(const QString& currentDesktop, SettingsPanel panel);

    bool open(SettingsPanel panel) override;

private:
    QString m_currentDesktop;
    Find m_find;
    Start m_start;
};

} // namespace quillmere
