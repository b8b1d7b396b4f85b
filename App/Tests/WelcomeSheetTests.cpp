/*
 * Drives a real WelcomeSheet window and checks what it draws and what its controls do. Each test
 * builds a WelcomeFixture whose fake agent status, notification service, widget host and list of
 * opened pages set the sheet's states, wraps a WelcomeViewModel in the sheet, shows it, and waits
 * for exposure before looking up QML items by object name under rootObject. Drawing checks grab
 * the window once its animations settle and count pixels that differ from the sheet's background
 * inside each named item. Interaction checks press Return or invoke an item's clicked signal, then
 * read the outcome from the view model and settings. The last test uses a private bus with a fake
 * notification server to follow how applicationSurroundings tracks the service.
 */
#include "FakeNotificationServer.h"
#include "QuickItems.h"
#include "ScreenPictures.h"
#include "WelcomeFixture.h"

#include "AppIconArt.h"
#include "WelcomeSheet.h"

#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <csignal>

using namespace quillmere;
using namespace quillmere::test;

namespace {
namespace QUILLMERE_UNIT_ID {

// Seconds since the epoch for the imported reading; the measured one is stored 86'400 s (one day)
// later.
constexpr std::int64_t june14 = 1'749'895'200;

// sendEvent delivers synchronously, so the sheet has handled both press and release before this
// returns and the caller can check the page at once.
void pressReturn(QWindow& window)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &key);
    }
}

// The application's drawn icon as the windows' icon, for as long as it lives.
struct DrawnIcon {
    // The member initialiser of before runs ahead of this body, so the previous icon is captured
    // before the rendered 256-px art replaces it.
    DrawnIcon() { QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(AppIconArt::render(AppIconStyle::classic, 256)))); }
    ~DrawnIcon() { QGuiApplication::setWindowIcon(before); }
    const QIcon before = QGuiApplication::windowIcon();
};

// The sheet once its page has faded in and its rows have entered.
QImage settledPicture(WelcomeSheet& sheet)
{
    // A fixed 900 ms wait rather than a condition, so the grab only matches the settled look if
    // the fade and row entrances finish within it.
    processEventsFor(std::chrono::milliseconds(900));
    return sheet.grabWindow();
}

// Both pages in both languages: every part of each page drawn, the other
// page hidden, Arabic mirrored; the setup page with a history line, the agent
// waiting for approval, notifications allowed and the widget host missing.
TEST(WelcomeSheet, RendersBothPagesInBothLanguagesToPictures)
{
    // ASSERT ends the test if the folder can't be made, since every save below writes into it.
    ASSERT_TRUE(QDir().mkpath(screenshotFolder()));
    const DrawnIcon icon;
    for (const Language language : allLanguages) {
        const QString word = rawWord(language);
        SCOPED_TRACE(word.toStdString());
        // A fresh fixture per language, so settings and database contents never carry from one
        // language into the next.
        WelcomeFixture fixture;
        fixture.setLanguage(language);
        // These three states pick each setup row's control: approval pending gives a button, a
        // running service gives a check, an absent host gives neither.
        fixture.agent = ServiceStatus::requiresApproval;
        fixture.notifications->running = true;
        fixture.widgetHost->present = false;
        {
            // An imported reading one day before a measured one is the shape that makes
            // loadHistory return a History, so the setup page shows its history line.
            const auto store = BatteryStore::open(fixture.appModel->container().database());
            ReadingRecord imported;
            imported.ts = june14;
            imported.imported = true;
            store->addImportedReadings({imported});
            ReadingRecord measured;
            measured.ts = june14 + 86'400;
            store->saveReading(measured);
        }
        WelcomeSheet sheet(new WelcomeViewModel(fixture.appModel.get(), fixture.surroundings()));
        // Every later lookup starts at rootObject, so a failed QML load stops the test here.
        ASSERT_NE(sheet.rootObject(), nullptr);
        sheet.show();
        ASSERT_TRUE(waitUntil([&sheet] { return sheet.isExposed(); }));
        QQuickItem* root = sheet.rootObject();
        EXPECT_EQ(sheet.width(), WelcomeViewModel::width);
        EXPECT_EQ(root->property("mirrored").toBool(), language == Language::arabic);

        const QImage intro = settledPicture(sheet);
        EXPECT_TRUE(intro.save(screenshotFolder() + QStringLiteral("/welcome-intro-") + word + QStringLiteral(".png")));
        const QColor background = sheet.color();
        const qreal ratio = intro.devicePixelRatio();
        // inked is a lower bound on pixels differing from the background inside the part's area,
        // so a part passes whenever at least that much of it is drawn.
        struct Part { const char* name; int inked; };
        const Part introParts[] = {{"hero", 2000}, {"heroIcon", 1500}, {"title", 300}, {"tagline", 100},
                                   {"welcome.f.apps", 300}, {"welcome.f.perf", 300}, {"privacy", 30}, {"next", 200}};
        for (const Part& part : introParts) {
            SCOPED_TRACE(part.name);
            EXPECT_TRUE(isShown(root, part.name));
            // The image's device pixel ratio is passed so the area lines up with the grabbed
            // pixels; the position checks below pass 1 because only the order of centres matters.
            EXPECT_GE(drawnPixels(intro, pixelArea(root, part.name, ratio), background), part.inked);
        }
        EXPECT_FALSE(isShown(root, "setup"));
        // The title leads on the right in Arabic, the button trails on the left.
        const QRect privacy = pixelArea(root, "privacy", 1);
        const QRect next = pixelArea(root, "next", 1);
        // Compared for equality with the language test, so English fails if it is mirrored and
        // Arabic fails if it is not.
        EXPECT_EQ(privacy.center().x() > next.center().x(), language == Language::arabic);

        pressReturn(sheet);
        // Return on the intro page moves the view model to page 1, the setup page.
        EXPECT_EQ(sheet.view()->page(), 1) << "Return continues";
        const QImage setup = settledPicture(sheet);
        EXPECT_TRUE(setup.save(screenshotFolder() + QStringLiteral("/welcome-setup-") + word + QStringLiteral(".png")));
        const Part setupParts[] = {{"header", 500},        {"welcome.agent", 500}, {"welcome.notify", 500},
                                   {"welcome.place", 500}, {"placement", 300},     {"welcome.widget", 300},
                                   {"history", 300},       {"back", 150},          {"start", 150}};
        for (const Part& part : setupParts) {
            SCOPED_TRACE(part.name);
            EXPECT_TRUE(isShown(root, part.name));
            EXPECT_GE(drawnPixels(setup, pixelArea(root, part.name, ratio), background), part.inked);
        }
        EXPECT_FALSE(isShown(root, "intro"));
        // The QML must show the view model's line verbatim.
        EXPECT_EQ(findItem(root, "historyText")->property("text").toString(), sheet.view()->historyLine());
        // Each step's control as its state says: a button, a check, none.
        EXPECT_TRUE(isShown(findItem(root, "welcome.agent"), "action"));
        EXPECT_TRUE(isShown(findItem(root, "welcome.notify"), "done"));
        // Widget host absent means WidgetState::missing, whose control is empty, so neither the
        // action button nor the done mark may appear.
        EXPECT_FALSE(isShown(findItem(root, "welcome.widget"), "action"));
        EXPECT_FALSE(isShown(findItem(root, "welcome.widget"), "done"));
        const QRect back = pixelArea(root, "back", 1);
        const QRect start = pixelArea(root, "start", 1);
        EXPECT_EQ(back.center().x() > start.center().x(), language == Language::arabic);
        EXPECT_GT(sheet.height(), 0);

        // Return on the setup page finishes the flow: welcomed is set and the sheet hides itself.
        pressReturn(sheet);
        EXPECT_TRUE(fixture.appModel->settings().welcomed) << "Return finishes";
        EXPECT_FALSE(sheet.isVisible());
    }
}

TEST(WelcomeSheet, ThePickerAndTheStepButtonsReachTheViewModel)
{
    WelcomeFixture fixture;
    fixture.agent = ServiceStatus::notRegistered;
    WelcomeSheet sheet(new WelcomeViewModel(fixture.appModel.get(), fixture.surroundings()));
    sheet.show();
    ASSERT_TRUE(waitUntil([&sheet] { return sheet.isExposed(); }));
    // Goes to the setup page through the view model, without a key press.
    sheet.view()->next();
    QQuickItem* root = sheet.rootObject();
    // invokeMethod emits the QML clicked signal as a tap would; this segment leaves the dock on
    // and the menu bar off.
    QMetaObject::invokeMethod(findItem(root, "place1"), "clicked");
    EXPECT_FALSE(fixture.appModel->settings().showInMenuBar());
    EXPECT_TRUE(fixture.appModel->settings().showInDock());
    QMetaObject::invokeMethod(findItem(findItem(root, "welcome.agent"), "action"), "clicked");
    QMetaObject::invokeMethod(findItem(findItem(root, "welcome.widget"), "action"), "clicked");
    // notRegistered gives the approve button, which opens the login items page; the widget button
    // asks the host to start once.
    EXPECT_EQ(fixture.opened, QStringList {"login items"});
    EXPECT_EQ(fixture.widgetHost->starts, 1);
    // Polled, so the check passes whenever the row catches up with the started host.
    EXPECT_TRUE(waitUntil([&] { return isShown(findItem(root, "welcome.widget"), "done"); }));
    QMetaObject::invokeMethod(findItem(root, "back"), "clicked");
    EXPECT_EQ(sheet.view()->page(), 0);
}

TEST(WelcomeSheet, OpensOnlyUntilWelcomedAndClosingItDismissesTheFlow)
{
    WelcomeFixture fixture;
    QWindow dashboard;
    dashboard.resize(1280, 880);
    dashboard.show();
    // Returns a sheet only while settings say not welcomed; the second call at the end gets
    // nullptr.
    WelcomeSheet* sheet = WelcomeSheet::presentIfNeeded(fixture.appModel.get(), &dashboard, fixture.surroundings());
    ASSERT_NE(sheet, nullptr);
    // QPointer turns null when the sheet is destroyed, which is how the wait below sees it go.
    QPointer<WelcomeSheet> watched(sheet);
    EXPECT_EQ(sheet->transientParent(), &dashboard);
    EXPECT_EQ(sheet->modality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());

    // Closing by the window counts as dismissing: welcomed is set at once.
    sheet->close();
    EXPECT_TRUE(fixture.appModel->settings().welcomed);
    EXPECT_TRUE(waitUntil([&] { return watched.isNull(); })) << "the sheet goes once closed";

    EXPECT_EQ(WelcomeSheet::presentIfNeeded(fixture.appModel.get(), &dashboard, fixture.surroundings()), nullptr);
}

// The application's notification service answer follows the service's name
// on the bus as it comes and goes, and the poll reads what was kept: it
// answers at once even while the bus itself answers nothing.
TEST(WelcomeSheet, TheNotificationServiceIsFollowedOnTheBus)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // The surroundings keep the connection and watch the notification service's name on that bus.
    const WelcomeViewModel::Surroundings surroundings = WelcomeSheet::applicationSurroundings(bus.connect());
    EXPECT_FALSE(surroundings.notificationServiceRunning());
    {
        FakeNotificationServer serving(bus, {});
        EXPECT_TRUE(waitUntil([&] { return surroundings.notificationServiceRunning(); }));
        // Surroundings made while the name is owned know it at once.
        EXPECT_TRUE(WelcomeSheet::applicationSurroundings(bus.connect()).notificationServiceRunning());

        const QDBusReply<uint> daemon = bus.connect().interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
        ASSERT_TRUE(daemon.isValid()) << daemon.error().message().toStdString();
        // SIGSTOP freezes the bus daemon, so any call that reached the bus now would hang; a
        // prompt answer proves the value was kept.
        ASSERT_EQ(::kill(pid_t(daemon.value()), SIGSTOP), 0);
        const bool runningWhileTheBusIsStopped = surroundings.notificationServiceRunning();
        // The daemon is resumed before any expectation runs, so a failing check cannot leave the
        // bus stopped.
        ASSERT_EQ(::kill(pid_t(daemon.value()), SIGCONT), 0);
        EXPECT_TRUE(runningWhileTheBusIsStopped);
    }
    // Leaving the block destroys the server and releases the name, which the surroundings must
    // notice.
    EXPECT_TRUE(waitUntil([&] { return !surroundings.notificationServiceRunning(); }));

    FakeNotificationServer again(bus, {});
    EXPECT_TRUE(waitUntil([&] { return surroundings.notificationServiceRunning(); }));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
