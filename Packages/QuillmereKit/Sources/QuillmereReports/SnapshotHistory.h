#pragma once

#include "QuillmereReports/StoredHistory.h"
#include "QuillmereStorage/BatteryStore.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// The history store with its recent sessions and power events kept in memory
// from one recording step to the next, for the widget snapshot the agent
// builds every minute. An update reads only what the store gained since the
// last: the sessions from the open one on (the only stored session that still
// changes) and the power events stored since. A rewrite of the past reloads
// everything. Its answers are the store's, byte for byte: for a time at or
// after its horizon from the kept lists, for anything earlier from the store.
//
// Not shared between threads: the one caller updates it and reads it.
class SnapshotHistory : public StoredHistory {
public:
    explicit SnapshotHistory(std::shared_ptr<BatteryStore> store);

    // Brings the kept lists up to the store so that they answer for every
    // time from `from` on. Throws the store's error, and then keeps nothing
    // until the next update loads afresh.
    void update(std::int64_t from);
    // The whole history kept, for a reader of every session and power event
    // such as the dashboard's builds: each allSessions() first brings the
    // lists up to the store, as update() does for the recent history, and
    // the lists then answer for any time. The reports read the sessions after
    // the history's marks, so what lands in between shows at the next look.
    static std::shared_ptr<SnapshotHistory> whole(std::shared_ptr<BatteryStore> store);
    // How many times an update read the recent history whole.
    std::size_t loads() const { return m_loads; }

    std::vector<SessionRecord> allSessions() override;
    std::vector<SessionRecord> sessionsFrom(std::int64_t from) override;
    std::optional<std::int64_t> latestAwakeSessionEnd(std::int64_t startedBefore) override;
    std::vector<PowerEventRecord> powerEvents(std::int64_t from, std::int64_t to) override;
    // The kept events themselves, for a time at or after the horizon: the
    // reports of a step hold them without a copy, and the next update changes
    // a copy of its own while they do.
    std::shared_ptr<const std::vector<PowerEventRecord>> powerEventsFrom(std::int64_t from) override;
    std::vector<AppSampleRecord> appSamples(std::int64_t from, std::int64_t to, const std::optional<QStringList>& apps,
                                            std::optional<double> minimumChip) override;

private:
    struct Kept {
        // The lists hold all of the history from here on.
        std::int64_t horizon = 0;
        // The rewrite mark as stored: compared as text, so that a mark
        // nobody can read costs no snapshot.
        std::optional<QString> rewrite;
        // Sessions of this id or higher may still change (the open one) or
        // are new; every lower one is as stored for good.
        std::int64_t changingFrom = 0;
        // Every session starting at or after the horizon, and every one from
        // changingFrom on wherever it starts; by start, then by id.
        std::vector<SessionRecord> sessions;
        // The latest end of the awake sessions before the horizon that no
        // longer change.
        std::optional<std::int64_t> endBefore;
        // Every power event at or after the horizon, in the store's order;
        // never null.
        std::shared_ptr<std::vector<PowerEventRecord>> events = std::make_shared<std::vector<PowerEventRecord>>();
        std::int64_t eventsStored = 0;
    };

    void updateWhole();
    void load(std::int64_t horizon);
    // False when the store changed in a way only a load can follow.
    bool catchUp(Kept& kept);
    // Where sessions may still change, from the store's open session and latest id.
    std::int64_t changingFrom(std::int64_t latestKnownId);
    // Folds the sessions before the horizon that no longer change into endBefore.
    static void settle(Kept& kept);
    // The kept events to change: a copy first while anyone else holds them.
    static std::vector<PowerEventRecord>& changingEvents(Kept& kept);
    bool answers(std::int64_t from) const { return m_kept && from >= m_kept->horizon; }
    bool holdsWhole() const;

    struct SweepSamples {
        std::int64_t ts = 0;
        std::int64_t generation = 0;
        std::vector<AppSampleRecord> samples;
    };

    std::optional<Kept> m_kept;
    bool m_whole = false;
    std::size_t m_loads = 0;
    std::optional<SweepSamples> m_sweep;
};

} // namespace quillmere
