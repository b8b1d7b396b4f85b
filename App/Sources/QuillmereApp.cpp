#include "QuillmereApp.h"
#include "AppLog.h"

#include "AgentService.h"
#include "AppDelegate.h"
#include "AppModel.h"
#include "DashboardSchemeHandler.h"
#include "QtDesktop.h"
#include "ThemeIcons.h"
#include "Scenes.h"
#include "SingleInstance.h"

#include "Platform/Bundle/Bundle.h"
#include "Shared/BatteryCell.h"
#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/UserNotifications/DBusUserNotificationCenter.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SharedContainer.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

namespace quillmere {
namespace {

bool hasArgument(int argc, char** argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], wanted) == 0)
            return true;
    }
    return false;
}

int unregisterAgent()
{
    try {
        AgentService::forMainBundle().unregister();
    } catch (const ServiceManagementError& error) {
        std::fprintf(stdout, "Agent unregister failed: %s\n", error.what());
        return 1;
    }
    std::fprintf(stdout, "Agent unregistered\n");
    return 0;
}

std::unique_ptr<AppModel> makeModel(std::shared_ptr<NotificationCenter> notifications, std::shared_ptr<Desktop> desktop)
{
    std::optional<SharedContainer> container;
    try {
        container = SharedContainer::current();
    } catch (const SharedContainerError&) {
        // The dashboard window says so; nothing else needs to.
        return nullptr;
    }
    const Bundle bundle = Bundle::main();
    return std::make_unique<AppModel>(
        *container, AppModel::Surroundings {
                        std::move(notifications),
                        std::move(desktop),
                        AutostartLoginItem::forMainBundle(Identity::bundleID, QStringLiteral("Quillmere")),
                        UserDefaults::forBundleIdentifier(Identity::bundleID),
                        bundle.bundlePath(),
                        QDir::homePath(),
                        QProcessEnvironment::systemEnvironment(),
                    });
}

// The desktop's entries name the icon by the bundle identifier: the user's
// icon theme gets the bundle's icon whenever it lacks it or holds older art.
// Only from an installed location, as with the login item: a start from a
// build folder leaves the user's theme alone.
void installThemeIcons(const Bundle& bundle)
{
    if (!AppModel::isInstalledLocation(bundle.bundlePath(), QDir::homePath()))
        return;
    const QIcon icon = QtDesktop::bundleIcon(bundle);
    const QStringList written =
        ThemeIcons::forUser(Identity::bundleID).install([&icon](int size) { return icon.pixmap(QSize(size, size), 1.0).toImage(); });
    if (!written.isEmpty())
        qCInfo(appLog(), "Icon theme: wrote %s", qUtf8Printable(written.join(QStringLiteral(", "))));
}

} // namespace

int runQuillmere(int& argc, char** argv)
{
    // A maintenance command: it needs neither a display nor anything else of
    // the application, whatever the battery and the container.
    if (hasArgument(argc, argv, "--unregister-agent")) {
        QCoreApplication application(argc, argv);
        return unregisterAgent();
    }

    // The web engine learns the dashboard's scheme before the application
    // exists; Qt Quick views and the web engine share one graphics context.
    DashboardSchemeHandler::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quillmere"));
    QGuiApplication::setDesktopFileName(Identity::bundleID);
    const QStringList arguments = QCoreApplication::arguments();
    const bool delivering = arguments.mid(1).contains(QStringLiteral("--deliver"));

    SingleInstance instance(Identity::bundleID, QDBusConnection::sessionBus());
    switch (instance.claim()) {
    case SingleInstance::Claim::owned:
        break;
    case SingleInstance::Claim::taken:
        // A delivery that found the application already running has nothing
        // to show: the running one hears the agent's signals itself.
        if (!delivering && !instance.askToReopen())
            qCWarning(appLog(), "The running application did not answer the reopen request");
        return 0;
    case SingleInstance::Claim::noBus:
        qCWarning(appLog(), "No session bus: running without the agent's signals");
        break;
    }

    // Every window shows the bundle's icon until the model applies the style chosen.
    QGuiApplication::setWindowIcon(QtDesktop::bundleIcon(Bundle::main()));
    // The views' own drawn types.
    BatteryCell::registerType();

    const SystemRoot root = SystemRoot::fromEnvironment();
    auto notifications = std::make_shared<DBusNotificationCenter>(root);
    auto desktop = std::make_shared<QtDesktop>(Bundle::main());
    AppDelegate delegate(arguments, root, notifications, std::make_shared<DBusUserNotificationCenter>(),
                         makeModel(notifications, desktop));
    Scenes scenes(delegate.model(), delegate.delivering(), delegate.hasBattery());
    scenes.setUpdater(delegate.updater());
    QGuiApplication::setQuitOnLastWindowClosed(delegate.shouldTerminateAfterLastWindowClosed());
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.handleReopen(hasVisibleWindows()); });

    QTimer::singleShot(0, &delegate, [&delegate, &scenes] {
        delegate.applicationDidFinishLaunching();
        // The dashboard counts its pages through the analytics the launch started.
        scenes.setAnalytics(delegate.analytics());
        // The first scene opens at launch, as a delivery runs out of sight.
        if (!delegate.delivering())
            scenes.open(Scenes::Scene::dashboard);
    });
    if (!delegate.delivering())
        QTimer::singleShot(0, &delegate, [] { installThemeIcons(Bundle::main()); });
    return QCoreApplication::exec();
}

} // namespace quillmere
