/*
 * Test doubles for ReportHistory and small record builders shared by the reports tests.
 * ListedHistory answers each query from public vectors that a test fills directly, and counts
 * whole-list loads and range queries separately so tests can assert how much Reports asked for.
 * FailingHistory throws a DatabaseError from one chosen query and otherwise defers to
 * ListedHistory. reportsOf wraps either in Reports for a named time zone, Europe/Berlin unless
 * another is given.
 */
#pragma once

#include "QuillmereReports/ReportHistory.h"
#include "QuillmereReports/Reports.h"
#include "QuillmereStorage/DatabaseError.h"
#include "TestSupport/HistoryRecords.h"

#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <string>

namespace quillmere::test {

// A history held in lists, answering as the store does: half-open ranges,
// oldest first, blockers by overlap. Lists are given in time order.
class ListedHistory : public ReportHistory {
public:
    std::vector<SessionRecord> sessions;
    std::vector<PowerEventRecord> events;
    std::vector<HealthCheck> checks;
    std::vector<ReadingRecord> readingList;
    std::vector<WakeRequestRecord> requests;
    std::vector<SleepBlockerRecord> blockers;
    std::vector<SweepRecord> sweepList;
    std::vector<AppSampleRecord> samples;
    // Counts the loads of whole lists and the range queries, so a test sees what was asked.
    int loads = 0;
    int queries = 0;

    // Sorted by start, then by id with a missing id taken as 0. stable_sort keeps the given order
    // for equal keys.
    std::vector<SessionRecord> allSessions() override
    {
        ++loads;
        auto sorted = sessions;
        std::stable_sort(sorted.begin(), sorted.end(), [](const SessionRecord& a, const SessionRecord& b) {
            return std::pair(a.start, a.id.value_or(0)) < std::pair(b.start, b.id.value_or(0));
        });
        return sorted;
    }
    // Counted as a load even though it takes a range.
    std::vector<PowerEventRecord> powerEvents(std::int64_t from, std::int64_t to) override
    {
        ++loads;
        return inRange(events, from, to);
    }
    // Returned as given, without sorting, so tests must list checks oldest first.
    std::vector<HealthCheck> healthChecks() override
    {
        ++loads;
        return checks;
    }
    std::vector<ReadingRecord> readings(std::int64_t from, std::int64_t to) override
    {
        ++queries;
        return inRange(readingList, from, to);
    }
    // Counted as a query, just like the readings fetch it mirrors.
    bool hasReadings(std::int64_t from, std::int64_t to) override
    {
        ++queries;
        return !inRange(readingList, from, to).empty();
    }
    // Relies on readingList being in time order. The first entry, or with measuredOnly the first
    // one not imported, is taken as the earliest.
    std::optional<std::int64_t> firstReadingTime(bool measuredOnly) override
    {
        ++queries;
        for (const ReadingRecord& reading : readingList) {
            if (!measuredOnly || !reading.imported)
                return reading.ts;
        }
        return std::nullopt;
    }
    std::vector<WakeRequestRecord> wakeRequests(std::int64_t from, std::int64_t to) override
    {
        ++queries;
        return inRange(requests, from, to);
    }
    // Overlap test: a blocker ending exactly at from still matches, and one starting at to does
    // not. Matches come back sorted by start.
    std::vector<SleepBlockerRecord> sleepBlockers(std::int64_t from, std::int64_t to) override
    {
        ++queries;
        std::vector<SleepBlockerRecord> found;
        std::copy_if(blockers.begin(), blockers.end(), std::back_inserter(found),
                     [&](const SleepBlockerRecord& b) { return b.end >= from && b.start < to; });
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
        return found;
    }

    // Newest timestamp among the app samples, or nullopt when there are none.
    std::optional<std::int64_t> latestSweepTime() override
    {
        ++queries;
        if (samples.empty())
            return std::nullopt;
        return std::max_element(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
                   return a.ts < b.ts;
               })->ts;
    }
    std::vector<SweepRecord> sweeps(std::int64_t from, std::int64_t to) override
    {
        ++queries;
        return inRange(sweepList, from, to);
    }
    // Range results are narrowed by the app list when one is given. With minimumChip, only samples
    // whose timestamp has a sweep at least that hot are kept.
    std::vector<AppSampleRecord> appSamples(std::int64_t from, std::int64_t to, const std::optional<QStringList>& apps,
                                            std::optional<double> minimumChip) override
    {
        ++queries;
        std::vector<AppSampleRecord> found;
        for (const AppSampleRecord& sample : inRange(samples, from, to)) {
            if (apps && !apps->contains(sample.usage.app))
                continue;
            if (minimumChip && !hotSweepAt(sample.ts, *minimumChip))
                continue;
            found.push_back(sample);
        }
        return found;
    }

private:
    // A sweep without a chip temperature never counts as hot.
    bool hotSweepAt(std::int64_t ts, double minimumChip) const
    {
        return std::any_of(sweepList.begin(), sweepList.end(), [&](const SweepRecord& sweep) {
            return sweep.ts == ts && sweep.chipTemperature && *sweep.chipTemperature >= minimumChip;
        });
    }

    // Keeps ts in [from, to): a record exactly at to is left out, so back-to-back ranges never
    // both return it.
    template <typename Record>
    static std::vector<Record> inRange(const std::vector<Record>& records, std::int64_t from, std::int64_t to)
    {
        std::vector<Record> found;
        std::copy_if(records.begin(), records.end(), std::back_inserter(found),
                     [&](const Record& r) { return r.ts >= from && r.ts < to; });
        return found;
    }
};

// Fails one kind of query, as a broken database would.
class FailingHistory : public ListedHistory {
public:
    // Names the overridden queries; only the one given to the constructor throws.
    enum class Query { firstReading, readings, sweeps, samples, blockers };
    explicit FailingHistory(Query failing) : m_failing(failing) {}

    std::optional<std::int64_t> firstReadingTime(bool measuredOnly) override
    {
        failIf(Query::firstReading);
        return ListedHistory::firstReadingTime(measuredOnly);
    }
    std::vector<ReadingRecord> readings(std::int64_t from, std::int64_t to) override
    {
        failIf(Query::readings);
        return ListedHistory::readings(from, to);
    }
    std::vector<SweepRecord> sweeps(std::int64_t from, std::int64_t to) override
    {
        failIf(Query::sweeps);
        return ListedHistory::sweeps(from, to);
    }
    std::vector<AppSampleRecord> appSamples(std::int64_t from, std::int64_t to, const std::optional<QStringList>& apps,
                                            std::optional<double> minimumChip) override
    {
        failIf(Query::samples);
        return ListedHistory::appSamples(from, to, apps, minimumChip);
    }
    std::vector<SleepBlockerRecord> sleepBlockers(std::int64_t from, std::int64_t to) override
    {
        failIf(Query::blockers);
        return ListedHistory::sleepBlockers(from, to);
    }

private:
    // Called before delegating, so a failing query throws without bumping the query counter.
    void failIf(Query query) const
    {
        if (query == m_failing)
            throw DatabaseError::sqlite(QStringLiteral("disk I/O error"));
    }
    Query m_failing;
};


// Builds a power event with an optional cause, moved into the record.
inline PowerEventRecord event(std::int64_t ts, PowerEventKind kind, std::optional<QString> cause = std::nullopt)
{
    PowerEventRecord record;
    record.ts = ts;
    record.kind = kind;
    record.cause = std::move(cause);
    return record;
}

// The current reading of an unplugged laptop drawing 9 W at ts, as a widget snapshot carries it.
inline CurrentReading readingAt(std::int64_t ts, std::int64_t charge, const QTimeZone& zone)
{
    // The local time text is rendered in the given zone, so the same ts reads differently per
    // zone.
    CurrentReading reading(ts, CurrentReading::localTimeText(ts, zone), 97, 120, QStringLiteral("Normal"), charge,
                           false, false, false, std::nullopt, {});
    reading.systemMW = 9000;
    return reading;
}

// The snapshot's bytes as the agent publishes them.
inline std::string published(const WidgetSnapshot& snapshot)
{
    // ordered_json keeps keys in the order to_json writes them instead of sorting them.
    nlohmann::ordered_json json;
    to_json(json, snapshot);
    return json.dump();
}

// Europe/Berlin by default, so tests that compare printed times pass "UTC" explicitly.
inline Reports reportsOf(const std::shared_ptr<ListedHistory>& history, const char* zone = "Europe/Berlin")
{
    return Reports(history, QTimeZone(zone), true);
}

} // namespace quillmere::test
