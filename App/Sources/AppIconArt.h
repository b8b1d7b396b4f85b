#pragma once

#include "QuillmereCore/Settings.h"

#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

namespace quillmere::AppIconArt {

// The application's icon in a style: a rounded tile, an upright battery
// with its charge level, and a drop falling into a ring. Vector art, drawn
// afresh at every size it is shown at.
QIcon image(AppIconStyle style);

// The 1024-unit drawing scaled into the square `target`, line widths included.
void draw(QPainter& painter, AppIconStyle style, const QRectF& target);

// The drawing as a square picture `pixels` wide.
QImage render(AppIconStyle style, int pixels);

} // namespace quillmere::AppIconArt
