/*
 * Reaches the widget host over the session bus without ever starting it. Reloads are sent without
 * waiting for a reply. The configuration query is an asynchronous call whose reply becomes either
 * a list of configurations, an empty list when nobody owns the host's name, or nullopt for any
 * other failure. The (ss) streaming operators and their one-time registration let a typed pending
 * reply demarshal a list of WidgetConfiguration, and the constructor performs that registration
 * before any query can be made.
 */
#include "Platform/WidgetCenter/WidgetCenter.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QThread>

namespace quillmere {
namespace {

QDBusMessage widgetHostCall(const char* member)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(WidgetHostBus::service),
                                                       QLatin1String(WidgetHostBus::path),
                                                       QLatin1String(WidgetHostBus::interface), QLatin1String(member));
    // The application starts nothing of the widget's: the user places it.
    call.setAutoStartService(false);
    return call;
}

// The bus's answers that mean nobody owns the host's name.
bool meansNoHost(const QDBusError& error)
{
    // Either error means the bus answered but no process holds the host's name.
    // getCurrentConfigurations reports that as no placed widgets rather than as a failure.
    return error.type() == QDBusError::ServiceUnknown
        || error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const WidgetConfiguration& configuration)
{
    argument.beginStructure();
    argument << configuration.kind << configuration.family;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, WidgetConfiguration& configuration)
{
    argument.beginStructure();
    argument >> configuration.kind >> configuration.family;
    argument.endStructure();
    return argument;
}

void registerWidgetConfigurationType()
{
    // A function-local static runs the registration exactly once, even when several threads call
    // at the same moment.
    static const bool registered = [] {
        qDBusRegisterMetaType<WidgetConfiguration>();
        qDBusRegisterMetaType<QList<WidgetConfiguration>>();
        return true;
    }();
    Q_UNUSED(registered);
}

DBusWidgetCenter::DBusWidgetCenter(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    registerWidgetConfigurationType();
}

void DBusWidgetCenter::reloadTimelines(const QString& kind)
{
    QDBusMessage call = widgetHostCall("ReloadTimelines");
    call << kind;
    // send rather than a call: no reply is awaited, so whether a host received the reload stays
    // unknown.
    m_connection.send(call);
}

void DBusWidgetCenter::getCurrentConfigurations(std::function<void(Configurations)> answer)
{
    const QDBusPendingCall pending =
        m_connection.asyncCall(widgetHostCall("CurrentConfigurations"), answerTimeout);
    // Owned by the application until the answer comes, so that a question
    // still open at exit goes with it.
    QCoreApplication* application = QCoreApplication::instance();
    // A QObject's parent must live on the same thread, so the watcher is parented to the
    // application only when asked from its thread. Otherwise it has no parent and relies on
    // deleteLater after finishing.
    auto* watcher = new QDBusPendingCallWatcher(
        pending, application && application->thread() == QThread::currentThread() ? application : nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         // Assigning to a typed reply demarshals the answer through the registered
                         // operators. A reply of another signature makes the reply invalid, and it
                         // then falls to the error branches.
                         const QDBusPendingReply<QList<WidgetConfiguration>> reply = *finished;
                         if (reply.isValid())
                             answer(reply.value());
                         else if (meansNoHost(reply.error()))
                             answer(QList<WidgetConfiguration>());
                         else
                             answer(std::nullopt);
                     });
}

} // namespace quillmere
