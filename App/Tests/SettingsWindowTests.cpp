#include "PopoverFixture.h"
#include "ScreenPictures.h"
#include "SettingsFixture.h"

#include "AppIconArt.h"
#include "AppIconPicture.h"
#include "QtDesktop.h"
#include "Scenes.h"
#include "SettingsScreen.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The first item of that name under root, searched through the visual tree.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    std::vector<QQuickItem*> pending {root};
    while (!pending.empty()) {
        QQuickItem* next = pending.front();
        pending.erase(pending.begin());
        if (!next)
            continue;
        if (next->objectName() == name)
            return next;
        const QList<QQuickItem*> children = next->childItems();
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return nullptr;
}

bool isShown(QQuickItem* item)
{
    for (QQuickItem* up = item; up; up = up->parentItem()) {
        if (!up->isVisible())
            return false;
    }
    return item && item->width() > 0 && item->height() > 0;
}

QRect sceneArea(QQuickItem* item, qreal ratio = 1)
{
    if (!item)
        return {};
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRect((area.topLeft() * ratio).toPoint(), (area.size() * ratio).toSize());
}

// A click of the mouse in the middle of the item, as a user makes it.
void click(QQuickWindow& window, QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    const QPointF point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF global = window.mapToGlobal(point.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

// The settings window over a fixture's model, shown off screen.
struct ShownSettings {
    explicit ShownSettings(SettingsFixture& fixture)
        : screen(new SettingsView(*fixture.appModel, fixture.surroundings()))
    {
        for (const QQmlError& error : screen.errors())
            ADD_FAILURE() << error.toString().toStdString();
        screen.show();
        EXPECT_TRUE(test::waitUntil([this] { return screen.isExposed(); }));
    }

    SettingsView* view() const { return screen.view(); }
    QQuickItem* item(const QString& name) const { return findItem(screen.rootObject(), name); }
    QQuickItem* page() const { return screen.rootObject() ? findItem(screen.rootObject(), "page") : nullptr; }
    QString textOf(const QString& owner, const QString& child = QStringLiteral("label")) const
    {
        QQuickItem* found = item(owner);
        QQuickItem* text = found ? findItem(found, child) : nullptr;
        return text ? text->property("text").toString() : QString();
    }

    SettingsScreen screen;
};

// A snapshot whose reading knows the charge limit, so the General tab shows all it can.
WidgetSnapshot limitedSnapshot()
{
    WidgetSnapshot snapshot = snapshotAt(1'750'000'000, 79);
    snapshot.current.chargeLimitAvailable = true;
    snapshot.current.chargeLimit = 80;
    return snapshot;
}

} // namespace

// Each tab in each language, written as pictures for review: every section
// that belongs there is drawn, the window mirrors in Arabic while the icon
// swatches keep running from left to right.
TEST(SettingsWindow, RendersEachTabInBothLanguagesToPictures)
{
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    struct Case {
        SettingsTab tab;
        QStringList sections;
    };
    const Case cases[] = {
        {SettingsTab::general, {"languageSection", "batterySection", "updatesSection", "usageSection"}},
        {SettingsTab::appearance, {"lookSection", "appSection", "iconSection", "swatches"}},
        {SettingsTab::notifications, {"banner", "batteryAlerts", "drawAlerts", "nightAlerts"}},
        {SettingsTab::recording, {"recordingSection", "feedbackSection", "diagnosticsSection"}},
    };
    for (const Language language : allLanguages) {
        for (const Case& c : cases) {
            const QString name = rawWord(c.tab) + QLatin1Char('-') + rawWord(language);
            SCOPED_TRACE(name.toStdString());
            SettingsFixture fixture(language);
            fixture.publish(*fixture.appModel, limitedSnapshot());
            fixture.permission->status = AuthorizationStatus::denied;
            fixture.updater.lastCheck = QDateTime(QDate(2026, 3, 14), QTime(9, 5), QTimeZone::utc());
            fixture.appModel->setSettingsTab(c.tab);
            ShownSettings shown(fixture);
            ASSERT_NE(shown.screen.rootObject(), nullptr);
            // The page takes its full height once laid out, and the window the page's.
            ASSERT_TRUE(test::waitUntil([&shown] {
                return shown.page() && shown.page()->height() > 150
                    && shown.screen.height() == int(std::ceil(shown.screen.rootObject()->height()));
            }));
            const QImage picture = shown.screen.grabWindow();
            ASSERT_FALSE(picture.isNull());
            const QString path = screenshotFolder() + QStringLiteral("/settings-") + name + QStringLiteral(".png");
            EXPECT_TRUE(picture.save(path)) << path.toStdString();

            EXPECT_EQ(shown.screen.width(), SettingsView::windowWidth);
            EXPECT_EQ(shown.screen.rootObject()->property("mirrored").toBool(), language == Language::arabic);
            EXPECT_EQ(shown.screen.title(), Strings(language)(labelKey(c.tab)));
            const qreal ratio = picture.devicePixelRatio();
            const QColor background = QGuiApplication::palette().color(QPalette::Window);
            for (const QString& section : c.sections) {
                SCOPED_TRACE(section.toStdString());
                EXPECT_TRUE(isShown(shown.item(section)));
                EXPECT_GT(drawnPixels(picture, sceneArea(shown.item(section), ratio), background), 100);
            }
            for (const SettingsTab tab : allSettingsTabs)
                EXPECT_EQ(shown.textOf("tab-" + rawWord(tab)), Strings(language)(labelKey(tab)));
            // The tabs run in reading order: General leads.
            const QRect general = sceneArea(shown.item("tab-general"));
            const QRect recording = sceneArea(shown.item("tab-recording"));
            EXPECT_EQ(general.center().x() > recording.center().x(), language == Language::arabic);
            if (c.tab == SettingsTab::appearance) {
                const QRect classic = sceneArea(shown.item("swatch-classic"));
                const QRect pearl = sceneArea(shown.item("swatch-pearl"));
                EXPECT_LT(classic.center().x(), pearl.center().x()) << "the swatches always run left to right";
            }
        }
    }
}

// In the dark look the window follows the application's palette: a dark
// background with light text, the tiles and hairlines of the dark theme.
TEST(SettingsWindow, FollowsTheDarkLook)
{
    QTemporaryDir bundle;
    QtDesktop desktop {Bundle(bundle.path())};
    SettingsFixture fixture;
    fixture.appModel->setSettingsTab(SettingsTab::appearance);
    desktop.setAppearance(AppAppearance::dark);
    // The model applies the look after it publishes the record, as here.
    fixture.appModel->update([](Settings& s) { s.appearance = AppAppearance::dark; });
    ShownSettings shown(fixture);
    ASSERT_NE(shown.screen.rootObject(), nullptr);
    ASSERT_TRUE(test::waitUntil([&shown] { return shown.view()->theme()->dark(); }));
    ASSERT_TRUE(test::waitUntil([&shown] { return shown.page() && shown.page()->height() > 150; }));
    const QImage picture = shown.screen.grabWindow();
    desktop.setAppearance(AppAppearance::system);
    EXPECT_TRUE(picture.save(screenshotFolder() + QStringLiteral("/settings-appearance-dark-en.png")));
    const QColor corner = picture.pixelColor(2, picture.height() - 3);
    EXPECT_LT(corner.lightness(), 80) << "the window's background is dark";
    const QColor background = corner;
    EXPECT_GT(drawnPixels(picture, sceneArea(shown.item("lookSection"), picture.devicePixelRatio()), background), 100);
    // The pop-up menus are the dark palette's too.
    const QRect menu = sceneArea(shown.item("placement"), picture.devicePixelRatio());
    EXPECT_LT(picture.pixelColor(menu.right() - menu.width() / 3, menu.top() + 3).lightness(), 100);
}

// The window's own controls reach the record, and each shows the record
// afterwards, also when it changes elsewhere.
TEST(SettingsWindow, ControlsWriteAndFollowTheRecord)
{
    SettingsFixture fixture;
    ShownSettings shown(fixture);
    ASSERT_NE(shown.screen.rootObject(), nullptr);

    click(shown.screen, shown.item("usage"));
    EXPECT_FALSE(fixture.appModel->settings().shareUsage);
    EXPECT_FALSE(shown.item("usage")->property("checked").toBool());
    fixture.appModel->update([](Settings& s) { s.shareUsage = true; });
    EXPECT_TRUE(shown.item("usage")->property("checked").toBool()) << "the switch shows a change made elsewhere";

    click(shown.screen, shown.item("tab-appearance"));
    EXPECT_EQ(fixture.appModel->settingsTab(), SettingsTab::appearance);
    ASSERT_TRUE(test::waitUntil([&shown] { return shown.item("swatch-aurora") != nullptr; }));
    click(shown.screen, shown.item("swatch-aurora"));
    EXPECT_EQ(fixture.appModel->settings().appIconStyle, AppIconStyle::aurora);
    EXPECT_EQ(fixture.desktop->calls.filter("icon drawn").size(), 1);
    EXPECT_TRUE(findItem(shown.item("swatch-aurora"), "picture")->property("ringed").toBool());
    EXPECT_FALSE(findItem(shown.item("swatch-classic"), "picture")->property("ringed").toBool());
    click(shown.screen, shown.item("choice-dark"));
    EXPECT_EQ(fixture.appModel->settings().appearance, AppAppearance::dark);
    // The switch, the change elsewhere, the swatch and the look.
    EXPECT_EQ(fixture.saves(), 4);
}

// A language chosen in the window redraws every open view in it at once, in
// its direction, without a restart; the agent is asked for a reading in it.
TEST(SettingsWindow, ALanguageChangeRedrawsEveryOpenView)
{
    SettingsFixture fixture;
    ShownSettings settings(fixture);
    ASSERT_NE(settings.screen.rootObject(), nullptr);

    PopoverViewModel popoverModel(fixture.appModel.get(),
                                  PopoverViewModel::Surroundings {fixture.center, [] { return 1'750'000'000.0; },
                                                                  QTimeZone::utc(), QLocale(QLocale::English),
                                                                  [] {}});
    QQuickView popover;
    popover.setResizeMode(QQuickView::SizeViewToRootObject);
    popover.rootContext()->setContextProperty(QStringLiteral("popover"), &popoverModel);
    popover.setSource(QUrl(QStringLiteral("qrc:/qml/PopoverContent.qml")));
    ASSERT_NE(popover.rootObject(), nullptr);
    popover.show();

    const Strings english(Language::english);
    const Strings arabic(Language::arabic);
    QQuickItem* openButton = findItem(popover.rootObject(), "open");
    ASSERT_NE(openButton, nullptr);
    EXPECT_EQ(openButton->property("text").toString(), english("open"));
    EXPECT_EQ(settings.textOf("tab-general"), english("s.tab.general"));

    click(settings.screen, settings.item("choice-ar"));
    EXPECT_EQ(fixture.appModel->settings().language, Language::arabic);
    EXPECT_EQ(fixture.refreshes(), 1);

    EXPECT_TRUE(settings.screen.rootObject()->property("mirrored").toBool());
    for (const SettingsTab tab : allSettingsTabs)
        EXPECT_EQ(settings.textOf("tab-" + rawWord(tab)), arabic(labelKey(tab)));
    EXPECT_EQ(settings.textOf("languageSection"), arabic("s.language"));
    EXPECT_EQ(settings.screen.title(), arabic("s.tab.general"));
    EXPECT_TRUE(popover.rootObject()->property("mirrored").toBool());
    EXPECT_EQ(openButton->property("text").toString(), arabic("open"));

    click(settings.screen, settings.item("choice-en"));
    EXPECT_FALSE(settings.screen.rootObject()->property("mirrored").toBool());
    EXPECT_FALSE(popover.rootObject()->property("mirrored").toBool());
    EXPECT_EQ(settings.textOf("tab-general"), english("s.tab.general"));
    EXPECT_EQ(openButton->property("text").toString(), english("open"));
}

// The scene holds the settings window with a model, sized and titled by its
// screen; without a model it opens empty.
TEST(SettingsWindow, TheScenesSettingsWindow)
{
    SettingsFixture fixture;
    FakeUpdater updater;
    {
        Scenes scenes(fixture.appModel.get(), false, true);
        scenes.setUpdater(&updater);
        scenes.open(Scenes::Scene::settings);
        auto* window = qobject_cast<SettingsWindow*>(scenes.window(Scenes::Scene::settings));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(test::waitUntil([window] { return window->width() == SettingsView::windowWidth; }));
        EXPECT_EQ(window->windowTitle(), "General");
        EXPECT_TRUE(window->screen()->view()->general()->hasUpdater());
        fixture.appModel->setSettingsTab(SettingsTab::recording);
        EXPECT_EQ(window->windowTitle(), "Recording");
    }
    // Each showing of the window is one of the page, which reads the agent again.
    SettingsWindow shownWindow(new SettingsScreen(new SettingsView(*fixture.appModel, fixture.surroundings())));
    shownWindow.show();
    ASSERT_TRUE(test::waitUntil([&shownWindow] { return shownWindow.screen()->isVisible(); }));
    QCoreApplication::processEvents();
    const int firstShowing = fixture.agentReads;
    shownWindow.close();
    shownWindow.show();
    EXPECT_TRUE(test::waitUntil([&] { return fixture.agentReads == firstShowing + 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.agentReads, firstShowing + 1);

    Scenes empty(nullptr, false, true);
    empty.open(Scenes::Scene::settings);
    QWidget* window = empty.window(Scenes::Scene::settings);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(qobject_cast<SettingsWindow*>(window), nullptr);
    EXPECT_TRUE(window->findChildren<QWidget*>().isEmpty());
}

// The selection ring is drawn only around the selected swatch, and the
// picture inside is the icon art of the style.
TEST(SettingsWindow, ASwatchIsTheIconArtWithItsRing)
{
    for (const bool ringed : {false, true}) {
        SCOPED_TRACE(ringed);
        QImage image(124, 124, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        AppIconPicture::draw(painter, QStringLiteral("aurora"), ringed, 124);
        painter.end();
        // On the ring's line, halfway down the left edge.
        EXPECT_EQ(qAlpha(image.pixel(2, 62)) > 200, ringed);
        // The 1-point gap between ring and picture stays empty either way.
        EXPECT_LT(qAlpha(image.pixel(5, 62)), 60);
        // The picture's middle is the art's.
        const QImage art = AppIconArt::render(AppIconStyle::aurora, 112);
        const QColor drawn = image.pixelColor(62, 62);
        const QColor expected = art.pixelColor(56, 56);
        EXPECT_LE(std::abs(drawn.red() - expected.red()) + std::abs(drawn.green() - expected.green())
                      + std::abs(drawn.blue() - expected.blue()),
                  6);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
