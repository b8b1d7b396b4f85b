/*
 * Runs Recorder against the simulated machine's files with a real store in a temporary folder,
 * then reads the database back. The first test takes three steps and checks that a new connection
 * sees the readings, the still-open session, one health check, live sleep blockers and the upkeep
 * day that the steps reported. The second renders the power-log import as text through
 * importedHistory and compares it with a fixture file. It then checks that a second read half an
 * hour later leaves that text unchanged.
 */
#include "QuillmereRecording/Recorder.h"

#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// 15 December 2026, 14:05 at the simulated Mac's +01:00: the moment of its dumps.
constexpr std::int64_t dumped = 1797339900;

TEST(RecorderEndToEnd, StepsOfTheSimulatedMacReadBackFromTheFile)
{
    const SystemRoot root(test::sourcePath(QStringLiteral("Platform/SimulatedMac")));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("container/Quillmere.sqlite"));
    {
        // The recorder lives only in this block, so the later checks go through a separately
        // opened connection to the same file.
        Recorder recorder(Hardware::live(root, std::make_shared<DBusNotificationCenter>(root)),
                          BatteryStore::open(path), QTimeZone(3600));
        std::vector<Recorder::Outcome> outcomes;
        // The 30 s step is unchanged and within the minute, so it saves no reading. The 60 s step
        // does save one.
        for (std::int64_t offset : {0, 30, 60})
            outcomes.push_back(recorder.record(dumped + offset, [](const Recorder::Outcome&) {}));
        EXPECT_TRUE(outcomes[0].startedSession);
        EXPECT_EQ(outcomes[0].battery.chargePercent, 64);
        EXPECT_FALSE(outcomes[1].savedReading);
        EXPECT_TRUE(outcomes[2].savedReading);
    }

    // A new connection reads what the steps left in the file.
    const auto reopened = BatteryStore::open(path);
    // The end dumped + 61 takes in the reading at dumped + 60.
    const auto readings = reopened->readings(dumped, dumped + 61);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].ts, dumped);
    EXPECT_EQ(readings[1].ts, dumped + 60);
    EXPECT_EQ(readings[0].charge, 64);
    EXPECT_EQ(readings[0].mode, PowerMode::onBattery);
    EXPECT_EQ(readings[0].remainingMAh, 3655);
    EXPECT_EQ(readings[0].voltageMV, 11620);
    EXPECT_EQ(readings[0].amperageMA, -1180);
    EXPECT_EQ(readings[0].batteryTemperature, 30.5);
    EXPECT_FALSE(readings[0].imported);

    std::vector<SessionRecord> sessions;
    // Sessions rebuilt from the power log are marked imported. Filtering them out leaves only the
    // session the steps opened.
    for (const SessionRecord& session : reopened->allSessions()) {
        if (!session.imported)
            sessions.push_back(session);
    }
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].start, dumped);
    EXPECT_EQ(sessions[0].last, dumped + 60);
    // No later step closed the session, so it has no end, while last follows the latest step.
    EXPECT_EQ(sessions[0].end, std::nullopt);
    EXPECT_EQ(sessions[0].startCharge, 64);

    const auto checks = reopened->healthChecks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].ts, dumped);
    EXPECT_EQ(checks[0].cycles, 213);
    EXPECT_EQ(checks[0].designMAh, 6249);

    const auto blockers = reopened->sleepBlockers(dumped, dumped + 61);
    ASSERT_FALSE(blockers.empty());
    // Each step stretches a held blocker's row to the step's time, so every live row ends at the
    // last step.
    for (const auto& blocker : blockers) {
        EXPECT_EQ(blocker.source, SleepBlockerRecord::Source::live);
        EXPECT_EQ(blocker.end, dumped + 60);
    }
    EXPECT_EQ(reopened->meta(MetaKey::upkeepDay), "2026-12-15");
}

namespace {

// What the store holds of the power log and of the history rebuilt from it, a
// line a row, times in the simulated Mac's local time.
QString importedHistory(BatteryStore& store)
{
    // Times are printed at the same +01:00 offset as the fixture, so the text compares exactly.
    const auto local = [](std::int64_t ts) {
        return QDateTime::fromSecsSinceEpoch(ts, QTimeZone(3600)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // Absent values print as "-", so a field that goes missing changes the text instead of
    // disappearing silently.
    const auto text = [](const std::optional<QString>& value) { return value ? QStringLiteral("\"%1\"").arg(*value) : QStringLiteral("-"); };
    const auto number = [](const std::optional<std::int64_t>& value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    QString history;
    QTextStream out(&history);
    for (const PowerEventRecord& e : store.powerEvents(0, dumped)) {
        out << "event " << local(e.ts) << ' ' << rawWord(e.kind) << ' ' << text(e.cause) << ' ' << text(e.detail)
            << ' ' << number(e.charge) << ' ' << (e.onBattery ? (*e.onBattery ? "battery" : "adapter") : "-") << '\n';
    }
    for (const WakeRequestRecord& r : store.wakeRequests(0, dumped)) {
        out << "request " << local(r.ts) << ' ' << r.process << ' ' << r.request << ' ' << text(r.info) << " at "
            << local(r.wakeAt) << '\n';
    }
    for (const SleepBlockerRecord& b : store.sleepBlockers(0, dumped)) {
        // Live blockers written by the step itself are skipped, so only rows from the log import
        // are compared.
        if (b.source != SleepBlockerRecord::Source::log)
            continue;
        out << "blocker " << rawWord(b.source) << ' ' << b.holder << ' ' << b.type << " \"" << b.name << "\" "
            << local(b.start) << " to " << local(b.end) << '\n';
    }
    for (const SessionRecord& s : store.allSessions()) {
        if (!s.imported)
            continue;
        out << "session " << local(s.start) << " to " << local(s.last) << ' ' << rawWord(s.mode) << ' '
            << s.startCharge << " to " << s.endCharge << (s.end == s.last ? "" : " not closed at its last")
            << (s.darkWake ? " dark" : "") << '\n';
        // The end s.last + 1 includes the reading at the session's last second. Readings not
        // marked imported are flagged as measured.
        for (const ReadingRecord& r : store.readings(s.start, s.last + 1)) {
            out << "  reading " << local(r.ts) << ' ' << r.charge << ' ' << rawWord(r.mode)
                << (r.imported ? "" : " measured") << '\n';
        }
    }
    return history;
}

} // namespace

TEST(RecorderEndToEnd, PowerLogOfTheSimulatedMacImportedOnce)
{
    const SystemRoot root(test::sourcePath(QStringLiteral("Platform/SimulatedMac")));
    QTemporaryDir folder;
    const auto store = BatteryStore::open(folder.filePath(QStringLiteral("Quillmere.sqlite")));
    Recorder recorder(Hardware::live(root, std::make_shared<DBusNotificationCenter>(root)), store, QTimeZone(3600));

    // A single step reads the power log and builds the history from it.
    recorder.record(dumped, [](const Recorder::Outcome&) {});
    const QString history = importedHistory(*store);
    EXPECT_EQ(history, QString::fromUtf8(test::readFile(test::fixturePath(QStringLiteral("simulated-mac-history.txt")))));
    // Both the log's read time and the backfill cutoff are set to the step's time.
    EXPECT_EQ(store->meta(MetaKey::powerLogReadAt), QString::number(dumped));
    EXPECT_EQ(store->meta(MetaKey::backfillCutoff), QString::number(dumped));

    // Half an hour later the log is read again and adds nothing.
    recorder.record(dumped + 1800, [](const Recorder::Outcome&) {});
    // The read time moves on while the rendered history stays identical, so the second read added
    // no rows.
    EXPECT_EQ(store->meta(MetaKey::powerLogReadAt), QString::number(dumped + 1800));
    EXPECT_EQ(importedHistory(*store), history);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
