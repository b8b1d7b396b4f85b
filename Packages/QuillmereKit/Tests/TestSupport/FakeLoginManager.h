#pragma once

#include "TestSupport/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace quillmere::test {

// The login manager of a test, on a private bus: it announces sleeps and hands
// out inhibitors as pipes whose other end it keeps, so a test can tell when
// the holder lets go. It answers on a thread of its own, since its callers
// block theirs.
class FakeLoginManager final : public QDBusVirtualObject {
public:
    FakeLoginManager()
    {
        m_thread.start();
        moveToThread(&m_thread);
        m_service = bus.connect();
        m_registered = m_service.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), this)
            && m_service.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLoginManager() override
    {
        m_service.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        m_thread.quit();
        m_thread.wait();
        for (int end : m_readEnds)
            ::close(end);
    }

    bool isRunning() const { return bus.isRunning() && m_registered; }

    static QDBusMessage prepareForSleep(bool starting)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << starting;
        return signal;
    }
    void announce(bool starting) { m_service.send(prepareForSleep(starting)); }

    // How many inhibitors were handed out, and as what ("sleep:delay").
    int inhibitorsTaken() const { return m_taken; }
    QStringList inhibitorKinds()
    {
        const std::lock_guard lock(m_mutex);
        return m_kinds;
    }
    // Whether the inhibitor handed out last was let go.
    bool lastInhibitorReleased()
    {
        const std::lock_guard lock(m_mutex);
        if (m_readEnds.empty())
            return false;
        pollfd descriptor {m_readEnds.back(), POLLIN, 0};
        return ::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & (POLLHUP | POLLIN)) != 0;
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Inhibit") || message.arguments().size() != 4)
            return false;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        {
            const std::lock_guard lock(m_mutex);
            m_readEnds.push_back(ends[0]);
            m_kinds.append(message.arguments().at(0).toString() + u':' + message.arguments().at(3).toString());
        }
        // The descriptor is copied into the answer; this end is the holder's alone.
        const QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        ++m_taken;
        return connection.send(message.createReply(QVariant::fromValue(handed)));
    }

    PrivateBus bus;

private:
    QThread m_thread;
    QDBusConnection m_service {QString()};
    bool m_registered = false;
    std::atomic<int> m_taken {0};
    std::mutex m_mutex;
    std::vector<int> m_readEnds;
    QStringList m_kinds;
};

} // namespace quillmere::test
