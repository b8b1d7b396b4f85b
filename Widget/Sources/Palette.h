#pragma once

#include <QColor>

namespace quillmere {

// The widget's fixed colours, the same in light and dark appearances. Not
// the application's palette of its icon art.
namespace Palette {

// The background's gradient, from the top edge to the bottom edge.
QColor backgroundTop();
QColor backgroundBottom();
QColor secondary(); // secondary texts and symbols
QColor tertiary();  // ages, tile titles and units
QColor tile();      // behind each metric tile
QColor mint();      // on the charger, healthy, fresh
QColor amber();     // low, fair, delayed, unusual night
QColor blue();      // on battery
QColor red();       // very low, poor health

} // namespace Palette
} // namespace quillmere
