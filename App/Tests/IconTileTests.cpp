/*
 * Checks the tile drawing helpers. A tone's base colour becomes a two-stop vertical gradient, and
 * tone words convert back to tones. Corner radius and symbol size scale with the tile. A rendered
 * image has transparent corners, the gradient ends at top and bottom and a white centred symbol,
 * and an unknown symbol name falls back to a blank tile with a logged message.
 */
#include "IconTile.h"

#include "TestSupport/LogCapture.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Compares only red, green and blue, ignoring alpha, each within tolerance levels of the 0–255
// scale; the drawn tests pass 3 so that antialiasing and gradient interpolation may shift a pixel
// slightly from the pure stop colour.
void expectNear(const QColor& actual, const QColor& expected, int tolerance = 1)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

} // namespace

TEST(IconTile, ToneGradientBlendsTowardWhiteOnTopAndBlackBelow)
{
    // #8E8E93: 14% toward white at the top, 6% toward black at the bottom.
    const QColor top = IconTile::top(IconTile::Tone::gray);
    // Worked for red: 142 + 113 × 0.14 = 157.82 levels, about 0.619; the 1e-4 tolerance on the 0–1
    // scale is tighter than one 8-bit level, so the colour must keep the unrounded blend.
    EXPECT_NEAR(top.redF(), (142 + (255 - 142) * 0.14) / 255, 1e-4);
    EXPECT_NEAR(top.blueF(), (147 + (255 - 147) * 0.14) / 255, 1e-4);
    const QColor bottom = IconTile::bottom(IconTile::Tone::gray);
    // Blending toward black is a plain scale: 142 × 0.94 = 133.48 levels.
    EXPECT_NEAR(bottom.redF(), 142 * 0.94 / 255, 1e-4);
    EXPECT_NEAR(bottom.blueF(), 147 * 0.94 / 255, 1e-4);

    const QLinearGradient fill = IconTile::fill(IconTile::Tone::gray, 28);
    // For a 28-point tile the gradient runs down the vertical centre line, from (14, 0) to (14,
    // 28), so the colour changes only with height.
    EXPECT_EQ(fill.start(), QPointF(14, 0));
    EXPECT_EQ(fill.finalStop(), QPointF(14, 28));
    ASSERT_EQ(fill.stops().size(), 2);
    EXPECT_EQ(fill.stops().front().second, top);
    EXPECT_EQ(fill.stops().back().second, bottom);

    // name() gives lowercase hex, so the expected strings are lowercase.
    EXPECT_EQ(IconTile::base(IconTile::Tone::teal).name(), QLatin1String("#30b0c7"));
    EXPECT_EQ(IconTile::base(IconTile::Tone::blue).name(), QLatin1String("#007aff"));
}

TEST(IconTile, ToneWordsRoundTrip)
{
    for (const IconTile::Tone tone : IconTile::allTones)
        EXPECT_EQ(IconTile::toneFromWord(IconTile::rawWord(tone)), tone);
    // A word that matches no tone yields nullopt rather than a fallback tone.
    EXPECT_EQ(IconTile::toneFromWord(QStringLiteral("Green")), std::nullopt);
}

TEST(IconTile, SizesFollowTheTile)
{
    // 6.3 is 22.5% of 28; the symbol is half the tile, 14, and the second argument scales it: 14 ×
    // 1.06 = 14.84.
    EXPECT_DOUBLE_EQ(IconTile::cornerRadius(28), 6.3);
    EXPECT_DOUBLE_EQ(IconTile::symbolPointSize(28, 1), 14);
    EXPECT_DOUBLE_EQ(IconTile::symbolPointSize(28, 1.06), 14.84);
}

TEST(IconTile, DrawnTileHasRoundCornersAndItsGradient)
{
    // At two pixels a point the 28-point tile is 56 × 56 pixels; an empty symbol name draws the
    // tile with no symbol.
    const QImage tile = IconTile::image(QString(), IconTile::Tone::orange, 28, 1, 2);
    ASSERT_EQ(tile.size(), QSize(56, 56));
    // The corner lies outside the 6.3-point rounding.
    EXPECT_EQ(qAlpha(tile.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(tile.pixel(55, 55)), 0);
    // Top and bottom of the middle column carry the two ends of the gradient.
    expectNear(tile.pixelColor(28, 1), IconTile::top(IconTile::Tone::orange), 3);
    expectNear(tile.pixelColor(28, 54), IconTile::bottom(IconTile::Tone::orange), 3);
    EXPECT_EQ(tile.pixelColor(28, 28).alpha(), 255);
}

TEST(IconTile, SymbolIsDrawnWhiteInTheMiddleAndAMissingOneIsLogged)
{
    const auto whiteIn = [](const QImage& tile, const QRect& area) {
        int white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                white += tile.pixelColor(x, y).lightness() > 245 ? 1 : 0;
        }
        return white;
    };
    // A 28-point tile at two pixels a point: the symbol fills the middle 14 points.
    const QImage bolt = IconTile::image(QStringLiteral("bolt.fill"), IconTile::Tone::green, 28, 1, 2);
    // Pixels 14 to 41 each way are the middle half of the 56-pixel image; over 100 near-white
    // pixels there and none in the top 12 rows show the symbol is white and centred.
    EXPECT_GT(whiteIn(bolt, QRect(14, 14, 28, 28)), 100);
    EXPECT_EQ(whiteIn(bolt, QRect(0, 0, 56, 12)), 0);

    test::LogCapture log;
    const QImage missing = IconTile::image(QStringLiteral("no.such.symbol"), IconTile::Tone::green, 28, 1, 2);
    // An unknown symbol draws exactly the same pixels as an empty name, and its warning appears
    // exactly once.
    EXPECT_EQ(missing, IconTile::image(QString(), IconTile::Tone::green, 28, 1, 2));
    EXPECT_EQ(log.messages().filter(QStringLiteral("No picture for the symbol no.such.symbol")).size(), 1);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
