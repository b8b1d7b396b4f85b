/*
 * Loads a symbol's SVG from the resources and fits it into a box with its proportions kept. It
 * then paints the symbol in a single colour: the picture is drawn on an offscreen layer sized to
 * the device's pixels, recoloured there, and the layer is drawn into the fitted rectangle.
 */
#include "Shared/SystemSymbol.h"

#include "QuillmereCore/Logger.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace quillmere {

QString SystemSymbol::resourcePath(const QString& name)
{
    return QStringLiteral(":/qml/symbols/") + name + QStringLiteral(".svg");
}

QRectF SystemSymbol::fitted(const QSizeF& symbol, const QRectF& box)
{
    // A picture with no size fills the whole box.
    if (symbol.isEmpty())
        return box;
    // For example, a 10×20 picture in a 40×40 box scales to 20×40 and sits 10 points in from the
    // box's left edge.
    const QSizeF scaled = symbol.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
}

bool SystemSymbol::draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& color)
{
    QSvgRenderer picture(resourcePath(name));
    if (!picture.isValid()) {
        qCWarning(Logger::quillmere(LogCategory::app), "No picture for the symbol %s", qUtf8Printable(name));
        return false;
    }
    const QRectF target = fitted(QSizeF(picture.defaultSize()), box);
    // Drawn first on a layer of its own at the device's pixels, where the
    // colour replaces the picture's own without touching what lies below.
    const qreal pixelsPerPoint = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    // The size is rounded up, and is at least one pixel each way, so the image is never empty.
    const QSize pixels(qMax(1, qCeil(target.width() * pixelsPerPoint)), qMax(1, qCeil(target.height() * pixelsPerPoint)));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        picture.render(&layerPainter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn keeps the picture's alpha as the shape and replaces every colour with `color`.
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.fillRect(layer.rect(), color);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, layer);
    painter.restore();
    return true;
}

} // namespace quillmere
