#include "Platform/Notify/DBusNotificationCenter.h"

#include "Platform/SystemRoot/SystemFile.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <atomic>
#include <optional>
#include <thread>

#include <unistd.h>

namespace quillmere {

namespace {

// A bus match rule quotes each value and has no way to escape a quote inside
// one, and the bus refuses a rule longer than 1024 bytes (256 characters are
// at most 768 bytes, beside the rest of the rule): a name it cannot
// spell is matched here instead, by the rule that brings every name.
bool busCanMatch(const QString& name)
{
    return !name.contains(QLatin1Char('\'')) && name.size() <= 256;
}

} // namespace

struct DBusNotificationCenter::Registration {
    QString name;
    std::optional<DispatchQueue> queue;
    Handler handler;
    std::atomic<bool> cancelled = false;
};

// Receives the bus signal on the center's own thread, so that checking the
// sender never waits for the program's main loop.
class DBusNotificationCenter::Receiver : public QObject {
    Q_OBJECT
public:
    Receiver(DBusNotificationCenter& center, QDBusConnection connection)
        : m_center(center)
        , m_connection(std::move(connection))
    {
    }

public slots:
    // A signal of a name that has a rule of its own.
    void onPosted(const QDBusMessage& message)
    {
        if (const auto name = postedName(message))
            m_center.deliver(*name);
    }

    // A signal of any name: only those no rule of their own brings are
    // delivered from here, so that no name arrives twice.
    void onPostedAnyName(const QDBusMessage& message)
    {
        if (const auto name = postedName(message); name && !busCanMatch(*name))
            m_center.deliver(*name);
    }

private:
    std::optional<QString> postedName(const QDBusMessage& message)
    {
        ++m_center.m_signalsReceived;
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() != 1 || arguments.first().metaType().id() != QMetaType::QString)
            return std::nullopt;
        if (!isOwnUser(message.service()))
            return std::nullopt;
        return arguments.first().toString();
    }

    // Any program on the session bus can send the signal; only our own user's
    // programs are trusted to. Unique bus names are never reused, so the answer
    // for one sender can be kept.
    bool isOwnUser(const QString& sender)
    {
        if (sender.isEmpty())
            return false;
        if (auto known = m_senders.constFind(sender); known != m_senders.cend())
            return *known;
        const QDBusReply<uint> uid = m_connection.interface()->serviceUid(sender);
        bool trusted = uid.isValid() && uid.value() == ::getuid();
        // A sender that posts and leaves at once (a one-shot tool) may be gone
        // before it can be asked for. The session bus admits only the user it
        // runs as, so a bus of our own user vouches for it; a sender still
        // connected is always asked, and one of another user refused.
        if (!uid.isValid() && uid.error().name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            trusted = busIsOwnUsers();
        // Every connection to the bus has a name of its own, so a long-lived
        // receiver would keep one entry per program ever started: start over
        // once the list is long, at the cost of asking the bus again.
        if (m_senders.size() >= maxKnownSenders)
            m_senders.clear();
        m_senders.insert(sender, trusted);
        return trusted;
    }

    static constexpr qsizetype maxKnownSenders = 256;

    // Whether the bus itself runs as our user, asked once.
    bool busIsOwnUsers()
    {
        if (!m_busIsOwn) {
            const QDBusReply<uint> uid = m_connection.interface()->serviceUid(QStringLiteral("org.freedesktop.DBus"));
            m_busIsOwn = uid.isValid() && uid.value() == ::getuid();
        }
        return *m_busIsOwn;
    }

    DBusNotificationCenter& m_center;
    QDBusConnection m_connection;
    QHash<QString, bool> m_senders;
    std::optional<bool> m_busIsOwn;
};

namespace {

bool isValidName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace

DBusNotificationCenter::DBusNotificationCenter(SystemRoot root, QDBusConnection connection)
    : m_root(std::move(root))
    , m_connection(std::move(connection))
{
    m_thread.setObjectName(QStringLiteral("notify"));
}

DBusNotificationCenter::~DBusNotificationCenter()
{
    // Receivers verify a sender by asking the bus who it is, which only works
    // while the sender is still connected: a program that posts and ends at
    // once stays on the bus a moment longer. Signals are sent in order, so the
    // round trip also makes sure what was posted has left this process.
    if (m_connection.isConnected() && m_lastPost != 0) {
        m_connection.interface()->isServiceRegistered(m_connection.baseService());
        const auto lastPost = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_lastPost));
        const auto linger = lastPost + senderCheckGrace - std::chrono::steady_clock::now();
        if (linger > std::chrono::steady_clock::duration::zero())
            std::this_thread::sleep_for(linger);
    }
    if (m_receiver) {
        for (auto it = m_observers.cbegin(); it != m_observers.cend(); ++it)
            setRule(it.key(), false);
        QMetaObject::invokeMethod(m_receiver, &QObject::deleteLater);
        m_thread.quit();
        m_thread.wait();
    }
}

NotifyStatus DBusNotificationCenter::post(const QString& name)
{
    if (!isValidName(name))
        return NotifyStatus::invalidName;
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                      QString::fromLatin1(interfaceName),
                                                      QString::fromLatin1(signalName));
    message << name;
    if (!m_connection.send(message))
        return NotifyStatus::failed;
    m_lastPost = std::chrono::steady_clock::now().time_since_epoch().count();
    return NotifyStatus::ok;
}

bool DBusNotificationCenter::startReceiving()
{
    // Called with m_mutex held.
    if (m_receiver)
        return true;
    if (!m_connection.isConnected())
        return false;
    m_receiver = new Receiver(*this, m_connection);
    m_receiver->moveToThread(&m_thread);
    m_thread.start();
    return true;
}

bool DBusNotificationCenter::setRule(const QString& key, bool present)
{
    // Called with m_mutex held.
    const QStringList argumentMatch = key.isEmpty() ? QStringList() : QStringList(key);
    const char* slot = key.isEmpty() ? SLOT(onPostedAnyName(QDBusMessage)) : SLOT(onPosted(QDBusMessage));
    const auto path = QString::fromLatin1(objectPath);
    const auto interface = QString::fromLatin1(interfaceName);
    const auto member = QString::fromLatin1(signalName);
    if (!present)
        return m_connection.disconnect(QString(), path, interface, member, argumentMatch, QString(), m_receiver, slot);
    if (!m_connection.connect(QString(), path, interface, member, argumentMatch, QString(), m_receiver, slot))
        return false;
    // A round trip to the bus: once it answers, the match rule is in place and
    // no signal posted after the registration can be missed.
    m_connection.interface()->isServiceRegistered(m_connection.baseService());
    return true;
}

bool DBusNotificationCenter::observe(const QString& name)
{
    // Called with m_mutex held.
    const QString key = busCanMatch(name) ? name : QString();
    int& observers = m_observers[key];
    if (observers == 0 && !setRule(key, true)) {
        m_observers.remove(key);
        return false;
    }
    ++observers;
    return true;
}

void DBusNotificationCenter::stopObserving(const QString& name)
{
    // Called with m_mutex held. The last handler of a name takes its rule
    // away, so the bus stops waking this process for it.
    const QString key = busCanMatch(name) ? name : QString();
    const auto observers = m_observers.find(key);
    if (observers == m_observers.end() || --*observers > 0)
        return;
    m_observers.erase(observers);
    if (!setRule(key, false))
        qWarning("notify: could not remove the bus rule for a notification name");
}

NotifyStatus DBusNotificationCenter::registerDispatch(const QString& name, int& token, DispatchQueue queue,
                                                      Handler handler)
{
    if (!isValidName(name))
        return NotifyStatus::invalidName;
    QMutexLocker lock(&m_mutex);
    if (!startReceiving() || !observe(name))
        return NotifyStatus::failed;
    auto registration = std::make_shared<Registration>();
    registration->name = name;
    registration->queue = std::move(queue);
    registration->handler = std::move(handler);
    token = m_nextToken++;
    m_registrations.insert(token, std::move(registration));
    return NotifyStatus::ok;
}

NotifyStatus DBusNotificationCenter::registerCheck(const QString& name, int& token)
{
    if (!isValidName(name))
        return NotifyStatus::invalidName;
    QMutexLocker lock(&m_mutex);
    auto registration = std::make_shared<Registration>();
    registration->name = name;
    token = m_nextToken++;
    m_registrations.insert(token, std::move(registration));
    return NotifyStatus::ok;
}

NotifyStatus DBusNotificationCenter::getState(int token, std::uint64_t& state)
{
    QString name;
    {
        QMutexLocker lock(&m_mutex);
        const auto registration = m_registrations.value(token);
        if (!registration)
            return NotifyStatus::invalidToken;
        name = registration->name;
    }
    state = 0;
    // A state is one short line; a longer file, or one that holds no number,
    // is no state either.
    const auto file = SystemFile::read(m_root.path(QStringLiteral("/notify/") + name), 64);
    const auto number = file ? SystemFile::decimal<std::uint64_t>(file->trimmed()) : std::nullopt;
    if (!number)
        return NotifyStatus::notSet;
    state = *number;
    return NotifyStatus::ok;
}

NotifyStatus DBusNotificationCenter::cancel(int token)
{
    QMutexLocker lock(&m_mutex);
    const auto registration = m_registrations.take(token);
    if (!registration)
        return NotifyStatus::invalidToken;
    registration->cancelled = true;
    if (registration->queue)
        stopObserving(registration->name);
    return NotifyStatus::ok;
}

void DBusNotificationCenter::deliver(const QString& name)
{
    QList<std::pair<int, std::shared_ptr<Registration>>> targets;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
            if (it.value()->name == name && it.value()->queue)
                targets.append({it.key(), it.value()});
        }
    }
    for (const auto& [token, registration] : targets) {
        // A delivery queued just before a cancel must not reach the handler.
        registration->queue->async([token, registration] {
            if (!registration->cancelled)
                registration->handler(token);
        });
    }
}

} // namespace quillmere

#include "DBusNotificationCenter.moc"
