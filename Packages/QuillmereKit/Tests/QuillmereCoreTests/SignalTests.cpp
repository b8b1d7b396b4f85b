/*
 * Checks the fixed word and notification name of each Signal, and how post and observe use a
 * notification center. The first two tests use a fake center that records posted names and
 * cancelled tokens. The last test starts the SIGNAL_PROBE program on a private D-Bus session bus,
 * once to observe and once per post, and counts the observer's output lines to see which posts
 * crossed between programs.
 */
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Signal.h"

#include "Platform/Notify/DBusNotificationCenter.h"

#include "FakeNotificationCenter.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace quillmere;
using namespace std::chrono_literals;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Only whole lines equal to line are counted, so text that merely contains it does not count.
int countLines(const QByteArray& output, const QByteArray& line)
{
    int count = 0;
    for (const QByteArray& each : output.split('\n'))
        count += each == line ? 1 : 0;
    return count;
}

} // namespace

TEST(Signal, HasFixedWordsAndNames)
{
    struct Case {
        Signal signal;
        const char* word;
    };
    const Case cases[] = {
        {Signal::refresh, "refresh"},           {Signal::live, "live"},
        {Signal::settingsChanged, "settings-changed"}, {Signal::recorded, "recorded"},
        {Signal::reloadWidget, "reload-widget"}, {Signal::alerts, "alerts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(rawWord(c.signal), c.word);
        // Each name is the bundle identifier, a dot, then the word.
        EXPECT_EQ(notificationName(c.signal), Identity::bundleID + "." + c.word);
        EXPECT_EQ(signalFromWord(c.word), c.signal);
    }
    // Parsing is exact: camel case, capitals, empty text and a trailing space all give no signal.
    for (const char* word : {"settingsChanged", "REFRESH", "", "refresh "}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(signalFromWord(word), std::nullopt);
    }
}

TEST(Signal, ObservationCancelsItsRegistrationOnlyWhenItHasOne)
{
    test::FakeNotificationCenter center;
    post(Signal::recorded, center);
    EXPECT_EQ(center.posted, QStringList{"app.quillmere.Quillmere.recorded"});

    auto observation = observe(Signal::alerts, center, DispatchQueue::global(), [] {});
    // Seven is the token the fake center hands out for a registration it accepts.
    EXPECT_EQ(observation->token(), 7);
    observation.reset();
    EXPECT_EQ(center.cancelled, QList<int>{7});

    // With refuse set, observe still returns an observation, but one with no token.
    center.refuse = true;
    auto refused = observe(Signal::alerts, center, DispatchQueue::global(), [] {});
    EXPECT_EQ(refused->token(), std::nullopt);
    refused.reset();
    // Destroying the tokenless observation cancels nothing, so the list still holds only 7.
    EXPECT_EQ(center.cancelled, QList<int>{7});
}

TEST(Signal, CrossesBetweenProgramsUntilTheObservationEnds)
{
    // A bus of the test's own: other tests post the same signals on the
    // shared session bus at the same time.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    QProcess observer;
    observer.setProcessEnvironment(environment);
    QByteArray seen;
    QObject::connect(&observer, &QProcess::readyReadStandardOutput, [&] { seen += observer.readAllStandardOutput(); });
    observer.start(SIGNAL_PROBE, {"observe", "refresh"});
    // Posting before the observer prints ready could race its registration and lose the first
    // signal.
    ASSERT_TRUE(test::waitUntil([&] { return seen.contains("ready\n"); }, 10s)) << seen.toStdString();

    const auto postFromAnotherProgram = [&environment](const char* word) {
        QProcess poster;
        poster.setProcessEnvironment(environment);
        poster.start(SIGNAL_PROBE, {"post", word});
        EXPECT_TRUE(poster.waitForFinished(10000));
        EXPECT_EQ(poster.exitCode(), 0);
    };
    // A signal of another name is not this observation's business.
    postFromAnotherProgram("live");
    postFromAnotherProgram("refresh");
    EXPECT_TRUE(test::waitUntil([&] { return seen.contains("observed\n"); }, 10s));
    test::processEventsFor(300ms);
    // The extra 300 ms leaves room for any duplicate or stray delivery, so one line shows live was
    // ignored and refresh arrived once.
    EXPECT_EQ(countLines(seen, "observed"), 1);

    // The probe reads cancel from its stdin and answers cancelled once its observation ends; a
    // later refresh must add no line.
    observer.write("cancel\n");
    ASSERT_TRUE(test::waitUntil([&] { return seen.contains("cancelled\n"); }, 10s));
    postFromAnotherProgram("refresh");
    test::processEventsFor(500ms);
    EXPECT_EQ(countLines(seen, "observed"), 1);

    // Closing stdin lets the probe exit on its own.
    observer.closeWriteChannel();
    EXPECT_TRUE(observer.waitForFinished(10000));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
