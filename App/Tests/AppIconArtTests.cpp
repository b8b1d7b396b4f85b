#include "AppIconArt.h"
#include "AppIconEngine.h"
#include "ThemeIcons.h"

#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QtMath>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

struct Colours {
    QRgb tileTop, tileBottom, levelA, levelB, ring;
    qreal ringAlpha;
};

// The colours the probes look for, per style.
Colours coloursOf(AppIconStyle style)
{
    switch (style) {
    case AppIconStyle::classic: return {0x1A4259, 0x0D142B, 0x70EBC4, 0x4FBFE0, 0xFFB84D, 0.85};
    case AppIconStyle::aurora: return {0x0F5D63, 0x3A1B6B, 0x7CF7C8, 0x9C8CFF, 0xFFB5E4, 0.85};
    case AppIconStyle::graphite: return {0x4A4F57, 0x14161A, 0xFFFFFF, 0xB5BAC3, 0xD3D6DC, 0.8};
    case AppIconStyle::sunset: return {0xFF8A3D, 0xC21F68, 0xFFF1B8, 0xFFD166, 0xFFFFFF, 0.8};
    case AppIconStyle::violet: return {0x5B4FE8, 0xB0306E, 0xD9CCFF, 0xFF9EC4, 0xFFD79A, 0.85};
    case AppIconStyle::pearl: return {0xFFFFFF, 0xD5DBE3, 0x1FBF8F, 0x1A9BC4, 0xF2893A, 0.85};
    }
    return {};
}

QRgb mixed(QRgb from, QRgb to, qreal t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return qRgb(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to)));
}

// A point of the 1024-unit drawing (y upwards) and the pixel it falls in.
struct ArtPoint {
    qreal x, y;

    QPoint pixel(int side) const { return QPoint(int(x * side / 1024), int((1024 - y) * side / 1024)); }
    // The centre of that pixel, back in units.
    QPointF centre(int side) const
    {
        const QPoint p = pixel(side);
        return QPointF((p.x() + 0.5) * 1024 / side, 1024 - (p.y() + 0.5) * 1024 / side);
    }
};

// Where a point lies on the tile's gradient: 0 at the upper left corner of
// its bounds, 1 at the lower right, across at -60°.
qreal tileGradientAt(const QPointF& p)
{
    const QPointF direction(0.5, -std::sqrt(3.0) / 2);
    const qreal reach = 412 * 0.5 + 412 * std::sqrt(3.0) / 2;
    const QPointF start = QPointF(512, 512) - direction * reach;
    return QPointF::dotProduct(p - start, direction) / (2 * reach);
}

void expectColour(const QImage& picture, const QPoint& pixel, QRgb expected, int tolerance, const char* what)
{
    const QRgb actual = picture.pixel(pixel);
    SCOPED_TRACE(what);
    EXPECT_EQ(qAlpha(actual), 255);
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance);
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance);
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance);
}

QString screenshotFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
}

} // namespace

TEST(AppIconArt, EveryStyleAtEverySizeCarriesItsGradientsAndRing)
{
    for (const AppIconStyle style : allAppIconStyles) {
        const Colours colours = coloursOf(style);
        for (const int side : {16, 32, 128, 512}) {
            SCOPED_TRACE(rawWord(style).toStdString() + " at " + std::to_string(side));
            const QImage picture =
                AppIconArt::image(style).pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(picture.size(), QSize(side, side));
            // Outside the rounded tile nothing is drawn.
            EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(picture.pixel(side - 1, side - 1)), 0);

            // The tile's gradient near its upper-left and lower-right ends.
            for (const ArtPoint point : {ArtPoint {250, 780}, ArtPoint {774, 244}}) {
                const qreal t = tileGradientAt(point.centre(side));
                expectColour(picture, point.pixel(side), mixed(colours.tileTop, colours.tileBottom, t), 3, "tile");
            }
            EXPECT_LT(tileGradientAt(ArtPoint {250, 780}.centre(side)), 0.3);
            EXPECT_GT(tileGradientAt(ArtPoint {774, 244}.centre(side)), 0.7);
            if (side < 128)
                continue;

            // The level: its first colour at the bottom, its second at the top.
            for (const ArtPoint point : {ArtPoint {512, 440}, ArtPoint {512, 630}}) {
                const qreal t = (point.centre(side).y() - 426) / 210;
                expectColour(picture, point.pixel(side), mixed(colours.levelA, colours.levelB, t), 3, "level");
            }
            // The ring's left and right ends, translucent over the tile.
            for (const ArtPoint point : {ArtPoint {382, 187}, ArtPoint {642, 187}}) {
                const QRgb below = mixed(colours.tileTop, colours.tileBottom, tileGradientAt(point.centre(side)));
                expectColour(picture, point.pixel(side), mixed(below, colours.ring, colours.ringAlpha), 4, "ring");
            }
            // Inside the ring, below the drop, the tile shows again.
            const ArtPoint inside {420, 187};
            expectColour(picture, inside.pixel(side),
                         mixed(colours.tileTop, colours.tileBottom, tileGradientAt(inside.centre(side))), 3, "in the ring");
        }
    }
}

TEST(AppIconArt, EngineDrawsSquareCentredAndClones)
{
    AppIconEngine engine(AppIconStyle::violet);
    EXPECT_EQ(engine.actualSize(QSize(64, 48), QIcon::Normal, QIcon::Off), QSize(48, 48));
    QImage wide(96, 48, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    {
        QPainter painter(&wide);
        engine.paint(&painter, wide.rect(), QIcon::Normal, QIcon::Off);
    }
    // Centred: the art spans 48 pixels in the middle of 96.
    EXPECT_EQ(wide.copy(24, 0, 48, 48), AppIconArt::render(AppIconStyle::violet, 48));
    EXPECT_EQ(qAlpha(wide.pixel(10, 24)), 0);
    std::unique_ptr<QIconEngine> copy(engine.clone());
    EXPECT_EQ(static_cast<AppIconEngine*>(copy.get())->style(), AppIconStyle::violet);
    EXPECT_FALSE(AppIconArt::image(AppIconStyle::pearl).isNull());
}

TEST(AppIconArt, ScreenshotsOfEveryStyle)
{
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    // For review: each style at 128 pixels, and at 32 and 16 enlarged four
    // times pixel for pixel, on a light and a dark strip.
    const int cell = 200;
    QImage sheet(cell * int(allAppIconStyles.size()), cell * 2 + 260, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xf2, 0xf2, 0xf4));
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, cell, sheet.width(), cell), QColor(0x1e, 0x1e, 0x22));
    int x = 0;
    for (const AppIconStyle style : allAppIconStyles) {
        const QImage large = AppIconArt::render(style, 512);
        ASSERT_TRUE(large.save(screenshotFolder() + QStringLiteral("/icon-") + rawWord(style) + QStringLiteral(".png")));
        const QImage small = AppIconArt::render(style, 128);
        painter.drawImage(x + 36, 36, small);
        painter.drawImage(x + 36, cell + 36, small);
        const QImage tiny32 = AppIconArt::render(style, 32).scaled(128, 128, Qt::KeepAspectRatio, Qt::FastTransformation);
        const QImage tiny16 = AppIconArt::render(style, 16).scaled(64, 64, Qt::KeepAspectRatio, Qt::FastTransformation);
        painter.drawImage(x + 36, 2 * cell + 10, tiny32);
        painter.drawImage(x + 36, 2 * cell + 10 + 128 + 20, tiny16);
        x += cell;
    }
    painter.end();
    EXPECT_TRUE(sheet.save(screenshotFolder() + QStringLiteral("/icon-review.png")));
}

TEST(ThemeIcons, WritesMissingOrOutdatedSizesOnly)
{
    QTemporaryDir dataHome;
    const ThemeIcons icons(dataHome.path(), QStringLiteral("app.quillmere.Quillmere"));
    EXPECT_EQ(icons.file(48), dataHome.filePath(QStringLiteral("icons/hicolor/48x48/apps/app.quillmere.Quillmere.png")));
    const auto classic = [](int size) { return AppIconArt::render(AppIconStyle::classic, size); };

    EXPECT_EQ(icons.install(classic).size(), qsizetype(ThemeIcons::sizes.size()));
    for (const int size : ThemeIcons::sizes) {
        SCOPED_TRACE(size);
        const QImage written(icons.file(size));
        EXPECT_EQ(written.size(), QSize(size, size));
        EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32), classic(size).convertToFormat(QImage::Format_ARGB32));
    }
    // A second start finds every size current and writes nothing.
    EXPECT_TRUE(icons.install(classic).isEmpty());
    // Older art at one size, another size gone: those two are written again.
    ASSERT_TRUE(AppIconArt::render(AppIconStyle::sunset, 64).save(icons.file(64)));
    ASSERT_TRUE(QFile::remove(icons.file(256)));
    EXPECT_EQ(icons.install(classic), QStringList({icons.file(64), icons.file(256)}));
}

TEST(ThemeIcons, ASizeThatCannotBeWrittenIsLoggedAndTheOthersAreWritten)
{
    QTemporaryDir dataHome;
    const ThemeIcons icons(dataHome.path(), QStringLiteral("app.quillmere.Quillmere"));
    // A file where the 32-pixel folder belongs.
    test::writeFile(dataHome.filePath(QStringLiteral("icons/hicolor/32x32")), "not a folder");
    test::LogCapture log;
    const QStringList written = icons.install([](int size) { return AppIconArt::render(AppIconStyle::classic, size); });
    EXPECT_EQ(written.size(), qsizetype(ThemeIcons::sizes.size() - 1));
    EXPECT_FALSE(written.contains(icons.file(32)));
    EXPECT_EQ(log.messages().filter(QStringLiteral("Cannot write the icon")).size(), 1) << log.messages().join(u'\n').toStdString();
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
