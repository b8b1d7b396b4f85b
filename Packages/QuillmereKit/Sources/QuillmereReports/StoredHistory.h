/*
 * Implements ReportHistory by passing each query straight to a shared BatteryStore, with nothing
 * kept in memory. marks() is the one method that gathers several store answers into one value.
 * SnapshotHistory derives from it, overrides some queries to answer from kept lists, and falls
 * back to these forwards for anything else.
 */
#pragma once

#include "QuillmereReports/ReportHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include <memory>

namespace quillmere {

// The reports' history read from the history store.
class StoredHistory : public ReportHistory {
public:
    // Every method dereferences the store, so it must not be null.
    explicit StoredHistory(std::shared_ptr<BatteryStore> store) : m_store(std::move(store)) {}

    std::vector<SessionRecord> allSessions() override { return m_store->allSessions(); }
    std::vector<SessionRecord> sessionsFrom(std::int64_t from) override { return m_store->sessionsFrom(from); }
    // SnapshotHistory mirrors the store's count here: an open session ends at its latest reading,
    // and dark-wake sessions are skipped.
    std::optional<std::int64_t> latestAwakeSessionEnd(std::int64_t startedBefore) override
    {
        return m_store->latestAwakeSessionEnd(startedBefore);
    }
    // Callers treat `to` as an exclusive end, as in appSamples(sweep, sweep + 1) and wear's
    // through + 1.
    std::vector<PowerEventRecord> powerEvents(std::int64_t from, std::int64_t to) override
    {
        return m_store->powerEvents(from, to);
    }
    std::vector<HealthCheck> healthChecks() override { return m_store->healthChecks(); }
    std::vector<ReadingRecord> readings(std::int64_t from, std::int64_t to) override
    {
        return m_store->readings(from, to);
    }
    void eachReading(std::int64_t from, std::int64_t to,
                     const std::function<void(const ReadingRecord&)>& visit) override
    {
        m_store->eachReading(from, to, visit);
    }
    void eachAppSample(std::int64_t from, std::int64_t to,
                       const std::function<void(const AppSampleRecord&)>& visit) override
    {
        m_store->eachAppSample(from, to, visit);
    }
    std::vector<ReadingRecord> readingLevels(std::int64_t from, std::int64_t to) override
    {
        return m_store->readingLevels(from, to);
    }
    // Readings pass one at a time through visit, so wear() can scan a month without holding the
    // whole month.
    void eachWearReading(std::int64_t from, std::int64_t to,
                         const std::function<void(const ReadingRecord&)>& visit) override
    {
        m_store->eachWearReading(from, to, visit);
    }
    void eachAppSampleFigures(std::int64_t from, std::int64_t to, bool onBatteryOnly, AppNames& names,
                              const std::function<void(std::span<const AppSampleFigures>)>& visit) override
    {
        m_store->eachAppSampleFigures(from, to, onBatteryOnly, names, visit);
    }
    bool hasReadings(std::int64_t from, std::int64_t to) override { return m_store->hasReadings(from, to); }
    std::optional<std::int64_t> nextReadingTime(std::int64_t from) override { return m_store->nextReadingTime(from); }
    std::vector<WakeRequestRecord> wakeRequests(std::int64_t from, std::int64_t to) override
    {
        return m_store->wakeRequests(from, to);
    }
    std::vector<SleepBlockerRecord> sleepBlockers(std::int64_t from, std::int64_t to) override
    {
        return m_store->sleepBlockers(from, to);
    }
    std::optional<std::int64_t> firstReadingTime(bool measuredOnly) override
    {
        return m_store->firstReadingTime(measuredOnly);
    }
    std::optional<std::int64_t> firstMeasuredSessionStart() override { return m_store->firstMeasuredSessionStart(); }
    std::optional<HistoryMarks> marks() override
    {
        // Any mark the store cannot give keeps its default: no reading leaves lastReading unset,
        // and no rewrite leaves rewrites and rewrittenFrom as they are.
        HistoryMarks marks;
        // The generation counts up on any write of history, and SnapshotHistory compares it to
        // tell a cached sweep is stale.
        marks.generation = m_store->historyGeneration();
        if (const std::optional<ReadingRecord> latest = m_store->latestReading())
            marks.lastReading = latest->ts;
        marks.firstSweep = m_store->firstSweepTime();
        marks.lastSweep = m_store->latestSweepTime();
        if (const std::optional<BatteryStore::Rewrite> rewrite = m_store->latestRewrite()) {
            marks.rewrites = rewrite->count;
            marks.rewrittenFrom = rewrite->from;
        }
        return marks;
    }
    // liveApps uses this to find the second of the newest sweep.
    std::optional<std::int64_t> latestSweepTime() override { return m_store->latestSweepTime(); }
    std::vector<SweepRecord> sweeps(std::int64_t from, std::int64_t to) override { return m_store->sweeps(from, to); }
    std::vector<SweepEnergy> sweepEnergies(std::int64_t from, std::int64_t to) override
    {
        return m_store->sweepEnergies(from, to);
    }
    // SnapshotHistory overrides this to cache the single-second, unfiltered case.
    std::vector<AppSampleRecord> appSamples(std::int64_t from, std::int64_t to, const std::optional<QStringList>& apps,
                                            std::optional<double> minimumChip) override
    {
        return m_store->appSamples(from, to, apps, minimumChip);
    }
    // wear passes 70 °C for the chip and 20 and 10 as the busy CPU and GPU figures.
    HotSamples hotSamples(std::int64_t from, std::int64_t to, double minimumChip, double busyCPU,
                          double busyGPU) override
    {
        return m_store->hotSamples(from, to, minimumChip, busyCPU, busyGPU);
    }

protected:
    // Subclasses reach the store through here, bypassing their own overrides;
    // SnapshotHistory::load reads store().sessionsFrom rather than its own kept answer.
    BatteryStore& store() { return *m_store; }

private:
    // Shared, so that several histories and their callers can use one store.
    std::shared_ptr<BatteryStore> m_store;
};

} // namespace quillmere
