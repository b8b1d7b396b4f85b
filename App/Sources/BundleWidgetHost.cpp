#include "BundleWidgetHost.h"

#include "Platform/Process/DetachedLaunch.h"
#include "Platform/Process/LaunchError.h"
#include "Platform/WidgetCenter/WidgetCenter.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace quillmere {

BundleWidgetHost::BundleWidgetHost(Bundle bundle, QDBusConnection bus)
    : m_bundle(std::move(bundle))
    , m_watcher(std::make_unique<QDBusServiceWatcher>(QString::fromLatin1(WidgetHostBus::service), bus,
                                                      QDBusServiceWatcher::WatchForOwnerChange))
{
    // Watched before it is asked: a change after the answer arrives as a
    // signal, and each signal carries the owner from then on.
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_watcher.get(),
                     [this](const QString&, const QString&, const QString& owner) { m_running = !owner.isEmpty(); });
    if (bus.isConnected()) {
        const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(QString::fromLatin1(WidgetHostBus::service));
        m_running = owned.isValid() && owned.value();
    }
}

BundleWidgetHost::~BundleWidgetHost() = default;

QString BundleWidgetHost::executablePath() const
{
    return QDir(m_bundle.executablesPath()).filePath(executableName);
}

bool BundleWidgetHost::installed() const
{
    const QFileInfo file(executablePath());
    return file.isFile() && file.isExecutable();
}

bool BundleWidgetHost::isRunning() const
{
    return m_running;
}

void BundleWidgetHost::start()
{
    if (!installed())
        throw LaunchError(executablePath(), ENOENT);
    launchDetached(executablePath(), {});
}

} // namespace quillmere
