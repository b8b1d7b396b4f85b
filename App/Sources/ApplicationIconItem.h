#pragma once

#include <QQuickPaintedItem>

namespace quillmere {

// The application's current icon (the one its windows and the task bar show),
// drawn at the item's size. In QML: ApplicationIcon { shadowed: true }.
// Painted rather than loaded as an image, so nothing of it outlives the
// window in the scene graph's texture caches.
class ApplicationIconItem : public QQuickPaintedItem {
    Q_OBJECT
    // A soft black shadow below the icon (opacity 0.25, 6 points down), drawn
    // inside the item's margin of shadowMargin points.
    Q_PROPERTY(bool shadowed READ shadowed WRITE setShadowed NOTIFY shadowedChanged)

public:
    static constexpr qreal shadowMargin = 12;

    explicit ApplicationIconItem(QQuickItem* parent = nullptr);

    // Registers "ApplicationIcon" in the QML module "Quillmere" (once per process).
    static void registerType();

    bool shadowed() const { return m_shadowed; }
    void setShadowed(bool shadowed);

    void paint(QPainter* painter) override;

signals:
    void shadowedChanged();

private:
    bool m_shadowed = false;
};

} // namespace quillmere
