#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

namespace quillmere {

// One running application per user session: the application owns its bundle
// identifier as a name on the session bus (which is also how the agent finds
// it running), and a second launch asks the owner to reopen instead of
// starting again. Only a process of our own user is heard.
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quillmere.Application")

public:
    static constexpr const char* objectPath = "/app/quillmere/Application";

    enum class Claim {
        // This process owns the name now.
        owned,
        // Another process owns it.
        taken,
        // There is no session bus: the application runs alone, unreachable.
        noBus,
    };

    SingleInstance(QString name, QDBusConnection connection, QObject* parent = nullptr);

    Claim claim();
    // Asks the name's owner to reopen; whether it answered.
    bool askToReopen();

public slots:
    // Called over the bus by a second launch.
    Q_SCRIPTABLE void Reopen();

signals:
    void reopenRequested();

private:
    QString m_name;
    QDBusConnection m_connection;
};

} // namespace quillmere
