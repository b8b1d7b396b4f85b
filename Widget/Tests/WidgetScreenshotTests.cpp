/*
 * Renders the widget's view in a WidgetWindow for each mix of size, language, plugged state and
 * night summary, and for the empty state with no snapshot. Each picture is saved as a PNG under a
 * screenshots folder next to the test binary. The checks read pixels for the rounded background
 * and the corner glow's colour. They also look up visible QML items by object name to test where
 * the charge figure sits for each language and that parts stay inside the padding.
 */
#include "BatteryWidgetView.h"
#include "Palette.h"
#include "WidgetFixture.h"
#include "WidgetWindow.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

constexpr std::int64_t readingTime = 1797512700;

QString screenshotFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
}

// Several items can share an object name; only the first visible one counts, and null is returned
// if none is visible.
QQuickItem* named(WidgetWindow& window, const char* name)
{
    const auto found = window.rootObject()->findChildren<QQuickItem*>(QString::fromLatin1(name));
    for (QQuickItem* item : found) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

// The centre of a visible item, in the window.
QPointF centreOf(WidgetWindow& window, const char* name)
{
    // A missing item gives (-1, -1), which the later check that x is not negative catches.
    QQuickItem* item = named(window, name);
    if (!item)
        return {-1, -1};
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// How far the pixel leans toward a colour's hue over the plain background.
int greenOverRed(QColor pixel) { return pixel.green() - pixel.red(); }
// A positive value means the pixel has more blue than red, which the unplugged glow must show.
int blueOverRed(QColor pixel) { return pixel.blue() - pixel.red(); }

} // namespace

TEST(WidgetScreens, SmallAndMediumInBothLanguagesWithAndWithoutASnapshot)
{
    struct Case {
        const char* file;
        WidgetFamily family;
        bool hasSnapshot;
        Language language;
        bool plugged;
        bool withNight;
    };
    const Case cases[] = {
        {"widget-small-en", WidgetFamily::systemSmall, true, Language::english, false, false},
        {"widget-small-ar", WidgetFamily::systemSmall, true, Language::arabic, false, true},
        {"widget-medium-en", WidgetFamily::systemMedium, true, Language::english, true, true},
        {"widget-medium-ar", WidgetFamily::systemMedium, true, Language::arabic, false, true},
        {"widget-small-empty", WidgetFamily::systemSmall, false, Language::english, false, false},
        {"widget-medium-empty", WidgetFamily::systemMedium, false, Language::english, false, false},
    };
    // Creates the folder once, with any missing parents, before any picture is saved into it.
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::optional<WidgetSnapshot> snapshot;
        if (c.hasSnapshot) {
            snapshot = test::widgetSnapshot(readingTime, c.plugged, c.plugged ? 80 : 64, c.language);
            if (c.withNight) {
                NightSummary night;
                night.verdict = QStringLiteral("high");
                // The night runs from 14 h to 6 h before the reading: 8 h, which is the 28800
                // seconds set below.
                night.fromTs = readingTime - 14 * 3600;
                night.toTs = readingTime - 6 * 3600;
                night.seconds = 8 * 3600;
                night.drain = 9;
                night.usualPerHour = 0.4;
                night.darkDrain = 6;
                night.darkHolder = QStringLiteral("mediaplayerd");
                snapshot->night = night;
            }
        }
        // The view's clock is frozen 420 s (seven minutes) after the reading, so the age shown is
        // the same on every run.
        const double now = readingTime + 420;
        BatteryWidgetView view(BatteryEntry {now, snapshot}, c.family, [now] { return now; });
        WidgetWindow window(&view);
        ASSERT_NE(window.rootObject(), nullptr);
        window.show();
        const QImage picture = window.picture();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(screenshotFolder() + u'/' + QString::fromLatin1(c.file) + QStringLiteral(".png")));

        const QSize size = widgetSize(c.family);
        // The picture is widgetSize scaled by its device pixel ratio. At a ratio of 2, for
        // example, each side is twice as long.
        EXPECT_EQ(picture.size(), size * picture.devicePixelRatio());
        // The dark background in a rounded shape: its very corners are the window's.
        const QColor bottom = picture.pixelColor(picture.width() / 2, picture.height() - 3);
        EXPECT_LT(std::abs(bottom.red() - Palette::backgroundBottom().red()), 8);
        // The top-left pixel must differ from the top centre by more than 15 in red. This shows
        // the corner lies outside the rounded background.
        EXPECT_GT(std::abs(picture.pixelColor(0, 0).red() - picture.pixelColor(picture.width() / 2, 1).red()), 15);
        EXPECT_GT(std::abs(picture.pixelColor(picture.width() - 1, picture.height() - 1).red() - bottom.red()), 8);

        // The glow in the top-left corner, of the plugged state's colour, in
        // both languages; none without a snapshot.
        const QColor corner = picture.pixelColor(3, 40);
        // With no snapshot there is no glow (green barely differs from red) and a "connect" item
        // is shown. The layout checks below are skipped.
        if (!c.hasSnapshot) {
            EXPECT_LT(std::abs(greenOverRed(corner)), 6);
            ASSERT_NE(named(window, "connect"), nullptr);
            continue;
        }
        // The glow leans green when plugged in and blue when on battery.
        if (c.plugged)
            EXPECT_GT(greenOverRed(corner), 8);
        else
            EXPECT_GT(blueOverRed(corner), 12);

        // The figure stands at the leading edge, its "%" always right of the number.
        const QPointF number = centreOf(window, "chargeNumber");
        const QPointF percent = centreOf(window, "chargePercent");
        ASSERT_GE(number.x(), 0);
        EXPECT_GT(percent.x(), number.x());
        // In Arabic the number sits in the right half of the widget and in English in the left. In
        // both, the percent sign is right of the number.
        if (c.language == Language::arabic)
            EXPECT_GT(number.x(), size.width() / 2.0);
        else
            EXPECT_LT(number.x(), size.width() / 2.0);
        // Everything stays inside the widget's padding.
        for (const char* part : {"cell", "ageText", "modeLine", c.withNight ? "nightLine" : "healthLine"}) {
            QQuickItem* item = named(window, part);
            ASSERT_NE(item, nullptr) << part;
            // The scene rectangle of each part must keep 13.5 px from the left, right and bottom
            // edges; the top is not checked.
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_GE(box.left(), 13.5) << part;
            EXPECT_LE(box.right(), size.width() - 13.5) << part;
            EXPECT_LE(box.bottom(), size.height() - 13.5) << part;
        }
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
