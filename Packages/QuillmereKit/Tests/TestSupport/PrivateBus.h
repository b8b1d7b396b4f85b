#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

namespace quillmere::test {

// A message bus of the test's own, so that its fake services meet no others.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    // For programs started on this bus (DBUS_SESSION_BUS_ADDRESS).
    const QString& address() const { return m_address; }

    QDBusConnection connect()
    {
        static int next = 0;
        m_connections.append(QStringLiteral("private-bus-%1").arg(++next));
        return QDBusConnection::connectToBus(m_address, m_connections.last());
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

} // namespace quillmere::test
