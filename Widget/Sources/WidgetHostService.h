#pragma once

#include "Platform/WidgetCenter/WidgetCenter.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

namespace quillmere {

class WidgetHost;

// The widget host on the session bus (WidgetHostBus): reloads by kind, the
// list of placed widgets, and a new placement asked by a second start of the
// host. Only processes of our own user are answered.
class WidgetHostService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quillmere.Quillmere.WidgetHost")

public:
    enum class Claim {
        // This process answers for the host now.
        owned,
        // Another host runs.
        taken,
        // There is no session bus: the host runs unreachable.
        noBus,
    };

    WidgetHostService(WidgetHost& host, QDBusConnection connection, QObject* parent = nullptr);

    // Offers the host's object, then takes its name.
    Claim claim();
    // Asks the running host to place a widget of the family; whether it did.
    static bool askToPlace(QDBusConnection connection, const QString& family);

public slots:
    Q_SCRIPTABLE void ReloadTimelines(const QString& kind);
    Q_SCRIPTABLE QList<quillmere::WidgetConfiguration> CurrentConfigurations();
    // family is "small" or "medium"; anything else is refused.
    Q_SCRIPTABLE void Place(const QString& family);

private:
    // Whether the call comes from a process of our own user; answers others
    // with an error.
    bool callerIsOwnUser();

    WidgetHost& m_host;
    QDBusConnection m_connection;
};

} // namespace quillmere
