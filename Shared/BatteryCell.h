#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

#include <optional>

class QPainter;

namespace quillmere {

// The drawn battery beside a charge figure, in the popover and the widget: a
// faint rounded body with its border, a coloured fill as long as the charge
// with a gloss, a highlight and a soft glow, ticks at 20% and 80%, an
// optional symbol on the fill and a terminal cap. Every size follows the
// cell's height. In QML (after registerType()):
//   BatteryCell { charge: 64; tint: "#0B7F62"; ink: "black"; glyph: "bolt.fill"; glyphInk: "white"; width: 60; height: 30 }
// The item's height is the cell's height; its width is the whole row, body
// and cap. The glow spills beyond the item, as a shadow does.
class BatteryCell : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int charge READ charge WRITE setCharge NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY changed)
    // A symbol's name, or empty for none.
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY changed)
    Q_PROPERTY(QColor glyphInk READ glyphInk WRITE setGlyphInk NOTIFY changed)

public:
    // The six values that fix the cell's look; the charge is any value, the
    // height (h) in points.
    struct Look {
        int charge = 0;
        QColor tint;
        QColor ink;
        qreal height = 0;
        std::optional<QString> glyph;
        QColor glyphInk;
    };

    // The sizes a height gives, in points.
    struct Metrics {
        qreal spacing;      // between the body and the cap
        qreal radius;       // R, the body's corners
        qreal inset;        // P, from the body to its inner area
        qreal innerRadius;  // the fill's corners; never below 0
        qreal borderWidth;
        qreal tickWidth;
        qreal capWidth;
        qreal capHeight;
        qreal capRadius;
        qreal symbolSize;
        qreal glowRadius;
    };
    static Metrics metrics(qreal height);

    // The fill's length within an inner area `innerWidth` long: the charge
    // clamped to 3…100 percent of it.
    static qreal fillWidth(int charge, qreal innerWidth);
    // A symbol shows only on a fill longer than 1.4 heights.
    static bool showsSymbol(qreal fillWidth, qreal height);

    // The cell `width` points wide at the painter's origin, without its glow.
    static void drawCell(QPainter& painter, const Look& look, qreal width);
    // The glow around the fill alone, for a cell at the painter's origin; it
    // reaches glowMargin() beyond the cell on every side.
    static void drawGlow(QPainter& painter, const Look& look, qreal width);
    static qreal glowMargin(qreal height);
    // The whole cell with its glow, the cell's top-left corner glowMargin()
    // in from the picture's, `devicePixelRatio` pixels a point.
    static QImage image(const Look& look, qreal width, qreal devicePixelRatio);

    // Makes the type known to QML as BatteryCell in module "Quillmere" 1.0;
    // later calls do nothing.
    static void registerType();

    explicit BatteryCell(QQuickItem* parent = nullptr);

    Look look() const;

    int charge() const { return m_charge; }
    void setCharge(int charge);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    QColor ink() const { return m_ink; }
    void setInk(const QColor& ink);
    QString glyph() const { return m_glyph; }
    void setGlyph(const QString& glyph);
    QColor glyphInk() const { return m_glyphInk; }
    void setGlyphInk(const QColor& ink);

    void paint(QPainter* painter) override;

signals:
    void changed();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void redraw();
    void placeGlow();

    int m_charge = 0;
    QColor m_tint = Qt::green;
    QColor m_ink = Qt::black;
    QString m_glyph;
    QColor m_glyphInk = Qt::white;
    QQuickPaintedItem* m_glow;
};

} // namespace quillmere
