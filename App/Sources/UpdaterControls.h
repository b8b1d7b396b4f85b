#pragma once

#include <QDateTime>

#include <optional>

namespace quillmere {

// What the settings window and the menu commands use of the updater: whether
// it can look for updates now, a check the user started, its automatic
// download switch and the time of its last check. Main thread only.
class UpdaterControls {
public:
    virtual ~UpdaterControls() = default;

    virtual bool canCheckForUpdates() const = 0;
    // Shows its own window with what it found.
    virtual void checkForUpdates() = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    // None before the first check.
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
};

} // namespace quillmere
