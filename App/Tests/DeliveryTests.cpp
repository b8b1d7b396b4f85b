/*
 * Tests how Delivery turns alerts posted to a SharedContainer's outbox into desktop notifications,
 * with a FakeNotificationServer on a PrivateBus as the service. Each test posts alerts through the
 * Outbox helper at times it picks, runs deliverAlerts until its completion callback fires, then
 * checks what the server recorded and which outbox files remain. The cases cover order by post
 * time, body escaping that follows the "body-markup" capability, empty or missing outboxes, an
 * absent service, a failed capabilities request, a refused Notify and a centre whose authorization
 * is denied.
 */
#include "Delivery.h"

#include "FakeNotificationServer.h"

#include "Platform/UserNotifications/DBusUserNotificationCenter.h"
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/SharedContainer.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::FakeNotificationServer;
using test::PrivateBus;
using test::shown;
using test::Shown;

namespace {

// A container whose outbox the test fills at the times it likes.
struct Outbox {
    QTemporaryDir folder;
    // Built from folder.path(), so folder must stay declared above container: members are
    // constructed in declaration order.
    SharedContainer container {folder.path()};

    void post(double at, const Alert& alert) const
    {
        // The clock lambda captures at by value, so each post is stamped with exactly the time the
        // test passed.
        AlertOutbox(container, [at] { return at; }).post(alert);
    }
    // Reads back and removes what is still queued, in the order the outbox keeps it.
    std::vector<Alert> take() const { return AlertOutbox(container).take(); }
    // Lists files only, so a stray file such as notes.txt counts alongside posted alerts.
    QStringList files() const { return QDir(container.alertOutbox()).entryList(QDir::Files); }
};

// Runs one delivery to its end.
void deliver(const Delivery& delivery)
{
    // Set by the completion callback; waitUntil keeps polling until it flips or gives up.
    bool finished = false;
    delivery.deliverAlerts([&] { finished = true; });
    // A failed fatal assertion here returns only from this helper, not from the calling test.
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
}

const Alert low {QStringLiteral("Battery low"), QStringLiteral("10% left"), std::nullopt};
// The body holds markup and an ampersand, so the two capability cases expect different bodies.
const Alert draw {QStringLiteral("High power draw"), QStringLiteral("<b>Renderer</b> & 2 more"), std::nullopt};
// The only alert with a third field; the test expects that field not to replace the body.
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
    // With "body-markup" the body reaches the service escaped; with only "body" it is sent as
    // written.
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
        // A malformed file named like a posted alert at 150 (between low and draw); it shows
        // nothing and is removed, since only notes.txt is left.
        test::writeFile(outbox.container.alertOutbox() + "/1700000150.000000-broken.json", "{\"title\": 1}");
        test::writeFile(outbox.container.alertOutbox() + "/notes.txt", "left alone");

        // Each case uses a new connection and a new Delivery against that case's server.
        deliver(Delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect())));

        // Capabilities are asked once for the whole delivery, not once per alert.
        EXPECT_EQ(server.capabilityRequests(), 1);
        // The brief form of an alert does not replace its body.
        EXPECT_EQ(server.notifications(), (std::vector<Shown> {shown("Battery low", "10% left"),
                                                               shown("High power draw", c.drawBody),
                                                               shown("Bad night", "Lost 12% asleep")}));
        EXPECT_EQ(outbox.files(), QStringList {"notes.txt"});
    }
}

// No alert to send means no call on the bus at all, not even GetCapabilities.
TEST(Delivery, AnEmptyOutboxAsksNothing)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, {"body"});
    Outbox outbox;
    const Delivery delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect()));

    // No folder at all, then an empty one, then one with only a stray file.
    deliver(delivery);
    // Creates the outbox folder, which did not exist for the first delivery.
    ASSERT_TRUE(QDir().mkpath(outbox.container.alertOutbox()));
    deliver(delivery);
    test::writeFile(outbox.container.alertOutbox() + "/notes.txt", "left alone");
    deliver(delivery);
    // Leaves time for any late D-Bus call to arrive before counting zero.
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.capabilityRequests(), 0);
    EXPECT_TRUE(server.notifications().empty());
}

// No server is registered at first; delivery still finishes and keeps the files.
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
        // Exactly one log line for all three kept alerts.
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
    // The clock returns a time after low and draw but before night.
    const Delivery delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect()),
                            [] { return 1'700'000'250.0; });

    bool finished = false;
    delivery.deliverAlerts([&] { finished = true; });
    // Waits until the GetCapabilities request is held, so the next post lands while delivery is
    // mid-request.
    ASSERT_TRUE(test::waitUntil([&] { return server.holds(); }));
    // The agent posts while the request waits; then the request fails.
    outbox.post(1'700'000'300, night);
    // Answers the held request with an error, ending the delivery.
    server.failHeld();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));

    // The two alerts kept from the failed attempt still come before night, posted later at 300.
    EXPECT_EQ(outbox.take(), (std::vector<Alert> {low, draw, night}));
    EXPECT_TRUE(server.notifications().empty());
}

TEST(Delivery, ANotificationTheServiceRefusesIsLoggedAndTheRestAreShown)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus, {"body"});
    // Position 1 is the second Notify, the draw alert; the server records it and then replies with
    // an error.
    server.refuseNotification(1);
    Outbox outbox;
    outbox.post(1'700'000'100, low);
    outbox.post(1'700'000'200, draw);
    outbox.post(1'700'000'300, night);

    test::LogCapture log;
    deliver(Delivery(outbox.container, std::make_shared<DBusUserNotificationCenter>(bus.connect())));
    // All three reach the server, the refused one included, so one refusal does not stop the rest.
    EXPECT_EQ(server.notifications().size(), 3);
    EXPECT_EQ(log.messages().filter(QStringLiteral("Alert not shown")),
              QStringList {"app.quillmere.Quillmere.app: Alert not shown: too many"});
    // The refused alert's file is removed too; it is not kept for a retry.
    EXPECT_TRUE(outbox.files().isEmpty());
}

namespace {

// A notification centre whose user said no.
class RefusingCenter final : public UserNotificationCenter {
public:
    // Answers at once, without waiting for the event loop, with no authorization and no error.
    void requestAuthorization(AuthorizationHandler handler) override { handler(false, std::nullopt); }
    void getAuthorizationStatus(StatusHandler handler) override { handler(AuthorizationStatus::denied); }
    void add(const UserNotificationRequest&, AddHandler handler) override
    {
        // Counts attempts, so the test can show that a denied centre receives no notification.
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
    // No add is attempted, and the files are still removed: denied alerts are dropped, not kept.
    EXPECT_EQ(center->added, 0);
    EXPECT_TRUE(outbox.files().isEmpty());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
