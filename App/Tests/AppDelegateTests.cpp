/*
 * Checks how the application picks its dashboard content and mode and when it quits. The
 * SystemRoot decides whether there is a battery: an empty temporary directory has no power
 * supplies, while the SimulatedMac source folder has one. Scenes are opened with a battery flag
 * and inspected for the page they show. Notifications go to a loopback centre, whose posted list
 * shows that nothing was sent.
 */
#include "LoopbackNotificationCenter.h"

#include "AppDelegate.h"
#include "NoBatteryView.h"
#include "Scenes.h"

#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(Scenes, TheDashboardWindowsContent)
{
    struct Case {
        bool delivering;
        bool hasBattery;
        bool hasModel;
        DashboardContent content;
    };
    // Delivering always gives empty. Otherwise no battery gives noBattery whatever the model, and
    // with a battery the model chooses between dashboard and containerUnavailable.
    const Case cases[] = {
        {true, true, true, DashboardContent::empty},
        {true, false, false, DashboardContent::empty},
        {false, false, true, DashboardContent::noBattery},
        {false, false, false, DashboardContent::noBattery},
        {false, true, true, DashboardContent::dashboard},
        {false, true, false, DashboardContent::containerUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delivering << c.hasBattery << c.hasModel);
        EXPECT_EQ(dashboardContent(c.delivering, c.hasBattery, c.hasModel), c.content);
    }
}

TEST(Scenes, WithoutAContainerTheDashboardSaysSo)
{
    // The battery flag is true here, so only the missing container can keep the dashboard from
    // showing.
    Scenes scenes(nullptr, false, true);
    scenes.open(Scenes::Scene::dashboard);
    QWidget* window = scenes.window(Scenes::Scene::dashboard);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillmere"));
    const auto* text = window->findChild<QLabel*>(QStringLiteral("failureText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("The shared container is unavailable"));
    // Nothing else pretends to be a page.
    EXPECT_EQ(window->findChildren<QLabel*>().size(), 1);
}

TEST(Scenes, WithoutABatteryTheDashboardShowsTheNoBatteryScreen)
{
    Scenes scenes(nullptr, false, false);
    scenes.open(Scenes::Scene::dashboard);
    QWidget* window = scenes.window(Scenes::Scene::dashboard);
    ASSERT_TRUE(window);
    const auto* screen = window->findChild<QWidget*>(QStringLiteral("noBatteryScreen"));
    ASSERT_TRUE(screen);
    // The screen's minimum width comes from NoBatteryView::width.
    EXPECT_EQ(screen->minimumWidth(), NoBatteryView::width);
    EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("failureText")));
}

// Without a battery the application starts nothing and goes when its last
// window closes; with one, it stays in the tray.
TEST(AppDelegate, WithoutABatteryClosingTheLastWindowQuits)
{
    QTemporaryDir noBattery; // a Linux machine without power supplies
    auto center = std::make_shared<test::LoopbackNotificationCenter>();
    // With no battery the mode is idle, the application quits after the last window, and launching
    // posts no notification.
    AppDelegate delegate({QStringLiteral("Quillmere")}, SystemRoot(noBattery.path()), center, nullptr, nullptr);
    EXPECT_FALSE(delegate.hasBattery());
    EXPECT_EQ(delegate.mode(), AppDelegate::Mode::idle);
    EXPECT_TRUE(delegate.shouldTerminateAfterLastWindowClosed());
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(center->posted().isEmpty());

    // quitOnLastWindowClosed is global to the process, so it is saved here and restored after the
    // loop ends.
    const bool quitsBefore = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(delegate.shouldTerminateAfterLastWindowClosed());
    Scenes scenes(nullptr, false, delegate.hasBattery());
    scenes.open(Scenes::Scene::dashboard);
    QTimer::singleShot(100, [&] { scenes.window(Scenes::Scene::dashboard)->close(); });
    // If closing the window fails to end the loop, this timer exits with 99 and the status check
    // below fails instead of the test hanging.
    QTimer::singleShot(10'000, [] { QCoreApplication::exit(99); });
    const int status = QCoreApplication::exec();
    QGuiApplication::setQuitOnLastWindowClosed(quitsBefore);
    // 0 means that closing the only window ended the event loop.
    EXPECT_EQ(status, 0);

    const AppDelegate withBattery({QStringLiteral("Quillmere")}, SystemRoot(test::sourcePath(QStringLiteral("Platform/SimulatedMac"))),
                                  center, nullptr, nullptr);
    EXPECT_TRUE(withBattery.hasBattery());
    EXPECT_FALSE(withBattery.shouldTerminateAfterLastWindowClosed());
}

TEST(AppDelegate, TheModeIsFixedByTheArgumentsBatteryAndContainer)
{
    const SystemRoot mac(test::sourcePath(QStringLiteral("Platform/SimulatedMac")));
    auto center = std::make_shared<test::LoopbackNotificationCenter>();
    // Even with --deliver and a battery the mode stays idle when both trailing arguments are null.
    EXPECT_EQ(AppDelegate({QStringLiteral("Quillmere"), QStringLiteral("--deliver")}, mac, center, nullptr, nullptr).mode(),
              AppDelegate::Mode::idle);
    // Only a whole argument counts.
    EXPECT_FALSE(AppDelegate({QStringLiteral("Quillmere"), QStringLiteral("--deliver=1")}, mac, center, nullptr, nullptr).delivering());
    EXPECT_TRUE(AppDelegate({QStringLiteral("Quillmere"), QStringLiteral("--deliver")}, mac, center, nullptr, nullptr).delivering());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
