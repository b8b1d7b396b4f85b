/*
 * Checks Theme's colours: each adaptive colour's light and dark forms, which colour fills the
 * battery for a given power mode and charge, the Theme instance views read and its darkChanged
 * signal, and how a palette is judged dark. The static colours are compared by reference and by
 * their resolved forms, and the instance is driven through setDark.
 */
#include "Theme.h"

#include <QColor>
#include <QVariant>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// On battery, a charge of 10 or less is red (zero and negative values included), 11 to 20 is
// amber, and 21 or more is accent. Every other mode uses accent whatever the charge.
TEST(Theme, FillByModeAndChargeThresholds)
{
    // The expected colour is held by reference to Theme's own shared values, and compared with
    // AdaptiveColor's ==.
    struct Case { const char* name; PowerMode mode; int charge; const AdaptiveColor& expected; };
    const Case cases[] = {
        {"on battery, 10", PowerMode::onBattery, 10, Theme::red()},
        {"on battery, 0", PowerMode::onBattery, 0, Theme::red()},
        {"on battery, negative", PowerMode::onBattery, -4, Theme::red()},
        {"on battery, 11", PowerMode::onBattery, 11, Theme::amber()},
        {"on battery, 20", PowerMode::onBattery, 20, Theme::amber()},
        {"on battery, 21", PowerMode::onBattery, 21, Theme::accent()},
        {"on battery, 100", PowerMode::onBattery, 100, Theme::accent()},
        {"charging, 5", PowerMode::charging, 5, Theme::accent()},
        {"fully charged, 10", PowerMode::fullyCharged, 10, Theme::accent()},
        {"not charging, 15", PowerMode::notCharging, 15, Theme::accent()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Theme::fill(c.mode, c.charge), c.expected);
    }
}

TEST(Theme, ColoursFollowTheAppearance)
{
    struct Case { const char* name; const AdaptiveColor& colour; const char* light; const char* dark; };
    const Case cases[] = {
        {"accent", Theme::accent(), "#0b7f62", "#5ed3b0"},
        {"amber", Theme::amber(), "#9a5300", "#f2b65a"},
        {"blue", Theme::blue(), "#1d64c6", "#76aef2"},
        {"red", Theme::red(), "#c9342c", "#ff6b63"},
        {"on tone", Theme::onTone(), "#ffffff", "#10151a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // resolved(false) gives the light form and resolved(true) the dark one.
        EXPECT_EQ(c.colour.resolved(false).name(), QLatin1String(c.light));
        EXPECT_EQ(c.colour.resolved(true).name(), QLatin1String(c.dark));
        EXPECT_EQ(c.colour.resolved(true).alphaF(), 1.0F);
    }
    // The tile and the hairline are nearly transparent overlays. In dark mode the tile is white,
    // and rgb() leaves out its alpha.
    EXPECT_NEAR(Theme::tile().resolved(false).alphaF(), 0.045, 0.002);
    EXPECT_NEAR(Theme::hairline().resolved(true).alphaF(), 0.08, 0.002);
    EXPECT_EQ(Theme::tile().resolved(true).rgb(), QColor(Qt::white).rgb());

    // The instance the views read recolours everything when the appearance changes.
    Theme theme(false);
    int changed = 0;
    // Counts darkChanged signals, to show a signal comes only when the value really changes.
    QObject::connect(&theme, &Theme::darkChanged, [&changed] { ++changed; });
    EXPECT_EQ(theme.property("accent").value<QColor>().name(), QLatin1String("#0b7f62"));
    // fillColor takes the mode by name. "battery" at 15 falls in the amber band, so it gives the
    // light amber here and the dark amber after setDark.
    EXPECT_EQ(theme.fillColor(QStringLiteral("battery"), 15).name(), QLatin1String("#9a5300"));
    theme.setDark(true);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(theme.property("accent").value<QColor>().name(), QLatin1String("#5ed3b0"));
    EXPECT_EQ(theme.fillColor(QStringLiteral("battery"), 15).name(), QLatin1String("#f2b65a"));
    EXPECT_EQ(theme.fillColor(QStringLiteral("charging"), 5).name(), QLatin1String("#5ed3b0"));
    // Setting the same value again emits nothing, so the count stays at 1.
    theme.setDark(true);
    EXPECT_EQ(changed, 1);
}

// Only the window and text colours are set, and the palette whose text is lighter than its window
// counts as dark.
TEST(Theme, DarkPaletteHasTextLighterThanItsWindow)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    EXPECT_FALSE(Theme::isDark(light));
    EXPECT_TRUE(Theme::isDark(dark));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
