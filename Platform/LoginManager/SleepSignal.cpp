/*
 * Passes PrepareForSleep to the handler and, while the machine is awake, holds a sleep delay
 * inhibitor taken through LoginManager. The inhibitor is let go only after the handler has seen
 * the machine going to sleep.
 */
#include "Platform/LoginManager/SleepSignal.h"

namespace quillmere {

SleepSignal::SleepSignal(QDBusConnection bus, QString who, QString why, Handler handler)
    : m_bus(std::move(bus))
    , m_manager(m_bus)
    , m_who(std::move(who))
    , m_why(std::move(why))
    , m_handler(std::move(handler))
{
    if (!m_bus.isConnected())
        return;
    // Naming the service makes the bus library accept the signal only from
    // the name's owner, never from another client sending the same member.
    m_watching = m_bus.connect(QString::fromLatin1(LoginManager::service), QString::fromLatin1(LoginManager::objectPath),
                               QString::fromLatin1(LoginManager::interfaceName), QStringLiteral("PrepareForSleep"),
                               this, SLOT(prepareForSleep(bool)));
    if (m_watching)
        takeDelay();
}

SleepSignal::~SleepSignal()
{
    if (m_watching)
        m_bus.disconnect(QString::fromLatin1(LoginManager::service), QString::fromLatin1(LoginManager::objectPath),
                         QString::fromLatin1(LoginManager::interfaceName), QStringLiteral("PrepareForSleep"), this,
                         SLOT(prepareForSleep(bool)));
}

void SleepSignal::takeDelay()
{
    m_delay = m_manager.inhibit(QStringLiteral("sleep"), m_who, m_why, QStringLiteral("delay"));
}

void SleepSignal::prepareForSleep(bool starting)
{
    // The handler runs before the delay is let go, so the manager waits for it. On waking, a delay
    // is taken again unless one is still held, which also retries one that could not be taken
    // before.
    m_handler(starting);
    if (starting)
        m_delay.reset();
    else if (!m_delay)
        takeDelay();
}

} // namespace quillmere
