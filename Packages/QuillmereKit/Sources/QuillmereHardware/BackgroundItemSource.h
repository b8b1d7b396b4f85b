#pragma once

#include "QuillmereHardware/BackgroundItem.h"

#include <optional>
#include <vector>

namespace quillmere {

// Where the dashboard gets the user's background items from, and how it
// switches them. Every operation blocks while system tools run: call them off
// the main thread.
class BackgroundItemSource {
public:
    virtual ~BackgroundItemSource() = default;

    // The listing that needs no special rights; never fails.
    virtual std::vector<BackgroundItem> readQuick() const = 0;
    // The system's full listing; absent when it could not be had.
    virtual std::optional<std::vector<BackgroundItem>> readFull() const = 0;
    // Switches one launch agent on or off. Throws HardwareError::commandFailed
    // ("not switchable") for an item that cannot be switched, and the command
    // runner's errors when the switch fails.
    virtual void set(const BackgroundItem& item, bool on) const = 0;
};

} // namespace quillmere
