/*
 * Tests how Reports pick the current session, rank the apps of the latest sweep, build a
 * WidgetSnapshot from a live reading plus stored history, condense a NightReport into a
 * NightSummary, and let a store error escape. Most tests fill a ListedHistory in memory through
 * the small builders below and hand it to test::reportsOf, so each case controls exactly which
 * sessions, samples and readings the reports see. All times are offsets from monday in steps of
 * hour seconds. The last test builds a real BatteryStore in memory, saves the snapshot through
 * WidgetSnapshotFile and compares the written file with a JSON fixture byte for byte.
 */
#include "ListedHistory.h"

#include "QuillmereCore/SharedContainer.h"
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/DatabaseError.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

using test::ListedHistory;

// Seconds in an hour; every timestamp below is monday plus a whole number of these.
constexpr std::int64_t hour = 3600;
constexpr std::int64_t monday = 1705276800; // 2024-01-15 00:00 UTC

// Builds a live reading whose local time text is in UTC; the other figures stay fixed, so cases
// differ only in time, charge and the three flags.
CurrentReading readingAt(std::int64_t ts, std::int64_t charge, bool plugged = false, bool charging = false,
                         bool full = false)
{
    // The constructor takes charging, full and plugged in that order, not in the order of this
    // function's parameters.
    CurrentReading reading(ts, CurrentReading::localTimeText(ts, QTimeZone("UTC")), 97, 120,
                           QStringLiteral("Normal"), charge, charging, full, plugged, std::nullopt, {});
    return reading;
}

// An on-battery sample; with no energy the usage stores 0 and hasEnergy is false, which is how the
// reports tell a missing figure from a real zero.
AppSampleRecord sample(std::int64_t ts, const char* app, double cpu, std::optional<double> energy, double gpu = 0)
{
    return AppSampleRecord {ts, PowerMode::onBattery, AppUsage {app, cpu, energy.value_or(0), gpu}, energy.has_value()};
}

// Takes the session by value and returns a copy carrying the given id and dark-wake flag.
SessionRecord withId(SessionRecord session, std::int64_t id, bool darkWake = false)
{
    session.id = id;
    session.darkWake = darkWake;
    return session;
}

// awake2 is expected even though dark7 and dark3 have higher ids, so an awake session is chosen
// before any dark wake is considered.
TEST(CurrentSession, TheLatestAwakeSessionElseTheHighestId)
{
    const SessionRecord awake1 = withId(test::session(monday, monday + hour, PowerMode::onBattery, 90, 80), 1);
    const SessionRecord awake2 = withId(test::session(monday + 2 * hour, monday + 3 * hour, PowerMode::charging, 80, 90), 2);
    const SessionRecord dark7 = withId(test::session(monday + 5 * hour, monday + 6 * hour, PowerMode::onBattery, 90, 89), 7, true);
    const SessionRecord dark3 = withId(test::session(monday + 7 * hour, monday + 8 * hour, PowerMode::onBattery, 89, 88), 3, true);
    SessionRecord darkNoId = test::session(monday + 9 * hour, monday + 10 * hour, PowerMode::onBattery, 88, 87);
    darkNoId.darkWake = true;
    SessionRecord darkEarlierNoId = darkNoId;
    // Starts an hour earlier than darkNoId and comes first in the list.
    darkEarlierNoId.start -= hour;

    struct Case {
        const char* name;
        std::vector<SessionRecord> sessions;
        std::optional<SessionRecord> expected;
    };
    const Case cases[] = {
        {"no sessions", {}, std::nullopt},
        {"an awake session after dark wakes of higher id", {awake1, awake2, dark7, dark3}, awake2},
        {"only dark wakes: the highest id, whatever the start", {dark7, dark3, darkNoId}, dark7},
        {"only dark wakes without ids: the first in order", {darkEarlierNoId, darkNoId}, darkEarlierNoId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh history per case, so no case sees another's sessions.
        auto history = std::make_shared<ListedHistory>();
        history->sessions = c.sessions;
        EXPECT_EQ(test::reportsOf(history).currentSession(), c.expected);
    }
}

// Only the samples of the latest time t count, so Earlier is left out despite its high figures.
// Apps rank by energy where measured, otherwise by CPU: Fifty (CPU 50, no energy) leads Forty
// (energy 40), and TiedFirst (CPU 20) and TiedSecond (energy 20) keep their list order.
TEST(LiveApps, TheLatestSweepByEnergyElseCPU)
{
    auto history = std::make_shared<ListedHistory>();
    const std::int64_t t = monday + hour;
    history->samples = {
        sample(t - 60, "Earlier", 99, 99),
        sample(t, "Thirty", 1, 30, 4.5),
        sample(t, "Fifty", 50, std::nullopt, 0),
        sample(t, "Forty", 2, 40),
        sample(t, "TiedFirst", 20, std::nullopt),
        sample(t, "TiedSecond", 3, 20),
        sample(t, "Smallest", 0.1, 0.1),
    };
    const Reports reports = test::reportsOf(history);

    const std::vector<WidgetSnapshot::TopApp> expected = {
        {"Fifty", 50, std::nullopt, 0},
        {"Forty", 2, 40, 0},
        {"Thirty", 1, 30, 4.5},
        {"TiedFirst", 20, std::nullopt, 0},
        {"TiedSecond", 3, 20, 0},
    };
    // Each TopApp carries name, CPU, energy (absent when not measured) and GPU.
    EXPECT_EQ(reports.liveApps(5), expected);
    EXPECT_EQ(reports.liveApps(2), std::vector(expected.begin(), expected.begin() + 2));
    // Asking for more than there are yields all six apps of the latest sweep and no more.
    EXPECT_EQ(reports.liveApps(8).size(), 6u);

    // An empty history gives an empty list rather than an error.
    EXPECT_TRUE(test::reportsOf(std::make_shared<ListedHistory>()).liveApps(5).empty());
}

// The mode text follows plugged first: unplugged reads "On battery" whatever the other flags say.
// Watts are systemMW / 1000 to one decimal with halves to even: 12250 gives 12.25 and then 12.2,
// 12350 gives 12.35 and then 12.4. A zero or absent systemMW gives no watts.
TEST(WidgetSnapshot, ModeAndPowerFromTheReading)
{
    struct Case {
        const char* name;
        bool plugged, charging, full;
        std::optional<std::int64_t> systemMW;
        QString mode;
        std::optional<double> watts;
    };
    const Case cases[] = {
        {"on battery", false, true, true, 12345, "On battery", 12.3},
        {"half to the even below", true, true, false, 12250, "Charging", 12.2},
        {"half to the even above", true, false, true, 12350, "Fully charged", 12.4},
        {"charging wins over full", true, true, true, 0, "Charging", std::nullopt},
        {"not charging", true, false, false, std::nullopt, "Plugged in · Not charging", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentReading current = readingAt(monday, 80, c.plugged, c.charging, c.full);
        current.systemMW = c.systemMW;
        auto history = std::make_shared<ListedHistory>();
        // One stored reading only, which leaves the snapshot without a drain rate or hours left.
        history->readingList = {test::reading(monday, 80)};
        const WidgetSnapshot snapshot = test::reportsOf(history).widgetSnapshot(current, Language::arabic);

        EXPECT_EQ(snapshot.mode, c.mode);
        EXPECT_EQ(snapshot.powerWatts, c.watts);
        // A fresh history: nothing but the reading's own figures.
        EXPECT_EQ(snapshot.current, current);
        // The staleness limit is a constant, not derived from the history.
        EXPECT_EQ(snapshot.staleAfter, 150);
        EXPECT_EQ(snapshot.drainRate, std::nullopt);
        EXPECT_EQ(snapshot.hoursLeft, std::nullopt);
        EXPECT_EQ(snapshot.lastSleep, std::nullopt);
        EXPECT_EQ(snapshot.topApps, std::vector<WidgetSnapshot::TopApp> {});
        EXPECT_EQ(snapshot.night, std::nullopt);
        EXPECT_EQ(snapshot.language, Language::arabic);
    }
}

// The gaps between sessions are the sleeps. The last gap (17 h to 20 h) is followed by a charging
// session, so it counts as plugged and is skipped; the 10 h gap is older than the 14 h to 16 h
// one.
TEST(WidgetSnapshot, TheLastUnpluggedSleepOfThePastDay)
{
    auto history = std::make_shared<ListedHistory>();
    const auto awake = [&](std::int64_t from, std::int64_t to, PowerMode mode, std::int64_t a, std::int64_t b) {
        history->sessions.push_back(test::session(monday + from * hour, monday + to * hour, mode, a, b));
    };
    awake(0, 1, PowerMode::onBattery, 90, 80);   // away 1 h, unplugged, more than a day ago
    awake(2, 3, PowerMode::onBattery, 78, 70);   // away 10 h unplugged: 70 → 64
    awake(13, 14, PowerMode::onBattery, 64, 60); // away 2 h unplugged: 60 → 57
    awake(16, 17, PowerMode::onBattery, 57, 55); // away 3 h, plugged in before it
    awake(20, 21, PowerMode::charging, 55, 90);
    const std::int64_t now = monday + 21 * hour;

    // The reports read local time in UTC here, matching the session times.
    const WidgetSnapshot snapshot = test::reportsOf(history, "UTC").widgetSnapshot(readingAt(now, 90, true, true),
                                                                                     Language::english);
    // The chosen gap runs from 14 h to 16 h, so 2 * hour = 7200 s, and charge falls from 60 to 57,
    // a drain of 3.
    EXPECT_EQ(snapshot.lastSleep, (WidgetSnapshot::Sleep {2 * hour, 3, 0}));
}

// A report with fixed figures; only the cause and the dark stretches vary between tests.
NightReport nightWith(std::vector<DarkStretch> stretches, std::optional<NightCause> cause)
{
    NightReport night;
    night.fromTs = monday;
    night.toTs = monday + 8 * hour;
    night.seconds = 8 * hour;
    night.overnight = true;
    night.startCharge = 90;
    night.endCharge = 84;
    night.drain = 6;
    night.drainPerHour = 0.75;
    night.usualPerHour = 0.31;
    night.usualIsTypical = true;
    night.verdict = NightReport::Verdict::veryHigh;
    night.darkWakes = 12;
    night.wakeCauses = {{"rtc", 12}};
    night.cause = std::move(cause);
    night.awakeInTheDark = std::move(stretches);
    return night;
}

// Every holder listed is credited with the whole stretch.
DarkStretch stretch(std::int64_t seconds, std::optional<std::int64_t> drain, std::vector<QString> holders = {})
{
    DarkStretch result;
    result.fromTs = monday;
    result.toTs = monday + seconds;
    result.seconds = seconds;
    result.drain = drain;
    for (const QString& name : holders)
        result.holders.push_back({name, seconds});
    return result;
}

// The expected stretch has drain 3 and 2500 s: the 5000 s stretch loses for lack of a drain, the
// 2000 s one for being shorter, and of the two 2500 s stretches the first wins, giving its first
// holder backupd. The verdict and cause kind come out as snake_case text.
TEST(NightSummary, CondensesTheReport)
{
    const NightSummary summary = Reports::summary(
        nightWith({stretch(2000, 3, {"first"}), stretch(5000, std::nullopt, {"none"}),
                   stretch(2500, 3, {"backupd", "mdworker"}), stretch(2500, 3, {"later"})},
                  NightCause {NightCause::Kind::wakeSource, "rtc", 12, "Turn it off"}));
    // Fields not set here stay at their defaults in both summaries.
    NightSummary expected;
    expected.verdict = "very_high";
    expected.fromTs = monday;
    expected.toTs = monday + 8 * hour;
    expected.seconds = 8 * hour;
    expected.overnight = true;
    expected.drain = 6;
    expected.drainPerHour = 0.75;
    expected.usualPerHour = 0.31;
    expected.darkWakes = 12;
    expected.cause = "wake_source";
    expected.causeName = "rtc";
    expected.causeCount = 12;
    expected.darkSeconds = 2500;
    expected.darkDrain = 3;
    expected.darkHolder = "backupd";
    EXPECT_EQ(summary, expected);
}

// Each field is absent when its source is. A default NightCause reads as "unclear" with no name or
// count. A stretch with drain 0 ranks no higher than one with no drain, so the 3600 s stretch wins
// on length and its absent drain stays absent.
TEST(NightSummary, AbsentCauseAndStretchFieldsStayAbsent)
{
    struct Case {
        const char* name;
        std::vector<DarkStretch> stretches;
        std::optional<NightCause> cause;
        std::optional<QString> kind;
        std::optional<std::int64_t> darkSeconds, darkDrain;
        std::optional<QString> holder;
    };
    const Case cases[] = {
        {"no cause, no stretches", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"unclear cause; a stretch without drain or holder", {stretch(1800, std::nullopt)}, NightCause {},
         "unclear", 1800, std::nullopt, std::nullopt},
        {"drains of 0 and none: the longer", {stretch(1800, 0, {"a"}), stretch(3600, std::nullopt, {"b"})},
         std::nullopt, std::nullopt, 3600, std::nullopt, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NightSummary summary = Reports::summary(nightWith(c.stretches, c.cause));
        EXPECT_EQ(summary.cause, c.kind);
        EXPECT_EQ(summary.causeName, std::nullopt);
        EXPECT_EQ(summary.causeCount, std::nullopt);
        EXPECT_EQ(summary.darkSeconds, c.darkSeconds);
        EXPECT_EQ(summary.darkDrain, c.darkDrain);
        EXPECT_EQ(summary.darkHolder, c.holder);
    }
}

// Fails its app samples, as a broken database would.
class FailingSweeps : public ListedHistory {
public:
    // Overrides only the sample read, so every other query of the history still answers from its
    // lists.
    std::vector<AppSampleRecord> appSamples(std::int64_t, std::int64_t, const std::optional<QStringList>&,
                                            std::optional<double>) override
    {
        throw DatabaseError::sqlite(QStringLiteral("disk I/O error"));
    }
};

// The sample read throws, and widgetSnapshot lets the DatabaseError out instead of building a
// snapshot without apps.
TEST(WidgetSnapshot, AStoreErrorEndsTheBuild)
{
    auto history = std::make_shared<FailingSweeps>();
    history->samples = {sample(monday, "App", 1, 1)};
    const Reports reports(history, QTimeZone("UTC"), true);
    EXPECT_THROW(reports.widgetSnapshot(readingAt(monday, 80), Language::english), DatabaseError);
}

// An evening on battery, a night asleep unplugged, and the morning so far.
std::shared_ptr<BatteryStore> fixtureStore()
{
    // An in-memory database, so each call gives an empty store.
    auto store = std::make_shared<BatteryStore>(std::make_unique<Database>(QStringLiteral(":memory:")));
    const std::int64_t evening = monday + 19 * hour; // 20:00 in Berlin
    const std::int64_t morning = monday + 30 * hour; // 07:00 in Berlin, the next day

    SessionRecord before = SessionRecord::opening(evening, PowerMode::onBattery, false, 95, 4600);
    before.last = evening + 3 * hour;
    before.end = before.last;
    before.endCharge = 84;
    before.endMAh = 4150;
    store->saveSession(before);

    // A two-minute dark wake in the night without a capacity figure; its charge stays at 82.
    SessionRecord dark = SessionRecord::opening(monday + 26 * hour, PowerMode::onBattery, true, 82, std::nullopt);
    dark.last = dark.start + 120;
    dark.end = dark.last;
    dark.endCharge = 82;
    store->saveSession(dark);

    SessionRecord now = SessionRecord::opening(morning, PowerMode::onBattery, false, 78, 3900);
    // Only last is set for this session, while the two earlier ones also set end.
    now.last = morning + hour;
    now.endCharge = 72;
    now.endMAh = 3600;
    store->saveSession(now);

    // Seven readings, one every 10 minutes from 0 to 60 inclusive: charge steps from 78 down to 72
    // by integer division, capacity from 3900 down to 3600 mAh.
    for (std::int64_t minutes = 0; minutes <= 60; minutes += 10) {
        ReadingRecord reading;
        reading.ts = morning + minutes * 60;
        reading.charge = 78 - minutes / 10;
        reading.remainingMAh = 3900 - minutes * 5;
        reading.fullChargeMAh = 5000;
        reading.systemMilliwatts = 8000;
        store->saveReading(reading);
    }
    store->addPowerEvents({{monday + 26 * hour, PowerEventKind::darkWake, QStringLiteral("RTC/Maintenance")},
                           {monday + 28 * hour, PowerEventKind::darkWake, QStringLiteral("RTC/Maintenance")}});

    AppSweep sweep;
    // Thirty seconds before the last reading, so it is the latest sweep when the snapshot is
    // built.
    sweep.ts = morning + hour - 30;
    sweep.apps = {{"Mail", 4.5, 2, 0}, {"Browser", 31.25, 48.5, 3.5}, {"Editor", 12, 9.75, 0},
                  {"Terminal", 1, 0.5, 0}, {"Music", 2, 3, 0.25}, {"Photos", 0.5, 0.25, 1}};
    store->saveSweep(sweep);
    // A sampler that measured no energy for one app.
    store->database().run(
        "INSERT INTO app_samples (ts, app, cpu, power, gpu, mode) VALUES (?, 'Compiler', 22.5, NULL, 0, 'battery')",
        {sweep.ts});
    return store;
}

TEST(WidgetSnapshot, BuiltFromAStoreMatchesThePublishedFile)
{
    // An hour into the morning session, at its last reading.
    const std::int64_t now = monday + 31 * hour;
    CurrentReading current = readingAt(now, 71);
    current.at = CurrentReading::localTimeText(now, QTimeZone("Europe/Berlin"));
    current.remainingMAh = 3600;
    current.fullMAh = 5000;
    current.systemMW = 7950;
    // The same zone as the fixture's evening and morning, so local days and times line up with its
    // comments.
    const Reports reports(fixtureStore(), QTimeZone("Europe/Berlin"), true);

    const WidgetSnapshot snapshot = reports.widgetSnapshot(current, Language::english);

    QTemporaryDir folder;
    const SharedContainer container(folder.path());
    WidgetSnapshotFile::save(container, snapshot);
    // The fixture is indented for reading; the file is the same JSON, compact.
    const QByteArray fixture = test::readFile(test::fixturePath("widget-snapshot.json"));
    // The fixture is parsed with ordered_json, which keeps key order, and dumped without indent,
    // so the saved file must match in key order as well as values.
    EXPECT_EQ(test::readFile(container.widgetSnapshot()).toStdString(),
              nlohmann::ordered_json::parse(fixture.constBegin(), fixture.constEnd()).dump());
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
