#pragma once

#include <QString>

namespace quillmere {

// The program that shows the desktop widget on this platform, as the welcome
// flow sees it: whether this installation has it, whether it runs, and a way
// to start it.
class WidgetHostProgram {
public:
    virtual ~WidgetHostProgram() = default;

    // Its executable is in the bundle.
    virtual bool installed() const = 0;
    // A host answers for the widgets in this session.
    virtual bool isRunning() const = 0;
    // Starts it in the background and returns without waiting. Throws
    // LaunchError when it cannot be started.
    virtual void start() = 0;
};

} // namespace quillmere
