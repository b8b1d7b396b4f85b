/*
 * Registers a bundled launch agent with the user's systemd instance by turning its property list
 * into a user unit. unitText reads the agent description from the bundle and builds the unit text,
 * writeUnitWhenStale writes it into the unit folder only when its bytes differ, and
 * registerService then reloads, enables and starts the unit over the session bus. status and
 * statusLater ask the manager for the unit file's state and map it through statusOf. Manager
 * failures are thrown as ServiceManagementError.
 */
#include "Platform/ServiceManagement/LaunchAgentService.h"

#include "Platform/PropertyList/PropertyList.h"
#include "Platform/ServiceManagement/SystemdUnit.h"
#include "Platform/XdgPaths/XdgPaths.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace quillmere {
namespace {

const QString noSuchUnit = QStringLiteral("org.freedesktop.systemd1.NoSuchUnit");

QString userUnitFolder()
{
    return XdgPaths::configHome() + QStringLiteral("/systemd/user");
}

} // namespace

LaunchAgentService::LaunchAgentService(Bundle bundle, QString plistName, QString unitFolder,
                                       QList<QPair<QString, QString>> environment, QDBusConnection connection)
    : m_bundle(std::move(bundle))
    , m_plistName(std::move(plistName))
    , m_unitFolder(std::move(unitFolder))
    , m_environment(std::move(environment))
    , m_connection(std::move(connection))
{
}

LaunchAgentService LaunchAgentService::forMainBundle(const QString& plistName)
{
    QList<QPair<QString, QString>> environment;
    // Only these variables are carried into the unit, and only when they are set and non-empty,
    // with their values as of this call.
    for (const char* name : {"QUILLMERE_SYSTEM_ROOT", "QUILLMERE_SIMULATED_END", "XDG_DATA_HOME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            environment.append({QString::fromLatin1(name), value});
    }
    return LaunchAgentService(Bundle::main(), plistName, userUnitFolder(), std::move(environment),
                              QDBusConnection::sessionBus());
}

QString LaunchAgentService::unitName() const
{
    // A name such as "agent.plist" becomes "agent.service"; any other name just gets the suffix,
    // so "agent" also becomes "agent.service".
    QString label = m_plistName;
    if (label.endsWith(QLatin1String(".plist")))
        label.chop(6);
    return label + QStringLiteral(".service");
}

QString LaunchAgentService::unitFile() const
{
    return m_unitFolder + QLatin1Char('/') + unitName();
}

QDBusMessage LaunchAgentService::statusCall() const
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(managerService),
                                                       QString::fromLatin1(managerPath),
                                                       QString::fromLatin1(managerInterface),
                                                       QStringLiteral("GetUnitFileState"));
    call << unitName();
    return call;
}

ServiceStatus LaunchAgentService::status() const
{
    return statusOf(m_connection.call(statusCall()));
}

void LaunchAgentService::statusLater(QObject* context, std::function<void(ServiceStatus)> done) const
{
    // The watcher goes with the context, and with it the answer.
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(statusCall()), context);
    // With context as the receiver, done is never called once the context is gone; deleteLater
    // frees the watcher after control returns to the event loop.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(statusOf(finished->reply()));
                     });
}

ServiceStatus LaunchAgentService::statusOf(const QDBusMessage& reply)
{
    // An error, no answer or a reply without arguments reads as notFound; any state other than the
    // enabled and masked ones, such as disabled or static, reads as notRegistered.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ServiceStatus::notFound;
    const QString state = reply.arguments().constFirst().toString();
    if (state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime"))
        return ServiceStatus::enabled;
    if (state == QLatin1String("masked") || state == QLatin1String("masked-runtime"))
        return ServiceStatus::requiresApproval;
    return ServiceStatus::notRegistered;
}

QString LaunchAgentService::unitText() const
{
    const QString plist = m_bundle.contentsPath() + QStringLiteral("/Library/LaunchAgents/") + m_plistName;
    // The description is read with a 1 MiB cap and must be a dictionary.
    const auto description = PropertyList::readFile(plist, 1024 * 1024);
    if (!description || description->typeId() != QMetaType::QVariantMap)
        throw ServiceManagementError("No launch-agent property list at " + plist.toStdString());
    const QVariantMap values = description->toMap();
    const QString program = values.value(QStringLiteral("BundleProgram")).toString();
    // The program must be a relative path with no ".." component, so the unit's program path stays
    // under the bundle path.
    if (program.isEmpty() || program.startsWith(QLatin1Char('/')) || program.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        throw ServiceManagementError("The launch-agent property list names no program inside its bundle: "
                                     + plist.toStdString());
    SystemdUnit unit;
    // Without a Label, the unit's own name serves as the description.
    unit.description = values.value(QStringLiteral("Label"), unitName()).toString();
    unit.program = m_bundle.bundlePath() + QLatin1Char('/') + program;
    // Kept alive: the agent ends itself when it was replaced or stalled and
    // counts on being started again.
    unit.restartAlways = values.value(QStringLiteral("KeepAlive")).toBool();
    unit.environment = m_environment;
    return unit.text();
}

bool LaunchAgentService::writeUnitWhenStale() const
{
    // Comparing bytes with the current file keeps an unchanged unit from being rewritten; a
    // missing or unreadable file counts as stale.
    const QByteArray text = unitText().toUtf8();
    QFile current(unitFile());
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return false;
    if (!QDir().mkpath(m_unitFolder))
        throw ServiceManagementError("Cannot create the unit folder " + m_unitFolder.toStdString());
    // QSaveFile writes to a temporary file and replaces the unit only on commit, so a failed write
    // leaves the old unit in place.
    QSaveFile file(unitFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw ServiceManagementError("Cannot write " + unitFile().toStdString() + ": "
                                     + file.errorString().toStdString());
    return true;
}

namespace {

QDBusMessage callManager(const QDBusConnection& connection, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(LaunchAgentService::managerService),
                                                       QString::fromLatin1(LaunchAgentService::managerPath),
                                                       QString::fromLatin1(LaunchAgentService::managerInterface),
                                                       method);
    call.setArguments(arguments);
    // The call blocks until the manager answers or the bus's default timeout passes.
    return connection.call(call);
}

void require(const QDBusMessage& reply, const QString& what)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        throw ServiceManagementError((what + QStringLiteral(": ") + reply.errorMessage() + QStringLiteral(" (")
                                      + reply.errorName() + QLatin1Char(')'))
                                         .toStdString());
    // A reply that is neither an error nor an answer, such as an invalid message from a lost
    // connection, also throws.
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw ServiceManagementError((what + QStringLiteral(": the service manager did not answer")).toStdString());
}

} // namespace

void LaunchAgentService::registerService() const
{
    // Without a bus connection, registering throws before any unit file is written.
    if (!m_connection.isConnected())
        throw ServiceManagementError("No session bus: the service manager cannot be reached");
    const QString unit = unitName();
    // Writing comes first, so the reload finds the current unit text; a write failure throws
    // before the manager is contacted.
    writeUnitWhenStale();
    // The manager reads unit files only when told to; a file written by an
    // earlier attempt whose reload failed must be read too.
    require(callManager(m_connection, QStringLiteral("Reload"), {}), QStringLiteral("Reloading the units failed"));
    // The arguments are the unit list, false for a persistent rather than runtime enablement, and
    // true to force replacing conflicting links.
    require(callManager(m_connection, QStringLiteral("EnableUnitFiles"), {QStringList {unit}, false, true}),
            QStringLiteral("Enabling ") + unit + QStringLiteral(" failed"));
    // Mode "replace" lets this start job take the place of a conflicting queued job for the unit.
    require(callManager(m_connection, QStringLiteral("StartUnit"), {unit, QStringLiteral("replace")}),
            QStringLiteral("Starting ") + unit + QStringLiteral(" failed"));
}

void LaunchAgentService::unregisterService() const
{
    if (!m_connection.isConnected())
        throw ServiceManagementError("No session bus: the service manager cannot be reached");
    const QString unit = unitName();
    // Stopping comes before disabling, so the running agent ends before its links are removed; it
    // uses mode "replace" as starting does.
    const QDBusMessage stopped = callManager(m_connection, QStringLiteral("StopUnit"), {unit, QStringLiteral("replace")});
    // A unit that is not loaded is not running either.
    if (stopped.errorName() != noSuchUnit)
        require(stopped, QStringLiteral("Stopping ") + unit + QStringLiteral(" failed"));
    // Runtime false matches the persistent enablement made when registering.
    require(callManager(m_connection, QStringLiteral("DisableUnitFiles"), {QStringList {unit}, false}),
            QStringLiteral("Disabling ") + unit + QStringLiteral(" failed"));
}

} // namespace quillmere
