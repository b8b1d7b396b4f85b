/*
 * Paints one swatch of the icon-style picker. The style and ringed properties repaint the item
 * when they change, and paint hands the smaller of width and height to draw, which lays out the
 * ring and the art in units of a 62-point swatch.
 */
#include "AppIconPicture.h"

#include "AppIconArt.h"

#include <QLinearGradient>
#include <QPainter>

namespace quillmere {
namespace {

constexpr qreal swatchSide = 62;
constexpr qreal pictureInset = 3;
constexpr qreal ringWidth = 2;
constexpr qreal ringRadius = 14;

} // namespace

AppIconPicture::AppIconPicture(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The swatch's button takes the clicks.
    setAcceptedMouseButtons(Qt::NoButton);
}

QString AppIconPicture::style() const
{
    return m_style;
}

void AppIconPicture::setStyle(const QString& style)
{
    // An unchanged value returns early, so no changed signal or repaint follows.
    if (style == m_style)
        return;
    m_style = style;
    emit changed();
    update();
}

bool AppIconPicture::ringed() const
{
    return m_ringed;
}

void AppIconPicture::setRinged(bool ringed)
{
    if (ringed == m_ringed)
        return;
    m_ringed = ringed;
    emit changed();
    update();
}

void AppIconPicture::draw(QPainter& painter, const QString& style, bool ringed, qreal side)
{
    // For a 124-unit side, unit is 2: the ring pen is 4 wide on the rect (2, 2, 120, 120) with
    // corner radius 26, and the art fills a 112-unit square set 6 in.
    const qreal unit = side / swatchSide;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (ringed) {
        // A line centred half its width inside the edge lies wholly inside it.
        const qreal half = ringWidth * unit / 2;
        QLinearGradient gradient(0, 0, side, side);
        gradient.setColorAt(0, QColor(0x0B, 0x7F, 0x62));
        gradient.setColorAt(1, QColor(0x1D, 0x64, 0xC6));
        painter.setPen(QPen(QBrush(gradient), ringWidth * unit));
        painter.setBrush(Qt::NoBrush);
        // Taking half the pen off the radius keeps the stroke's outer edge on a corner of
        // ringRadius units.
        painter.drawRoundedRect(QRectF(half, half, side - 2 * half, side - 2 * half), ringRadius * unit - half,
                                ringRadius * unit - half);
    }
    // An unknown style word yields no style, which leaves only the ring, if there is one.
    if (const auto picked = appIconStyleFromWord(style)) {
        const qreal inset = pictureInset * unit;
        AppIconArt::draw(painter, *picked, QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    }
}

void AppIconPicture::paint(QPainter* painter)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    draw(*painter, m_style, m_ringed, side);
}

} // namespace quillmere
