/*
 * Tests two clients of D-Bus services against services played by FixedAnswer on a private bus. The
 * screen saver query must report sleep only for a boolean true answer. The widget center must
 * report an empty list without a host, the host's list when it answers, and no list at all when
 * the host fails. Each case starts a fresh private bus and optionally registers a fixed answer
 * under the service's name and path. It then builds the client on a new connection to that bus, so
 * that nothing carries over from one case to the next.
 */
#include "Platform/ScreenSaver/ScreenSaver.h"
#include "Platform/WidgetCenter/WidgetCenter.h"

#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A service of the test on its private bus that gives every call of its
// object one fixed answer: a value, or an error when there is none. It
// answers on a thread of its own, since its callers may block theirs.
class FixedAnswer final : public QDBusVirtualObject {
public:
    // The type registration runs before the connection exists, so it is in place before any
    // message can arrive. The thread is started before the object moves onto it, so handleMessage
    // runs on m_thread and not on the test's thread.
    FixedAnswer(test::PrivateBus& bus, const QString& service, const QString& path, std::optional<QVariant> answer)
        : m_path(path)
        , m_answer(std::move(answer))
    {
        registerWidgetConfigurationType();
        m_thread.start();
        moveToThread(&m_thread);
        m_connection = bus.connect();
        // The && means the service name is only registered once the object is, and isServing is
        // true only when both registrations succeeded.
        m_serving = m_connection.registerVirtualObject(path, this) && m_connection.registerService(service);
    }
    // The object is taken off the connection before its thread is told to quit and then joined
    // with wait.
    ~FixedAnswer() override
    {
        m_connection.unregisterObject(m_path);
        m_thread.quit();
        m_thread.wait();
    }
    bool isServing() const { return m_serving; }

    // Gives no introspection data; every call, whatever method or interface it names, goes to
    // handleMessage.
    QString introspect(const QString&) const override { return {}; }
    // Each incoming call gets the same reply. The returned bool says whether the reply could be
    // queued on the connection.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (!m_answer)
            return connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("not now")));
        return connection.send(message.createReply(*m_answer));
    }

private:
    QString m_path;
    std::optional<QVariant> m_answer;
    QThread m_thread;
    // Starts as a connection object for an empty name, which is not connected, until the
    // constructor replaces it with one from the bus.
    QDBusConnection m_connection {QString()};
    bool m_serving = false;
};

const QString screenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

TEST(ScreenSaver, OnlyAnActiveScreenSaverMeansTheDisplaySleeps)
{
    struct Case {
        const char* name;
        std::optional<std::optional<QVariant>> service; // none: no screen saver at all
        bool asleep;
    };
    // An inner empty optional makes the service answer every call with an error. The string "true"
    // checks that only a real boolean counts as asleep.
    const Case cases[] = {
        {"active", std::optional<QVariant>(QVariant(true)), true},
        {"inactive", std::optional<QVariant>(QVariant(false)), false},
        {"an answer that is no flag", std::optional<QVariant>(QVariant(QStringLiteral("true"))), false},
        {"an error", std::optional<QVariant>(), false},
        {"no screen saver", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        std::optional<FixedAnswer> service;
        if (c.service) {
            service.emplace(bus, screenSaverName, screenSaverPath, *c.service);
            ASSERT_TRUE(service->isServing());
        }
        // The ScreenSaver gets a connection of its own, separate from the one the service answers
        // on.
        EXPECT_EQ(ScreenSaver(bus.connect()).isAsleep(), c.asleep);
    }
    // A connection to a bus name that never connected must also give false.
    EXPECT_FALSE(ScreenSaver(QDBusConnection(QStringLiteral("no such bus"))).isAsleep());
}

TEST(DBusWidgetCenter, NoHostMeansNoWidgetsAndAFailedQuestionNoAnswer)
{
    struct Case {
        const char* name;
        std::optional<std::optional<QVariant>> host; // none: no host running
        WidgetCenter::Configurations placed;
    };
    const QList<WidgetConfiguration> one {{QStringLiteral("Quillmere"), QStringLiteral("medium")}};
    // An empty list means a host that has placed nothing, while nullopt means the question failed;
    // the two must stay distinct.
    const Case cases[] = {
        {"no host", std::nullopt, QList<WidgetConfiguration> {}},
        {"a host with one widget", std::optional<QVariant>(QVariant::fromValue(one)), one},
        {"a host that fails", std::optional<QVariant>(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        std::optional<FixedAnswer> host;
        if (c.host) {
            host.emplace(bus, QLatin1String(WidgetHostBus::service), QLatin1String(WidgetHostBus::path), *c.host);
            ASSERT_TRUE(host->isServing());
        }
        DBusWidgetCenter widgets(bus.connect());
        std::optional<WidgetCenter::Configurations> answer;
        // The answer arrives through the callback, possibly later, so the test waits for it to be
        // set rather than reading it right after the call.
        widgets.getCurrentConfigurations([&answer](WidgetCenter::Configurations placed) { answer = placed; });
        ASSERT_TRUE(test::waitUntil([&answer] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.placed);
    }
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
