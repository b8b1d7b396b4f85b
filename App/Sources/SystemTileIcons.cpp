/*
 * Gives one PNG tile for every path and name, drawing it on first use and keeping it in m_tile.
 */
#include "SystemTileIcons.h"

#include "AppIcons.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace quillmere {

QByteArray SystemTileIcons::iconForPath(const QString&)
{
    // An empty result is not kept, so drawing is tried again on the next call.
    if (m_tile.isEmpty())
        m_tile = tile();
    return m_tile;
}

QByteArray SystemTileIcons::iconForName(const QString& name)
{
    return iconForPath(name);
}

QByteArray SystemTileIcons::tile()
{
    QImage picture(AppIcons::side, AppIcons::side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        AppIcons::drawSystemTile(painter, QString::fromLatin1(AppIcons::defaultSymbol),
                                 QRectF(0, 0, AppIcons::side, AppIcons::side));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // When encoding fails, the result is empty rather than partial bytes.
    if (!picture.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace quillmere
