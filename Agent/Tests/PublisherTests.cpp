/*
 * Tests how Publisher turns a recorder step into the widget snapshot file, the posted signals and
 * the queued alert files, and how currentReading maps a step's figures into a reading. The fixture
 * gives each test a temporary shared container, an in-memory battery store, a workspace whose
 * running applications it sets, a notification center that records every signal with the outbox
 * file count at that moment, and a charge limit that counts its reads. Helpers build a fully known
 * charging step, an on-battery step and a step with three health changes. Each call to publisher()
 * builds a new Publisher that reads the fixture's now and the Berlin zone.
 */
#include "Publisher.h"

#include "FakeWorkspace.h"

#include "Platform/Notify/NotificationCenter.h"
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Settings.h"
#include "QuillmereCoreTests/LogCapture.h"
#include "QuillmereHardware/ChargeLimitSource.h"
#include "QuillmereReports/LocalTime.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/Database.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

constexpr std::int64_t hour = 3600;
constexpr std::int64_t monday = 1705276800; // 2024-01-15 00:00 UTC, 01:00 in Berlin
constexpr std::int64_t morning = monday + 30 * hour; // Tuesday, 07:00 in Berlin
// Local times fall in Berlin, an hour ahead of UTC in January; for example, morning + 600 formats
// as 2024-01-16T07:10:00+01:00.
const QTimeZone berlin("Europe/Berlin");

// Keeps every signal posted through it, with the number of alert files in the
// outbox at that moment, as "<word> <files>".
class WatchingCenter final : public NotificationCenter {
public:
    explicit WatchingCenter(SharedContainer container)
        : m_container(std::move(container))
    {
    }
    NotifyStatus post(const QString& name) override
    {
        // The posted name is the bundle ID, then one character, then the word; mid skips both,
        // leaving for example "recorded".
        const QString word = name.mid(Identity::bundleID.size() + 1);
        events.append(word + QLatin1Char(' ') + QString::number(outboxFiles()));
        // The snapshot file is loaded while "recorded" is being posted, so a test can see that the
        // file was already written when the signal went out.
        if (word == QLatin1String("recorded"))
            announced.push_back(WidgetSnapshotFile::load(m_container));
        return NotifyStatus::ok;
    }
    // Registration, state and cancel calls all report failure or an invalid token; only post
    // succeeds through this center.
    NotifyStatus registerDispatch(const QString&, int&, DispatchQueue, Handler) override { return NotifyStatus::failed; }
    NotifyStatus registerCheck(const QString&, int&) override { return NotifyStatus::failed; }
    NotifyStatus getState(int, std::uint64_t&) override { return NotifyStatus::invalidToken; }
    NotifyStatus cancel(int) override { return NotifyStatus::invalidToken; }

    // Counts only the files directly in the outbox folder; a missing folder counts as 0.
    qsizetype outboxFiles() const { return QDir(m_container.alertOutbox()).entryList(QDir::Files).size(); }

    QStringList events;
    std::vector<std::optional<WidgetSnapshot>> announced; // the file as "recorded" found it

private:
    SharedContainer m_container;
};

class FakeChargeLimit final : public ChargeLimitSource {
public:
    ChargeLimit read() const override
    {
        // read is const, so the counter is mutable; tests check how many times the limit is read
        // per snapshot.
        ++reads;
        return limit;
    }
    // The limit starts as available at 80 %, which the expected snapshots copy into chargeLimit
    // and chargeLimitAvailable.
    ChargeLimit limit {true, 80};
    mutable int reads = 0;
};

// One adapter with every figure set, including a signature that the settings can map to a
// nickname.
PowerSource adapter()
{
    PowerSource power;
    power.name = QStringLiteral("96W USB-C Power Adapter");
    power.maker = QStringLiteral("Apple Inc.");
    power.kind = QStringLiteral("USB-C");
    power.watts = 96;
    power.voltageMV = 20'500;
    power.currentMA = 4'700;
    power.offeredVoltagesMV = {5'000, 9'000, 15'000, 20'500};
    power.inputMilliwatts = 45'200;
    power.inputMV = 20'100;
    power.port = PowerSource::Port {QStringLiteral("USB-C"), 1, QStringLiteral("USB-PD"), 3};
    power.signature = QStringLiteral("7|0|96|96W USB-C Power Adapter|20500x4700");
    return power;
}

// Charging on the adapter at 64 %, every figure known.
Recorder::Outcome chargingStep(std::int64_t ts = morning + 600)
{
    Recorder::Outcome step;
    step.ts = ts;
    BatteryReading& battery = step.battery;
    battery.chargePercent = 64;
    battery.isCharging = true;
    battery.isPluggedIn = true;
    battery.cycleCount = 143;
    battery.designCycleCount = 1000;
    battery.remainingMAh = 3655;
    battery.fullChargeMAh = 5711;
    battery.nominalMAh = 5760;
    battery.designMAh = 6249;
    battery.voltageMV = 11'620;
    battery.amperageMA = 1'180;
    battery.systemMilliwatts = 9'100;
    battery.notChargingReason = 0;
    battery.thermallyLimitedSeconds = 12;
    battery.temperature = 30.5;
    battery.power = adapter();
    step.mode = PowerMode::charging;
    // Health 91, 143 cycles and condition Normal; these are the health and cycles the expected
    // reading carries.
    step.healthCheck = HealthCheck {ts, 91, 143, QStringLiteral("Normal")};
    step.temperatures = {30.5, 47.3, 35.0};
    step.thermal = ThermalPressure::moderate;
    return step;
}

// On battery at charge %, no health check.
Recorder::Outcome batteryStep(std::int64_t charge, std::int64_t ts = morning + 600)
{
    Recorder::Outcome step;
    step.ts = ts;
    step.battery.chargePercent = charge;
    step.battery.cycleCount = 302;
    step.mode = PowerMode::onBattery;
    return step;
}

// A step whose health check differs from the one before in health, cycles
// and condition: three alerts.
Recorder::Outcome threeAlertStep(std::int64_t ts = morning + 600)
{
    Recorder::Outcome step = batteryStep(64, ts);
    // The check before is a day older, at health 87, 301 cycles and Normal; the new one is at 86,
    // 302 and Service Recommended, so all three values differ.
    step.previousHealthCheck = HealthCheck {ts - 86'400, 87, 301, QStringLiteral("Normal")};
    step.healthCheck = HealthCheck {ts, 86, 302, QStringLiteral("Service Recommended")};
    return step;
}

class PublisherTest : public ::testing::Test {
protected:
    PublisherTest()
    {
        // With the app listed as running, alerts go out as an "alerts" signal; the test that wants
        // the app closed clears this list.
        workspace->running = {Identity::bundleID};
        // Every test starts with an English settings file already on disk.
        writeSettings(settings);
    }

    std::unique_ptr<Publisher> publisher()
    {
        // The messenger gets the agent's executable path inside the bundle; the launch test
        // expects the bundle path /Applications/Quillmere.app.
        const AppMessenger messenger(QStringLiteral("/Applications/Quillmere.app/Contents/MacOS/QuillmereAgent"),
                                     workspace, center);
        // now and the zone are lambdas that read the fixture, so a test can move now between
        // publishes on the same Publisher.
        return std::make_unique<Publisher>(store, container, messenger, chargeLimit, center,
                                           [this] { return now; }, [] { return berlin; });
    }

    void writeSettings(const Settings& value)
    {
        test::writeFile(container.settings(), QByteArray::fromStdString(nlohmann::json(value).dump()));
    }

    // Sessions of last night: on battery until 23:00 in Berlin at 84 %, asleep,
    // awake again at 07:00 at 78 %.
    void lastNight()
    {
        // The evening session opens at monday + 19 h, which is 20:00 in Berlin, at 95 %; three
        // hours later it ends at 23:00 at 84 %.
        SessionRecord evening = SessionRecord::opening(monday + 19 * hour, PowerMode::onBattery, false, 95, 4600);
        evening.last = evening.start + 3 * hour;
        evening.end = evening.last;
        evening.endCharge = 84;
        evening.endMAh = 4150;
        store->saveSession(evening);
        // The next session opens at morning, 07:00 in Berlin, at 78 %; the gap between the two
        // sessions is the night.
        store->saveSession(SessionRecord::opening(morning, PowerMode::onBattery, false, 78, 3900));
    }

    std::optional<WidgetSnapshot> published() { return WidgetSnapshotFile::load(container); }

    QTemporaryDir folder;
    SharedContainer container {folder.filePath(QStringLiteral("group.app.quillmere"))};
    std::shared_ptr<BatteryStore> store =
        std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    std::shared_ptr<WatchingCenter> center = std::make_shared<WatchingCenter>(container);
    std::shared_ptr<FakeChargeLimit> chargeLimit = std::make_shared<FakeChargeLimit>();
    Settings settings {Language::english};
    // now is one second after the default step time of morning + 600.
    double now = double(morning + 601);
};

} // namespace

TEST(CurrentReadingOfAStep, TakesEachFigureFromTheStep)
{
    const LocalTime time(berlin);
    const std::map<QString, QString> names {{adapter().signature, QStringLiteral("Desk charger")}};

    // Health and cycles come from the health check and the nickname from names; the temperatures
    // are expected in a different order from the one the step lists them in.
    CurrentReading expected(morning + 600, QStringLiteral("2024-01-16T07:10:00+01:00"), 91, 143,
                            QStringLiteral("Normal"), 64, true, false, true,
                            CurrentReading::Charger {QStringLiteral("96W USB-C Power Adapter"),
                                                     QStringLiteral("Apple Inc."),
                                                     QStringLiteral("USB-C"),
                                                     20'500,
                                                     4'700,
                                                     96,
                                                     {5'000, 9'000, 15'000, 20'500},
                                                     45'200,
                                                     20'100,
                                                     QStringLiteral("USB-C"),
                                                     1,
                                                     QStringLiteral("USB-PD"),
                                                     3,
                                                     adapter().signature,
                                                     QStringLiteral("Desk charger")},
                            {47.3, 30.5, 35.0});
    expected.remainingMAh = 3655;
    expected.fullMAh = 5711;
    expected.nominalMAh = 5760;
    expected.designMAh = 6249;
    expected.voltageMV = 11'620;
    expected.amperageMA = 1'180;
    expected.batteryMW = 13'712; // 11.62 V × 1.18 A, rounded
    expected.systemMW = 9'100;
    expected.notChargingReason = 0;
    // ThermalPressure::moderate gives 1, and the sleeping case below gives 4.
    expected.thermal = 1;
    expected.thermalLimitedS = 12;
    expected.designCycles = 1000;
    const CurrentReading reading = currentReading(chargingStep(), time, names);
    EXPECT_EQ(reading, expected);
    EXPECT_EQ(reading.adapter, QStringLiteral("96W USB-C Power Adapter"));
    EXPECT_EQ(reading.watts, QStringLiteral("96"));
    // currentReading itself leaves both charge limit fields empty; only the published snapshot
    // fills them.
    EXPECT_EQ(reading.chargeLimit, std::nullopt);
    EXPECT_EQ(reading.chargeLimitAvailable, std::nullopt);

    struct Case {
        const char* name;
        std::function<void(Recorder::Outcome&)> change;
        std::function<void(const CurrentReading&)> check;
    };
    // Each case changes one thing in the charging step and checks only the fields that change with
    // it.
    const Case cases[] = {
        {"unplugged while the reading still names the adapter",
         [](Recorder::Outcome& step) { step.battery.isPluggedIn = false; },
         [](const CurrentReading& r) {
             // Once unplugged, the adapter that the battery still names is dropped from source,
             // adapter and watts.
             EXPECT_EQ(r.source, std::nullopt);
             EXPECT_EQ(r.adapter, QString());
             EXPECT_EQ(r.watts, QString());
         }},
        {"a charger without a nickname", [](Recorder::Outcome& step) { step.battery.power->signature = "other"; },
         [](const CurrentReading& r) { EXPECT_EQ(r.source->nickname, QString()); }},
        {"a charger without a wattage", [](Recorder::Outcome& step) { step.battery.power->watts = std::nullopt; },
         [](const CurrentReading& r) {
             EXPECT_EQ(r.adapter, QStringLiteral("96W USB-C Power Adapter"));
             EXPECT_EQ(r.watts, QString());
         }},
        {"a charger without a port",
         [](Recorder::Outcome& step) { step.battery.power->port = std::nullopt; },
         [](const CurrentReading& r) {
             EXPECT_EQ(r.source->port, std::nullopt);
             EXPECT_EQ(r.source->portNumber, std::nullopt);
             EXPECT_EQ(r.source->protocol, std::nullopt);
             EXPECT_EQ(r.source->pdRevision, std::nullopt);
         }},
        {"no health check: the battery's own health, no condition",
         [](Recorder::Outcome& step) { step.healthCheck = std::nullopt; },
         [](const CurrentReading& r) {
             EXPECT_EQ(r.health, 92); // 5760 of 6249 mAh
             EXPECT_EQ(r.condition, QString());
         }},
        {"no health check and no capacities",
         [](Recorder::Outcome& step) {
             step.healthCheck = std::nullopt;
             step.battery.nominalMAh = step.battery.fullChargeMAh = step.battery.designMAh = std::nullopt;
         },
         [](const CurrentReading& r) { EXPECT_EQ(r.health, 0); }},
        {"figures the battery does not give stay absent",
         [](Recorder::Outcome& step) {
             step.battery.voltageMV = std::nullopt;
             step.battery.systemMilliwatts = std::nullopt;
             step.battery.designCycleCount = std::nullopt;
             step.thermal = std::nullopt;
             step.temperatures = {};
         },
         [](const CurrentReading& r) {
             EXPECT_EQ(r.voltageMV, std::nullopt);
             // batteryMW is absent once the voltage is, because it is derived from voltage ×
             // amperage.
             EXPECT_EQ(r.batteryMW, std::nullopt);
             EXPECT_EQ(r.systemMW, std::nullopt);
             EXPECT_EQ(r.designCycles, std::nullopt);
             EXPECT_EQ(r.thermal, std::nullopt);
             EXPECT_EQ(r.temps, CurrentReading::Temperatures {});
         }},
        {"the deepest thermal level", [](Recorder::Outcome& step) { step.thermal = ThermalPressure::sleeping; },
         [](const CurrentReading& r) { EXPECT_EQ(r.thermal, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder::Outcome step = chargingStep();
        c.change(step);
        c.check(currentReading(step, time, names));
    }
}

TEST_F(PublisherTest, WritesTheSnapshotCompactWithTheChargeLimitOfTheMoment)
{
    settings.nameCharger(adapter().signature, QStringLiteral("Desk charger"));
    writeSettings(settings);
    auto agent = publisher();
    agent->publish(chargingStep());
    const auto first = published();
    ASSERT_TRUE(first.has_value());
    CurrentReading expected = currentReading(chargingStep(), LocalTime(berlin), settings.chargerNames());
    // The charge limit source's 80 %, available, appears only in the published snapshot, so it is
    // added to the expected reading here.
    expected.chargeLimit = 80;
    expected.chargeLimitAvailable = true;
    EXPECT_EQ(first->current, expected);
    EXPECT_EQ(first->staleAfter, 150);
    // The file holds the compact dump of the snapshot as ordered JSON, with no indentation.
    EXPECT_EQ(test::readFile(container.widgetSnapshot()).toStdString(), nlohmann::ordered_json(*first).dump());

    // The limit is read again for every snapshot.
    chargeLimit->limit = ChargeLimit::unavailable;
    agent->publish(chargingStep(morning + 660));
    // Two publishes give two reads of the charge limit.
    EXPECT_EQ(chargeLimit->reads, 2);
    EXPECT_EQ(published()->current.chargeLimit, std::nullopt);
    EXPECT_EQ(published()->current.chargeLimitAvailable, false);

    // The language and nicknames come from the settings file of the moment.
    settings.language = Language::arabic;
    settings.nameCharger(adapter().signature, QStringLiteral("Travel"));
    writeSettings(settings);
    agent->publish(chargingStep(morning + 720));
    EXPECT_EQ(published()->language, Language::arabic);
    EXPECT_EQ(published()->current.source->nickname, QStringLiteral("Travel"));
}

TEST_F(PublisherTest, AnOrdinaryStepAnnouncesTheSnapshotThenTheAlertsOnce)
{
    auto agent = publisher();
    agent->publish(threeAlertStep());
    // "recorded" finds the new snapshot; "alerts" follows all three files.
    EXPECT_EQ(center->events, QStringList({"recorded 0", "reload-widget 0", "alerts 3"}));
    ASSERT_EQ(center->announced.size(), 1u);
    ASSERT_TRUE(center->announced[0].has_value());
    EXPECT_EQ(center->announced[0]->current.ts, morning + 600);
    std::vector<QString> titles;
    for (const Alert& alert : AlertOutbox(container).take())
        titles.push_back(alert.title);
    // The alert files come out in the order health, cycle count, condition.
    EXPECT_EQ(titles, (std::vector<QString> {"Battery health changed", "Battery cycle 302", "Battery condition changed"}));

    // A minute later nothing changed: the widget keeps its timeline, and a
    // step without alerts sends no "alerts".
    center->events.clear();
    now += 60;
    Recorder::Outcome same = threeAlertStep(morning + 660);
    // Making the previous check equal to the new one removes all three differences, so no alert is
    // due.
    same.previousHealthCheck = same.healthCheck;
    agent->publish(same);
    // "reload-widget" went out with the first step but does not go out here.
    EXPECT_EQ(center->events, QStringList({"recorded 0"}));
    EXPECT_EQ(center->outboxFiles(), 0);
}

TEST_F(PublisherTest, AClosedApplicationIsStartedToDeliver)
{
    workspace->running.clear();
    publisher()->publish(threeAlertStep());
    EXPECT_EQ(center->events, QStringList({"recorded 0"}));
    const test::FakeWorkspace::Launch deliver {QStringLiteral("/Applications/Quillmere.app"), {"--deliver"}};
    // Both launches open the bundle with --deliver, and the three alert files stay in the outbox
    // for the started app to take.
    EXPECT_EQ(workspace->launches, (std::vector {deliver, deliver}));
    EXPECT_EQ(center->outboxFiles(), 3);
}

TEST_F(PublisherTest, ADarkWakeOnlyRewritesTheSnapshot)
{
    lastNight();
    settings.nightAlertDaily = true;
    writeSettings(settings);
    auto agent = publisher();
    Recorder::Outcome step = threeAlertStep();
    // Charge at 5 % and a new session with daily night alerts would each raise an alert; the dark
    // wake must hold back both.
    step.battery.chargePercent = 5; // low too
    step.darkWake = true;
    step.startedSession = true;
    agent->publish(step);
    agent->refresh(step);
    // Both publish and refresh send only "recorded"; the outbox folder is never created, and
    // neither marker is stored.
    EXPECT_EQ(center->events, QStringList({"recorded 0", "recorded 0"}));
    EXPECT_FALSE(QFileInfo::exists(container.alertOutbox()));
    EXPECT_EQ(store->meta(MetaKey::lowBatteryAlert), std::nullopt);
    EXPECT_EQ(store->meta(MetaKey::nightReported), std::nullopt);
    EXPECT_EQ(published()->current.charge, 5);

    // Awake again, the same step is announced and alerted in full.
    step.darkWake = false;
    agent->publish(step);
    // Four alerts: the three health changes plus one that the dark wake held back.
    EXPECT_EQ(center->events.mid(2), QStringList({"recorded 0", "reload-widget 0", "alerts 4"}));
}

TEST_F(PublisherTest, AnOutboxThatCannotBeWrittenHoldsBackTheSignalAndTheMarkers)
{
    auto agent = publisher();
    Recorder::Outcome step = threeAlertStep();
    step.battery.chargePercent = 10; // a low spell begins
    // A plain file at the outbox path makes writing the alert files fail.
    test::writeFile(container.alertOutbox(), "in the way");
    test::LogCapture log;
    agent->publish(step);
    // The snapshot and the widget reload still go out; "alerts" does not, and the low battery
    // marker stays unset, so the alert is not lost.
    EXPECT_EQ(center->events, QStringList({"recorded 0", "reload-widget 0"}));
    EXPECT_EQ(store->meta(MetaKey::lowBatteryAlert), std::nullopt);
    // The failure is logged once, under the agent's category.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith("app.quillmere.Quillmere.agent: Publishing the reading failed: "))
        << log.messages()[0].toStdString();

    // Once the outbox can be written, the next step raises the low battery again.
    ASSERT_TRUE(QFile::remove(container.alertOutbox()));
    center->events.clear();
    now += 60;
    Recorder::Outcome next = batteryStep(10, morning + 660);
    agent->publish(next);
    // The marker was never set, so a charge still at 10 % raises the low battery alert again, and
    // the marker then reads "1".
    EXPECT_EQ(center->events, QStringList({"recorded 0", "alerts 1"}));
    EXPECT_EQ(store->meta(MetaKey::lowBatteryAlert), QStringLiteral("1"));
}

TEST_F(PublisherTest, ASnapshotThatCannotBeWrittenAnnouncesNothing)
{
    // A folder sits where the snapshot file goes, so the snapshot write fails.
    AtomicFile::makeFolder(container.widgetSnapshot()); // a folder in its place
    test::LogCapture log;
    publisher()->publish(threeAlertStep());
    // Nothing is signalled, and no alert files are written either.
    EXPECT_TRUE(center->events.isEmpty());
    EXPECT_EQ(center->outboxFiles(), 0);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].contains("Publishing the reading failed: ")) << log.messages()[0].toStdString();
}

TEST_F(PublisherTest, ReportsLastNightOncePerNightAcrossRestarts)
{
    lastNight();
    settings.nightAlertDaily = true; // whatever the verdict
    writeSettings(settings);

    Recorder::Outcome step = batteryStep(77, morning + 600);
    step.startedSession = true;
    // A refresh with startedSession set writes the snapshot and reports the night.
    publisher()->refresh(step);
    EXPECT_EQ(center->events, QStringList({"recorded 0", "alerts 1"}));
    ASSERT_TRUE(published()->night.has_value());
    // The reported night ends at morning, when the second session began.
    EXPECT_EQ(published()->night->toTs, morning);
    // The marker keeps the night's end time as a decimal string in the store, so a new Publisher
    // still sees it.
    EXPECT_EQ(store->meta(MetaKey::nightReported), QString::number(morning));
    EXPECT_EQ(AlertOutbox(container).take().size(), 1u);

    // A new agent process, a sweep of apps later: the night stays reported.
    center->events.clear();
    step.ts += 600;
    step.startedSession = false;
    step.sampledApps = true;
    // This is a new Publisher, as after a restart; since the marker is already set, the sweep's
    // refresh sends no second alert.
    publisher()->refresh(step);
    EXPECT_EQ(center->events, QStringList({"recorded 0"}));
}

TEST_F(PublisherTest, AStoredNightTimeCountsOnlyAsADecimalNumber)
{
    lastNight();
    settings.nightAlertDaily = true;
    writeSettings(settings);
    const QString night = QString::number(morning);
    struct Case {
        const char* name;
        QString stored;
        bool alerts;
    };
    // Only a plain decimal, with an optional +, at or after this night counts as already reported;
    // a negative value, a space, a fraction, a doubled sign, text, or a number beyond 64 bits all
    // let the night be alerted.
    const Case cases[] = {
        {"this night", night, false},
        {"with a plus sign", "+" + night, false},
        {"a later night", QString::number(morning + 1), false},
        {"an earlier night", "-" + night, true},
        {"not a number", QStringLiteral("last night"), true},
        {"with a space", " " + night, true},
        {"with a fraction", night + ".0", true},
        {"two signs", "+-" + night, true},
        {"beyond 64 bits", QStringLiteral("99999999999999999999"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store->setMeta(MetaKey::nightReported, c.stored);
        center->events.clear();
        Recorder::Outcome step = batteryStep(77, morning + 600);
        step.startedSession = true;
        publisher()->refresh(step);
        EXPECT_EQ(center->events.contains("alerts 1"), c.alerts) << center->events.join(", ").toStdString();
        // Empties the outbox between cases, so each case starts clean.
        AlertOutbox(container).take();
    }
}

TEST_F(PublisherTest, RefreshWritesOnlyAfterANewSessionOrAnAppSweep)
{
    auto agent = publisher();
    // This is a plain step with no new session and no sweep: refresh writes nothing and does not
    // even read the charge limit.
    agent->refresh(batteryStep(70));
    EXPECT_TRUE(center->events.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(container.widgetSnapshot()));
    EXPECT_EQ(chargeLimit->reads, 0);

    Recorder::Outcome swept = batteryStep(70);
    swept.sampledApps = true;
    agent->refresh(swept);
    EXPECT_EQ(center->events, QStringList({"recorded 0"}));
}

TEST_F(PublisherTest, TheRefreshAfterASweepShowsTheSweepsAppsAndTheHistoryOfTheMoment)
{
    auto agent = publisher();
    // Builds the snapshot the refresh should write from the store as it stands, with the fixture's
    // 80 % charge limit.
    const auto fullSnapshot = [&](const Recorder::Outcome& step) {
        CurrentReading current = currentReading(step, LocalTime(berlin), settings.chargerNames());
        current.chargeLimit = 80;
        current.chargeLimitAvailable = true;
        return nlohmann::ordered_json(Reports::widgetSnapshot(store, berlin, current, settings.language));
    };
    struct Case {
        const char* name;
        std::int64_t ts;
        const char* app;
        // The step read the power log, which rewrote last night.
        bool powerLogRead;
    };
    const Case cases[] = {
        {"only the sweep is new", morning + 600, "Editor", false},
        {"the power log brought last night", morning + 660, "Browser", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step is published first, and the night and the sweep are stored after it, so only
        // the refresh can show them.
        agent->publish(batteryStep(70, c.ts));
        if (c.powerLogRead) {
            lastNight();
            // Setting powerLogReadAt to the step's time records that this step read the power log.
            store->setMeta(MetaKey::powerLogReadAt, QString::number(c.ts));
        }
        store->saveSweep(AppSweep {.ts = c.ts, .apps = {AppUsage {.app = c.app, .cpu = 30, .energy = 40, .gpu = 0}}});
        Recorder::Outcome swept = batteryStep(70, c.ts);
        swept.sampledApps = true;
        agent->refresh(swept);

        const auto snapshot = published();
        ASSERT_TRUE(snapshot.has_value());
        ASSERT_TRUE(snapshot->topApps.has_value());
        ASSERT_EQ(snapshot->topApps->size(), 1u);
        EXPECT_EQ(snapshot->topApps->front().app, QString::fromLatin1(c.app));
        EXPECT_EQ(snapshot->night.has_value(), c.powerLogRead);
        // The whole file equals a snapshot built fresh from the store, so the refresh used the
        // history of that moment.
        EXPECT_EQ(nlohmann::ordered_json(*snapshot), fullSnapshot(swept));
    }
}

TEST_F(PublisherTest, AnUnchangedSnapshotIsWrittenAgainOnlyOnceItsFileWasTouched)
{
    auto agent = publisher();
    Recorder::Outcome step = batteryStep(70);
    step.startedSession = true;
    agent->publish(step);
    const QString path = container.widgetSnapshot();
    const QByteArray written = test::readFile(path);
    // A whole write puts a new file in place, under a new inode.
    const auto inode = [&] {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    const ino_t first = inode();

    // The refresh after the step: nothing it is made from has changed.
    agent->refresh(step);
    // The inode is unchanged: the refresh found the same bytes and left the file alone.
    EXPECT_EQ(inode(), first);
    // The refresh still signals "recorded", even though it wrote nothing.
    EXPECT_EQ(center->events, QStringList({"recorded 0", "reload-widget 0", "recorded 0"}));

    // Removed or changed by someone else, it is written again as it was.
    for (const QByteArray& other : {QByteArray(), QByteArray("{}")}) {
        SCOPED_TRACE(other.isNull() ? "removed" : "changed");
        if (other.isNull())
            ASSERT_TRUE(QFile::remove(path));
        else
            test::writeFile(path, other);
        agent->refresh(step);
        // Either way, the refresh restores the exact bytes that were first written.
        EXPECT_EQ(test::readFile(path), written);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
