/*
 * Renders PopoverContent.qml in its own window over a PopoverFixture's view model and checks what
 * it draws. The first test walks three battery states in each language, saves a picture of each,
 * counts drawn pixels per section against the window colour and compares which side items sit on;
 * the second checks the waiting state with no snapshot; the third sends Return and invokes clicked
 * on items, then reads the calls the fixture recorded. Each test builds the fixture before the
 * window, because the window's "popover" context property points at the fixture's view model, and
 * waits for the window before grabbing it or sending keys.
 */
#include "PopoverFixture.h"
#include "QuickItems.h"
#include "ScreenPictures.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// PopoverContent.qml in a window of its own, as wide as the view and as tall
// as its content, on the window colour of the application's palette.
struct PopoverWindow {
    // The resize mode and the "popover" context property are set before setSource, so the view
    // takes its size from the root object and the QML sees the view model on its first evaluation.
    // Load errors become non-fatal failures and can leave rootObject null, which each test checks
    // before going on.
    explicit PopoverWindow(PopoverViewModel* popover)
    {
        window.setResizeMode(QQuickView::SizeViewToRootObject);
        window.setColor(QGuiApplication::palette().color(QPalette::Window));
        window.rootContext()->setContextProperty(QStringLiteral("popover"), popover);
        window.setSource(QUrl(QStringLiteral("qrc:/qml/PopoverContent.qml")));
        for (const QQmlError& error : window.errors())
            ADD_FAILURE() << error.toString().toStdString();
    }

    QQuickItem* item(const char* name) const { return findItem(window.rootObject(), name); }
    bool shows(const char* name) const { return isShown(window.rootObject(), name); }
    // Callers pass the picture's device pixel ratio when counting pixels in a grab, and 1 when
    // they only compare positions.
    QRect pixelArea(const char* name, qreal ratio) const { return test::pixelArea(window.rootObject(), name, ratio); }

    // Held by value, so the window is destroyed with the struct at the end of each loop turn.
    QQuickView window;
};

} // namespace

// The three states a user sees most, in both languages: every section that
// belongs there is drawn, the adapter only while plugged in, and the whole
// popover mirrors in Arabic while the charge still reads number then "%".
TEST(PopoverContent, RendersEachStateInBothLanguagesToPictures)
{
    // Pictures are saved into this folder; if it cannot be created, the test stops before any case
    // runs.
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    struct Case { const char* name; WidgetSnapshot snapshot; bool adapter; };
    // Only the battery case carries a night summary: 28800 seconds of night, ending 3600 seconds
    // before the fixed clock.
    WidgetSnapshot battery = onBattery();
    NightSummary night;
    night.verdict = QStringLiteral("normal");
    night.toTs = std::int64_t(now) - 3600;
    night.seconds = 28800;
    night.drain = 4;
    battery.night = night;
    // The adapter flag is the expected visibility of adapterSection, true for both plugged-in
    // states.
    const Case cases[] = {
        {"battery", battery, false},
        {"charging", charging(), true},
        {"limit", heldAtLimit(), true},
    };
    for (const Case& c : cases) {
        for (const Language language : allLanguages) {
            const QString word = rawWord(language);
            SCOPED_TRACE(std::string(c.name) + " " + word.toStdString());
            // Fixture and window are built anew for every case and language, so nothing from one
            // picture carries into the next.
            PopoverFixture fixture(c.snapshot, language);
            PopoverWindow popover(fixture.view.get());
            ASSERT_NE(popover.window.rootObject(), nullptr);
            popover.window.show();
            // If the window never becomes exposed, waitUntil returns false and this case stops
            // before grabbing.
            ASSERT_TRUE(test::waitUntil([&popover] { return popover.window.isExposed(); }));
            const QImage picture = popover.window.grabWindow();
            ASSERT_FALSE(picture.isNull());
            // Files are named popover-<case>-<language word>.png, one per case and language.
            const QString path = screenshotFolder() + QStringLiteral("/popover-") + QString::fromLatin1(c.name)
                + QLatin1Char('-') + word + QStringLiteral(".png");
            EXPECT_TRUE(picture.save(path)) << path.toStdString();

            // The window sizes itself to the root object, so its width checks that the QML root
            // keeps PopoverViewModel::width.
            EXPECT_EQ(popover.window.width(), PopoverViewModel::width);
            EXPECT_EQ(popover.window.rootObject()->property("mirrored").toBool(), language == Language::arabic);

            // A grab on a high-density screen has more pixels than logical points, so section
            // areas are taken in the picture's own ratio.
            const qreal ratio = picture.devicePixelRatio();
            const QColor background = popover.window.color();
            // inked is the least number of non-background pixels a section must have; the divider
            // only has to be shown, with a floor of 0.
            struct Section { const char* name; int inked; };
            const Section sections[] = {
                {"header", 40},  {"badge", 15},          {"charge", 200}, {"tiles", 300},
                {"batterySection", 300}, {"topAppsSection", 150}, {"sleepLine", 60}, {"divider", 0},
                {"actions", 400},
            };
            for (const Section& section : sections) {
                SCOPED_TRACE(section.name);
                EXPECT_TRUE(popover.shows(section.name));
                // The background is the window colour, which PopoverWindow took from the palette's
                // Window role.
                EXPECT_GE(drawnPixels(picture, popover.pixelArea(section.name, ratio), background), section.inked);
            }
            // The adapter section follows the plugged-in state: hidden on battery, and otherwise
            // shown with its gauge and at least 301 drawn pixels.
            EXPECT_EQ(popover.shows("adapterSection"), c.adapter);
            if (c.adapter) {
                EXPECT_GT(drawnPixels(picture, popover.pixelArea("adapterSection", ratio), background), 300);
                EXPECT_TRUE(popover.shows("adapterGauge"));
            }
            // With a snapshot present, the waiting item stays hidden and the capacity shows in
            // every case.
            EXPECT_FALSE(popover.shows("waiting"));
            EXPECT_TRUE(popover.shows("capacity"));
            for (const char* button : {"open", "refresh", "report", "settings", "quit"})
                EXPECT_TRUE(popover.shows(button)) << button;

            // Leading is the right side in Arabic: the title there, the badge opposite.
            const QRect title = popover.pixelArea("title", 1);
            const QRect badge = popover.pixelArea("badge", 1);
            // Only the order of the two centres matters here, so logical coordinates with ratio 1
            // are enough.
            EXPECT_EQ(title.center().x() > badge.center().x(), language == Language::arabic);
            // Leading texts start on the right in Arabic, also a Latin app name.
            for (const char* leading : {"name", "explanation"}) {
                QQuickItem* text = popover.item(leading);
                ASSERT_NE(text, nullptr) << leading;
                // effectiveHorizontalAlignment includes layout mirroring, so it catches texts that
                // are flipped by the mirrored layout and not only texts aligned explicitly.
                EXPECT_EQ(text->property("effectiveHorizontalAlignment").toInt(),
                          language == Language::arabic ? int(Qt::AlignRight) : int(Qt::AlignLeft))
                    << leading;
            }
            // The open button leads the action row.
            const QRect open = popover.pixelArea("open", 1);
            const QRect quit = popover.pixelArea("quit", 1);
            // In Arabic the open button sits to the right of quit, in English to its left.
            EXPECT_EQ(open.center().x() > quit.center().x(), language == Language::arabic);
        }
    }
}

// With std::nullopt no snapshot file is written, so only the waiting item, header, divider and
// actions show. The picture is saved under the English name because the fixture's language
// defaults to English.
TEST(PopoverContent, WithoutASnapshotWaitsAndKeepsTheActions)
{
    PopoverFixture fixture(std::nullopt);
    PopoverWindow popover(fixture.view.get());
    ASSERT_NE(popover.window.rootObject(), nullptr);
    popover.window.show();
    ASSERT_TRUE(test::waitUntil([&popover] { return popover.window.isExposed(); }));
    EXPECT_TRUE(popover.window.grabWindow().save(screenshotFolder() + QStringLiteral("/popover-waiting-en.png")));
    EXPECT_TRUE(popover.shows("waiting"));
    for (const char* hidden : {"badge", "charge", "tiles", "batterySection", "adapterSection", "topAppsSection",
                               "sleepLine", "explanation"})
        EXPECT_FALSE(popover.shows(hidden)) << hidden;
    for (const char* shown : {"header", "divider", "actions", "open", "quit"})
        EXPECT_TRUE(popover.shows(shown)) << shown;
}

// Key events are sent only after the window is active, not merely exposed, so the popover can take
// the Return key.
TEST(PopoverContent, ReturnTheBadgeAndTheButtonsReachTheViewModel)
{
    PopoverFixture fixture(onBattery());
    QStringList& calls = fixture.recordActions();
    PopoverWindow popover(fixture.view.get());
    ASSERT_NE(popover.window.rootObject(), nullptr);
    popover.window.show();
    popover.window.requestActivate();
    ASSERT_TRUE(test::waitUntil([&popover] { return popover.window.isActive(); }));

    // Both press and release are sent; the expected list shows that Return closes the popover
    // first and then opens the dashboard.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&popover.window, &key);
    }
    EXPECT_EQ(calls, (QStringList {"close", "dashboard"}));

    EXPECT_FALSE(popover.shows("explanation"));
    // invokeMethod emits the clicked signal directly, with no mouse events involved.
    QMetaObject::invokeMethod(popover.item("badge"), "clicked");
    EXPECT_TRUE(popover.shows("explanation")) << "the badge opens the explanation";
    // The explanation is visible at once, but the test waits until its height passes 20 before
    // treating it as laid out.
    EXPECT_TRUE(test::waitUntil([&popover] { return popover.item("explanation")->height() > 20; }));

    // Clearing drops the calls from Return, so the next check sees only what the settings click
    // adds.
    calls.clear();
    QMetaObject::invokeMethod(popover.item("settings"), "clicked");
    EXPECT_EQ(calls, (QStringList {"close", "settings"}));
    QMetaObject::invokeMethod(popover.item("quit"), "clicked");
    // Quit goes to the fixture's quit callback rather than to the recorded calls, so it is checked
    // through quits.
    EXPECT_EQ(fixture.quits, 1);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
