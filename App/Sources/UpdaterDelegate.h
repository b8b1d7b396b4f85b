#pragma once

#include "QuillmereCore/AppcastRelease.h"

#include <QString>

namespace quillmere {

// What the updater tells about each check, on the main thread: exactly one
// of the three per check.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The feed holds a release newer than the running one.
    virtual void didFindValidUpdate(const AppcastItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    // The check or the update ended with an error.
    virtual void didAbortWithError(const QString& error) = 0;
};

} // namespace quillmere
