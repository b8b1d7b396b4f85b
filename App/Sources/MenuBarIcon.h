#pragma once

#include "QuillmereCore/PowerMode.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quillmere {

// The battery picture of the tray item: an outline with its terminal cap, a
// bar as long as the charge and, on the adapter, a symbol inside, cut out of
// the bar so it stays readable. A template picture: black, and only its
// alpha counts, so the tray can tint it for its own background.
class MenuBarIcon {
public:
    MenuBarIcon() = delete;

    // The picture's size in points.
    static constexpr QSizeF pointSize {29, 16};

    // The picture for a charge in percent (any value) and a power mode,
    // `devicePixelRatio` pixels a point; the image carries that ratio.
    static QImage image(int charge, PowerMode mode, qreal devicePixelRatio = 1.0);

    // The bar's length in points: the charge clamped to 0…100, in whole half
    // points of the 21-point level area, never under 1.5.
    static qreal fillWidth(int charge);

private:
    // One symbol ready for drawing: its picture, size in points, and the
    // inked part of it in points, measured from its bottom-left corner.
    struct Glyph {
        QByteArray picture;
        QSizeF size;
        QRectF ink;
    };

    static std::optional<Glyph> glyph(PowerMode mode);
    static std::optional<QRectF> inkBounds(const QByteArray& picture, const QSizeF& size);
};

} // namespace quillmere
