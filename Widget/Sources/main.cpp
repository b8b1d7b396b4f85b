/*
 * Starts the widget host, or hands a new widget to a host that is already running. The family
 * option is checked first, then the shared container is opened. The host and its bus service are
 * built next, and claiming the bus name decides the path. A process that finds the name taken asks
 * the owner to place a widget and exits. Otherwise the process shows the widgets and runs until
 * the last one is removed.
 */
#include "QuillmereWidget.h"
#include "WidgetHost.h"
#include "WidgetHostService.h"
#include "WidgetLog.h"

#include "QuillmereCore/SystemClock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>

#include <cstdio>

using namespace quillmere;

// The widget host: shows the widgets the user placed on the desktop, or
// places one when there are none. A second start places one more in the
// host that runs: "--family medium" for the medium size.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("QuillmereWidgetHost"));
    // Quitting is left to the host's emptied signal, so the host keeps running whenever no widget
    // window is open.
    application.setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QuillmereWidget::displayName + QStringLiteral(": ") + QuillmereWidget::description);
    parser.addHelpOption();
    const QCommandLineOption familyOption(QStringLiteral("family"),
                                          QStringLiteral("The size of a new widget: small or medium."),
                                          QStringLiteral("size"), QStringLiteral("small"));
    parser.addOption(familyOption);
    // Exits the program by itself for --help or an unknown option.
    parser.process(application);
    // Without the option this is "small", the default given above.
    const std::optional<WidgetFamily> family = widgetFamilyFromWord(parser.value(familyOption));
    if (!family) {
        std::fputs("A widget is \"small\" or \"medium\"\n", stderr);
        // Exit code 2 marks a bad argument, apart from the 1 used for other failures.
        return 2;
    }

    std::optional<SharedContainer> container;
    try {
        // current() throws SharedContainerError when there is no container, and the program cannot
        // run without one.
        container = SharedContainer::current();
    } catch (const SharedContainerError& error) {
        qCCritical(widgetLog(), "No shared container: %s", error.what());
        std::fprintf(stderr, "No shared container: %s\n", error.what());
        return 1;
    }

    // The provider's lambda captures its own copy of the optional, so it does not depend on this
    // local variable. The host and the provider read the same clock.
    WidgetHost host({*container, Provider({[container] { return *container; }, SystemRoot::fromEnvironment(),
                                           systemClockSeconds}),
                     systemClockSeconds});
    const QDBusConnection bus = QDBusConnection::sessionBus();
    WidgetHostService service(host, bus);
    switch (service.claim()) {
    case WidgetHostService::Claim::taken:
        // One host per session: the running one places the widget.
        return WidgetHostService::askToPlace(bus, rawWord(*family)) ? 0 : 1;
    case WidgetHostService::Claim::noBus:
        qCWarning(widgetLog(), "No session bus: the widgets show, but nothing can ask them to reload");
        // Without a bus the host still starts, but nothing outside the process can reload it or
        // place widgets in it.
        break;
    case WidgetHostService::Claim::owned:
        break;
    }
    // Connected before start, so removing the last widget ends the event loop.
    QObject::connect(&host, &WidgetHost::emptied, &application, &QCoreApplication::quit);
    // The family applies only when no placements are saved.
    host.start(*family);
    return application.exec();
}
