#pragma once

#include "QuillmereStorage/AppNames.h"
#include "QuillmereStorage/AppSweep.h"
#include "QuillmereStorage/HealthCheck.h"
#include "QuillmereStorage/HotActivity.h"
#include "QuillmereStorage/PowerEventRecord.h"
#include "QuillmereStorage/ReadingRecord.h"
#include "QuillmereStorage/SessionRecord.h"
#include "QuillmereStorage/SleepBlockerRecord.h"
#include "QuillmereStorage/WakeRequestRecord.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillmere {

// What tells a reader cheaply whether the history changed since it last
// looked, and where: every write of history moves the generation, which any
// connection of any program reads alike; the recorder writes
// readings and app sweeps at the present, the daily clean-up drops the oldest
// app activity, and imports and rebuilds mark the rewrites they make of the
// past.
struct HistoryMarks {
    std::int64_t generation = 0; // moves with every write of history, through any connection
    std::optional<std::int64_t> lastReading;
    std::optional<std::int64_t> firstSweep;
    std::optional<std::int64_t> lastSweep;
    std::int64_t rewrites = 0;     // how many times the past was rewritten
    std::int64_t rewrittenFrom = 0; // the earliest time the latest rewrite touched

    friend bool operator==(const HistoryMarks&, const HistoryMarks&) = default;
};

// What the reports read of the history, with the history store's meaning:
// ranges are half-open, [from, to), lists are oldest first, and a failure is
// the store's error, passed on unchanged. The store is the one real history;
// tests hand in lists. The two narrower session queries answer from every
// session unless a history has a quicker way.
class ReportHistory {
public:
    virtual ~ReportHistory() = default;

    // Every session, by start and then row id.
    virtual std::vector<SessionRecord> allSessions() = 0;
    // The sessions that start at or after from, by start and then row id.
    virtual std::vector<SessionRecord> sessionsFrom(std::int64_t from);
    // The latest end (the last reading while open) of the awake sessions that
    // start before the given time.
    virtual std::optional<std::int64_t> latestAwakeSessionEnd(std::int64_t startedBefore);
    virtual std::vector<PowerEventRecord> powerEvents(std::int64_t from, std::int64_t to) = 0;
    // Every power event from `from` on, in time order, perhaps with earlier
    // ones before them: shared rather than copied where a history keeps its
    // events, and never changed afterwards. From powerEvents() unless a
    // history has a quicker way.
    virtual std::shared_ptr<const std::vector<PowerEventRecord>> powerEventsFrom(std::int64_t from);
    virtual std::vector<HealthCheck> healthChecks() = 0;
    virtual std::vector<ReadingRecord> readings(std::int64_t from, std::int64_t to) = 0;
    // The same readings handed to visit one at a time; from readings() unless
    // a history can spare keeping them all.
    virtual void eachReading(std::int64_t from, std::int64_t to, const std::function<void(const ReadingRecord&)>& visit);
    // The readings with their time, charge, mode, dark-wake flag and system
    // power; a history may leave the rest empty. From readings() unless a
    // history can read less.
    virtual std::vector<ReadingRecord> readingLevels(std::int64_t from, std::int64_t to);
    // The readings handed to visit one at a time with their time, charge,
    // mode, dark-wake flag and heat figures (thermal level, heat-limited
    // seconds, battery temperature); a history may leave the rest empty.
    // From eachReading() unless a history can read less.
    virtual void eachWearReading(std::int64_t from, std::int64_t to,
                                 const std::function<void(const ReadingRecord&)>& visit);
    virtual bool hasReadings(std::int64_t from, std::int64_t to) = 0;
    // The time of the first reading at or after from.
    virtual std::optional<std::int64_t> nextReadingTime(std::int64_t from);
    // When the first reading was taken; with measuredOnly, imported ones do not count.
    virtual std::optional<std::int64_t> firstReadingTime(bool measuredOnly) = 0;
    virtual std::vector<WakeRequestRecord> wakeRequests(std::int64_t from, std::int64_t to) = 0;
    // The blockers whose span overlaps the range: ended at or after from, started before to.
    virtual std::vector<SleepBlockerRecord> sleepBlockers(std::int64_t from, std::int64_t to) = 0;
    // The earliest start of a session that was measured rather than imported.
    virtual std::optional<std::int64_t> firstMeasuredSessionStart();
    // None when the history cannot tell its changes; a reader must then take
    // anything it built from it as stale.
    virtual std::optional<HistoryMarks> marks() { return std::nullopt; }
    // When the latest app sweep was taken; none before the first.
    virtual std::optional<std::int64_t> latestSweepTime() = 0;
    virtual std::vector<SweepRecord> sweeps(std::int64_t from, std::int64_t to) = 0;
    // The same sweeps' times, modes and energy totals; from sweeps() unless a
    // history can read less.
    virtual std::vector<SweepEnergy> sweepEnergies(std::int64_t from, std::int64_t to);
    // The samples in the store's order: only the named apps when apps is given,
    // only those of sweeps whose chip was at minimumChip °C or more when it is.
    virtual std::vector<AppSampleRecord> appSamples(std::int64_t from, std::int64_t to,
                                                    const std::optional<QStringList>& apps = std::nullopt,
                                                    std::optional<double> minimumChip = std::nullopt) = 0;
    // Every sample of the range handed to visit in time order, the samples
    // of one sweep in any order; from appSamples() unless a history has a
    // quicker way.
    virtual void eachAppSample(std::int64_t from, std::int64_t to,
                               const std::function<void(const AppSampleRecord&)>& visit);
    // The samples eachAppSample() hands over, only those taken on battery
    // when asked, a batch at a time, each app by its number in names; from
    // eachAppSample() unless a history has a quicker way.
    virtual void eachAppSampleFigures(std::int64_t from, std::int64_t to, bool onBatteryOnly, AppNames& names,
                                      const std::function<void(std::span<const AppSampleFigures>)>& visit);
    // The sweeps whose chip was at minimumChip °C or more and the samples of
    // the apps busy in them (CPU of busyCPU or more, or GPU of busyGPU or
    // more); answered from sweeps() and appSamples() unless a history has a
    // quicker way.
    virtual HotSamples hotSamples(std::int64_t from, std::int64_t to, double minimumChip, double busyCPU,
                                  double busyGPU);
};

} // namespace quillmere
