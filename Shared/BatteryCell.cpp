/*
 * Draws a battery-shaped cell: a rounded body with a charge fill, gloss, ticks at 20% and 80%, an
 * optional symbol and a cap on the right. Behind it goes a blurred, tinted glow of the fill that
 * reaches past the cell's edges. Every size comes from metrics(height), so one Look draws alike in
 * the QML item and in an offscreen image. The QML item paints the cell and owns a child
 * BatteryCellGlow, placed under it and grown by glowMargin on every side, and each setter goes
 * through redraw so both repaint together. image() paints the glow and then the cell into one
 * picture offset by that margin.
 */
#include "Shared/BatteryCell.h"

#include "Shared/SystemSymbol.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QtMath>

#include <vector>

namespace quillmere {
namespace {

QColor fadedCellColour(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QPainterPath roundedCellRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // Negative radii, which drawCell's inner border radius reaches on very small cells, are
    // clamped to square corners.
    path.addRoundedRect(rect, std::max(radius, 0.0), std::max(radius, 0.0));
    return path;
}

// The fill's shape for a cell at the origin.
QPainterPath cellFillPath(const BatteryCell::Look& look, qreal width)
{
    // Repeats drawCell's body arithmetic, so the glow's mask and the painted fill have the same
    // shape.
    const BatteryCell::Metrics m = BatteryCell::metrics(look.height);
    const qreal bodyWidth = width - m.spacing - m.capWidth;
    const qreal innerWidth = std::max(bodyWidth - 2 * m.inset, 0.0);
    const qreal innerHeight = std::max(look.height - 2 * m.inset, 0.0);
    return roundedCellRect(QRectF(m.inset, m.inset, BatteryCell::fillWidth(look.charge, innerWidth), innerHeight),
                           m.innerRadius);
}

// One pass of a running-sum blur along rows (or columns) of an alpha plane.
void boxBlurPass(std::vector<float>& plane, int width, int height, int radius, bool alongRows)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    // Each line is copied first so the sums read unblurred values while results overwrite the
    // plane.
    std::vector<float> line(size_t(length), 0.0F);
    const float span = float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& {
            return alongRows ? plane[size_t(l) * size_t(width) + size_t(i)] : plane[size_t(i) * size_t(width) + size_t(l)];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        float sum = 0;
        // The window starts over [-radius, radius], with pixels outside the line counted as zero.
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < length ? line[size_t(i)] : 0.0F;
        // The window then slides by adding the entering pixel and dropping the leaving one, so a
        // line costs the same whatever the radius. For radius 1, the line [0, 255, 0] becomes [85,
        // 85, 85]. Dividing by the full span at the edges fades them as if padded with transparent
        // pixels.
        for (int i = 0; i < length; ++i) {
            at(i) = sum / span;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            sum += (entering < length ? line[size_t(entering)] : 0.0F) - (leaving >= 0 ? line[size_t(leaving)] : 0.0F);
        }
    }
}

// A soft copy of an alpha mask: three box blurs come close to a gaussian of
// that deviation, in pixels.
void blurAlpha(QImage& mask, qreal deviation)
{
    // Three boxes of width 2r+1 together have variance r(r+1), and solving r(r+1) = d² gives this.
    // A deviation of 3 gives (√37−1)/2 ≈ 2.54, rounded to 3. A deviation below about 0.87 rounds
    // to 0 and leaves the mask untouched.
    const int radius = int(std::lround((std::sqrt(4 * deviation * deviation + 1) - 1) / 2));
    if (radius < 1)
        return;
    const int width = mask.width();
    const int height = mask.height();
    std::vector<float> plane(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Alpha8 holds one byte per pixel, so byte x of a scan line is pixel x.
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            plane[size_t(y) * size_t(width) + size_t(x)] = line[x];
    }
    // Alternating row and column passes make each round a two-dimensional box, and three rounds
    // approach the gaussian.
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(plane, width, height, radius, true);
        boxBlurPass(plane, width, height, radius, false);
    }
    for (int y = 0; y < height; ++y) {
        uchar* line = mask.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = uchar(std::clamp(std::lround(plane[size_t(y) * size_t(width) + size_t(x)]), 0L, 255L));
    }
}

// Draws the cell's glow; lives behind the cell and reaches past its edges.
class BatteryCellGlow : public QQuickPaintedItem {
public:
    explicit BatteryCellGlow(BatteryCell* cell)
        : QQuickPaintedItem(cell)
        , m_cell(cell)
    {
        // A negative z puts the child under its parent, so the cell paints over its own glow.
        setZ(-1);
        setAntialiasing(true);
    }

    void paint(QPainter* painter) override
    {
        const BatteryCell::Look look = m_cell->look();
        const qreal margin = BatteryCell::glowMargin(look.height);
        // placeGlow sets the item margin above and left of the cell, so this shift puts the cell's
        // origin where drawGlow expects it.
        painter->translate(margin, margin);
        BatteryCell::drawGlow(*painter, look, m_cell->width());
    }

private:
    BatteryCell* m_cell;
};

} // namespace

BatteryCell::Metrics BatteryCell::metrics(qreal height)
{
    const qreal h = height;
    const qreal radius = 0.3 * h;
    // All measures scale with the height, and the max() floors keep inset, border, ticks and cap
    // visible on small cells. With inset floored at 2, the inner radius 0.3h − 1.4 turns negative
    // below h ≈ 4.67, hence its clamp to zero.
    const qreal inset = std::max(0.11 * h, 2.0);
    // Below about 4.7 points the inner corners would turn inside out: square.
    return Metrics {
        0.08 * h,
        radius,
        inset,
        std::max(radius - 0.7 * inset, 0.0),
        std::max(0.05 * h, 1.0),
        std::max(0.06 * h, 1.0),
        std::max(0.13 * h, 2.5),
        0.36 * h,
        0.12 * h,
        0.58 * h,
        0.35 * h,
    };
}

qreal BatteryCell::fillWidth(int charge, qreal innerWidth)
{
    // Charge is clamped to 3–100, so 0 or a negative still shows a sliver and 120 fills no further
    // than full. Charge 50 over an inner width of 40 gives 20.
    return std::clamp(charge, 3, 100) * innerWidth / 100;
}

bool BatteryCell::showsSymbol(qreal fillWidth, qreal height)
{
    // For a height of 20 the symbol needs a fill wider than 28.
    return fillWidth > 1.4 * height;
}

qreal BatteryCell::glowMargin(qreal height)
{
    // Three deviations of the shadow's blur: beyond that nothing shows.
    return 1.5 * metrics(height).glowRadius;
}

void BatteryCell::drawCell(QPainter& painter, const Look& look, qreal width)
{
    const qreal h = look.height;
    if (h <= 0 || width <= 0)
        return;
    const Metrics m = metrics(h);
    // When the width cannot hold spacing and cap, the body shrinks to nothing and the cap is still
    // drawn just past it.
    const qreal bodyWidth = std::max(width - m.spacing - m.capWidth, 0.0);
    const QRectF body(0, 0, bodyWidth, h);
    const qreal innerWidth = std::max(bodyWidth - 2 * m.inset, 0.0);
    const qreal innerHeight = std::max(h - 2 * m.inset, 0.0);
    const qreal fill = fillWidth(look.charge, innerWidth);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedCellRect(body, m.radius), fadedCellColour(look.ink, 0.06));
    // The border lies wholly inside the body.
    QPen border(fadedCellColour(look.ink, 0.22), m.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    border.setMiterLimit(10);
    const qreal half = m.borderWidth / 2;
    // Insetting by half the pen width puts the stroke's outer edge on the body's edge, and
    // shrinking the radius by the same half keeps the curves concentric.
    painter.strokePath(roundedCellRect(body.adjusted(half, half, -half, -half), m.radius - half), border);

    const QPainterPath fillPath = cellFillPath(look, width);
    painter.fillPath(fillPath, look.tint);
    QLinearGradient gloss(0, m.inset, 0, m.inset + innerHeight);
    gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.3F));
    gloss.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0));
    gloss.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.14F));
    painter.fillPath(fillPath, gloss);
    // A one-unit highlight runs along the top of the fill, kept half a corner radius from each
    // end. It is skipped when the fill is no wider than one corner radius.
    if (fill - m.radius > 0)
        painter.fillRect(QRectF(m.inset + 0.5 * m.radius, m.inset, fill - m.radius, 1), QColor::fromRgbF(1, 1, 1, 0.32F));

    // The symbol is centred on the fill rather than the body, and appears only once the fill is
    // wide enough to hold it.
    if (look.glyph && !look.glyph->isEmpty() && showsSymbol(fill, h)) {
        const QPointF centre(m.inset + fill / 2, m.inset + innerHeight / 2);
        const QRectF box(centre - QPointF(m.symbolSize / 2, m.symbolSize / 2), QSizeF(m.symbolSize, m.symbolSize));
        SystemSymbol::draw(painter, *look.glyph, box, look.glyphInk);
    }

    // The ticks sit at fixed fractions of the inner width, a quarter of the inner height down and
    // half of it tall, drawn over the fill.
    for (const int tick : {20, 80}) {
        const QRectF mark(m.inset + innerWidth * tick / 100 - m.tickWidth / 2, m.inset + innerHeight / 4, m.tickWidth,
                          innerHeight / 2);
        painter.fillPath(roundedCellRect(mark, m.tickWidth / 2), fadedCellColour(look.ink, 0.3));
    }

    // The cap: square on the left, rounded on the right, centred on the row.
    const qreal capLeft = bodyWidth + m.spacing;
    const qreal capTop = (h - m.capHeight) / 2;
    // r is capped by the cap's width and half its height, so the two corner arcs cannot overlap or
    // run past the cap's left edge.
    const qreal r = std::min({m.capRadius, m.capWidth, m.capHeight / 2});
    QPainterPath cap;
    cap.moveTo(capLeft, capTop);
    cap.lineTo(capLeft + m.capWidth - r, capTop);
    // The top-right arc sweeps from 90° clockwise to 0°, and the bottom-right one from 0° to −90°.
    // The left side stays square where it meets the body.
    cap.arcTo(QRectF(capLeft + m.capWidth - 2 * r, capTop, 2 * r, 2 * r), 90, -90);
    cap.lineTo(capLeft + m.capWidth, capTop + m.capHeight - r);
    cap.arcTo(QRectF(capLeft + m.capWidth - 2 * r, capTop + m.capHeight - 2 * r, 2 * r, 2 * r), 0, -90);
    cap.lineTo(capLeft, capTop + m.capHeight);
    cap.closeSubpath();
    painter.fillPath(cap, fadedCellColour(look.ink, 0.26));
    painter.restore();
}

void BatteryCell::drawGlow(QPainter& painter, const Look& look, qreal width)
{
    const qreal h = look.height;
    if (h <= 0 || width <= 0)
        return;
    const qreal margin = glowMargin(h);
    // This is the points-to-device-pixels factor: the square root of the transform's area scale,
    // so a painter scaled by 2 has a determinant of 4 and gives 2. The mask is therefore rendered
    // at device resolution.
    const qreal pixelsPerPoint = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    const QSize pixels(qCeil((width + 2 * margin) * pixelsPerPoint), qCeil((h + 2 * margin) * pixelsPerPoint));
    if (pixels.isEmpty())
        return;
    // The fill is drawn as an alpha-only mask covering the cell plus margin, blurred, and then
    // used to cut a tint layer of the same size.
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(pixelsPerPoint, pixelsPerPoint);
        maskPainter.translate(margin, margin);
        maskPainter.fillPath(cellFillPath(look, width), Qt::black);
    }
    // A shadow's radius is about two deviations of its blur.
    blurAlpha(mask, metrics(h).glowRadius / 2 * pixelsPerPoint);
    QImage glow(pixels, QImage::Format_ARGB32_Premultiplied);
    glow.fill(fadedCellColour(look.tint, 0.45));
    {
        QPainter glowPainter(&glow);
        // DestinationIn keeps the tint only where the mask has alpha, multiplying the tint's 45%
        // alpha by the blurred coverage.
        glowPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        glowPainter.drawImage(0, 0, mask);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The device-pixel image is drawn back into a rectangle measured in points, margins included,
    // hence the smooth transform for the scaling.
    painter.drawImage(QRectF(-margin, -margin, width + 2 * margin, h + 2 * margin), glow);
    painter.restore();
}

QImage BatteryCell::image(const Look& look, qreal width, qreal devicePixelRatio)
{
    // The picture is sized in device pixels for the cell plus a glow margin on each side. Tagging
    // it with the ratio lets the painter on it work in points.
    const qreal margin = glowMargin(look.height);
    QImage picture(qCeil((width + 2 * margin) * devicePixelRatio), qCeil((look.height + 2 * margin) * devicePixelRatio),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.translate(margin, margin);
    // The glow is painted first so the cell covers it, matching the stacking of the QML items.
    drawGlow(painter, look, width);
    drawCell(painter, look, width);
    return picture;
}

void BatteryCell::registerType()
{
    // The static registers the QML type once, however often this is called.
    static const int registered = qmlRegisterType<BatteryCell>("Quillmere", 1, 0, "BatteryCell");
    Q_UNUSED(registered);
}

BatteryCell::BatteryCell(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , m_glow(new BatteryCellGlow(this))
{
    setAntialiasing(true);
    // The row beside it says the charge; the cell itself says nothing.
    setAcceptedMouseButtons(Qt::NoButton);
}

BatteryCell::Look BatteryCell::look() const
{
    // An empty glyph string becomes nullopt, so drawCell skips the symbol.
    return Look {m_charge, m_tint, m_ink, height(),
                 m_glyph.isEmpty() ? std::nullopt : std::optional<QString>(m_glyph), m_glyphInk};
}

void BatteryCell::setCharge(int charge)
{
    // Each setter returns early on an unchanged value, so no changed signal fires and no repaint
    // is scheduled.
    if (charge == m_charge)
        return;
    m_charge = charge;
    redraw();
}

void BatteryCell::setTint(const QColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    redraw();
}

void BatteryCell::setInk(const QColor& ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    redraw();
}

void BatteryCell::setGlyph(const QString& glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    redraw();
}

void BatteryCell::setGlyphInk(const QColor& ink)
{
    if (ink == m_glyphInk)
        return;
    m_glyphInk = ink;
    redraw();
}

void BatteryCell::paint(QPainter* painter)
{
    // Only the cell is painted here; the glow paints itself in its own child item.
    drawCell(*painter, look(), width());
}

void BatteryCell::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    // The glow's margin depends on the height, so every geometry change re-places and resizes the
    // glow.
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    placeGlow();
}

void BatteryCell::redraw()
{
    emit changed();
    update();
    // The glow reads the same Look in its paint, so it must repaint whenever the cell does.
    m_glow->update();
}

void BatteryCell::placeGlow()
{
    // The glow spans the cell plus a margin on each side, with its origin at (−margin, −margin)
    // relative to the cell.
    const qreal margin = glowMargin(height());
    m_glow->setPosition(QPointF(-margin, -margin));
    m_glow->setSize(QSizeF(width() + 2 * margin, height() + 2 * margin));
    m_glow->update();
}

} // namespace quillmere
