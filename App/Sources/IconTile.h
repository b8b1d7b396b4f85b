#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QQuickPaintedItem>
#include <QString>

#include <array>
#include <optional>

namespace quillmere {

// The small rounded square with a white symbol on a two-stop gradient that
// marks rows and sections. In QML: IconTile { symbol: "moon.fill"; tone: "indigo"; size: 16; symbolScale: 1 }.
// Symbols are the SVG pictures named "<symbol>.svg" among the views' resources.
class IconTile : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY changed)
    Q_PROPERTY(QString tone READ toneWord WRITE setToneWord NOTIFY changed)
    Q_PROPERTY(qreal size READ tileSize WRITE setTileSize NOTIFY changed)
    // "scale" is taken by every item: the symbol's factor is "symbolScale".
    Q_PROPERTY(qreal symbolScale READ symbolScale WRITE setSymbolScale NOTIFY changed)

public:
    enum class Tone { green, orange, indigo, cyan, pink, gray, blue, red, purple, teal };
    static constexpr std::array allTones = {Tone::green, Tone::orange, Tone::indigo, Tone::cyan,   Tone::pink,
                                            Tone::gray,  Tone::blue,   Tone::red,    Tone::purple, Tone::teal};

    explicit IconTile(QQuickItem* parent = nullptr);

    // The tone's name, "green" … "teal".
    static QString rawWord(Tone tone);
    static std::optional<Tone> toneFromWord(const QString& word);

    static QColor base(Tone tone);
    // The base 14% of the way toward white, and 6% of the way toward black.
    static QColor top(Tone tone);
    static QColor bottom(Tone tone);
    // From the top centre to the bottom centre of a tile of that size.
    static QLinearGradient fill(Tone tone, qreal size);

    static qreal cornerRadius(qreal size);
    static qreal symbolPointSize(qreal size, qreal scale);

    // The tile drawn at `size` points, `devicePixelRatio` pixels a point.
    static QImage image(const QString& symbol, Tone tone, qreal size, qreal scale, qreal devicePixelRatio);
    static void draw(QPainter& painter, const QString& symbol, Tone tone, qreal size, qreal scale);
    // The symbol's picture filling box, in one colour.
    static void drawSymbol(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& colour);

    QString symbol() const;
    void setSymbol(const QString& symbol);
    QString toneWord() const;
    void setToneWord(const QString& word);
    qreal tileSize() const;
    void setTileSize(qreal size);
    qreal symbolScale() const;
    void setSymbolScale(qreal scale);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QString m_symbol;
    Tone m_tone = Tone::gray;
    qreal m_size = 28;
    qreal m_scale = 1;
};

} // namespace quillmere
