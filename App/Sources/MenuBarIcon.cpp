/*
 * Draws the tray battery: a grey rounded outline with a small terminal on the right and a black
 * fill whose width follows the charge.
 */
#include "MenuBarIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quillmere::MenuBarIcon {

QImage image(int charge, PowerMode, qreal devicePixelRatio)
{
    // Ratios below 1 are raised to 1, so the image is never smaller than 29 × 16 pixels.
    const qreal ratio = std::max<qreal>(devicePixelRatio, 1);
    QImage picture(int(std::ceil(29 * ratio)), int(std::ceil(16 * ratio)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 115), 1));
    painter.drawRoundedRect(QRectF(1, 2.5, 24, 11), 3.5, 3.5);
    painter.fillRect(QRectF(26.5, 6, 1.5, 4), QColor(0, 0, 0, 115));
    // The fill spans up to 21 points; a charge of 50 gives 10.5, and values outside 0 to 100 are
    // clamped.
    const qreal fill = 21 * std::clamp(charge, 0, 100) / 100.0;
    painter.fillRect(QRectF(2.5, 4, fill, 8), Qt::black);
    return picture;
}

} // namespace quillmere::MenuBarIcon
