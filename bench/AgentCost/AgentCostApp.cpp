// The running application as the agent sees it in a desktop session: its
// bundle identifier owned on the session bus, so that the agent posts its
// signals instead of starting the application to deliver them. Does nothing
// else; runs until it is ended.

#include "QuillmereCore/Identity.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerService(quillmere::Identity::bundleID)) {
        std::fprintf(stderr, "agent-cost-app: the name is not ours: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}
