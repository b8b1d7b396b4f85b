#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace quillmere {

// The widget's rounded background: the palette's dark gradient from top to
// bottom and, when the glow is not transparent, a soft light of that colour
// spreading 190 points from the top-left corner. In QML (after
// BatteryWidgetView::registerViewTypes()): WidgetBackground { glow: "#245ED3B0"; radius: 22 }.
class WidgetBackground : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor glow READ glow WRITE setGlow NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

public:
    static constexpr qreal glowRadius = 190;

    explicit WidgetBackground(QQuickItem* parent = nullptr);

    QColor glow() const { return m_glow; }
    void setGlow(const QColor& glow);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor m_glow = Qt::transparent;
    qreal m_radius = 0;
};

} // namespace quillmere
