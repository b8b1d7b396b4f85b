#pragma once

#include "QuillmereCore/Alert.h"
#include "QuillmereCore/SystemClock.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillmere {

class SharedContainer;

// The container's "outbox" folder: the agent posts alerts into it, one JSON
// file each, and the application takes them out to show them. The file names
// begin with the posting time, so their text order is the order of posting.
class AlertOutbox {
public:
    // Seconds since 1970.
    using Clock = std::function<double()>;

    // No alert file comes near this size; a larger file is not read.
    static constexpr qint64 largestAlertFile = 64 * 1024;

    explicit AlertOutbox(const SharedContainer& container, Clock clock = systemClockSeconds);

    const QString& folder() const { return m_folder; }

    // Writes the alert as "<seconds, six decimals>-<UUID>.json", whole, creating
    // the folder when needed. Throws FileWriteError.
    void post(const Alert& alert) const;

    // Every waiting alert, oldest first, each file deleted once read; files that
    // hold no alert are deleted too. Never fails: a missing folder gives nothing.
    // Entries that are not regular files are left alone; files larger than any
    // alert are deleted unread.
    std::vector<Alert> take() const;

private:
    QString m_folder;
    Clock m_clock;
};

} // namespace quillmere
