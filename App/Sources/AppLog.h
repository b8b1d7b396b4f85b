#pragma once

#include "QuillmereCore/Logger.h"

namespace quillmere {

// The application's own log: its start-up, its model and its services.
inline const QLoggingCategory& appLog()
{
    return Logger::quillmere(LogCategory::app);
}

} // namespace quillmere
