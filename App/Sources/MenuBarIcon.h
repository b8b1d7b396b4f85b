#pragma once

#include "QuillmereCore/PowerMode.h"

#include <QImage>

namespace quillmere {

// The battery picture of the tray item: an outline and a fill that follows
// the charge, 29 × 16 points drawn at the given device pixel ratio.
namespace MenuBarIcon {
QImage image(int charge, PowerMode mode, qreal devicePixelRatio);
} // namespace MenuBarIcon

} // namespace quillmere
