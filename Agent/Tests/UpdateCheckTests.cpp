/*
 * Tests UpdateCheck, which once a day reads the feed address from the bundle's Info.plist and
 * fetches the feed over HTTPS. When the feed names a build newer than the bundle's, it posts an
 * alert through AlertOutbox and the messenger. The fixture writes Info.plist, serves a reply that
 * tests can change from a local HTTPS server, and builds a new UpdateCheck on each check() call,
 * as a restarted agent would. Those objects share the BatteryStore, whose updateCheckedAt and
 * updateAnnounced keys carry state between them. Tests pass times in seconds to runIfDue or
 * runIfDueInBackground and count server requests to see whether a fetch happened.
 */
#include "UpdateCheck.h"

#include "FakeWorkspace.h"

#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereCoreTests/FakeNotificationCenter.h"
#include "QuillmereStorage/BatteryStore.h"
#include "Telemetry/Tests/Support/FakeAnalyticsClient.h"
#include "Telemetry/Tests/Support/TestHttpsServer.h"
#include "Telemetry/Tests/Support/TestSettings.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::TestHttpsServer;

namespace {

// Seconds between two due fetches. It is a double because callers pass times with fractions of a
// second.
constexpr double day = 86400;
constexpr double noon = 1'750'000'000; // 2025-06-15

// One item: build becomes update:version, which is compared with the bundle's CFBundleVersion, and
// version becomes the shortVersionString shown in the alert text, such as "2.1".
QByteArray feed(const QString& build, const QString& version)
{
    return (QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:update="https://quillmere.app/xml-namespaces/update">
<channel><title>Quillmere</title>
<item><title>Release</title>
<enclosure url="https://quillmere.app/Quillmere.zip" update:version=")")
            + build + QStringLiteral(R"(" update:shortVersionString=")") + version
            + QStringLiteral(R"(" length="1" type="application/octet-stream"/></item>
</channel></rss>)"))
        .toUtf8();
}

// An agent inside an application bundle whose Info.plist names the feed,
// with its own database, container and settings.
class UpdateCheckTest : public ::testing::Test {
protected:
    // The server's handler reads reply under mutex, because serve() replaces reply between
    // requests.
    UpdateCheckTest()
        : server([this](const TestHttpsServer::Request&) {
            QMutexLocker lock(&mutex);
            return reply;
        })
    {
        store = BatteryStore::open(container.database());
        // The default build 99 is the bundle's own, so the default reply's build 100 counts as
        // newer.
        setFeed(server.url(QStringLiteral("/appcast.xml")).toString());
    }

    // Rewrites Info.plist with build as CFBundleVersion and address as QuillmereFeedURL.
    void setFeed(const QString& address, const QString& build = QStringLiteral("99"))
    {
        test::writeFile(bundle() + QStringLiteral("/Contents/Info.plist"),
                        (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleVersion</key><string>)") + build + QStringLiteral(R"(</string>
<key>QuillmereFeedURL</key><string>)") + address + QStringLiteral("</string>\n</dict></plist>\n"))
                            .toUtf8());
    }
    void serve(int status, const QByteArray& body)
    {
        QMutexLocker lock(&mutex);
        reply = {status, body};
    }

    QString bundle() const { return folder.filePath(QStringLiteral("Quillmere.app")); }

    // Each call builds a new UpdateCheck from the same store, container and fakes. Anything it
    // keeps in memory dies with it; only the store's meta survives. Settings are read at this
    // point, so they must be saved before the call.
    std::unique_ptr<UpdateCheck> check()
    {
        const AppMessenger messenger(bundle() + QStringLiteral("/Contents/MacOS/QuillmereAgent"), workspace, center);
        const SettingsStore settings = test::settingsStore(container);
        UpdateCheck::Services services {workspace, analytics,
                                        HttpsClient(LogCategory::updates, TestHttpsServer::clientConfiguration()),
                                        SystemRoot(folder.filePath(QStringLiteral("root")))};
        return std::make_unique<UpdateCheck>(store, container, messenger, settings, services);
    }

    // A fetch is counted as a request the server received.
    std::size_t fetches() const { return server.requests().size(); }
    // take() empties the outbox, so each call returns only the alerts posted since the previous
    // call.
    std::vector<Alert> announced() const { return AlertOutbox(container).take(); }

    QTemporaryDir folder;
    SharedContainer container {folder.filePath(QStringLiteral("container"))};
    std::shared_ptr<BatteryStore> store;
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    std::shared_ptr<test::FakeNotificationCenter> center = std::make_shared<test::FakeNotificationCenter>();
    std::shared_ptr<test::FakeAnalyticsClient> analytics = std::make_shared<test::FakeAnalyticsClient>();
    QMutex mutex;
    TestHttpsServer::Reply reply {200, feed(QStringLiteral("100"), QStringLiteral("2.1"))};
    // Declared last, so it is built after, and destroyed before, the mutex and reply its handler
    // uses.
    TestHttpsServer server;
};

} // namespace

TEST_F(UpdateCheckTest, FetchesOnceADay)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
        double at;
        bool fetches;
    };
    // The stored time is whole seconds as text.
    const auto stamp = QString::number(static_cast<std::int64_t>(noon));
    // A fetch is due when nothing is stored, when the text does not parse, when at is at least a
    // day past the stored time, or when at is earlier than the stored time. At noon+day-0.1 the
    // fraction is dropped, leaving 86399 s, so no fetch is due. The smallest 64-bit value still
    // parses and must count as long ago.
    const Case cases[] = {
        {"never fetched", std::nullopt, noon, true},
        {"86399 s later", stamp, noon + day - 1, false},
        {"86400 s later", stamp, noon + day, true},
        {"86399.9 s later, the fraction dropped", stamp, noon + day - 0.1, false},
        {"stored time is no integer", QStringLiteral("yesterday"), noon, true},
        {"stored time in the future, a clock once set forward", stamp, noon - 3600, true},
        {"the earliest time there is", QStringLiteral("-9223372036854775808"), noon, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->setMeta(MetaKey::updateCheckedAt, c.stored.value_or(QString()));
        // For the never-fetched case every meta row is deleted, so the key is absent rather than
        // set.
        if (!c.stored)
            store->database().execute(QStringLiteral("DELETE FROM meta"));
        const std::size_t before = fetches();
        check()->runIfDue(c.at);
        EXPECT_EQ(fetches() - before, c.fetches ? 1u : 0u);
        // After a fetch the stored time is at without its fraction, for example 1750086400 at
        // noon+day. Otherwise the stored text is left as it was.
        const auto expected = c.fetches ? QString::number(static_cast<std::int64_t>(c.at)) : *c.stored;
        EXPECT_EQ(store->meta(MetaKey::updateCheckedAt), expected);
    }
}

TEST_F(UpdateCheckTest, AFailedFetchStillCountsTheDay)
{
    // A 500 reply still stamps the day, so the second call within that day does not fetch, and
    // nothing is announced.
    serve(500, "down");
    check()->runIfDue(noon);
    check()->runIfDue(noon + day - 1);
    EXPECT_EQ(fetches(), 1u);
    EXPECT_TRUE(announced().empty());
    serve(200, feed(QStringLiteral("100"), QStringLiteral("2.1")));
    check()->runIfDue(noon + day);
    EXPECT_EQ(fetches(), 2u);
    EXPECT_EQ(announced().size(), 1u);
}

TEST_F(UpdateCheckTest, AnnouncesANewerBuildOnceAcrossRestarts)
{
    check()->runIfDue(noon);
    const auto first = announced();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].title, QStringLiteral("Quillmere update available"));
    EXPECT_EQ(first[0].body, QStringLiteral("Version 2.1 is ready. Open Quillmere to install it."));
    EXPECT_EQ(first[0].brief, std::nullopt);
    // The announced build is kept, so a later agent that fetches the same build announces nothing.
    EXPECT_EQ(store->meta(MetaKey::updateAnnounced), QStringLiteral("100"));
    // The application is closed: the messenger starts it to deliver the alert.
    ASSERT_EQ(workspace->launches.size(), 1u);
    EXPECT_EQ(workspace->launches[0].arguments, QStringList {QStringLiteral("--deliver")});

    // A new agent a day later finds the same build: nothing new.
    check()->runIfDue(noon + day);
    // The day has passed, so the feed is fetched again; only the announcement is held back.
    EXPECT_EQ(fetches(), 2u);
    EXPECT_TRUE(announced().empty());

    // A still newer build ("1.10" orders after "1.9" as numbers).
    setFeed(server.url(QStringLiteral("/appcast.xml")).toString(), QStringLiteral("1.9"));
    serve(200, feed(QStringLiteral("1.10"), QStringLiteral("3.0")));
    check()->runIfDue(noon + 2 * day);
    ASSERT_EQ(announced().size(), 1u);
    EXPECT_EQ(store->meta(MetaKey::updateAnnounced), QStringLiteral("1.10"));
}

TEST_F(UpdateCheckTest, AnEqualOrOlderBuildIsNotAnnounced)
{
    // Each build is equal to or below the bundle's 99. Meta is cleared each round, so no earlier
    // stamp or announcement hides the result.
    for (const char* build : {"99", "98", "9"}) {
        SCOPED_TRACE(build);
        store->database().execute(QStringLiteral("DELETE FROM meta"));
        serve(200, feed(QString::fromLatin1(build), QStringLiteral("1.0")));
        check()->runIfDue(noon);
        EXPECT_TRUE(announced().empty());
    }
}

TEST_F(UpdateCheckTest, AnnouncesInArabicWhenTheSettingsSaySo)
{
    // Saved before check(), which reads the settings when it builds the object.
    test::saveSettings(container, true, Language::arabic);
    check()->runIfDue(noon);
    const auto alerts = announced();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("تحديث جديد لـ Quillmere"));
    EXPECT_EQ(alerts[0].body, QStringLiteral("الإصدار 2.1 جاهز. افتح Quillmere لتثبيته."));
}

TEST_F(UpdateCheckTest, LeavesTheUpdateToARunningApplication)
{
    // While the application's bundle ID is running, nothing is announced, marked or launched.
    workspace->running = {Identity::bundleID};
    check()->runIfDue(noon);
    EXPECT_TRUE(announced().empty());
    EXPECT_EQ(store->meta(MetaKey::updateAnnounced), std::nullopt);
    EXPECT_TRUE(workspace->launches.empty());

    workspace->running.clear();
    // With the build left unmarked, the next day's check announces it.
    check()->runIfDue(noon + day);
    EXPECT_EQ(announced().size(), 1u);
}

TEST_F(UpdateCheckTest, RefusesAPlainHttpFeed)
{
    // The same server and port, but with the http scheme. It is refused before any request, and
    // two lines are logged: the refusal and the unreachable feed.
    setFeed(QStringLiteral("http://127.0.0.1:") + QString::number(server.url({}).port()) + QStringLiteral("/appcast.xml"));
    test::LogCapture log;
    check()->runIfDue(noon);
    EXPECT_EQ(fetches(), 0u);
    EXPECT_TRUE(announced().empty());
    const QStringList lines = log.messages();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("app.quillmere.Quillmere.updates: Refused http://127.0.0.1:")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("app.quillmere.Quillmere.updates: Update feed unreachable: Refused")));
}

TEST_F(UpdateCheckTest, WithoutAFeedLogsOnceADayAndStoresNothing)
{
    const QString missing = QStringLiteral("app.quillmere.Quillmere.updates: No update feed: app ") + bundle();
    // An address that does not parse, and an empty one.
    for (const QString& address : {QStringLiteral("not a url at all %%"), QString()}) {
        setFeed(address);
        test::LogCapture log;
        // One object serves the whole sequence, and nothing is stored, so the limit on this log
        // line is held in the object.
        auto updates = check();
        struct Call {
            double at;
            bool said;
        };
        // The minutes of one day say it once; a clock set back says nothing
        // more until a day after the line; the next day says it again.
        const Call calls[] = {{noon, true}, {noon + 60, false}, {noon + day - 1, false}, {noon - 3600, true},
                              {noon - 3000, false}, {noon - 3600 + day, true}};
        QStringList expected;
        for (const Call& call : calls) {
            SCOPED_TRACE(call.at - noon);
            updates->runIfDue(call.at);
            if (call.said)
                expected.append(missing);
            EXPECT_EQ(log.messages(), expected);
        }
    }
    EXPECT_EQ(fetches(), 0u);
    EXPECT_EQ(store->meta(MetaKey::updateCheckedAt), std::nullopt);

    // A feed that turns up is found at the first check after the day.
    setFeed(server.url(QStringLiteral("/appcast.xml")).toString());
    // A new object with no stamp in the store fetches at its first call.
    auto updates = check();
    updates->runIfDue(noon);
    EXPECT_EQ(fetches(), 1u);
}

TEST_F(UpdateCheckTest, LooksForTheFeedOnlyWhenAFetchIsDue)
{
    check()->runIfDue(noon);
    ASSERT_EQ(fetches(), 1u);
    // The feed is gone: the minutes of the same day do not notice, the next
    // day's check does.
    setFeed(QString());
    test::LogCapture log;
    check()->runIfDue(noon + 60);
    check()->runIfDue(noon + day - 1);
    EXPECT_TRUE(log.messages().isEmpty());
    check()->runIfDue(noon + day);
    EXPECT_EQ(log.messages(), QStringList(QStringLiteral("app.quillmere.Quillmere.updates: No update feed: app ") + bundle()));
    EXPECT_EQ(fetches(), 1u);
}

TEST_F(UpdateCheckTest, InTheBackgroundTheMinutesOfADayWakeNothing)
{
    const auto updates = check();
    QObject context;
    int done = 0;
    const auto inBackground = [&](double at) {
        const int before = done;
        // The callback runs on context when the work is done. Waiting for it keeps the background
        // runs from overlapping.
        updates->runIfDueInBackground(at, &context, [&] { ++done; });
        ASSERT_TRUE(test::waitUntil([&] { return done == before + 1; }));
    };
    inBackground(noon);
    EXPECT_EQ(fetches(), 1u);
    // Within the day nothing is read, not even a time written behind the
    // check's back; the day's end, and a clock set back, are checked again.
    store->setMeta(MetaKey::updateCheckedAt, QString::number(static_cast<std::int64_t>(noon - day)));
    inBackground(noon + 60);
    inBackground(noon + day - 1);
    EXPECT_EQ(fetches(), 1u);
    inBackground(noon + day);
    EXPECT_EQ(fetches(), 2u);
    inBackground(noon + day + 60);
    EXPECT_EQ(fetches(), 2u);
    // Earlier than the last fetch at noon+day, so it reads as a clock set back and fetches,
    // storing the new time.
    inBackground(noon + day - 3600);
    EXPECT_EQ(fetches(), 3u);
    EXPECT_EQ(store->meta(MetaKey::updateCheckedAt), QString::number(static_cast<std::int64_t>(noon + day - 3600)));

    // Without a feed the next look is a day later too.
    setFeed(QString());
    inBackground(noon + 3 * day);
    // Captured after noon+3day's line, so only the lines that follow are counted.
    test::LogCapture log;
    inBackground(noon + 3 * day + 60);
    inBackground(noon + 4 * day - 1);
    EXPECT_TRUE(log.messages().isEmpty());
    inBackground(noon + 4 * day);
    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_EQ(fetches(), 3u);
}

TEST_F(UpdateCheckTest, SendsTheUserAgentOfTheApplicationsBuild)
{
    check()->runIfDue(noon);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The user agent reads "Quillmere/<bundle build> (Linux; <system text>)", with the build, 99,
    // taken from Info.plist.
    const QString system = UpdateCheck::systemText(SystemRoot(folder.filePath(QStringLiteral("root"))));
    EXPECT_TRUE(system.startsWith(QStringLiteral("Linux ")));
    EXPECT_EQ(QString::fromUtf8(requests[0].headers.at("user-agent")),
              QStringLiteral("Quillmere/99 (Linux; ") + system + QLatin1Char(')'));
}

TEST(UpdateCheckUserAgent, TakesSeparatorsAndLineBreaksOutOfTheMachineName)
{
    struct Case {
        QString mac;
        QString expected;
    };
    // Semicolons and every kind of line break, including NEL, VT, FF and the Unicode line and
    // paragraph separators, are removed. A tab and a curly apostrophe are kept.
    const Case cases[] = {
        {QStringLiteral("MacBook Air"), QStringLiteral("Quillmere/412 (MacBook Air; macOS 14.5)")},
        {QStringLiteral("Mac;Book\r\nAir"), QStringLiteral("Quillmere/412 (MacBookAir; macOS 14.5)")},
        {QStringLiteral("A\u2028B\u0085C\vD\fE\u2029"), QStringLiteral("Quillmere/412 (ABCDE; macOS 14.5)")},
        {QStringLiteral("Ahmed’s\tMac"), QStringLiteral("Quillmere/412 (Ahmed’s\tMac; macOS 14.5)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateCheck::userAgent(QStringLiteral("412"), c.mac, QStringLiteral("macOS 14.5")), c.expected);
}

TEST(UpdateCheckUserAgent, NamesAMacsMajorAndMinorVersion)
{
    QTemporaryDir root;
    test::writeFile(root.filePath(QStringLiteral("System/Library/CoreServices/SystemVersion.plist")),
                    R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>ProductVersion</key><string>14.5.1</string></dict></plist>
)");
    // ProductVersion "14.5.1" is cut to its major and minor parts.
    EXPECT_EQ(UpdateCheck::systemText(SystemRoot(root.path())), QStringLiteral("macOS 14.5"));
}

TEST_F(UpdateCheckTest, SendsTheDailySignalOnlyWhenStartedAndSharing)
{
    struct Case {
        const char* name;
        bool started;
        bool sharing;
        int sent;
    };
    const Case cases[] = {
        {"started, sharing", true, true, 1},
        {"started, not sharing", true, false, 0},
        {"not started", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, assigned before check(), which hands it to the services.
        analytics = std::make_shared<test::FakeAnalyticsClient>();
        if (c.started)
            analytics->start({});
        test::saveSettings(container, c.sharing);
        // Cleared so that the check at noon is due in every case.
        store->database().execute(QStringLiteral("DELETE FROM meta"));
        check()->runIfDue(noon);
        check()->runIfDue(noon + 60); // not due: no second signal
        // QStringList(n, s) holds n copies of s: one signal, or none.
        EXPECT_EQ(analytics->names(), QStringList(c.sent, QStringLiteral("Agent.daily")));
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
