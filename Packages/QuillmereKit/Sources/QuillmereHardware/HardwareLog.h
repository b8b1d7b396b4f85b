#pragma once

#include "QuillmereCore/Logger.h"

namespace quillmere::Logger {

// The log handle of the machine readers: "app.quillmere.Quillmere.hardware".
// The readers themselves never log; their callers do, with this handle.
inline const QLoggingCategory& quillmereHardware()
{
    return quillmere(LogCategory::hardware);
}

} // namespace quillmere::Logger
