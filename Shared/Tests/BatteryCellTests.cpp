#include "Shared/BatteryCell.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

const QColor accent(0x0B, 0x7F, 0x62);
const QColor red(0xC9, 0x34, 0x2C);

BatteryCell::Look cellLook(int charge, std::optional<QString> glyph = std::nullopt, QColor tint = accent,
                           QColor ink = Qt::black)
{
    return BatteryCell::Look {charge, tint, ink, 20, std::move(glyph), Qt::white};
}

// A cell 20 points high and 100 wide at four pixels a point; points are
// counted from the cell's top-left corner, inside the glow's margin.
struct Drawn {
    explicit Drawn(const BatteryCell::Look& look, qreal width = 100)
        : picture(BatteryCell::image(look, width, 4).convertToFormat(QImage::Format_ARGB32))
        , margin(BatteryCell::glowMargin(look.height))
    {
    }
    QColor at(qreal x, qreal y) const { return picture.pixelColor(int((x + margin) * 4), int((y + margin) * 4)); }

    QImage picture;
    qreal margin;
};

// With h = 20 and 100 points of row: body 95.8, inner area 91.4 × 15.6 from (2.2, 2.2).
constexpr qreal innerLeft = 2.2;
constexpr qreal innerWidth = 91.4;
constexpr qreal middle = 10;

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

int whitePixels(const Drawn& drawn, const QRectF& area)
{
    int white = 0;
    for (qreal y = area.top(); y < area.bottom(); y += 0.25) {
        for (qreal x = area.left(); x < area.right(); x += 0.25)
            white += drawn.at(x, y).lightness() > 240 ? 1 : 0;
    }
    return white;
}

QString screenshotFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
}

} // namespace

TEST(BatteryCell, SizesFollowTheHeight)
{
    const BatteryCell::Metrics at20 = BatteryCell::metrics(20);
    EXPECT_DOUBLE_EQ(at20.spacing, 1.6);
    EXPECT_DOUBLE_EQ(at20.radius, 6);
    EXPECT_DOUBLE_EQ(at20.inset, 2.2);
    EXPECT_NEAR(at20.innerRadius, 4.46, 1e-9);
    EXPECT_DOUBLE_EQ(at20.borderWidth, 1);
    EXPECT_NEAR(at20.tickWidth, 1.2, 1e-9);
    EXPECT_NEAR(at20.capWidth, 2.6, 1e-9);
    EXPECT_NEAR(at20.capHeight, 7.2, 1e-9);
    EXPECT_NEAR(at20.capRadius, 2.4, 1e-9);
    EXPECT_NEAR(at20.symbolSize, 11.6, 1e-9);
    EXPECT_NEAR(at20.glowRadius, 7, 1e-9);

    // Small cells keep their floors.
    const BatteryCell::Metrics at10 = BatteryCell::metrics(10);
    EXPECT_DOUBLE_EQ(at10.inset, 2);
    EXPECT_NEAR(at10.innerRadius, 1.6, 1e-9);
    EXPECT_DOUBLE_EQ(at10.borderWidth, 1);
    EXPECT_DOUBLE_EQ(at10.tickWidth, 1);
    EXPECT_DOUBLE_EQ(at10.capWidth, 2.5);
    // Below about 4.7 points the inner corners are square, not inside out.
    EXPECT_DOUBLE_EQ(BatteryCell::metrics(4).innerRadius, 0);
}

TEST(BatteryCell, FillIsClampedToThreeAndAHundredPercent)
{
    struct Case {
        int charge;
        qreal width;
    };
    const Case cases[] = {{-40, 3}, {0, 3}, {3, 3}, {4, 4}, {50, 50}, {100, 100}, {250, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        EXPECT_DOUBLE_EQ(BatteryCell::fillWidth(c.charge, 100), c.width);
    }
    // Drawn: the fill ends where its width says, at the inner area's middle row.
    for (const int charge : {0, 50, 100}) {
        SCOPED_TRACE(charge);
        const Drawn drawn(cellLook(charge));
        const qreal end = innerLeft + BatteryCell::fillWidth(charge, innerWidth);
        EXPECT_TRUE(near(drawn.at(end - 0.5, middle), accent, 2)) << drawn.at(end - 0.5, middle).name().toStdString();
        EXPECT_EQ(drawn.at(end - 0.5, middle).alpha(), 255);
        // Beyond it only the faint body and the glow.
        if (charge < 100) {
            EXPECT_LT(drawn.at(end + 0.5, middle).alpha(), 200);
        }
    }
    // A negative charge draws exactly what 0 and 3 draw.
    EXPECT_EQ(Drawn(cellLook(-5)).picture, Drawn(cellLook(3)).picture);
    EXPECT_EQ(Drawn(cellLook(0)).picture, Drawn(cellLook(3)).picture);
    EXPECT_EQ(Drawn(cellLook(160)).picture, Drawn(cellLook(100)).picture);
}

TEST(BatteryCell, GlossTicksCapAndGlow)
{
    const Drawn drawn(cellLook(100));
    // The gloss: lighter than the tint near the top, darker near the bottom.
    EXPECT_GT(drawn.at(50, 4).lightness(), accent.lightness());
    EXPECT_LT(drawn.at(50, 16.5).lightness(), accent.lightness());
    // The ticks at 20% and 80% lie over the fill, darker than beside them.
    for (const qreal tick : {0.2, 0.8}) {
        const qreal x = innerLeft + innerWidth * tick;
        EXPECT_LT(drawn.at(x, middle).lightness(), drawn.at(x + 2, middle).lightness() - 10) << tick;
    }
    // The cap: ink at a quarter's opacity, one spacing right of the body
    // (probed where the glow of a short fill does not reach).
    const Drawn shortFill(cellLook(3));
    const QColor cap = shortFill.at(95.8 + 1.6 + 1, middle);
    EXPECT_NEAR(cap.alpha(), 0.26 * 255, 3);
    EXPECT_EQ(cap.red(), 0);
    EXPECT_EQ(shortFill.at(95.8 + 1.6 + 1, 3).alpha(), 0) << "the cap is 7.2 points high, centred";
    EXPECT_EQ(shortFill.at(95.8 + 0.8, middle).alpha(), 0) << "air between the body and the cap";
    // The glow: the tint, faint, just outside the body; nothing at the picture's corner.
    const QColor glow = drawn.at(50, -1.5);
    EXPECT_GT(glow.alpha(), 10);
    EXPECT_LT(glow.alpha(), 0.45 * 255);
    EXPECT_GT(glow.green(), glow.red());
    EXPECT_EQ(qAlpha(drawn.picture.pixel(0, 0)), 0);
}

TEST(BatteryCell, SymbolShowsOnlyOnAFillLongerThanOnePointFourHeights)
{
    EXPECT_FALSE(BatteryCell::showsSymbol(28, 20));
    EXPECT_TRUE(BatteryCell::showsSymbol(28.01, 20));

    const QString bolt = QStringLiteral("bolt.fill");
    // Centred on a full fill, in the symbol's ink.
    const QRectF aroundCentre(innerLeft + innerWidth / 2 - 6, 4, 12, 12);
    EXPECT_GT(whitePixels(Drawn(cellLook(100, bolt)), aroundCentre), 100);
    EXPECT_EQ(whitePixels(Drawn(cellLook(100)), aroundCentre), 0);
    // On half a fill it moves to the fill's middle.
    const QRectF aroundHalf(innerLeft + innerWidth / 4 - 6, 4, 12, 12);
    EXPECT_GT(whitePixels(Drawn(cellLook(50, bolt)), aroundHalf), 100);
    // 30% of 91.4 is 27.4 points, not more than 28: no symbol.
    EXPECT_EQ(Drawn(cellLook(30, bolt)).picture, Drawn(cellLook(30)).picture);
    EXPECT_NE(Drawn(cellLook(31, bolt)).picture, Drawn(cellLook(31)).picture);
    // Another symbol, another picture.
    EXPECT_NE(Drawn(cellLook(100, bolt)).picture, Drawn(cellLook(100, QStringLiteral("powerplug.fill"))).picture);
}

TEST(BatteryCell, IsAQmlTypeThatPaintsInAScene)
{
    BatteryCell::registerType();
    BatteryCell::registerType();
    QQuickView view;
    view.setColor(Qt::white);
    view.resize(160, 80);
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
import Quillmere 1.0
Item {
    width: 160; height: 80
    BatteryCell {
        objectName: "cell"
        x: 20; y: 20; width: 100; height: 20
        charge: 100; tint: "#C9342C"; ink: "black"; glyph: "bolt.fill"; glyphInk: "white"
    }
})",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    qobject_cast<QQuickItem*>(root.get())->setParentItem(view.contentItem());
    auto* cell = root->findChild<BatteryCell*>(QStringLiteral("cell"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->charge(), 100);
    EXPECT_EQ(cell->look().glyph, QStringLiteral("bolt.fill"));
    EXPECT_EQ(cell->look().height, 20);
    view.show();
    const QImage grabbed = view.grabWindow();
    ASSERT_FALSE(grabbed.isNull());
    const qreal ratio = grabbed.devicePixelRatio();
    // The fill's tint, a point inside its left end at the middle row.
    const QColor fill = grabbed.pixelColor(int((20 + innerLeft + 3) * ratio), int((20 + middle) * ratio));
    EXPECT_TRUE(near(fill, red, 4)) << fill.name().toStdString();
    // The glow reaches above the item.
    const QColor above = grabbed.pixelColor(int(70 * ratio), int(18.5 * ratio));
    EXPECT_LT(above.green(), 250) << above.name().toStdString();
    EXPECT_GT(above.red(), above.green());
}

TEST(BatteryCell, ScreenshotsOfFiveCells)
{
    struct Cell {
        const char* name;
        int charge;
        QColor tint;
        const char* glyph;
    };
    const Cell cells[] = {
        {"0", 0, red, nullptr},
        {"3", 3, red, nullptr},
        {"50", 50, accent, nullptr},
        {"100", 100, accent, "powerplug.fill"},
        {"charging-64", 64, accent, "bolt.fill"},
    };
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    // For review: each cell as the popover shows it (30 points high), at four
    // pixels a point, on a light strip in black ink and a dark one in white.
    const qreal width = 110;
    QImage review(5 * 520 + 40, 2 * 200, QImage::Format_ARGB32_Premultiplied);
    review.fill(QColor(0xf5, 0xf5, 0xf7));
    QPainter painter(&review);
    painter.fillRect(QRect(0, 200, review.width(), 200), QColor(0x1e, 0x1e, 0x20));
    int x = 20;
    for (const Cell& cell : cells) {
        for (const bool dark : {false, true}) {
            const QColor tint = cell.tint == accent && dark ? QColor(0x5E, 0xD3, 0xB0)
                              : cell.tint == red && dark    ? QColor(0xFF, 0x6B, 0x63)
                                                            : cell.tint;
            const BatteryCell::Look look {cell.charge, tint, dark ? Qt::white : Qt::black, 30,
                                          cell.glyph ? std::optional<QString>(QString::fromLatin1(cell.glyph)) : std::nullopt,
                                          dark ? QColor(0x10, 0x15, 0x1A) : Qt::white};
            QImage picture = BatteryCell::image(look, width, 4);
            if (!dark) {
                ASSERT_TRUE(picture.save(screenshotFolder() + QStringLiteral("/cell-") + QLatin1String(cell.name)
                                         + QStringLiteral(".png")));
            }
            picture.setDevicePixelRatio(1);
            painter.drawImage(x, dark ? 200 + 10 : 10, picture);
        }
        x += 520;
    }
    painter.end();
    EXPECT_TRUE(review.save(screenshotFolder() + QStringLiteral("/cell-review.png")));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
