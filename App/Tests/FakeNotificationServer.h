/*
 * Provides a notification service for tests on a PrivateBus, registered under
 * DBusUserNotificationCenter's service name and object path. handleMessage answers GetCapabilities
 * with the given list, or holds the message when asked; it records each Notify as a Shown and
 * replies with an id, or with an error for refused positions. Tests read the counts and records
 * through accessors that share one mutex with handleMessage. holdCapabilities must come before the
 * request arrives, and failHeld only once holds() is true.
 */
#pragma once

#include "Platform/UserNotifications/DBusUserNotificationCenter.h"
#include "TestSupport/PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <ostream>
#include <set>
#include <vector>

namespace quillmere::test {

// What a Notify call carried.
struct Shown {
    // The fields follow the Notify arguments in order: application name, id to replace, icon,
    // summary, body, actions, hints, timeout.
    QString application;
    quint32 replaces = 0;
    QString icon;
    QString title;
    QString body;
    QStringList actions;
    QVariantMap hints;
    qint32 timeout = 0;
    // Compares every field, so differing hints, actions or timeout also fail an expectation.
    friend bool operator==(const Shown&, const Shown&) = default;
};

// The printer googletest uses in failure messages; it shows only title and body.
inline void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << shown.title.toStdString() << " / " << shown.body.toStdString();
}

inline Shown shown(const char* title, const char* body)
{
    // The expected form of a plain alert: application "Quillmere", no id to replace, no icon,
    // actions or hints, and timeout -1.
    return Shown {QStringLiteral("Quillmere"), 0, QString(), QString::fromUtf8(title), QString::fromUtf8(body), {}, {}, -1};
}

// The desktop's notification service on the test's own bus: it notes every
// call, and answers as the test says.
class FakeNotificationServer final : public QDBusVirtualObject {
public:
    FakeNotificationServer(PrivateBus& bus, QStringList capabilities)
        : m_connection(bus.connect())
        , m_capabilities(std::move(capabilities))
    {
        m_connection.registerVirtualObject(QString::fromLatin1(DBusUserNotificationCenter::objectPath), this);
        m_connection.registerService(QString::fromLatin1(DBusUserNotificationCenter::service));
    }
    ~FakeNotificationServer() override
    {
        m_connection.unregisterService(QString::fromLatin1(DBusUserNotificationCenter::service));
        m_connection.unregisterObject(QString::fromLatin1(DBusUserNotificationCenter::objectPath));
    }

    // Keeps GetCapabilities calls unanswered until failHeld().
    void holdCapabilities() { m_hold = true; }
    // Dereferences the held message, so it must be called only after holds() is true.
    void failHeld()
    {
        QMutexLocker lock(&m_mutex);
        m_connection.send(m_held->createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                   QStringLiteral("not now")));
    }
    bool holds() const
    {
        QMutexLocker lock(&m_mutex);
        return m_held.has_value();
    }
    // Refuses the Notify calls of these positions (from 0).
    void refuseNotification(int position) { m_refused.insert(position); }

    int capabilityRequests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_capabilityRequests;
    }
    std::vector<Shown> notifications() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

    QString introspect(const QString&) const override { return {}; }
    // Calls to any other interface return false and are left unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(DBusUserNotificationCenter::interfaceName))
            return false;
        QMutexLocker lock(&m_mutex);
        if (message.member() == u"GetCapabilities") {
            // Counted even when the request is held rather than answered.
            ++m_capabilityRequests;
            if (m_hold) {
                m_held = message;
                return true;
            }
            return connection.send(message.createReply(m_capabilities));
        }
        // Only Notify with the exact "susssasa{sv}i" argument signature is accepted.
        if (message.member() != u"Notify" || message.signature() != QLatin1String("susssasa{sv}i"))
            return false;
        const QVariantList arguments = message.arguments();
        m_shown.push_back(Shown {arguments[0].toString(), arguments[1].toUInt(), arguments[2].toString(),
                                 arguments[3].toString(), arguments[4].toString(),
                                 qdbus_cast<QStringList>(arguments[5]), qdbus_cast<QVariantMap>(arguments[6]),
                                 arguments[7].toInt()});
        // The call is recorded before this check, so a refused Notify still appears in
        // notifications(); its position is its index from 0.
        if (m_refused.count(int(m_shown.size()) - 1))
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Notifications.Error"),
                                                            QStringLiteral("too many")));
        // Replies with the count so far, so ids start at 1: the third Notify gets 3.
        return connection.send(message.createReply(quint32(m_shown.size())));
    }

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    mutable QMutex m_mutex;
    bool m_hold = false;
    std::optional<QDBusMessage> m_held;
    std::set<int> m_refused;
    int m_capabilityRequests = 0;
    std::vector<Shown> m_shown;
};

} // namespace quillmere::test
