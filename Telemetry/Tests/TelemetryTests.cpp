/*
 * Tests for Telemetry::start and Telemetry::send, run against a fake client and, in the last test,
 * against the real HttpAnalyticsClient posting to a local HTTPS server. The TelemetryStart fixture
 * gives each test a temporary folder as the shared container, and settings are read from that
 * folder each time they are needed. So a change made with setSharing is seen by the next start or
 * send. The tests pin the order of calls: a client is started once, sends before start are
 * dropped, and sharing is checked both at start and at each send.
 */
#include "Telemetry/HttpAnalyticsClient.h"
#include "Telemetry/Telemetry.h"
#include "Telemetry/Tests/Support/FakeAnalyticsClient.h"
#include "Telemetry/Tests/Support/TestHttpsServer.h"
#include "Telemetry/Tests/Support/TestSettings.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::TestHttpsServer;

namespace {

const QString appID = QStringLiteral("6F2A3C1E-1B7D-4E55-9A0C-2D8E4F6A1B3C");

class TelemetryStart : public ::testing::Test {
protected:
    SettingsStore settings() const { return test::settingsStore(container); }
    void setSharing(bool on) { test::saveSettings(container, on); }
    // Starts telemetry with the fixture's container and freshly read settings; the callback counts
    // each read in macReads, so a test can prove the machine's name is read only once.
    void start(AnalyticsClient& client, const QVariantMap& info, bool sessions = false)
    {
        Telemetry::start(client, container, info, sessions, settings(), [this] {
            ++macReads;
            return macName;
        });
    }

    // The folder is declared before container because members are built in declaration order, and
    // container is built from folder.path().
    QTemporaryDir folder;
    SharedContainer container {folder.path()};
    QString macName = QStringLiteral("MacBook Air");
    int macReads = 0;
};

} // namespace

TEST_F(TelemetryStart, StartsOnlyWithAnIdentifierOfText)
{
    // Only a string value starts the client. The cases show that spaces, tabs, no-break spaces and
    // em spaces are trimmed from both ends, that a value with nothing left is refused, and that a
    // trailing line break is kept as part of the identifier.
    struct Case {
        const char* name;
        QVariant value;
        std::optional<QString> started; // the identifier the client got
    };
    const Case cases[] = {
        {"missing", QVariant(), std::nullopt},
        {"a number", QVariant(42), std::nullopt},
        {"a list", QVariant(QStringList {appID}), std::nullopt},
        {"empty", QVariant(QString()), std::nullopt},
        {"spaces and tabs", QVariant(QStringLiteral(" \t\u00A0\u2003 ")), std::nullopt},
        {"padded", QVariant(QStringLiteral("\t ") + appID + QStringLiteral(" \u00A0")), appID},
        {"a line break is kept", QVariant(appID + QStringLiteral("\n")), appID + QStringLiteral("\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeAnalyticsClient client;
        // Every case carries the same bundle version, so only the identifier differs between
        // cases.
        QVariantMap info {{QStringLiteral("CFBundleVersion"), QStringLiteral("14")}};
        // The "missing" case inserts no key at all, rather than storing an invalid QVariant.
        if (c.value.isValid())
            info.insert(Telemetry::appIDKey, c.value);
        start(client, info);
        EXPECT_EQ(client.isStarted(), c.started.has_value());
        if (c.started) {
            EXPECT_EQ(client.started->appID, *c.started);
        }
    }
}

TEST_F(TelemetryStart, SharingOffAtLaunchLeavesTheClientUnstartedForTheRun)
{
    setSharing(false);
    test::FakeAnalyticsClient client;
    start(client, {{Telemetry::appIDKey, appID}});
    EXPECT_FALSE(client.isStarted());
    // With sharing off at launch, no install identifier file is created either.
    EXPECT_FALSE(QFile::exists(container.root() + QStringLiteral("/install-id")));

    // Switching sharing on later changes nothing for this run.
    setSharing(true);
    Telemetry::send(client, settings(), QStringLiteral("Agent.daily"));
    EXPECT_FALSE(client.isStarted());
    EXPECT_TRUE(client.sent.empty());
}

TEST_F(TelemetryStart, ConfiguresTheUserTheNamespaceAndSessions)
{
    test::FakeAnalyticsClient agent;
    start(agent, {{Telemetry::appIDKey, appID}}, false);
    ASSERT_TRUE(agent.started);
    const AnalyticsConfiguration& configuration = *agent.started;
    EXPECT_EQ(configuration.appNamespace, QStringLiteral("app.quillmere"));
    EXPECT_EQ(configuration.serviceAddress, std::nullopt);
    EXPECT_FALSE(configuration.sessionStatsEnabled);
    EXPECT_FALSE(configuration.sendNewSessionBeganSignal);
    // The install identifier is created once and kept for every later start.
    const QString user = QString::fromUtf8(test::readFile(container.root() + QStringLiteral("/install-id"))).trimmed();
    EXPECT_EQ(QUuid::fromString(user).isNull(), false);
    EXPECT_EQ(configuration.defaultUser, user);

    // A second start, this time with sessions, reuses the identifier from the file instead of
    // making a new one.
    test::FakeAnalyticsClient app;
    start(app, {{Telemetry::appIDKey, appID}}, true);
    ASSERT_TRUE(app.started);
    EXPECT_TRUE(app.started->sessionStatsEnabled);
    EXPECT_TRUE(app.started->sendNewSessionBeganSignal);
    EXPECT_EQ(app.started->defaultUser, user);
}

TEST_F(TelemetryStart, SendsSignalsOnlyWhenStartedAndSharingAtThatMoment)
{
    test::FakeAnalyticsClient client;
    // This send comes before start and is dropped. The next one is sent with no sharing setting
    // saved, so an unsaved setting lets signals through.
    Telemetry::send(client, settings(), QStringLiteral("Agent.daily"));
    start(client, {{Telemetry::appIDKey, appID}});
    Telemetry::send(client, settings(), QStringLiteral("Agent.daily"));
    setSharing(false);
    Telemetry::send(client, settings(), QStringLiteral("Diagnostic.hang"));
    setSharing(true);
    Telemetry::send(client, settings(), QStringLiteral("Diagnostic.cpu"));
    EXPECT_EQ(client.names(), (QStringList {QStringLiteral("Agent.daily"), QStringLiteral("Diagnostic.cpu")}));
}

// The real client against a local service: every signal carries the machine's
// name as it was when the client started, read once.
TEST_F(TelemetryStart, PostsEachSignalAsJsonWithTheMacNameReadOnce)
{
    TestHttpsServer server([](const TestHttpsServer::Request&) { return TestHttpsServer::Reply {200, "{}"}; });
    HttpAnalyticsClient client(HttpsClient(LogCategory::app, TestHttpsServer::clientConfiguration()),
                               server.url(QStringLiteral("/api/signals")));
    // Sent before start, this signal never reaches the server, which is why exactly three requests
    // arrive.
    client.send(QStringLiteral("Before.start")); // dropped
    start(client, {{Telemetry::appIDKey, appID}}, true);
    // The rename comes after start; every posted payload still carries the first name.
    macName = QStringLiteral("Renamed Mac");
    Telemetry::send(client, settings(), QStringLiteral("Diagnostic.hang"),
                    {{QStringLiteral("process"), QStringLiteral("app")}});
    Telemetry::send(client, settings(), QStringLiteral("Agent.daily"));
    // Waits for the client's sends to finish so that the server's record holds every request
    // before it is read.
    client.waitForSent();
    EXPECT_EQ(macReads, 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<nlohmann::json> posted;
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/signals");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        posted.push_back(nlohmann::json::parse(request.body.toStdString()));
    }
    // With sessions on, a Session.started signal is posted first, and each later signal carries
    // the same session value.
    EXPECT_EQ(posted[0]["type"], "Session.started");
    EXPECT_EQ(posted[1]["type"], "Diagnostic.hang");
    EXPECT_EQ(posted[2]["type"], "Agent.daily");
    for (const auto& signal : posted) {
        EXPECT_EQ(signal["appID"], appID.toStdString());
        EXPECT_EQ(signal["namespace"], "app.quillmere");
        EXPECT_EQ(signal["payload"]["mac"], "MacBook Air");
        EXPECT_EQ(signal["session"], posted[0]["session"]);
    }
    EXPECT_EQ(posted[1]["payload"]["process"], "app");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
