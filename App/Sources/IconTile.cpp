/*
 * Draws the rounded, gradient-filled tile with a white symbol, both as a QML item and as a static
 * image. The static helpers share one path: draw() fills the rounded square with the tone's
 * gradient, then drawSymbol() rasterises the symbol's SVG resource into an offscreen mask,
 * recolours it and paints it centred. The item's setters store a value, emit the shared changed
 * signal and schedule a repaint, and paint() frames the tile in the middle of the item.
 */
#include "IconTile.h"

#include "QuillmereCore/Logger.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QtMath>

namespace quillmere {
namespace {

// Channels from 0 to 255 become fractions from 0 to 1; alpha is always opaque.
QColor fromRgb(int red, int green, int blue)
{
    return QColor::fromRgbF(float(red) / 255.0F, float(green) / 255.0F, float(blue) / 255.0F, 1.0F);
}

// `fraction` of the way from `from` to `to`, component by component.
QColor blended(const QColor& from, const QColor& to, float fraction)
{
    // Example: a component of 0.5 blended 0.14 toward white (1.0) gives 0.5 + 0.5 × 0.14 = 0.57.
    const auto mix = [fraction](float a, float b) { return a + (b - a) * fraction; };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), 1.0F);
}

QString symbolPath(const QString& symbol)
{
    // The symbol's SVG in the Qt resources, e.g. "moon.fill" gives ":/qml/moon.fill.svg".
    return QStringLiteral(":/qml/") + symbol + QStringLiteral(".svg");
}

} // namespace

IconTile::IconTile(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The implicit size starts at the default tile size of 28 points.
    setImplicitSize(m_size, m_size);
    // The row beside the tile carries the text; the tile itself says nothing.
    setAcceptedMouseButtons(Qt::NoButton);
}

QString IconTile::rawWord(Tone tone)
{
    switch (tone) {
    case Tone::green: return QStringLiteral("green");
    case Tone::orange: return QStringLiteral("orange");
    case Tone::indigo: return QStringLiteral("indigo");
    case Tone::cyan: return QStringLiteral("cyan");
    case Tone::pink: return QStringLiteral("pink");
    case Tone::gray: return QStringLiteral("gray");
    case Tone::blue: return QStringLiteral("blue");
    case Tone::red: return QStringLiteral("red");
    case Tone::purple: return QStringLiteral("purple");
    case Tone::teal: return QStringLiteral("teal");
    }
    // Reached only by a value outside the enum; it yields an empty word.
    return {};
}

std::optional<IconTile::Tone> IconTile::toneFromWord(const QString& word)
{
    // An exact, case-sensitive match against each tone's word; anything else gives none.
    for (const Tone tone : allTones) {
        if (rawWord(tone) == word)
            return tone;
    }
    return std::nullopt;
}

QColor IconTile::base(Tone tone)
{
    switch (tone) {
    case Tone::green: return fromRgb(52, 199, 89);
    case Tone::orange: return fromRgb(255, 149, 0);
    case Tone::indigo: return fromRgb(88, 86, 214);
    case Tone::cyan: return fromRgb(50, 173, 230);
    case Tone::pink: return fromRgb(255, 45, 85);
    case Tone::gray: return fromRgb(142, 142, 147);
    case Tone::blue: return fromRgb(0, 122, 255);
    case Tone::red: return fromRgb(255, 59, 48);
    case Tone::purple: return fromRgb(175, 82, 222);
    case Tone::teal: return fromRgb(48, 176, 199);
    }
    // Reached only by a value outside the enum; it yields an invalid colour.
    return {};
}

QColor IconTile::top(Tone tone)
{
    return blended(base(tone), Qt::white, 0.14F);
}

QColor IconTile::bottom(Tone tone)
{
    return blended(base(tone), Qt::black, 0.06F);
}

QLinearGradient IconTile::fill(Tone tone, qreal size)
{
    QLinearGradient gradient(QPointF(size / 2, 0), QPointF(size / 2, size));
    gradient.setColorAt(0, top(tone));
    gradient.setColorAt(1, bottom(tone));
    return gradient;
}

qreal IconTile::cornerRadius(qreal size)
{
    // A 28-point tile gets corners of radius 6.3.
    return 0.225 * size;
}

qreal IconTile::symbolPointSize(qreal size, qreal scale)
{
    // A 28-point tile at scale 1 gets a 14-point symbol square, which draw() places at 7, 7.
    return 0.5 * size * scale;
}

void IconTile::draw(QPainter& painter, const QString& symbol, Tone tone, qreal size, qreal scale)
{
    // Saved and restored so the caller's painter keeps its own hints and state.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, size, size), cornerRadius(size), cornerRadius(size));
    painter.fillPath(tile, fill(tone, size));

    // An empty symbol draws the bare tile.
    if (!symbol.isEmpty()) {
        // The symbol fills a square of its point size, centred, in white.
        const qreal side = symbolPointSize(size, scale);
        drawSymbol(painter, symbol, QRectF((size - side) / 2, (size - side) / 2, side, side), Qt::white);
    }
    painter.restore();
}

void IconTile::drawSymbol(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& colour)
{
    QSvgRenderer picture(symbolPath(symbol));
    // A missing or unreadable picture is logged and skipped; the tile underneath is still drawn.
    if (!picture.isValid()) {
        qCWarning(Logger::quillmere(LogCategory::app), "No picture for the symbol %s", qUtf8Printable(symbol));
        return;
    }
    // The mask is made at the device's pixel density so the symbol stays sharp; with no device it
    // falls back to one pixel per point.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage mask(QSize(qCeil(box.width() * ratio), qCeil(box.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        picture.render(&maskPainter, QRectF(QPointF(0, 0), QSizeF(mask.size())));
        // SourceIn keeps the picture's alpha but replaces its colour, so any SVG colours come out
        // in the one colour given.
        maskPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        maskPainter.fillRect(mask.rect(), colour);
    }
    // The pixel-sized mask is scaled back into the box in points.
    painter.drawImage(box, mask);
}

QImage IconTile::image(const QString& symbol, Tone tone, qreal size, qreal scale, qreal devicePixelRatio)
{
    // A 28-point tile at ratio 2 becomes a 56 × 56 pixel image.
    const int side = qCeil(size * devicePixelRatio);
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // Setting the ratio lets draw() work in points rather than pixels.
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    draw(painter, symbol, tone, size, scale);
    return picture;
}

QString IconTile::symbol() const
{
    return m_symbol;
}

void IconTile::setSymbol(const QString& symbol)
{
    // An equal value returns early, so no signal or repaint follows.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    emit changed();
    update();
}

QString IconTile::toneWord() const
{
    return rawWord(m_tone);
}

void IconTile::setToneWord(const QString& word)
{
    const std::optional<Tone> tone = toneFromWord(word);
    // An unknown word is logged and the current tone stays.
    if (!tone) {
        qCWarning(Logger::quillmere(LogCategory::app), "Unknown tile tone %s", qUtf8Printable(word));
        return;
    }
    if (*tone == m_tone)
        return;
    m_tone = *tone;
    emit changed();
    update();
}

qreal IconTile::tileSize() const
{
    return m_size;
}

void IconTile::setTileSize(qreal size)
{
    // A fuzzy comparison keeps near-identical sizes from causing a relayout and repaint.
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    // The implicit size follows the tile size so layouts reserve room for it.
    setImplicitSize(size, size);
    emit changed();
    update();
}

qreal IconTile::symbolScale() const
{
    return m_scale;
}

void IconTile::setSymbolScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    emit changed();
    update();
}

void IconTile::paint(QPainter* painter)
{
    // Framed to size × size, centred in whatever the layout gives.
    painter->translate((width() - m_size) / 2, (height() - m_size) / 2);
    draw(*painter, m_symbol, m_tone, m_size, m_scale);
}

} // namespace quillmere
