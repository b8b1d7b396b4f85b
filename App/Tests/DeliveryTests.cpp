#include "Delivery.h"

#include "Platform/UserNotifications/DBusUserNotificationCenter.h"
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereHardwareTests/PrivateBus.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QMutex>

#include <gtest/gtest.h>

#include <set>

using namespace quillmere;
using test::PrivateBus;

namespace {

// What a Notify call carried.
struct Shown {
    QString application;
    quint32 replaces = 0;
    QString icon;
    QString title;
    QString body;
    QStringList actions;
    QVariantMap hints;
    qint32 timeout = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << shown.title.toStdString() << " / " << shown.body.toStdString();
}

Shown shown(const char* title, const char* body)
{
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
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String(DBusUserNotificationCenter::interfaceName))
            return false;
        QMutexLocker lock(&m_mutex);
        if (message.member() == u"GetCapabilities") {
            ++m_capabilityRequests;
            if (m_hold) {
                m_held = message;
                return true;
            }
            return connection.send(message.createReply(m_capabilities));
        }
        if (message.member() != u"Notify" || message.signature() != QLatin1String("susssasa{sv}i"))
            return false;
        const QVariantList arguments = message.arguments();
        m_shown.push_back(Shown {arguments[0].toString(), arguments[1].toUInt(), arguments[2].toString(),
                                 arguments[3].toString(), arguments[4].toString(),
                                 qdbus_cast<QStringList>(arguments[5]), qdbus_cast<QVariantMap>(arguments[6]),
                                 arguments[7].toInt()});
        if (m_refused.count(int(m_shown.size()) - 1))
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Notifications.Error"),
                                                            QStringLiteral("too many")));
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

// A container whose outbox the test fills at the times it likes.
struct Outbox {
    QTemporaryDir folder;
    SharedContainer container {folder.path()};

    void post(double at, const Alert& alert) const
    {
        AlertOutbox(container, [at] { return at; }).post(alert);
    }
    std::vector<Alert> take() const { return AlertOutbox(container).take(); }
    QStringList files() const { return QDir(container.alertOutbox()).entryList(QDir::Files); }
};

// Runs one delivery to its end.
void deliver(const Delivery& delivery)
{
    bool finished = false;
    delivery.deliverAlerts([&] { finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
}

const Alert low {QStringLiteral("Battery low"), QStringLiteral("10% left"), std::nullopt};
const Alert draw {QStringLiteral("High power draw"), QStringLiteral("<b>Renderer</b> & 2 more"), std::nullopt};
const Alert night {QStringLiteral("Bad night"), QStringLiteral("Lost 12% asleep"), QStringLiteral("-12%")};

} // namespace

TEST(Delivery, EachAlertBecomesOneNotificationOldestFirst)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // Outside text reaches a service that reads markup in the body escaped,
    // and one that does not as written.
    struct Case {
        const char* name;
        QStringList capabilities;
        const char* drawBody;
    };
    const Case cases[] = {
        {"markup read", {"body", "body-markup", "actions"}, "&lt;b&gt;Renderer&lt;/b&gt; &amp; 2 more"},
        {"plain text", {"body"}, "<b>Renderer</b> & 2 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNotificationServer server(bus, c.capabilities);
        Outbox outbox;
        // Written out of order: the times decide.
        outbox.post(1'700'000'200, draw);
        outbox.post(1'700'000'300, night);
        outbox.post(1'700'000'100, low);
        test::writeFile(outbox.container.alertOutbox() + "/1700000150.000000-broken.json", "{\"title\": 1}");
        test::writeFile(outbox.container.alertOutbox() + "/notes.txt", "left alone");

        deliver(Delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect())));

        EXPECT_EQ(server.capabilityRequests(), 1);
        // The brief form of an alert does not replace its body.
        EXPECT_EQ(server.notifications(), (std::vector<Shown> {shown("Battery low", "10% left"),
                                                               shown("High power draw", c.drawBody),
                                                               shown("Bad night", "Lost 12% asleep")}));
        EXPECT_EQ(outbox.files(), QStringList {"notes.txt"});
    }
}

TEST(Delivery, AnEmptyOutboxAsksNothing)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, {"body"});
    Outbox outbox;
    const Delivery delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect()));

    // No folder at all, then an empty one, then one with only a stray file.
    deliver(delivery);
    ASSERT_TRUE(QDir().mkpath(outbox.container.alertOutbox()));
    deliver(delivery);
    test::writeFile(outbox.container.alertOutbox() + "/notes.txt", "left alone");
    deliver(delivery);
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.capabilityRequests(), 0);
    EXPECT_TRUE(server.notifications().empty());
}

TEST(Delivery, WithoutANotificationServiceTheAlertsWaitInTheOutbox)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    Outbox outbox;
    outbox.post(1'700'000'100, low);
    outbox.post(1'700'000'200, draw);
    outbox.post(1'700'000'300, night);
    const Delivery delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect()));

    {
        test::LogCapture log;
        deliver(delivery);
        EXPECT_EQ(log.messages().filter(QStringLiteral("Notifications unavailable, alerts kept")).size(), 1);
    }
    EXPECT_EQ(outbox.files().size(), 3);

    // Once a service runs, they are shown, in their order.
    FakeNotificationServer server(bus, {"body"});
    deliver(delivery);
    EXPECT_EQ(server.notifications(),
              (std::vector<Shown> {shown("Battery low", "10% left"), shown("High power draw", "<b>Renderer</b> & 2 more"),
                                   shown("Bad night", "Lost 12% asleep")}));
    EXPECT_TRUE(outbox.files().isEmpty());
}

TEST(Delivery, AlertsKeptAfterAFailedRequestStayAheadOfNewerOnes)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, {"body"});
    server.holdCapabilities();
    Outbox outbox;
    outbox.post(1'700'000'100, low);
    outbox.post(1'700'000'200, draw);
    const Delivery delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect()),
                            [] { return 1'700'000'250.0; });

    bool finished = false;
    delivery.deliverAlerts([&] { finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return server.holds(); }));
    // The agent posts while the request waits; then the request fails.
    outbox.post(1'700'000'300, night);
    server.failHeld();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));

    EXPECT_EQ(outbox.take(), (std::vector<Alert> {low, draw, night}));
    EXPECT_TRUE(server.notifications().empty());
}

TEST(Delivery, ANotificationTheServiceRefusesIsLoggedAndTheRestAreShown)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, {"body"});
    server.refuseNotification(1);
    Outbox outbox;
    outbox.post(1'700'000'100, low);
    outbox.post(1'700'000'200, draw);
    outbox.post(1'700'000'300, night);

    test::LogCapture log;
    deliver(Delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect())));
    EXPECT_EQ(server.notifications().size(), 3);
    EXPECT_EQ(log.messages().filter(QStringLiteral("Alert not shown")),
              QStringList {"app.quillmere.Quillmere.app: Alert not shown: too many"});
    EXPECT_TRUE(outbox.files().isEmpty());
}

namespace {

// A notification centre whose user said no.
class RefusingCenter final : public UserNotificationCenter {
public:
    void requestAuthorization(AuthorizationHandler handler) override { handler(false, std::nullopt); }
    void add(const UserNotificationRequest&, AddHandler handler) override
    {
        ++added;
        handler(std::nullopt);
    }
    int added = 0;
};

} // namespace

TEST(Delivery, RefusedNotificationsDropTheAlerts)
{
    Outbox outbox;
    outbox.post(1'700'000'100, low);
    outbox.post(1'700'000'200, draw);
    auto center = std::make_shared<RefusingCenter>();
    deliver(Delivery(outbox.container, center));
    EXPECT_EQ(center->added, 0);
    EXPECT_TRUE(outbox.files().isEmpty());
}
