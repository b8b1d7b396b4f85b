#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <map>

namespace quillmere::test {

// Stands in for the systemd user manager: answers the unit-file calls the
// application makes and records them. A unit without a state of its own is
// "disabled" while its file is in the unit folder and unknown otherwise.
// Lives on a thread of its own, so that a caller on the test's thread can
// block on a call.
class FakeSystemdManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")

public:
    explicit FakeSystemdManager(QString unitFolder)
        : m_unitFolder(std::move(unitFolder))
    {
        moveToThread(&m_thread);
        m_thread.start();
    }
    ~FakeSystemdManager() override
    {
        if (m_connection)
            m_connection->unregisterObject(QStringLiteral("/org/freedesktop/systemd1"));
        m_thread.quit();
        m_thread.wait();
    }

    // Serves on connection under the manager's name; whether it could.
    bool serve(QDBusConnection connection)
    {
        m_connection.emplace(connection);
        return connection.registerObject(QStringLiteral("/org/freedesktop/systemd1"), this,
                                         QDBusConnection::ExportScriptableSlots)
            && connection.registerService(QStringLiteral("org.freedesktop.systemd1"));
    }

    void setState(const QString& unit, const QString& state)
    {
        QMutexLocker lock(&m_mutex);
        m_states[unit] = state;
    }
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Every call after this one fails.
    void refuse()
    {
        QMutexLocker lock(&m_mutex);
        m_refusing = true;
    }

public slots:
    Q_SCRIPTABLE QString GetUnitFileState(const QString& unit)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("GetUnitFileState ") + unit;
        if (m_states.count(unit))
            return m_states[unit];
        if (QFileInfo::exists(m_unitFolder + QLatin1Char('/') + unit))
            return QStringLiteral("disabled");
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"), QStringLiteral("No such file or directory"));
        return {};
    }
    Q_SCRIPTABLE void Reload() { record(QStringLiteral("Reload")); }
    Q_SCRIPTABLE bool EnableUnitFiles(const QStringList& units, bool, bool)
    {
        if (!record(QStringLiteral("EnableUnitFiles ") + units.join(QLatin1Char(','))))
            return false;
        QMutexLocker lock(&m_mutex);
        for (const QString& unit : units) {
            if (!QFileInfo::exists(m_unitFolder + QLatin1Char('/') + unit)) {
                sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"), QStringLiteral("No such unit file"));
                return false;
            }
            m_states[unit] = QStringLiteral("enabled");
        }
        return false;
    }
    Q_SCRIPTABLE void DisableUnitFiles(const QStringList& units, bool)
    {
        if (!record(QStringLiteral("DisableUnitFiles ") + units.join(QLatin1Char(','))))
            return;
        QMutexLocker lock(&m_mutex);
        for (const QString& unit : units)
            m_states[unit] = QStringLiteral("disabled");
    }
    Q_SCRIPTABLE QDBusObjectPath StartUnit(const QString& unit, const QString&)
    {
        record(QStringLiteral("StartUnit ") + unit);
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/1"));
    }
    Q_SCRIPTABLE QDBusObjectPath StopUnit(const QString& unit, const QString&)
    {
        record(QStringLiteral("StopUnit ") + unit);
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/2"));
    }

private:
    // Whether the call goes ahead; a refused one has its error sent.
    bool record(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
        if (m_refusing)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("Refused by the test"));
        return !m_refusing;
    }

    QString m_unitFolder;
    QThread m_thread;
    std::optional<QDBusConnection> m_connection;
    mutable QMutex m_mutex;
    std::map<QString, QString> m_states;
    QStringList m_calls;
    bool m_refusing = false;
};

} // namespace quillmere::test
