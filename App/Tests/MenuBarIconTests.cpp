#include "MenuBarIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QtMath>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

constexpr int outlineAlpha = 115; // black at 0.45

// The alpha at a point of the picture, in points from its top-left corner.
int alphaAt(const QImage& picture, qreal x, qreal y)
{
    const qreal ratio = picture.devicePixelRatio();
    return qAlpha(picture.pixel(int(x * ratio), int(y * ratio)));
}

// The bar's length in points, measured along the body's middle row: the
// opaque run that starts at the level area's left edge.
qreal measuredBar(const QImage& picture)
{
    const qreal ratio = picture.devicePixelRatio();
    const int row = int(8 * ratio);
    int x = int(2.5 * ratio);
    while (x < picture.width() && qAlpha(picture.pixel(x, row)) > 250)
        ++x;
    return (x - 2.5 * ratio) / ratio;
}

// The middle row as runs of opaque ('#') and clear (' ') pixels, each run
// with its length in pixels; half-covered pixels are left out.
std::vector<std::pair<char, int>> runsOfMiddleRow(const QImage& picture, qreal fromX, qreal toX)
{
    const qreal ratio = picture.devicePixelRatio();
    const int row = int(8 * ratio);
    std::vector<std::pair<char, int>> runs;
    for (int x = int(fromX * ratio); x < int(toX * ratio); ++x) {
        const int alpha = qAlpha(picture.pixel(x, row));
        const char kind = alpha > 220 ? '#' : alpha < 35 ? ' ' : '?';
        if (kind == '?')
            continue;
        if (!runs.empty() && runs.back().first == kind)
            ++runs.back().second;
        else
            runs.emplace_back(kind, 1);
    }
    return runs;
}

// Opaque pixels inside the level area right of a bar of that width: the symbol's.
int opaqueRightOfBar(const QImage& picture, qreal barWidth)
{
    const qreal ratio = picture.devicePixelRatio();
    int opaque = 0;
    for (int y = int(4 * ratio); y < int(12 * ratio); ++y) {
        for (int x = int((2.5 + barWidth + 0.25) * ratio); x < int(23.5 * ratio); ++x)
            opaque += qAlpha(picture.pixel(x, y)) > 200 ? 1 : 0;
    }
    return opaque;
}

void expectOutlineIntact(const QImage& picture)
{
    // The ring's four sides, sampled all along, and the cap; black is the
    // only colour, only the alpha varies.
    for (qreal x = 4.25; x < 22; x += 0.5) {
        EXPECT_NEAR(alphaAt(picture, x, 2.5), outlineAlpha, 3) << "top at " << x;
        EXPECT_NEAR(alphaAt(picture, x, 13.5), outlineAlpha, 3) << "bottom at " << x;
    }
    for (qreal y = 6.25; y < 10; y += 0.5) {
        EXPECT_NEAR(alphaAt(picture, 0.75, y), outlineAlpha, 3) << "left at " << y;
        EXPECT_NEAR(alphaAt(picture, 24.75, y), outlineAlpha, 3) << "right at " << y;
        if (y > 6.5 && y < 9.5) {
            EXPECT_NEAR(alphaAt(picture, 26.75, y), outlineAlpha, 3) << "cap at " << y;
        }
        // A point of air between the body and the cap.
        EXPECT_EQ(alphaAt(picture, 25.75, y), 0) << "gap at " << y;
    }
    EXPECT_EQ(qRed(picture.pixel(int(0.75 * picture.devicePixelRatio()), int(8 * picture.devicePixelRatio()))), 0);
}

QString screenshotFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
}

} // namespace

TEST(MenuBarIcon, PictureIsTwentyNineBySixteenPointsAtTheRatioAsked)
{
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        const QImage picture = MenuBarIcon::image(50, PowerMode::onBattery, ratio);
        EXPECT_EQ(picture.size(), QSize(qCeil(29 * ratio), qCeil(16 * ratio)));
        EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), ratio);
        EXPECT_TRUE(picture.hasAlphaChannel());
    }
}

TEST(MenuBarIcon, BarLengthFollowsTheChargeInHalfPoints)
{
    struct Case {
        int charge;
        qreal width;
    };
    const Case cases[] = {
        {-20, 1.5}, {0, 1.5}, {1, 1.5}, {8, 1.5}, {9, 2},     {25, 5.5},
        {50, 10.5}, {75, 16}, {99, 21}, {100, 21}, {150, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        EXPECT_DOUBLE_EQ(MenuBarIcon::fillWidth(c.charge), c.width);
        // Four pixels a point: the bar's end falls on a pixel edge.
        EXPECT_DOUBLE_EQ(measuredBar(MenuBarIcon::image(c.charge, PowerMode::onBattery, 4)), c.width);
    }
}

TEST(MenuBarIcon, OutlineAndCapStayWholeInEveryModeAndCharge)
{
    for (const PowerMode mode : allPowerModes) {
        for (const int charge : {0, 50, 100}) {
            SCOPED_TRACE(rawWord(mode).toStdString() + " " + std::to_string(charge));
            for (const qreal ratio : {2.0, 4.0})
                expectOutlineIntact(MenuBarIcon::image(charge, mode, ratio));
        }
    }
}

TEST(MenuBarIcon, SymbolIsCutOutOfAFullBarWithAHalo)
{
    for (const PowerMode mode : {PowerMode::charging, PowerMode::fullyCharged}) {
        SCOPED_TRACE(rawWord(mode).toStdString());
        const QImage picture = MenuBarIcon::image(100, mode, 4);
        // Along the middle row: bar, a clear gap, the symbol, a clear gap, bar.
        const auto runs = runsOfMiddleRow(picture, 2.5, 23.5);
        ASSERT_EQ(runs.size(), 5u);
        EXPECT_EQ(runs[0].first, '#');
        EXPECT_EQ(runs[1].first, ' ');
        EXPECT_EQ(runs[2].first, '#');
        EXPECT_EQ(runs[3].first, ' ');
        EXPECT_EQ(runs[4].first, '#');
        // The gaps are about half a point or more at four pixels a point.
        EXPECT_GE(runs[1].second, 2);
        EXPECT_GE(runs[3].second, 2);
        // The symbol sits on the body's middle.
        const int symbolStart = runs[0].second + runs[1].second;
        const qreal symbolMiddle = 2.5 + (symbolStart + runs[2].second / 2.0) / 4;
        EXPECT_NEAR(symbolMiddle, 13, 1.5);
    }
}

TEST(MenuBarIcon, EachModeShowsItsOwnSymbol)
{
    const QImage battery = MenuBarIcon::image(0, PowerMode::onBattery, 4);
    const QImage charging = MenuBarIcon::image(0, PowerMode::charging, 4);
    const QImage full = MenuBarIcon::image(0, PowerMode::fullyCharged, 4);
    const QImage notCharging = MenuBarIcon::image(0, PowerMode::notCharging, 4);
    // Without a snapshot: the empty battery, a 1.5-point bar and nothing else.
    EXPECT_EQ(opaqueRightOfBar(battery, 1.5), 0);
    EXPECT_EQ(measuredBar(battery), 1.5);
    // On the adapter a symbol is inked, eight points high, in the body.
    EXPECT_GT(opaqueRightOfBar(charging, 1.5), 40);
    EXPECT_GT(opaqueRightOfBar(full, 1.5), 40);
    EXPECT_NE(charging, full);
    EXPECT_EQ(full, notCharging);

    // The inked rows of the symbol span eight points, centred on the body.
    int top = full.height(), bottom = -1;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = int(3.5 * 4); x < int(23.5 * 4); ++x) {
            if (qAlpha(full.pixel(x, y)) > 127) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_NEAR((bottom - top + 1) / 4.0, 8, 0.5);
    EXPECT_NEAR((top + bottom + 1) / 8.0, 8, 0.5);
}

TEST(MenuBarIcon, ScreenshotsOfSixStates)
{
    struct State {
        const char* name;
        int charge;
        PowerMode mode;
    };
    const State states[] = {
        {"no-snapshot", 0, PowerMode::onBattery},  {"battery-15", 15, PowerMode::onBattery},
        {"battery-64", 64, PowerMode::onBattery},  {"charging-42", 42, PowerMode::charging},
        {"full-100", 100, PowerMode::fullyCharged}, {"not-charging-80", 80, PowerMode::notCharging},
    };
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    // For review: each state at two pixels a point, as a tray shows it, and
    // enlarged eight times, tinted black on a light bar and white on a dark one.
    const int zoom = 8;
    QImage review(29 * zoom * 6 + 20 * 7, 16 * zoom * 2 + 60, QImage::Format_ARGB32_Premultiplied);
    review.fill(QColor(0xe8, 0xe8, 0xea));
    QPainter painter(&review);
    painter.fillRect(QRect(0, review.height() / 2, review.width(), review.height() / 2), QColor(0x24, 0x24, 0x28));
    int x = 20;
    for (const State& state : states) {
        const QImage actual = MenuBarIcon::image(state.charge, state.mode, 2);
        ASSERT_TRUE(actual.save(screenshotFolder() + QStringLiteral("/menubar-") + QLatin1String(state.name)
                                + QStringLiteral(".png")));
        for (const bool dark : {false, true}) {
            QImage tinted = MenuBarIcon::image(state.charge, state.mode, zoom);
            tinted.setDevicePixelRatio(1);
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), dark ? Qt::white : Qt::black);
            tint.end();
            painter.drawImage(x, dark ? review.height() / 2 + 15 : 15, tinted);
        }
        x += 29 * zoom + 20;
    }
    painter.end();
    EXPECT_TRUE(review.save(screenshotFolder() + QStringLiteral("/menubar-review.png")));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
