#include "MenuBarIcon.h"

#include "Shared/SystemSymbol.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QtMath>

#include <cmath>
#include <map>

namespace quillmere {
namespace {

// The picture's geometry in points, y growing downwards; every shape is
// symmetric about the body's middle line.
constexpr QRectF menuBarBody {0.5, 2, 25, 12};
constexpr QRectF menuBarInnerEdge {1.5, 3, 23, 10};
constexpr QPointF menuBarBodyCentre {13, 8};
constexpr qreal menuBarLevelLeft = 2.5;
constexpr qreal menuBarLevelTop = 4;
constexpr qreal menuBarLevelHeight = 8;
constexpr qreal menuBarLevelWidth = 21;
constexpr qreal menuBarGlyphHeight = 8;
const QColor menuBarOutlineInk = QColor::fromRgbF(0, 0, 0, 0.45F);

// Halves away from zero, as the bar and the symbol snap to half points.
qreal menuBarHalfPoints(qreal value)
{
    return std::round(value * 2) / 2;
}

QPainterPath menuBarCap()
{
    // A straight left side and a right side rounded at both ends, one point
    // clear of the body.
    QPainterPath cap;
    cap.moveTo(26.5, 10);
    cap.lineTo(26.5, 6);
    cap.arcTo(QRectF(25, 6, 3, 3), 90, -90);
    cap.lineTo(28, 8.5);
    cap.arcTo(QRectF(25, 7, 3, 3), 0, -90);
    cap.closeSubpath();
    return cap;
}

} // namespace

qreal MenuBarIcon::fillWidth(int charge)
{
    const int clamped = std::clamp(charge, 0, 100);
    const qreal halfPoints = std::round(clamped * (2 * menuBarLevelWidth) / 100);
    return std::max(halfPoints / 2, 1.5);
}

std::optional<QRectF> MenuBarIcon::inkBounds(const QByteArray& picture, const QSizeF& size)
{
    // Four pixels a point; a pixel counts when it is more than half opaque.
    const int pixelWidth = int(size.width() * 4);
    const int pixelHeight = int(size.height() * 4);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return std::nullopt;
    QImage bitmap(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(picture).render(&painter, QRectF(0, 0, pixelWidth, pixelHeight));
    }
    int left = pixelWidth, right = -1, top = pixelHeight, bottom = -1;
    for (int row = 0; row < pixelHeight; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(row));
        for (int column = 0; column < pixelWidth; ++column) {
            if (qAlpha(line[column]) * 2 <= 255)
                continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0)
        return std::nullopt;
    return QRectF(left * 0.25, (pixelHeight - bottom - 1) * 0.25, (right - left + 1) * 0.25, (bottom - top + 1) * 0.25);
}

std::optional<MenuBarIcon::Glyph> MenuBarIcon::glyph(PowerMode mode)
{
    if (mode == PowerMode::onBattery)
        return std::nullopt;
    // Loaded and measured once a run; a symbol without a picture or without
    // ink has no entry and the battery shows without it.
    static const std::map<QString, Glyph> glyphs = [] {
        std::map<QString, Glyph> table;
        for (const QString& name : {QStringLiteral("bolt.fill"), QStringLiteral("powerplug.portrait.fill")}) {
            QFile file(SystemSymbol::resourcePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray picture = file.readAll();
            const QSvgRenderer renderer(picture);
            if (!renderer.isValid())
                continue;
            const QSizeF size = renderer.defaultSize();
            if (const std::optional<QRectF> ink = inkBounds(picture, size))
                table.emplace(name, Glyph {picture, size, *ink});
        }
        return table;
    }();
    const QString name = mode == PowerMode::charging ? QStringLiteral("bolt.fill") : QStringLiteral("powerplug.portrait.fill");
    const auto found = glyphs.find(name);
    if (found == glyphs.end())
        return std::nullopt;
    return found->second;
}

QImage MenuBarIcon::image(int charge, PowerMode mode, qreal devicePixelRatio)
{
    QImage picture(qCeil(pointSize.width() * devicePixelRatio), qCeil(pointSize.height() * devicePixelRatio),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // The outline: a ring one point wide between the body and its inner edge.
    QPainterPath outline;
    outline.setFillRule(Qt::OddEvenFill);
    outline.addRoundedRect(menuBarBody, 4, 4);
    outline.addRoundedRect(menuBarInnerEdge, 3, 3);
    painter.fillPath(outline, menuBarOutlineInk);
    painter.fillPath(menuBarCap(), menuBarOutlineInk);

    QPainterPath level;
    level.addRoundedRect(QRectF(menuBarLevelLeft, menuBarLevelTop, fillWidth(charge), menuBarLevelHeight), 2, 2);
    painter.fillPath(level, Qt::black);

    const std::optional<Glyph> symbol = glyph(mode);
    if (!symbol)
        return picture;
    // The inked part is 8 points high, centred on the body and snapped to
    // half points (worked out with y growing upwards, as the ink is measured).
    const qreal scale = menuBarGlyphHeight / symbol->ink.height();
    const QSizeF drawn = symbol->size * scale;
    const qreal left = menuBarHalfPoints(menuBarBodyCentre.x() - symbol->ink.center().x() * scale);
    const qreal bottom = menuBarHalfPoints(menuBarBodyCentre.y() - symbol->ink.center().y() * scale);
    const QRectF target(left, pointSize.height() - bottom - drawn.height(), drawn.width(), drawn.height());

    QSvgRenderer renderer(symbol->picture);
    QPainterPath inside;
    inside.addRoundedRect(menuBarInnerEdge, 3, 3);
    painter.setClipPath(inside);
    // A halo: the bar is erased under the symbol widened by three quarters
    // of a point, so the symbol reads on a full bar; the clip keeps the
    // outline whole.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    for (int i = -3; i <= 3; ++i) {
        for (int j = -3; j <= 3; ++j) {
            if (i * i + j * j > 9)
                continue;
            renderer.render(&painter, target.translated(i * 0.25, j * 0.25));
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    renderer.render(&painter, target);
    return picture;
}

} // namespace quillmere
