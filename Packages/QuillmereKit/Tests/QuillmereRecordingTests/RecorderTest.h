#pragma once

#include "FakeMachine.h"

#include "QuillmereRecording/Recorder.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere::test {

// 7 March 2025, 10:00 UTC (11:00 at the recorder's +01:00).
constexpr std::int64_t morning = 1741341600;

// A recorder on a scripted machine, writing to a store file of its own, with
// its days in a zone one hour east of UTC (so a local day and a UTC day differ).
class RecorderTest : public ::testing::Test {
protected:
    RecorderTest()
        : machine(FakeMachine::onBattery())
        , path(folder.filePath(QStringLiteral("Quillmere.sqlite")))
        , store(BatteryStore::open(path))
        , recorder(std::make_unique<Recorder>(FakeMachine::hardware(machine), store, QTimeZone(3600)))
    {
    }

    // One step; remembers what `saved` was handed.
    Recorder::Outcome step(double at)
    {
        return recorder->record(at, [this](const Recorder::Outcome& outcome) { handed.push_back(outcome); });
    }

    std::int64_t count(const char* table)
    {
        return *store->database().queryFirst(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table), {},
                                             [](const Row& row) { return row.integer(0); });
    }

    // Makes every write to table fail with message.
    // Inserts into table fail with message, those of rows that match when only.
    void breakWrites(const char* table, const char* message, const char* when = "1")
    {
        const QString name = QLatin1String(table);
        store->database().execute(QStringLiteral("CREATE TRIGGER broken_%1 BEFORE INSERT ON %1 WHEN %3 "
                                                 "BEGIN SELECT RAISE(ABORT, '%2'); END")
                                      .arg(name, QLatin1String(message), QLatin1String(when)));
    }

    std::shared_ptr<FakeMachine> machine;
    QTemporaryDir folder;
    QString path;
    std::shared_ptr<BatteryStore> store;
    std::unique_ptr<Recorder> recorder;
    std::vector<Recorder::Outcome> handed;
};

} // namespace quillmere::test

namespace quillmere {

inline void PrintTo(const SessionRecord& s, std::ostream* out)
{
    *out << "session " << s.start << '-' << s.last << '-' << s.end.value_or(-1) << ' ' << rawWord(s.mode).toStdString()
         << (s.darkWake ? " dark" : "");
}

inline void PrintTo(const ReadingRecord& r, std::ostream* out)
{
    *out << "reading " << r.ts << ' ' << r.charge << "% " << rawWord(r.mode).toStdString()
         << (r.darkWake ? " dark" : "") << " thermal " << r.thermal.value_or(-1);
}

inline void PrintTo(const SleepBlockerRecord& b, std::ostream* out)
{
    *out << rawWord(b.source).toStdString() << ' ' << b.holder.toStdString() << '/' << b.name.toStdString() << ' '
         << b.start << '-' << b.end;
}

inline void PrintTo(const HealthCheck& c, std::ostream* out)
{
    *out << "health " << c.ts << ' ' << c.health << "% ";
    if (c.cycles)
        *out << *c.cycles << ' ';
    else
        *out << "uncounted ";
    *out << c.condition.toStdString();
}

} // namespace quillmere
