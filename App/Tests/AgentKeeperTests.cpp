#include "AgentKeeper.h"

#include "Platform/LoginManager/LoginManager.h"
#include "QuillmereCore/SharedContainer.h"
#include "TestSupport/PrivateBus.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A boot clock that moves only when the test says, running each wait that
// falls due on the way.
class FakeClock final : public KeeperClock {
public:
    double now() override { return m_now; }
    void wait(double seconds, std::function<void()> done) override
    {
        m_deadline = m_now + seconds;
        m_done = std::move(done);
    }

    void advanceTo(double time)
    {
        for (;;) {
            // Answers the keeper queued for itself come first.
            QCoreApplication::sendPostedEvents();
            if (!m_done || m_deadline > time)
                break;
            m_now = m_deadline;
            std::exchange(m_done, {})();
        }
        m_now = std::max(m_now, time);
    }

private:
    double m_now = 0;
    double m_deadline = infinity;
    std::function<void()> m_done;
};

// One keeper, started at time 0 on a fake clock, with a fake snapshot age and
// a fake re-registration that note when they are used.
struct KeeperRun {
    enum class Answer { atOnce, held, fromAnotherThread };

    explicit KeeperRun(QDBusConnection systemBus = QDBusConnection(QStringLiteral("no bus")))
    {
        auto fake = std::make_unique<FakeClock>();
        clock = fake.get();
        keeper = std::make_unique<AgentKeeper>(
            [this] { return age(clock->now()); }, [this] { refreshes.push_back(clock->now()); },
            [this](std::function<void()> done) {
                reregistrations.push_back(clock->now());
                switch (answer) {
                case Answer::atOnce: done(); break;
                case Answer::held: heldDone = std::move(done); break;
                case Answer::fromAnotherThread: std::thread(std::move(done)).join(); break;
                }
            },
            std::move(fake), std::move(systemBus));
        keeper->start();
    }

    FakeClock* clock = nullptr;
    // The snapshot's age at a time on the clock.
    std::function<double(double)> age = [](double) { return infinity; };
    Answer answer = Answer::atOnce;
    std::function<void()> heldDone;
    std::vector<double> refreshes;
    std::vector<double> reregistrations;
    std::unique_ptr<AgentKeeper> keeper;
};

} // namespace

TEST(AgentKeeper, AStaleSnapshotGetsARefreshThenARegistration)
{
    // The fourth check, at 240 s, is the first with more than 180 s awake;
    // its second look comes at 260 s.
    struct Case {
        const char* name;
        double ageAtCheck;
        double ageAtSecondLook;
        std::vector<double> refreshes;
        std::vector<double> reregistrations;
        const char* logged;
    };
    const Case cases[] = {
        {"fresh: exactly 180 s", 180, 180, {}, {}, nullptr},
        {"dated ahead", -30, -30, {}, {}, nullptr},
        {"old, then a new snapshot during the wait", 180.5, 180, {240}, {}, nullptr},
        {"old and still old", 181, 200.9, {240}, {260}, "No reading for 200 s: registering the agent again"},
        {"no snapshot file", infinity, infinity, {240}, {260},
         "No snapshot file to date: registering the agent again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        KeeperRun run;
        run.age = [&c](double now) { return now < 260 ? c.ageAtCheck : c.ageAtSecondLook; };
        run.clock->advanceTo(279);
        EXPECT_EQ(run.refreshes, c.refreshes);
        EXPECT_EQ(run.reregistrations, c.reregistrations);
        const QStringList expected = c.logged
            ? QStringList {QStringLiteral("app.quillmere.Quillmere.app: ") + QString::fromLatin1(c.logged)}
            : QStringList {};
        EXPECT_EQ(log.messages().filter(QStringLiteral("registering")), expected);
    }
}

TEST(AgentKeeper, ASilentAgentIsAskedEveryMinuteAndRegisteredAtMostOnceIn600Seconds)
{
    // Each stale check waits 20 s for its second look, so they come 80 s apart:
    // 240, 320, … Re-registration at the first, then at the first second look
    // more than 600 s after that decision.
    std::vector<double> everyEighty;
    for (double check = 240; check < 1000; check += 80)
        everyEighty.push_back(check);

    struct Case {
        const char* name;
        KeeperRun::Answer answer;
        std::vector<double> refreshes;
        std::vector<double> reregistrations;
    };
    const Case cases[] = {
        {"answered at once", KeeperRun::Answer::atOnce, everyEighty, {260, 900}},
        {"answered from another thread", KeeperRun::Answer::fromAnotherThread, everyEighty, {260, 900}},
        // Answered at 300 s: checks from 360 s, second looks at 380, …, 860 s
        // (exactly 600 s after the decision: not enough), 940 s.
        {"answered 40 s late", KeeperRun::Answer::held, {240, 360, 440, 520, 600, 680, 760, 840, 920}, {260, 940}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeeperRun run;
        run.answer = c.answer;
        // A fresh launch: the checks at 60, 120 and 180 s do nothing, however old the file.
        run.clock->advanceTo(239);
        EXPECT_TRUE(run.refreshes.empty());
        run.clock->advanceTo(300);
        if (run.heldDone) {
            // Nothing more while the registration runs.
            EXPECT_EQ(run.refreshes, std::vector<double> {240});
            std::exchange(run.heldDone, {})();
            run.answer = KeeperRun::Answer::atOnce;
        }
        run.clock->advanceTo(999);
        EXPECT_EQ(run.refreshes, c.refreshes);
        EXPECT_EQ(run.reregistrations, c.reregistrations);
    }
}

namespace {

// Hears the login manager's signal beside the keeper, on the keeper's
// connection, so the test knows when the keeper has heard it too.
class SleepProbe : public QObject {
    Q_OBJECT
public:
    int heard = 0;
public slots:
    void prepareForSleep(bool) { ++heard; }
};

} // namespace

TEST(AgentKeeper, SleepStopsTheChecksUntilTheMachineIsAwakeLongEnough)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection manager = bus.connect();
    ASSERT_TRUE(manager.registerService(QString::fromLatin1(LoginManager::service)));
    QDBusConnection impostor = bus.connect();
    QDBusConnection systemBus = bus.connect();

    SleepProbe probe;
    ASSERT_TRUE(systemBus.connect(QString::fromLatin1(LoginManager::service), QString::fromLatin1(LoginManager::objectPath),
                                  QString::fromLatin1(LoginManager::interfaceName), QStringLiteral("PrepareForSleep"),
                                  &probe, SLOT(prepareForSleep(bool))));
    KeeperRun run(systemBus);
    const auto announce = [&](QDBusConnection& sender, bool starting) {
        auto signal = QDBusMessage::createSignal(QString::fromLatin1(LoginManager::objectPath),
                                                 QString::fromLatin1(LoginManager::interfaceName),
                                                 QStringLiteral("PrepareForSleep"));
        signal << starting;
        ASSERT_TRUE(sender.send(signal));
    };
    const auto heardFromManager = [&](bool starting) {
        const int before = probe.heard;
        announce(manager, starting);
        ASSERT_TRUE(test::waitUntil([&] { return probe.heard > before; }));
        // The keeper's delivery was queued beside the probe's.
        test::processEventsFor(std::chrono::milliseconds(50));
    };

    run.clock->advanceTo(230);
    heardFromManager(true);
    // Asleep: no check acts, however old the file; and only the login manager
    // wakes the keeper (else the check of 600 s would act).
    announce(impostor, false);
    test::processEventsFor(std::chrono::milliseconds(300));
    run.clock->advanceTo(660);
    EXPECT_TRUE(run.refreshes.empty());

    heardFromManager(false);
    // Awake exactly 180 s at the check of 840 s: not enough.
    run.clock->advanceTo(899);
    EXPECT_TRUE(run.refreshes.empty());
    run.clock->advanceTo(910);
    EXPECT_EQ(run.refreshes, std::vector<double> {900});

    // Sleep during the 20-s wait calls the registration off.
    heardFromManager(true);
    run.clock->advanceTo(1500);
    EXPECT_TRUE(run.reregistrations.empty());
    EXPECT_EQ(run.refreshes, std::vector<double> {900});

    // After the wake, checks at 1520, 1580 and 1640 s are too early; 1700 s acts.
    heardFromManager(false);
    run.clock->advanceTo(1719);
    EXPECT_EQ(run.refreshes, (std::vector<double> {900, 1700}));
    EXPECT_TRUE(run.reregistrations.empty());
    run.clock->advanceTo(1720);
    EXPECT_EQ(run.reregistrations, std::vector<double> {1720});
}

TEST(AgentKeeper, TheSnapshotsAgeIsTheTimeSinceItsFileChanged)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.path());
    double now = 1'700'000'200.5;
    const auto age = AgentKeeper::snapshotAge(container, [&] { return now; });

    EXPECT_EQ(age(), infinity);
    test::writeFile(container.widgetSnapshot(), "{}");
    QFile file(container.widgetSnapshot());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_DOUBLE_EQ(age(), 200.5);
    // A date ahead of the clock gives a negative age.
    now = 1'699'999'990;
    EXPECT_DOUBLE_EQ(age(), -10);
    // Removed again: no date, no finite age.
    ASSERT_TRUE(QFile::remove(container.widgetSnapshot()));
    EXPECT_EQ(age(), infinity);
}

TEST(AgentKeeper, TheBootClocksWaitEndsOnTimeAndANewOneReplacesIt)
{
    const auto clock = bootKeeperClock();
    const double start = clock->now();
    int replaced = 0;
    double endedAt = 0;
    clock->wait(30, [&] { ++replaced; });
    clock->wait(0.05, [&] { endedAt = clock->now(); });
    ASSERT_TRUE(test::waitUntil([&] { return endedAt > 0; }));
    EXPECT_GE(endedAt - start, 0.05);
    EXPECT_EQ(replaced, 0);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace

#include "AgentKeeperTests.moc"
