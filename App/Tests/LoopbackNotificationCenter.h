/*
 * Implements the notification interface in memory. post only records names, registerDispatch
 * stores handlers under tokens counting up from 1, and cancel marks a registration dead. deliver
 * queues every live handler registered for a name on its own dispatch queue, passing its token.
 * One mutex guards both lists, so posts and deliveries may come from different threads.
 */
#pragma once

#include "Platform/Notify/NotificationCenter.h"

#include <QMutex>
#include <QStringList>

#include <vector>

namespace quillmere::test {

// Records the names posted and delivers a name to its registered handlers on
// their queues when the test says so, as another program's post would.
class LoopbackNotificationCenter final : public NotificationCenter {
public:
    NotifyStatus post(const QString& name) override
    {
        QMutexLocker lock(&m_mutex);
        m_posted.append(name);
        return NotifyStatus::ok;
    }
    NotifyStatus registerDispatch(const QString& name, int& token, DispatchQueue queue, Handler handler) override
    {
        QMutexLocker lock(&m_mutex);
        // Tokens are vector positions plus one; entries are never removed, so index token - 1
        // always finds its registration.
        token = int(m_registrations.size()) + 1;
        m_registrations.push_back({name, queue, std::move(handler), true});
        return NotifyStatus::ok;
    }
    // Checked registrations and state queries are not modelled and report failure.
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::failed; }
    NotifyStatus cancel(int token) override
    {
        QMutexLocker lock(&m_mutex);
        if (token < 1 || token > int(m_registrations.size()))
            return NotifyStatus::invalidToken;
        // The slot stays so later tokens keep their positions; cancelling the same token twice
        // still returns ok.
        m_registrations[std::size_t(token - 1)].live = false;
        return NotifyStatus::ok;
    }

    void deliver(const QString& name)
    {
        QMutexLocker lock(&m_mutex);
        for (std::size_t i = 0; i < m_registrations.size(); ++i) {
            const Registration& registration = m_registrations[i];
            // Handler and token are captured by value, so the task runs on its queue independently
            // of the list and the lock.
            if (registration.live && registration.name == name)
                registration.queue.async([handler = registration.handler, token = int(i) + 1] { handler(token); });
        }
    }
    QStringList posted() const
    {
        QMutexLocker lock(&m_mutex);
        return m_posted;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        // Only the posted names are dropped; registrations stay.
        m_posted.clear();
    }

private:
    struct Registration {
        QString name;
        DispatchQueue queue;
        Handler handler;
        bool live;
    };
    mutable QMutex m_mutex;
    QStringList m_posted;
    std::vector<Registration> m_registrations;
};

} // namespace quillmere::test
