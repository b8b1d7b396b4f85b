/*
 * Tests the screen shown when no battery is found. NoBatteryView takes its texts and direction
 * from the language in settings or, without one, from the preferred list. NoBatteryScreen hosts
 * the view in a Quick window where Return, the quit button and closing each call the quit
 * callback. The rendering test shows the screen in every language and saves a picture. It then
 * checks the size, the mirroring and that each named item draws pixels, and confirms the title
 * font has a glyph for every letter.
 */
#include "IconTile.h"
#include "NoBatteryScreen.h"
#include "ScreenPictures.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickItem>
#include <QKeyEvent>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace quillmere;
using quillmere::test::drawnPixels;
using quillmere::test::screenshotFolder;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Whether every letter of `text` has a glyph in the fonts the screen draws with.
bool hasEveryGlyph(const QString& text, const QFont& font)
{
    // Lays the text out on one line so that glyphRuns holds the glyphs actually resolved,
    // including any fonts Qt substitutes.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes()) {
            // Glyph index 0 is a font's missing-glyph box, so any such glyph means a letter would
            // not show.
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

QQuickItem* child(NoBatteryScreen& screen, const char* name)
{
    // Finds the item by objectName under the scene's root; returns null when none has that name.
    return screen.rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
}

} // namespace

TEST(NoBatteryView, TextsAndDirectionFollowTheLanguage)
{
    struct Case { const char* name; std::optional<Language> settings; QStringList preferred; const char16_t* title;
                  const char16_t* quit; bool rightToLeft; };
    // Settings win over the preferred list; with no setting an Arabic entry later in the list is
    // chosen over French, and a list of only French falls back to English; Arabic titles begin
    // with a right-to-left mark.
    const Case cases[] = {
        {"Arabic settings", Language::arabic, {QStringLiteral("en-US")}, u"\u200FQuillmere للماك بوك فقط", u"إنهاء", true},
        {"English settings", Language::english, {QStringLiteral("ar-EG")}, u"Quillmere is for MacBooks", u"Quit", false},
        {"no settings, Arabic preferred", std::nullopt, {QStringLiteral("fr-FR"), QStringLiteral("ar-SA")},
         u"\u200FQuillmere للماك بوك فقط", u"إنهاء", true},
        {"no settings, only French", std::nullopt, {QStringLiteral("fr-FR")}, u"Quillmere is for MacBooks", u"Quit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Quitting is not exercised here, so the callback does nothing.
        const NoBatteryView view(NoBatteryView::textFor(c.settings, c.preferred), [] {});
        EXPECT_EQ(view.title(), QString::fromUtf16(c.title));
        EXPECT_EQ(view.quitTitle(), QString::fromUtf16(c.quit));
        EXPECT_EQ(view.rightToLeft(), c.rightToLeft);
        EXPECT_TRUE(view.body().contains(c.rightToLeft ? QStringLiteral("بطارية") : QStringLiteral("no battery")));
    }
}

TEST(NoBatteryScreen, ReturnTheButtonAndClosingQuit)
{
    int quits = 0;
    // The screen receives the view as a new raw pointer; the counter records each quit.
    NoBatteryScreen screen(new NoBatteryView(Strings(Language::english), [&quits] { ++quits; }));
    ASSERT_NE(screen.rootObject(), nullptr);
    screen.show();
    screen.requestActivate();
    // Keys are sent only once the window is active.
    ASSERT_TRUE(test::waitUntil([&screen] { return screen.isActive(); }));

    // Press and release are both sent, yet quit is expected once, so only one of them triggers it.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&screen, &key);
    }
    EXPECT_EQ(quits, 1);

    QQuickItem* quit = child(screen, "quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->property("text").toString(), QStringLiteral("Quit"));
    // Invokes the button's clicked signal directly instead of simulating a mouse click.
    QMetaObject::invokeMethod(quit, "clicked");
    EXPECT_EQ(quits, 2);

    screen.close();
    // Closing the window also quits, bringing the count to three.
    EXPECT_EQ(quits, 3);
}

TEST(NoBatteryScreen, RendersBothLanguagesToPictures)
{
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    // The application's icon as the screen shows it: a stand-in drawn like the tiles.
    const QIcon iconBefore = QGuiApplication::windowIcon();
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(IconTile::image(QString(), IconTile::Tone::green, 96, 1, 2))));

    for (const Language language : allLanguages) {
        const QString word = rawWord(language);
        SCOPED_TRACE(word.toStdString());
        NoBatteryScreen screen(new NoBatteryView(Strings(language), [] {}));
        ASSERT_NE(screen.rootObject(), nullptr);
        screen.show();
        ASSERT_TRUE(test::waitUntil([&screen] { return screen.isExposed(); }));
        const QImage picture = screen.grabWindow();
        ASSERT_FALSE(picture.isNull());
        const QString path = screenshotFolder() + QStringLiteral("/no-battery-") + word + QStringLiteral(".png");
        EXPECT_TRUE(picture.save(path)) << path.toStdString();

        // 440 points wide, tall enough for icon, title, body and button.
        EXPECT_EQ(screen.width(), NoBatteryView::width);
        // The height must exceed 96 + 80 + 42 + 40 = 258 points.
        EXPECT_GT(screen.height(), 96 + 2 * 40 + 3 * 14 + 40);
        EXPECT_EQ(screen.rootObject()->property("mirrored").toBool(), language == Language::arabic);

        const qreal ratio = picture.devicePixelRatio();
        const QColor background = screen.color();
        // Maps an item's bounds to the scene, scales them by the picture's pixel ratio, clips them
        // to the picture and counts the pixels that differ from the window background; -1 for a
        // missing item fails the checks below.
        const auto pixelsOf = [&](const char* name) {
            QQuickItem* item = child(screen, name);
            if (!item)
                return -1;
            const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return drawnPixels(picture, QRect((area.topLeft() * ratio).toPoint(), (area.size() * ratio).toSize())
                                            .intersected(picture.rect()), background);
        };
        EXPECT_GT(pixelsOf("icon"), 2000);
        EXPECT_GT(pixelsOf("title"), 150);
        EXPECT_GT(pixelsOf("body"), 300);
        EXPECT_GT(pixelsOf("quit"), 50);

        QQuickItem* title = child(screen, "title");
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(hasEveryGlyph(title->property("text").toString(), title->property("font").value<QFont>()))
            << "a letter of the title has no glyph";
    }
    QGuiApplication::setWindowIcon(iconBefore);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
