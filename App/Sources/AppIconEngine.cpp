/*
 * Serves the application's icon to Qt at any size by drawing the art afresh. paint draws into a
 * centred square, pixmap renders a new image of the smaller side on every call, and clone copies
 * the style so that a detached QIcon keeps it.
 */
#include "AppIconEngine.h"

#include "AppIconArt.h"

#include <QPainter>
#include <QPixmap>

namespace quillmere {

AppIconEngine::AppIconEngine(AppIconStyle style)
    : m_style(style)
{
}

void AppIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    // For a 100×60 rect the side is 60, and the art starts 20 units in from the left.
    const int side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    AppIconArt::draw(*painter, m_style,
                     QRectF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side));
}

QSize AppIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
}

QPixmap AppIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    if (side <= 0)
        return QPixmap();
    return QPixmap::fromImage(AppIconArt::render(m_style, side));
}

QString AppIconEngine::key() const
{
    return QStringLiteral("quillmere-app-icon");
}

QIconEngine* AppIconEngine::clone() const
{
    return new AppIconEngine(m_style);
}

bool AppIconEngine::isNull()
{
    return false;
}

} // namespace quillmere
