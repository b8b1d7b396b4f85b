#pragma once

#include <QQuickItem>
#include <QRect>

#include <vector>

// Finding the items of a Qt Quick view by their object names, for the views' tests.
namespace quillmere::test {

// The first item of that name under root, searched through the visual tree
// (a repeater's items are not its QObject children).
inline QQuickItem* findItem(QQuickItem* root, const char* name)
{
    std::vector<QQuickItem*> pending {root};
    while (!pending.empty()) {
        QQuickItem* next = pending.front();
        pending.erase(pending.begin());
        if (!next)
            continue;
        if (next->objectName() == QLatin1String(name))
            return next;
        const QList<QQuickItem*> children = next->childItems();
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return nullptr;
}

// Whether the item is there and shown, itself and every item above it.
inline bool isShown(QQuickItem* root, const char* name)
{
    const QQuickItem* found = findItem(root, name);
    return found && found->isVisible() && found->height() > 0 && found->width() > 0;
}

// The item's area in the window's pixels.
inline QRect pixelArea(QQuickItem* root, const char* name, qreal ratio)
{
    QQuickItem* found = findItem(root, name);
    if (!found)
        return {};
    const QRectF area = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
    return QRect((area.topLeft() * ratio).toPoint(), (area.size() * ratio).toSize());
}

} // namespace quillmere::test
