/*
 * Paints the rounded background on each update. It fills a rounded rectangle of the item's bounds
 * with the palette's vertical gradient, then, unless the glow is fully transparent, with a radial
 * light centred on the top-left corner. The setters notify and repaint only when the value really
 * changes.
 */
#include "WidgetBackground.h"

#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace quillmere {

WidgetBackground::WidgetBackground(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WidgetBackground::setGlow(const QColor& glow)
{
    if (glow == m_glow)
        return;
    m_glow = glow;
    emit changed();
    update();
}

void WidgetBackground::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit changed();
    update();
}

void WidgetBackground::paint(QPainter* painter)
{
    const QRectF area = boundingRect();
    QPainterPath shape;
    shape.addRoundedRect(area, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, Palette::backgroundTop());
    fill.setColorAt(1, Palette::backgroundBottom());
    painter->fillPath(shape, fill);
    if (m_glow.alpha() == 0)
        return;
    QRadialGradient light(area.topLeft(), glowRadius);
    light.setColorAt(0, m_glow);
    QColor clear = m_glow;
    // The gradient ends in the glow's own colour at zero alpha, so only the opacity fades toward
    // the rim.
    clear.setAlpha(0);
    light.setColorAt(1, clear);
    painter->fillPath(shape, light);
}

} // namespace quillmere
