#pragma once

#include "QuillmereHardware/BackgroundItemSource.h"
#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/UserPaths.h"

#include <cstdint>

namespace quillmere {

// The user's background items as launchd and the system's background-task
// management know them, switched through "/bin/launchctl" in the user's GUI
// domain. Keeps nothing between calls; any thread may use it.
class LaunchdBackgroundItems : public BackgroundItemSource {
public:
    // uid: the user whose items are listed and switched; home: that user's
    // home folder, read where it is (the system's files under the command's root).
    LaunchdBackgroundItems(Command command, std::uint32_t uid, const QString& home);
    // The running process's real user and home folder.
    static LaunchdBackgroundItems forCurrentUser(SystemRoot root);

    // In both listings an agent that set() would refuse (see there) has no
    // property list, so canSwitch() is true exactly for the items set() accepts.

    // QuickBackgroundReader's listing.
    std::vector<BackgroundItem> readQuick() const override;
    // "sfltool dumpbtm" with launchd's disabled labels; absent when the dump
    // cannot be had (the tool fails, times out after 60 s or prints nothing).
    std::optional<std::vector<BackgroundItem>> readFull() const override;
    // On: "enable" then "bootstrap" (whose failure is ignored: the agent may
    // already be loaded). Off: "disable" then "bootout" (likewise ignored).
    // Before anything runs, the item must be a launch agent whose label is
    // made of letters, digits, ".", "-" and "_", and whose property list is a
    // regular file directly in one of the two LaunchAgents folders (the user's
    // or "/Library/LaunchAgents") and names that label; otherwise throws
    // HardwareError::commandFailed("not switchable"). A failing first step
    // throws the command runner's error and skips the second.
    void set(const BackgroundItem& item, bool on) const override;

private:
    bool isSwitchable(const BackgroundItem& item) const;
    // items with the property list taken from every agent set() would refuse.
    std::vector<BackgroundItem> offered(std::vector<BackgroundItem> items) const;

    Command m_command;
    std::uint32_t m_uid;
    QString m_home;
    UserPaths m_paths;
};

} // namespace quillmere
