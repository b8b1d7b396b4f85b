#pragma once

#include "QuillmereCore/Logger.h"

namespace quillmere {

// The widget's own log: its timelines and the host that shows them.
inline const QLoggingCategory& widgetLog()
{
    return Logger::quillmere(LogCategory::widget);
}

} // namespace quillmere
