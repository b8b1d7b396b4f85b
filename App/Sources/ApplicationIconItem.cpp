/*
 * Paints the application's window icon into a QML item, optionally over a soft shadow. The shadow
 * is the icon's shape filled black at a small size and scaled back up, which blurs it.
 */
#include "ApplicationIconItem.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>

namespace quillmere {

ApplicationIconItem::ApplicationIconItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ApplicationIconItem::registerType()
{
    // The function-local static makes qmlRegisterType run only on the first call.
    static const int registered = qmlRegisterType<ApplicationIconItem>("Quillmere", 1, 0, "ApplicationIcon");
    Q_UNUSED(registered);
}

void ApplicationIconItem::setShadowed(bool shadowed)
{
    if (shadowed == m_shadowed)
        return;
    m_shadowed = shadowed;
    emit shadowedChanged();
    update();
}

void ApplicationIconItem::paint(QPainter* painter)
{
    const QIcon icon = QGuiApplication::windowIcon();
    // With no window icon set, the item stays blank.
    if (icon.isNull())
        return;
    if (!m_shadowed) {
        icon.paint(painter, boundingRect().toAlignedRect());
        return;
    }
    // Example: a 100x100 item gives a 76x76 face. An item 24 points or smaller gives an empty
    // face, and nothing is drawn.
    const QRectF face = boundingRect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    if (face.isEmpty())
        return;
    // The shadow: the icon's shape in black, blurred by drawing it small and
    // scaling it back up smoothly.
    const QSize small((face.size() / 8).toSize().expandedTo(QSize(1, 1)));
    QImage silhouette = icon.pixmap(small).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter ink(&silhouette);
        // SourceIn keeps each pixel's alpha and replaces its color with black.
        ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ink.fillRect(silhouette.rect(), Qt::black);
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(0.25);
    // 6 down and 4 wider on each side: the shadow's lower edge ends 10 points past the face,
    // inside the 12-point margin.
    painter->drawImage(face.translated(0, 6).adjusted(-4, -4, 4, 4), silhouette);
    painter->restore();
    icon.paint(painter, face.toAlignedRect());
}

} // namespace quillmere
