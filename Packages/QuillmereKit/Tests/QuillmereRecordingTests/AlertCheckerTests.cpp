/*
 * Tests AlertChecker, which turns one recorder step plus stored readings and app sweeps into a
 * list of alerts. alerts() only reports the alerts and the markers they would set; markDelivered()
 * writes those markers to the store, and the next step reads them back, so a caller has to deliver
 * before marking. The fixture shares one in-memory BatteryStore between itself and the checker, so
 * the readings and sweeps it saves are what the checker queries. Separate tests cover the health
 * and cycle comparison, the low-battery spell, the high-draw window, app ranking, hours left, the
 * cooldown and the usual weekly draw.
 */
#include "QuillmereRecording/AlertChecker.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// A fixed timestamp in seconds; every reading, sweep and marker below is placed relative to it.
constexpr std::int64_t now = 1'800'000'000;

class AlertCheckerTest : public ::testing::Test {
protected:
    // Each test gets a fresh ":memory:" database, and the checker holds the same shared store, so
    // anything the test saves is visible to it.
    AlertCheckerTest()
        : store(std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:"))))
        , checker(store)
    {
    }

    void reading(std::int64_t ts, std::optional<std::int64_t> milliwatts, PowerMode mode = PowerMode::onBattery,
                 bool darkWake = false)
    {
        ReadingRecord record {ts, 50, mode, darkWake};
        record.systemMilliwatts = milliwatts;
        store->saveReading(record);
    }

    // Five readings over the last four minutes at the given draw.
    void steadyDraw(std::int64_t milliwatts, std::int64_t at = now)
    {
        // Five readings, at -240, -180, -120, -60 and 0 seconds from at, which span exactly the
        // four minutes the window needs.
        for (std::int64_t ts = at - 240; ts <= at; ts += 60)
            reading(ts, milliwatts);
    }

    // count readings of the week before `now`, all at milliwatts.
    void usualWeek(std::int64_t milliwatts, int count = 30)
    {
        // Readings start one day before now and go back in 10-minute steps; 30 of them reach about
        // 29 hours back, inside the week and outside its most recent ten minutes.
        for (int index = 0; index < count; ++index)
            reading(now - 86'400 - index * 600, milliwatts);
    }

    void sweep(std::int64_t ts, std::vector<std::pair<const char*, double>> energies)
    {
        AppSweep apps {ts};
        for (const auto& [app, energy] : energies)
            apps.apps.push_back({QString::fromUtf8(app), 5, energy, 0});
        store->saveSweep(apps);
    }

    static Recorder::Outcome outcome(std::int64_t charge, PowerMode mode = PowerMode::onBattery, std::int64_t ts = now)
    {
        Recorder::Outcome step;
        step.ts = ts;
        step.battery.chargePercent = charge;
        // Any mode other than onBattery counts as plugged in.
        step.battery.isPluggedIn = mode != PowerMode::onBattery;
        step.mode = mode;
        return step;
    }

    // The titles of one step's alerts, with the markers stored as a caller
    // does once the alerts are delivered.
    QStringList deliver(const Recorder::Outcome& step)
    {
        // Computing the check writes nothing; the store changes only when markDelivered runs.
        const AlertChecker::Check check = checker.alerts(step, settings);
        // Marks right away, as a caller does after a successful delivery; tests that skip this
        // leave the markers as they were.
        checker.markDelivered(check.markers);
        return titles(check);
    }

    static QStringList titles(const AlertChecker::Check& check)
    {
        QStringList list;
        for (const Alert& alert : check.alerts)
            list << alert.title;
        return list;
    }

    std::optional<QString> lowMarker() { return store->meta(MetaKey::lowBatteryAlert); }
    std::optional<QString> drawMarker() { return store->meta(MetaKey::highDrawAlertAt); }

    std::shared_ptr<BatteryStore> store;
    AlertChecker checker;
    // English settings, so the alert titles match the English strings below.
    Settings settings {Language::english};
};

const QString lowTitle = QStringLiteral("Battery low");
const QString drawTitle = QStringLiteral("Battery draining fast");

// Health checks.

struct HealthCase {
    const char* name;
    std::optional<HealthCheck> previous;
    HealthCheck current;
    bool healthAlerts;
    bool cycleAlerts;
    QStringList titles;
};

class AlertCheckerHealthTest : public AlertCheckerTest, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(AlertCheckerHealthTest, ComparesWithThePreviousCheck)
{
    const HealthCase& c = GetParam();
    settings.healthAlerts = c.healthAlerts;
    settings.cycleAlerts = c.cycleAlerts;
    Recorder::Outcome step = outcome(80);
    // With no previous check, no health alert is raised whatever the current check says.
    step.previousHealthCheck = c.previous;
    step.healthCheck = c.current;
    EXPECT_EQ(titles(checker.alerts(step, settings)), c.titles);
}

// Every field differs between these two: 87 becomes 86, 301 becomes 302, and "Normal" becomes
// "Service Recommended".
const HealthCheck normal {now - 86'400, 87, 301, QStringLiteral("Normal")};
const HealthCheck everyChange {now, 86, 302, QStringLiteral("Service Recommended")};

// The health switch governs both the health and the condition alerts, and the cycle switch governs
// the cycle alert; the alerts come in that order, and conditions are compared case-sensitively, so
// "normal" counts as a change from "Normal".
INSTANTIATE_TEST_SUITE_P(
    , AlertCheckerHealthTest,
    ::testing::Values(
        HealthCase {"NoPreviousCheck", std::nullopt, everyChange, true, true, {}},
        HealthCase {"Unchanged", normal, HealthCheck {now, 87, 301, QStringLiteral("Normal")}, true, true, {}},
        HealthCase {"EveryChangeInOrder",
                    normal,
                    everyChange,
                    true,
                    true,
                    {QStringLiteral("Battery health changed"), QStringLiteral("Battery cycle 302"),
                     QStringLiteral("Battery condition changed")}},
        HealthCase {"OnlyCyclesSwitchedOn", normal, everyChange, false, true, {QStringLiteral("Battery cycle 302")}},
        HealthCase {"ConditionFollowsTheHealthSwitch", normal,
                    HealthCheck {now, 87, 301, QStringLiteral("Service Recommended")}, false, true, {}},
        HealthCase {"ConditionComparedExactly", normal, HealthCheck {now, 87, 301, QStringLiteral("normal")}, true,
                    false, {QStringLiteral("Battery condition changed")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Low battery.

struct LowStep {
    std::int64_t charge;
    PowerMode mode;
    bool switchedOn;
    bool alerts;
    std::optional<QString> marker; // after delivery
};

TEST_F(AlertCheckerTest, LowSpellAlertsOnceUntilItEnds)
{
    const auto battery = PowerMode::onBattery;
    const QString on = QStringLiteral("1");
    const QString off = QStringLiteral("0");
    // Each row is charge, mode, alert switch, whether this step alerts, and the stored low marker
    // after delivery; the default threshold of 20 shows at rows 0 and 1.
    const LowStep steps[] = {
        {21, battery, true, false, std::nullopt}, // above the threshold: nothing stored yet
        {20, battery, true, true, on}, // at the threshold counts as low
        {19, battery, true, false, on}, // still the same spell
        {19, PowerMode::charging, true, false, off}, // plugged in ends it
        {19, battery, true, true, on}, // unplugged and low again: a new spell
        {18, battery, false, false, off}, // switching the alert off ends the spell
        {18, battery, false, false, off},
        {18, battery, true, true, on},
        {18, PowerMode::notCharging, true, false, off},
        {40, battery, true, false, off},
    };
    int index = 0;
    for (const LowStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        // Turning the switch off mid-spell stores "0", so turning it back on at 18% starts a new
        // spell and alerts.
        settings.lowBatteryAlert = step.switchedOn;
        const QStringList alerts = deliver(outcome(step.charge, step.mode));
        EXPECT_EQ(alerts, step.alerts ? QStringList {lowTitle} : QStringList {});
        EXPECT_EQ(lowMarker(), step.marker);
    }
}

TEST_F(AlertCheckerTest, LowAlertWordsChargeAndThreshold)
{
    // At a 15% threshold, 12% alerts; the wording must match AlertText's low(12, 15), and only the
    // low marker is set.
    settings.setLowBatteryThreshold(15);
    settings.language = Language::arabic;
    const AlertChecker::Check check = checker.alerts(outcome(12), settings);
    ASSERT_EQ(check.alerts.size(), 1u);
    EXPECT_EQ(check.alerts[0], AlertText {Language::arabic}.low(12, 15));
    EXPECT_EQ(check.markers, (AlertChecker::Markers {QStringLiteral("1"), std::nullopt}));
}

// An unknown marker value counts as no announced spell.
TEST_F(AlertCheckerTest, LowAlertAfterAnUnknownMarker)
{
    // A marker that is neither "1" nor "0" does not suppress the alert, and delivery then
    // overwrites it with "1".
    store->setMeta(MetaKey::lowBatteryAlert, QStringLiteral("yes"));
    EXPECT_EQ(deliver(outcome(10)), QStringList {lowTitle});
    EXPECT_EQ(lowMarker(), QStringLiteral("1"));
}

// Delivery.

TEST_F(AlertCheckerTest, CheckingWritesNoMarker)
{
    // 30 W over the four-minute window raises the draw alert alongside the low alert, with the
    // step's time as the draw marker.
    steadyDraw(30'000);
    const AlertChecker::Check check = checker.alerts(outcome(10), settings);
    EXPECT_EQ(titles(check), (QStringList {lowTitle, drawTitle}));
    EXPECT_EQ(check.markers, (AlertChecker::Markers {QStringLiteral("1"), now}));
    EXPECT_EQ(lowMarker(), std::nullopt);
    EXPECT_EQ(drawMarker(), std::nullopt);
}

// A step whose alerts never reached the outbox leaves the markers as they
// were, so the next step raises the same alerts; once delivered, they stop.
TEST_F(AlertCheckerTest, UndeliveredAlertsComeAgain)
{
    steadyDraw(30'000);
    // No markDelivered here, so the next step sees no markers and raises both alerts again.
    EXPECT_EQ(titles(checker.alerts(outcome(10), settings)), (QStringList {lowTitle, drawTitle}));

    reading(now + 60, 30'000);
    EXPECT_EQ(deliver(outcome(10, PowerMode::onBattery, now + 60)), (QStringList {lowTitle, drawTitle}));
    EXPECT_EQ(lowMarker(), QStringLiteral("1"));
    // The draw marker stores the time of the delivered step, now+60, not the first undelivered
    // one.
    EXPECT_EQ(drawMarker(), QString::number(now + 60));

    reading(now + 120, 30'000);
    // The low spell was already announced and the draw alert is 60 seconds into its cooldown, so
    // nothing is raised.
    EXPECT_EQ(deliver(outcome(10, PowerMode::onBattery, now + 120)), QStringList {});
}

TEST_F(AlertCheckerTest, DeliveringNothingLeavesTheStoreAlone)
{
    // Empty markers leave both keys unset rather than storing a blank value.
    checker.markDelivered({});
    EXPECT_EQ(lowMarker(), std::nullopt);
    EXPECT_EQ(drawMarker(), std::nullopt);
}

// The alerts of one step.
TEST_F(AlertCheckerTest, AlertsComeInTheirOrder)
{
    steadyDraw(30'000);
    Recorder::Outcome step = outcome(10);
    step.previousHealthCheck = normal;
    step.healthCheck = everyChange;
    // Health, cycle and condition alerts come first, then low battery, then high draw.
    EXPECT_EQ(titles(checker.alerts(step, settings)),
              (QStringList {QStringLiteral("Battery health changed"), QStringLiteral("Battery cycle 302"),
                            QStringLiteral("Battery condition changed"), lowTitle, drawTitle}));
}

// High draw: the test.

struct WindowCase {
    const char* name;
    std::vector<ReadingRecord> readings; // ts relative to now; systemMilliwatts in mW
    std::optional<double> watts; // none: no finding
};

ReadingRecord at(std::int64_t offset, std::optional<std::int64_t> milliwatts, PowerMode mode = PowerMode::onBattery,
                 bool darkWake = false)
{
    ReadingRecord record {now + offset, 50, mode, darkWake};
    record.systemMilliwatts = milliwatts;
    return record;
}

class HighDrawWindowTest : public AlertCheckerTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(HighDrawWindowTest, NeedsFourMinutesOfDrawOnBattery)
{
    // Readings are saved directly so each case can set mode, dark wake and a missing draw on any
    // reading.
    for (const ReadingRecord& record : GetParam().readings)
        store->saveReading(record);
    const std::optional<AlertChecker::HighDraw> finding = checker.highDraw(now, outcome(50));
    ASSERT_EQ(finding.has_value(), GetParam().watts.has_value());
    if (finding) {
        EXPECT_DOUBLE_EQ(finding->watts, *GetParam().watts);
    }
}

// Worked cases: (10+20+20+30)/4 = 20 W; a span of 239 s is too short; the charging reading at -331
// is not averaged, giving (10+10+10+14)/4 = 11 W; the reading at +30 after now is averaged, giving
// (4×20+40)/5 = 24 W; any one reading that is charging, full, in a dark wake, without a draw or at
// 0 mW removes the finding.
INSTANTIATE_TEST_SUITE_P(
    , HighDrawWindowTest,
    ::testing::Values(
        WindowCase {"FourReadingsOverFourMinutes", {at(-240, 10'000), at(-120, 20'000), at(-60, 20'000), at(0, 30'000)},
                    20.0},
        WindowCase {"ThreeReadings", {at(-240, 20'000), at(-120, 20'000), at(0, 20'000)}, std::nullopt},
        WindowCase {"FourReadingsTooClose",
                    {at(-239, 20'000), at(-120, 20'000), at(-60, 20'000), at(0, 20'000)},
                    std::nullopt},
        WindowCase {"OlderReadingsLeftOut",
                    {at(-331, 90'000, PowerMode::charging), at(-330, 10'000), at(-200, 10'000), at(-100, 10'000),
                     at(0, 14'000)},
                    11.0},
        WindowCase {"LaterReadingsCount",
                    {at(-240, 20'000), at(-120, 20'000), at(-60, 20'000), at(0, 20'000), at(30, 40'000)},
                    24.0},
        WindowCase {"OneCharging",
                    {at(-240, 20'000), at(-120, 20'000, PowerMode::charging), at(-60, 20'000), at(0, 20'000)},
                    std::nullopt},
        WindowCase {"OneFull",
                    {at(-240, 20'000), at(-120, 20'000, PowerMode::fullyCharged), at(-60, 20'000), at(0, 20'000)},
                    std::nullopt},
        WindowCase {"OneInADarkWake",
                    {at(-240, 20'000), at(-120, 20'000, PowerMode::onBattery, true), at(-60, 20'000), at(0, 20'000)},
                    std::nullopt},
        WindowCase {"OneWithoutDraw", {at(-240, 20'000), at(-120, std::nullopt), at(-60, 20'000), at(0, 20'000)},
                    std::nullopt},
        WindowCase {"OneWithZeroDraw", {at(-240, 20'000), at(-120, 0), at(-60, 20'000), at(0, 20'000)},
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertCheckerTest, RanksAppsByEnergySinceTheWindowBegan)
{
    steadyDraw(20'000);
    // The window begins at now-240, its first reading, so this sweep at now-300 is not summed.
    sweep(now - 300, {{"Old", 1000}}); // before the window's first reading
    sweep(now - 200, {{"Zed", 30}, {"Mail", 10}, {"Safari", 20}});
    sweep(now - 100, {{"Mail", 10}, {"Alpha", 5}});
    const auto finding = checker.highDraw(now, outcome(50));
    ASSERT_TRUE(finding);
    // Zed 30, then Mail and Safari at 20, then Alpha; Old is out of the window.
    EXPECT_EQ(finding->app, QStringLiteral("Zed"));
    // Zed is not a system process, so no runner-up is named; the step has no battery capacity and
    // the store no week of readings, so hours left and the usual draw are absent too.
    EXPECT_EQ(finding->runnerUp, std::nullopt);
    EXPECT_EQ(finding->hoursLeft, std::nullopt);
    EXPECT_EQ(finding->usual, std::nullopt);
}

TEST_F(AlertCheckerTest, EqualEnergyRanksByName)
{
    steadyDraw(20'000);
    // Equal energy falls back to name order, so Mail ranks before Safari.
    sweep(now - 200, {{"Safari", 20}, {"Mail", 20}});
    EXPECT_EQ(checker.highDraw(now, outcome(50))->app, QStringLiteral("Mail"));
}

struct RankingCase {
    const char* name;
    std::vector<std::pair<const char*, double>> energies;
    std::optional<QString> app;
    std::optional<QString> runnerUp;
};

class HighDrawRankingTest : public AlertCheckerTest, public ::testing::WithParamInterface<RankingCase> {};

TEST_P(HighDrawRankingTest, NamesARunnerUpForSystemProcesses)
{
    steadyDraw(20'000);
    sweep(now - 200, GetParam().energies);
    const auto finding = checker.highDraw(now, outcome(50));
    ASSERT_TRUE(finding);
    EXPECT_EQ(finding->app, GetParam().app);
    EXPECT_EQ(finding->runnerUp, GetParam().runnerUp);
}

// A runner-up is named only when the top entry is a system process such as WindowServer or
// kernel_task, and it is the first ordinary app below it; with no samples there is no app at all.
INSTANTIATE_TEST_SUITE_P(
    , HighDrawRankingTest,
    ::testing::Values(
        RankingCase {"NoSamples", {}, std::nullopt, std::nullopt},
        RankingCase {"SystemProcessThenApp",
                     {{"WindowServer", 50}, {"kernel_task", 40}, {"Safari", 30}, {"Mail", 20}},
                     QStringLiteral("WindowServer"),
                     QStringLiteral("Safari")},
        RankingCase {"OnlySystemProcesses",
                     {{"WindowServer", 50}, {"kernel_task", 40}},
                     QStringLiteral("WindowServer"),
                     std::nullopt},
        RankingCase {"AppFirst", {{"Safari", 50}, {"WindowServer", 40}}, QStringLiteral("Safari"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertCheckerTest, SamplesWithoutEnergyDoNotRank)
{
    steadyDraw(20'000);
    sweep(now - 200, {{"Safari", 20}});
    // A sample with NULL power has no energy, so even at 90 CPU it does not outrank Safari.
    store->database().run("INSERT INTO app_samples (ts, app, cpu, power, gpu, mode) VALUES (?, 'Busy', 90, NULL, 0, "
                          "'battery')",
                          {now - 100});
    EXPECT_EQ(checker.highDraw(now, outcome(50))->app, QStringLiteral("Safari"));
}

struct HoursCase {
    const char* name;
    std::optional<std::int64_t> remainingMAh;
    std::optional<std::int64_t> voltageMV;
    std::optional<double> hoursLeft;
};

class HighDrawHoursTest : public AlertCheckerTest, public ::testing::WithParamInterface<HoursCase> {};

TEST_P(HighDrawHoursTest, TimeLeftFromTheStepsBattery)
{
    steadyDraw(24'000);
    Recorder::Outcome step = outcome(50);
    step.battery.remainingMAh = GetParam().remainingMAh;
    step.battery.voltageMV = GetParam().voltageMV;
    const auto finding = checker.highDraw(now, step);
    ASSERT_TRUE(finding);
    ASSERT_EQ(finding->hoursLeft.has_value(), GetParam().hoursLeft.has_value());
    if (finding->hoursLeft) {
        EXPECT_DOUBLE_EQ(*finding->hoursLeft, *GetParam().hoursLeft);
    }
}

// 5000 mAh at 11.4 V is 57 Wh, and 57 Wh at 24 W lasts 57/24 = 2.375 h; a missing or zero capacity
// or voltage gives no estimate.
INSTANTIATE_TEST_SUITE_P(, HighDrawHoursTest,
                         ::testing::Values(HoursCase {"Both", 5000, 11'400, 57.0 / 24},
                                           HoursCase {"NoRemaining", std::nullopt, 11'400, std::nullopt},
                                           HoursCase {"NoVoltage", 5000, std::nullopt, std::nullopt},
                                           HoursCase {"EmptyRemaining", 0, 11'400, std::nullopt},
                                           HoursCase {"ZeroVoltage", 5000, 0, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// High draw: when it alerts.

TEST_F(AlertCheckerTest, DrawAtTheLimitAlerts)
{
    // A 20 W draw at a 20 W limit alerts, so reaching the limit is enough.
    settings.setHighDrawWatts(20);
    steadyDraw(20'000);
    EXPECT_EQ(deliver(outcome(50)), QStringList {drawTitle});
}

TEST_F(AlertCheckerTest, DrawBelowTheLimitStaysQuiet)
{
    settings.setHighDrawWatts(20);
    steadyDraw(19'999);
    const AlertChecker::Check check = checker.alerts(outcome(50), settings);
    EXPECT_TRUE(check.alerts.empty());
    // No alert means no markers either, so nothing would be written on delivery.
    EXPECT_TRUE(check.markers.empty());
}

TEST_F(AlertCheckerTest, DrawSwitchedOffStaysQuiet)
{
    // With the switch off even 60 W stays quiet, and no draw marker is stored.
    settings.highDrawAlert = false;
    steadyDraw(60'000);
    EXPECT_EQ(deliver(outcome(50)), QStringList {});
    EXPECT_EQ(drawMarker(), std::nullopt);
}

struct CooldownCase {
    const char* name;
    QString lastAlert;
    bool alerts;
};

class HighDrawCooldownTest : public AlertCheckerTest, public ::testing::WithParamInterface<CooldownCase> {};

TEST_P(HighDrawCooldownTest, AtMostOneAlertPerHalfHour)
{
    store->setMeta(MetaKey::highDrawAlertAt, GetParam().lastAlert);
    steadyDraw(30'000);
    EXPECT_EQ(deliver(outcome(50)), GetParam().alerts ? QStringList {drawTitle} : QStringList {});
    EXPECT_EQ(drawMarker(), GetParam().alerts ? QString::number(now) : GetParam().lastAlert);
}

// The cooldown is 1800 s inclusive: a marker at now-1800 alerts and one at now-1799 does not; a
// "+" prefix still parses and holds the cooldown, while an unreadable or empty marker, or one with
// a leading blank, allows the alert; the smallest int64 allows it and the largest holds it.
INSTANTIATE_TEST_SUITE_P(
    , HighDrawCooldownTest,
    ::testing::Values(CooldownCase {"ExactlyHalfAnHourAgo", QString::number(now - 1800), true},
                      CooldownCase {"OneSecondShort", QString::number(now - 1799), false},
                      CooldownCase {"WithAPlusSign", u'+' + QString::number(now - 60), false},
                      CooldownCase {"Unreadable", QStringLiteral("soon"), true},
                      CooldownCase {"Empty", QString(), true},
                      CooldownCase {"ABlankBeforeTheDigits", u' ' + QString::number(now - 60), true},
                      CooldownCase {"TheEarliestTimeThereIs", QStringLiteral("-9223372036854775808"), true},
                      CooldownCase {"TheLatestTimeThereIs", QStringLiteral("9223372036854775807"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertCheckerTest, RepeatsOnlyAfterTheCooldown)
{
    std::vector<std::int64_t> alerted;
    // One reading per minute from now-240 to now+1800, with delivery from now on, gives alerts
    // only at now and at now+1800, exactly one cooldown apart.
    for (std::int64_t ts = now - 240; ts <= now + 1800; ts += 60) {
        reading(ts, 30'000);
        if (ts >= now && !deliver(outcome(50, PowerMode::onBattery, ts)).isEmpty())
            alerted.push_back(ts);
    }
    EXPECT_EQ(alerted, (std::vector<std::int64_t> {now, now + 1800}));
}

// High draw against the usual draw.

TEST_F(AlertCheckerTest, UsualDrawIsTheUpperMiddleOfTheWeek)
{
    // Readings of 1 W to 30 W at one-minute steps, an hour and more before now; sorted, the 16th
    // value (index 15) is 16 W.
    for (int index = 0; index < 30; ++index)
        reading(now - 3600 - index * 60, 1000 * (index + 1)); // 1 W to 30 W
    // Left out: too old, too recent, charging, dark wake, no draw.
    reading(now - 604'801, 1);
    // Readings at now-600 and now-599 both fall in the excluded most recent stretch.
    reading(now - 600, 1);
    reading(now - 599, 1);
    reading(now - 7200, 1, PowerMode::charging);
    reading(now - 7201, 1, PowerMode::onBattery, true);
    reading(now - 7202, 0);
    reading(now - 7203, std::nullopt);
    EXPECT_EQ(checker.usualDraw(now), 16.0);

    // Now 31 values; index 15 is still 16 W.
    reading(now - 604'800, 31'000); // the week's first second counts
    EXPECT_EQ(checker.usualDraw(now), 16.0);
    reading(now - 604'799, 32'000);
    // With 32 values, index 16 is 17 W, the upper of the two middle values.
    EXPECT_EQ(checker.usualDraw(now), 17.0);
}

TEST_F(AlertCheckerTest, NoUsualDrawFromFewerThanThirtyReadings)
{
    // 29 readings give no usual draw; the 30th makes it 10 W.
    usualWeek(10'000, 29);
    EXPECT_EQ(checker.usualDraw(now), std::nullopt);
    reading(now - 10'000, 10'000);
    EXPECT_EQ(checker.usualDraw(now), 10.0);
}

struct UsualCase {
    const char* name;
    std::int64_t usualMilliwatts;
    std::int64_t drawMilliwatts;
    std::optional<QString> body; // none: no alert
};

class HighDrawUsualTest : public AlertCheckerTest, public ::testing::WithParamInterface<UsualCase> {};

TEST_P(HighDrawUsualTest, AlertsWellAboveTheUsual)
{
    usualWeek(GetParam().usualMilliwatts);
    steadyDraw(GetParam().drawMilliwatts);
    const AlertChecker::Check check = checker.alerts(outcome(50), settings);
    if (!GetParam().body) {
        EXPECT_TRUE(check.alerts.empty());
        EXPECT_TRUE(check.markers.empty());
        return;
    }
    ASSERT_EQ(check.alerts.size(), 1u);
    EXPECT_EQ(check.alerts[0].body, *GetParam().body);
    EXPECT_EQ(check.markers.highDrawAlertAt, now);
}

// With a usual draw present, the ratio decides: 26/20 = 1.3 is worded as 30% above and alerts,
// 25.999 W stays quiet, a ratio of 2 is worded "Twice", and 15 W against 4.4 W alerts with the
// ratio worded as shown.
INSTANTIATE_TEST_SUITE_P(
    , HighDrawUsualTest,
    ::testing::Values(
        UsualCase {"ThirtyPercentAbove", 20'000, 26'000, QStringLiteral("30% above your usual power for 5 minutes.")},
        UsualCase {"JustUnderThirtyPercent", 20'000, 25'999, std::nullopt},
        UsualCase {"Twice", 10'000, 20'000, QStringLiteral("Twice your usual power for 5 minutes.")},
        UsualCase {"UsualFarBelowTheLimit", 4'400, 15'000, QStringLiteral("3.5× your usual power for 5 minutes.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlertCheckerTest, WithoutAUsualDrawTheLimitDecides)
{
    // Only 29 week readings, so there is no usual draw and the 24 W draw is compared with the
    // limit.
    usualWeek(10'000, 29);
    steadyDraw(24'000);
    sweep(now - 100, {{"Safari", 40}});
    Recorder::Outcome step = outcome(50);
    step.battery.remainingMAh = 4000;
    step.battery.voltageMV = 12'000;
    const AlertChecker::Check check = checker.alerts(step, settings);
    ASSERT_EQ(check.alerts.size(), 1u);
    // 4000 mAh at 12 V is 48 Wh, and 48 Wh at 24 W lasts 2 h, worded "2h 0m"; Safari is the only
    // app sampled in the window.
    EXPECT_EQ(check.alerts[0].body, QStringLiteral("24 W for 5 minutes, mostly Safari. About 2h 0m left at this pace."));
    EXPECT_EQ(check.alerts[0].brief,
              QStringLiteral("24 W for 5 minutes. About 2h 0m left at this pace. Open Quillmere to see why."));
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
