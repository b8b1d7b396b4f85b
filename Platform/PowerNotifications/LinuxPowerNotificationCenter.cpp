/*
 * Serves the five power names from local sources and hands every other name to the inner center.
 * registerDispatch starts the kernel listener or the login manager's PrepareForSleep watch on
 * first need, then keeps the registration in its own table under m_mutex. deliver, called from the
 * kernel thread or from SleepAnnouncements, queues each matching handler on that registration's
 * queue. post, registerCheck and getState always go to the inner center, and cancel tries the
 * local table first.
 */
#include "Platform/PowerNotifications/LinuxPowerNotificationCenter.h"

#include "Platform/Notify/PowerNotificationNames.h"

#include <QMutexLocker>

namespace quillmere {

void SleepAnnouncements::prepareForSleep(bool)
{
    // Both going to sleep and waking change the system power state.
    m_center->deliver({QString::fromLatin1(PowerNotificationNames::systemPowerState)});
}

LinuxPowerNotificationCenter::LinuxPowerNotificationCenter(std::shared_ptr<NotificationCenter> inner,
                                                           QDBusConnection systemBus)
    : m_inner(std::move(inner))
    , m_systemBus(std::move(systemBus))
{
}

LinuxPowerNotificationCenter::~LinuxPowerNotificationCenter()
{
    // Stop the kernel's thread before the registrations it reads go away.
    m_uevents.reset();
    // m_sleepReceiver is set only after connect succeeded, so only then is there a connection to
    // remove.
    if (m_sleepReceiver)
        m_systemBus.disconnect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                               m_sleepReceiver.get(), SLOT(prepareForSleep(bool)));
}

NotifyStatus LinuxPowerNotificationCenter::post(const QString& name)
{
    return m_inner->post(name);
}

bool LinuxPowerNotificationCenter::watchLoginManager()
{
    if (m_sleepReceiver)
        return true;
    if (!m_systemBus.isConnected())
        return false;
    // The receiver is kept only once connect succeeds, so a failed attempt is tried again on the
    // next registration.
    auto receiver = std::make_unique<SleepAnnouncements>(this);
    // Only the login manager's own bus name is accepted as the sender.
    if (!m_systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                             receiver.get(), SLOT(prepareForSleep(bool))))
        return false;
    m_sleepReceiver = std::move(receiver);
    return true;
}

bool LinuxPowerNotificationCenter::watchKernel()
{
    // The listener is kept even when its socket could not be opened, so it is never rebuilt; each
    // later kernel-name registration then fails again.
    if (!m_uevents)
        m_uevents = std::make_unique<KernelUevents>([this](const QStringList& names) { deliver(names); });
    return m_uevents->isListening();
}

NotifyStatus LinuxPowerNotificationCenter::registerDispatch(const QString& name, int& token, DispatchQueue queue,
                                                            Handler handler)
{
    // The system power state comes from the login manager, the others from the kernel.
    const bool isPowerState = name == QLatin1String(PowerNotificationNames::systemPowerState);
    // A name outside the five is registered with the inner center, which hands out its own token.
    if (!PowerNotificationNames::all().contains(name))
        return m_inner->registerDispatch(name, token, std::move(queue), std::move(handler));
    if (!(isPowerState ? watchLoginManager() : watchKernel()))
        return NotifyStatus::failed;
    // The table is shared with deliver, which runs on the kernel thread and on the sleep
    // receiver's thread.
    const QMutexLocker locker(&m_mutex);
    token = m_nextToken++;
    m_registrations.insert(token, Registration {name, std::move(queue), std::move(handler)});
    return NotifyStatus::ok;
}

NotifyStatus LinuxPowerNotificationCenter::registerCheck(const QString& name, int& token)
{
    return m_inner->registerCheck(name, token);
}

NotifyStatus LinuxPowerNotificationCenter::getState(int token, std::uint64_t& state)
{
    return m_inner->getState(token, state);
}

NotifyStatus LinuxPowerNotificationCenter::cancel(int token)
{
    {
        const QMutexLocker locker(&m_mutex);
        // A token missing from the local table is passed on as one of the inner center's.
        if (m_registrations.remove(token) > 0)
            return NotifyStatus::ok;
    }
    return m_inner->cancel(token);
}

void LinuxPowerNotificationCenter::deliver(const QStringList& names)
{
    // The lock is held while queuing, so a cancel on another thread waits until the matching
    // handlers are queued; each handler is captured by copy and outlives a later removal of its
    // registration.
    const QMutexLocker locker(&m_mutex);
    for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
        if (!names.contains(it->name))
            continue;
        const int token = it.key();
        it->queue.async([handler = it->handler, token] { handler(token); });
    }
}

} // namespace quillmere
