#pragma once

#include "QuillmereStorage/AppNames.h"
#include "QuillmereStorage/AppSweep.h"
#include "QuillmereStorage/Database.h"
#include "QuillmereStorage/HealthCheck.h"
#include "QuillmereStorage/HotActivity.h"
#include "QuillmereStorage/MetaKey.h"
#include "QuillmereStorage/PowerEventRecord.h"
#include "QuillmereStorage/ReadingRecord.h"
#include "QuillmereStorage/SessionRecord.h"
#include "QuillmereStorage/SleepBlockerRecord.h"
#include "QuillmereStorage/WakeRequestRecord.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace quillmere {

// The typed face of the history database: everything else reads and writes
// history through these operations. Times are whole seconds since 1970; a
// range from `from` to `to` includes `from` and excludes `to` (pass now + 1 to
// include the present second). Every operation throws the DatabaseError of
// its first failing statement or undecodable row and returns nothing then; it
// never retries and never logs. An operation of several statements is atomic
// only inside transaction().
class BatteryStore {
public:
    using MetaKey = quillmere::MetaKey;

    // Creates the file's folder and any missing parents (readable only by
    // us), opens the file, checks that its version is one to migrate from,
    // switches it to write-ahead logging and migrates it. A folder that cannot be made throws FileWriteError; everything after
    // it throws DatabaseError. Every call opens a new connection.
    static std::shared_ptr<BatteryStore> open(const QString& path);

    // Takes an open connection and migrates it; throws DatabaseError.
    explicit BatteryStore(std::unique_ptr<Database> database);

    BatteryStore(const BatteryStore&) = delete;
    BatteryStore& operator=(const BatteryStore&) = delete;

    // The connection itself, for the one reader that needs its own SQL.
    Database& database() { return *m_database; }

    // Runs body in one write transaction of the connection.
    template <typename Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body&>
    {
        return m_database->transaction(std::forward<Body>(body));
    }

    std::optional<QString> meta(MetaKey key);
    void setMeta(MetaKey key, const QString& value);

    // History written into the past rather than at the present: an import or
    // a rebuild. Readers that keep what they built from past days take it
    // from here: the rewrites so far and the earliest time the latest touched.
    struct Rewrite {
        std::int64_t count = 0;
        std::int64_t from = 0;
        friend bool operator==(const Rewrite&, const Rewrite&) = default;
    };
    std::optional<Rewrite> latestRewrite();
    // Counts one rewrite from `from` on; call it inside the rewrite's transaction.
    void markRewritten(std::int64_t from);
    // Moves with every write of history through any connection of any
    // program, committed with the write: a reader that keeps what it built
    // knows from it, whatever connection it reads through, whether anything
    // changed since. Writes of meta alone leave it.
    std::int64_t historyGeneration();

    // Drops app sweeps and samples, wake requests and the engine tables older
    // than before, and sleep blockers that ended before it. Readings,
    // sessions, power events, health checks, app paths and meta are kept.
    void deleteAppActivity(std::int64_t before);

    // Readings.
    std::optional<ReadingRecord> latestReading();
    std::vector<ReadingRecord> readings(std::int64_t from, std::int64_t to);
    // The same readings handed to visit one at a time, none kept: for a
    // reader that folds a long span into a few figures.
    void eachReading(std::int64_t from, std::int64_t to, const std::function<void(const ReadingRecord&)>& visit);
    // The same readings with their time, charge, mode, dark-wake flag and
    // system power only, the rest left empty: what a day's report shows.
    std::vector<ReadingRecord> readingLevels(std::int64_t from, std::int64_t to);
    // The same readings with their time, charge, mode, dark-wake flag and
    // heat figures (thermal level, heat-limited seconds, battery temperature)
    // only, handed to visit one at a time: what the wear tally adds up.
    void eachWearReading(std::int64_t from, std::int64_t to, const std::function<void(const ReadingRecord&)>& visit);
    bool hasReadings(std::int64_t from, std::int64_t to);
    // Replaces a reading stored at the same second.
    void saveReading(const ReadingRecord& reading);
    // Keeps any reading already stored at one of their seconds. Counts as a
    // rewrite from the earliest of them on.
    void addImportedReadings(const std::vector<ReadingRecord>& readings);
    std::optional<std::int64_t> firstReadingTime(bool measuredOnly);
    // The time of the first reading at or after from.
    std::optional<std::int64_t> nextReadingTime(std::int64_t from);

    // Sessions.
    // The open session with the highest id.
    std::optional<SessionRecord> openSession();
    // Every session whose span from start to last overlaps the range, by start.
    std::vector<SessionRecord> sessions(std::int64_t from, std::int64_t to);
    // Inserts a session without an id and returns the new id; updates one
    // with an id and returns that id.
    std::int64_t saveSession(const SessionRecord& session);
    // Every session, by start, then by id.
    std::vector<SessionRecord> allSessions();
    // Every session that starts at or after from, by start, then by id.
    std::vector<SessionRecord> sessionsFrom(std::int64_t from);
    // The latest end (the last reading while open) of the awake sessions that
    // start before the given time; none without such a session.
    std::optional<std::int64_t> latestAwakeSessionEnd(std::int64_t startedBefore);
    // The same among the sessions whose id is below idsBelow.
    std::optional<std::int64_t> latestAwakeSessionEnd(std::int64_t startedBefore, std::int64_t idsBelow);
    // Every session whose id is id or higher, by id. Ids only grow: a new
    // session has a higher one than every session before it.
    std::vector<SessionRecord> sessionsFromId(std::int64_t id);
    std::optional<std::int64_t> latestSessionId();
    std::optional<std::int64_t> firstMeasuredSessionStart();

    // App activity.
    std::optional<std::int64_t> latestSweepTime();
    std::optional<std::int64_t> firstSweepTime();
    // The sweep's totals over every app, rounded to one decimal, and a sample
    // row, unrounded, for each app with a figure of 0.1 or more.
    void saveSweep(const AppSweep& sweep);
    std::vector<SweepRecord> sweeps(std::int64_t from, std::int64_t to);
    // The same sweeps with their time, mode and energy total only.
    std::vector<SweepEnergy> sweepEnergies(std::int64_t from, std::int64_t to);
    // Only the named apps when apps is given (none for an empty list); only
    // sweeps whose chip was at minimumChip °C or more when it is given.
    std::vector<AppSampleRecord> appSamples(std::int64_t from, std::int64_t to,
                                            const std::optional<QStringList>& apps = std::nullopt,
                                            std::optional<double> minimumChip = std::nullopt);
    // Every sample of the range handed to visit one at a time, in time order,
    // none kept.
    void eachAppSample(std::int64_t from, std::int64_t to, const std::function<void(const AppSampleRecord&)>& visit);
    // The same samples, only those taken on battery when asked, handed to
    // visit a batch at a time in time order, each app by its number in
    // names: for a reader that adds up millions of them.
    void eachAppSampleFigures(std::int64_t from, std::int64_t to, bool onBatteryOnly, AppNames& names,
                              const std::function<void(std::span<const AppSampleFigures>)>& visit);
    // The sweeps whose chip was at minimumChip °C or more, and the samples
    // of the apps busy in them: a CPU figure of busyCPU or more, or a GPU
    // figure of busyGPU or more. Only those samples leave the database, read
    // from the few hot sweeps rather than through every sample of the span.
    HotSamples hotSamples(std::int64_t from, std::int64_t to, double minimumChip, double busyCPU, double busyGPU);
    // App name to bundle or executable path; an unchanged path is not rewritten.
    void rememberAppPaths(const std::map<QString, QString>& paths);
    std::optional<QString> appPath(const QString& app);

    // Power events; one per second and kind, the first kept.
    void addPowerEvents(const std::vector<PowerEventRecord>& events);
    std::vector<PowerEventRecord> powerEvents(std::int64_t from, std::int64_t to);
    // Where the latest stored power event stands among all stored, in the
    // order they were stored (0 for none): events are only ever added, so a
    // higher place means events were added since.
    std::int64_t powerEventsStored();
    // The earliest time of the events stored after the given place.
    std::optional<std::int64_t> earliestPowerEventStoredAfter(std::int64_t place);

    // Health checks.
    std::optional<HealthCheck> latestHealthCheck();
    std::vector<HealthCheck> healthChecks();
    // Stores check, first removing the row at replacing when it is given.
    void saveHealthCheck(const HealthCheck& check, std::optional<std::int64_t> replacing = std::nullopt);

    // Wake requests; one per second, process and request, the first kept.
    void addWakeRequests(const std::vector<WakeRequestRecord>& requests);
    std::vector<WakeRequestRecord> wakeRequests(std::int64_t from, std::int64_t to);

    // Sleep blockers. A live sighting of assertion id extends the row of the
    // same id and start; a logged one extends a logged row of the same holder,
    // type and name starting within 2 seconds of it (the nearest). The two
    // sources never merge with each other. The record's own source is ignored.
    void recordLiveBlocker(std::int64_t id, const SleepBlockerRecord& blocker);
    void recordLoggedBlocker(const SleepBlockerRecord& blocker);
    // Every blocker that ended at or after from and started before to, by
    // start, then in the order they were first stored.
    std::vector<SleepBlockerRecord> sleepBlockers(std::int64_t from, std::int64_t to);

private:
    // Moves the generation; every operation that writes history calls it.
    void historyChanged();
    // The mapped rows of a long query (the whole history's sessions or
    // events), counted first so that the list is made at its size once
    // rather than grown through copies into new memory. The count only sizes
    // the list: a write landing in between costs a copy, nothing more.
    template <typename Map>
    auto countedRows(const char* count, const char* query, const std::vector<SQLValue>& bindings, Map&& map)
    {
        std::vector<std::invoke_result_t<Map&, const Row&>> rows;
        const auto size = m_database->queryFirst(count, bindings, [](const Row& row) { return row.integer(0); });
        rows.reserve(std::size_t(std::max<std::int64_t>(0, size.value_or(0))));
        m_database->eachRow(query, bindings, [&](const Row& row) { rows.push_back(map(row)); });
        return rows;
    }

    std::unique_ptr<Database> m_database;
};

} // namespace quillmere
