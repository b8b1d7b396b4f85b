#pragma once

#include "QuillmereCore/Logger.h"

namespace quillmere {

// The log of the recorder's step and of its slower follow-ups.
inline const QLoggingCategory& recordingLog()
{
    return Logger::quillmere(LogCategory::recording);
}

} // namespace quillmere
