#include "SystemTileIcons.h"

#include "IconTile.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace quillmere {

namespace {

// The tile sits 6 pixels inside the picture on every side.
constexpr int tileInset = 6;

} // namespace

QByteArray SystemTileIcons::iconForPath(const QString&)
{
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
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(tileInset, tileInset);
        IconTile::draw(painter, QString::fromLatin1(symbol), IconTile::Tone::gray, side - 2 * tileInset, 1.0);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace quillmere
