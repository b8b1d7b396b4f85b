#include "BusNameOwner.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>

namespace quillmere {

BusNameOwner::BusNameOwner(const QString& name, QDBusConnection bus)
    : m_watcher(std::make_unique<QDBusServiceWatcher>(name, bus, QDBusServiceWatcher::WatchForOwnerChange))
{
    // Watched before it is asked: a change after the answer arrives as a
    // signal, and each signal carries the owner from then on.
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, m_watcher.get(),
                     [this](const QString&, const QString&, const QString& owner) { m_owned = !owner.isEmpty(); });
    if (bus.isConnected()) {
        const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(name);
        m_owned = registered.isValid() && registered.value();
    }
}

BusNameOwner::~BusNameOwner() = default;

} // namespace quillmere
