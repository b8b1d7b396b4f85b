/*
 * Draws the application's icon as vector art. A style picks a nine-colour palette, and draw paints
 * a fixed 1024-unit scene of tile, battery, level, drop and ring into any square, scaled so line
 * widths grow with it. render wraps draw into a transparent square image, and image gives a QIcon
 * an AppIconEngine, which calls draw or render again at each size asked. Every gradient goes
 * through angledGradient, which works in the drawing's y-up space.
 */
#include "AppIconArt.h"

#include "AppIconEngine.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace quillmere {
namespace {

// The nine colours of a style, in drawing order of use.
struct AppIconPalette {
    // draw uses them this way: tileTop and tileBottom fill the tile's gradient, edge strokes its
    // border, ink draws the battery outline and cap, levelA and levelB fill the level's gradient,
    // dropA and dropB the drop's, and ring strokes the ring.
    QColor tileTop;
    QColor tileBottom;
    QColor edge;
    QColor ink;
    QColor levelA;
    QColor levelB;
    QColor dropA;
    QColor dropB;
    QColor ring;
};

// The literals carry no alpha byte, so qAlpha of them would be 0; only the three channels are
// read, and the opacity comes from alpha alone.
QColor artColour(QRgb rgb, float alpha = 1.0F)
{
    return QColor::fromRgbF(float(qRed(rgb)) / 255.0F, float(qGreen(rgb)) / 255.0F, float(qBlue(rgb)) / 255.0F, alpha);
}

AppIconPalette appIconPalette(AppIconStyle style)
{
    switch (style) {
    case AppIconStyle::classic:
        return {artColour(0x1A4259), artColour(0x0D142B), artColour(0x8FE3D9, 0.16F), artColour(0xEBFAFC),
                artColour(0x70EBC4), artColour(0x4FBFE0), artColour(0xFFB84D), artColour(0xFF8552),
                artColour(0xFFB84D, 0.85F)};
    case AppIconStyle::aurora:
        return {artColour(0x0F5D63), artColour(0x3A1B6B), artColour(0xB8F5E8, 0.22F), artColour(0xF2FFFB),
                artColour(0x7CF7C8), artColour(0x9C8CFF), artColour(0xFFD0F0), artColour(0xFF7EC0),
                artColour(0xFFB5E4, 0.85F)};
    case AppIconStyle::graphite:
        return {artColour(0x4A4F57), artColour(0x14161A), artColour(0xFFFFFF, 0.18F), artColour(0xF4F5F7),
                artColour(0xFFFFFF), artColour(0xB5BAC3), artColour(0xE6E8EC), artColour(0x9AA0AB),
                artColour(0xD3D6DC, 0.8F)};
    case AppIconStyle::sunset:
        return {artColour(0xFF8A3D), artColour(0xC21F68), artColour(0xFFFFFF, 0.28F), artColour(0xFFF8F0),
                artColour(0xFFF1B8), artColour(0xFFD166), artColour(0xFFFFFF), artColour(0xFFE3C7),
                artColour(0xFFFFFF, 0.8F)};
    case AppIconStyle::violet:
        return {artColour(0x5B4FE8), artColour(0xB0306E), artColour(0xFFFFFF, 0.26F), artColour(0xFFFFFF),
                artColour(0xD9CCFF), artColour(0xFF9EC4), artColour(0xFFE08A), artColour(0xFFA24D),
                artColour(0xFFD79A, 0.85F)};
    case AppIconStyle::pearl:
        return {artColour(0xFFFFFF), artColour(0xD5DBE3), artColour(0x000000, 0.1F), artColour(0x26303C),
                artColour(0x1FBF8F), artColour(0x1A9BC4), artColour(0xFF9F43), artColour(0xF2603A),
                artColour(0xF2893A, 0.85F)};
    }
    // Reached only by a value outside the enumerators, which is then drawn in the classic palette;
    // the recursion ends at once because classic is handled above.
    return appIconPalette(AppIconStyle::classic);
}

// A gradient across a shape's bounds at an angle (0° left to right, 90°
// bottom to top, y growing upwards): the start colour touches the corner
// the direction comes from, the end colour the opposite one.
QLinearGradient angledGradient(const QRectF& bounds, qreal degrees, const QColor& from, const QColor& to)
{
    // reach is half the bounds' extent along the direction, so the two ends sit on the lines
    // through opposite corners. For the tile at -60°, the direction is (0.5, -0.866) and reach is
    // 412·0.5 + 412·0.866 ≈ 563, so around the centre (512, 512) the gradient runs from about
    // (231, 999) to (793, 25): top left to bottom right, with y up.
    const qreal radians = qDegreesToRadians(degrees);
    const QPointF direction(std::cos(radians), std::sin(radians));
    const qreal reach = std::abs(bounds.width() / 2 * direction.x()) + std::abs(bounds.height() / 2 * direction.y());
    QLinearGradient gradient(bounds.center() - direction * reach, bounds.center() + direction * reach);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

QPainterPath roundedArtRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

void AppIconArt::draw(QPainter& painter, AppIconStyle style, const QRectF& target)
{
    const AppIconPalette colours = appIconPalette(style);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing's own space: 1024 units a side, y growing upwards.
    painter.translate(target.left(), target.bottom());
    // Flipping y maps the drawing's point (x, y) to (left + x·w/1024, bottom − y·h/1024); pens
    // scale along with it, and save and restore give the caller back its transform and hints.
    painter.scale(target.width() / 1024, -target.height() / 1024);

    const QPainterPath tile = roundedArtRect(QRectF(100, 100, 824, 824), 185);
    painter.fillPath(tile, angledGradient(tile.boundingRect(), -60, colours.tileTop, colours.tileBottom));
    painter.strokePath(tile, QPen(colours.edge, 6));

    // The battery: an outline the tile shows through, its cap and its level.
    painter.strokePath(roundedArtRect(QRectF(362, 392, 300, 430), 64), QPen(colours.ink, 30));
    painter.fillPath(roundedArtRect(QRectF(452, 830, 120, 46), 18), colours.ink);
    const QPainterPath level = roundedArtRect(QRectF(396, 426, 232, 210), 38);
    painter.fillPath(level, angledGradient(level.boundingRect(), 90, colours.levelA, colours.levelB));

    QPainterPath drop;
    drop.moveTo(512, 352);
    drop.cubicTo(494, 318, 462, 296, 462, 262);
    drop.cubicTo(462, 196, 562, 196, 562, 262);
    drop.cubicTo(562, 296, 530, 318, 512, 352);
    drop.closeSubpath();
    painter.fillPath(drop, angledGradient(drop.boundingRect(), -90, colours.dropA, colours.dropB));

    // The ring comes last, over the lower part of the drop.
    QPainterPath ring;
    ring.addEllipse(QRectF(382, 150, 260, 74));
    painter.strokePath(ring, QPen(colours.ring, 14));
    painter.restore();
}

QImage AppIconArt::render(AppIconStyle style, int pixels)
{
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter, style, QRectF(0, 0, pixels, pixels));
    return picture;
}

QIcon AppIconArt::image(AppIconStyle style)
{
    return QIcon(new AppIconEngine(style));
}

} // namespace quillmere
