#pragma once

#include "QuillmereCore/Logger.h"

namespace quillmere {

// The agent's own log: its start-up, its schedule and what it publishes.
inline const QLoggingCategory& agentLog()
{
    return Logger::quillmere(LogCategory::agent);
}

} // namespace quillmere
