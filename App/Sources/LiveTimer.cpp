/*
 * Fires the stored callback every 1000 ms on a coarse QTimer; stop() halts the timer and drops the
 * callback, so a late timeout does nothing.
 */
#include "LiveTimer.h"

namespace quillmere {

CoarseLiveTimer::CoarseLiveTimer()
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_fire)
            m_fire();
    });
}

void CoarseLiveTimer::start(std::function<void()> fire)
{
    m_fire = std::move(fire);
    m_timer.start();
}

void CoarseLiveTimer::stop()
{
    m_timer.stop();
    m_fire = nullptr;
}

} // namespace quillmere
