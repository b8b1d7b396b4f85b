/*
 * Builds the entries the widget shows from the snapshot file in the shared container, with the
 * clock, container locator and system root all injected through Surroundings. read() loads the
 * snapshot and swaps in the live charge when the plugged states agree. timeline() wraps that in an
 * entry for now, adds a second entry for the moment the reading turns delayed when that still lies
 * ahead, and stamps the timeline file. Nothing is cached, so each call reads the file again.
 */
#include "Provider.h"
#include "WholeSeconds.h"
#include "WidgetLog.h"

#include "QuillmereCore/AtomicFile.h"
#include "Shared/LiveCharge.h"

namespace quillmere {

Provider::Provider(Surroundings surroundings)
    : m_surroundings(std::move(surroundings))
{
}

BatteryEntry Provider::placeholder() const
{
    return BatteryEntry {m_surroundings.now(), std::nullopt};
}

BatteryEntry Provider::snapshot() const
{
    const double now = m_surroundings.now();
    return BatteryEntry {now, read()};
}

Timeline Provider::timeline() const
{
    const double now = m_surroundings.now();
    const std::optional<WidgetSnapshot> snapshot = read();
    Timeline timeline;
    timeline.entries.push_back(BatteryEntry {now, snapshot});
    // Stamped with the same now as the first entry.
    markTimeline(now);
    qCInfo(widgetLog(), "Timeline: charge %lld%% read at %s",
           snapshot ? static_cast<long long>(snapshot->current.charge) : -1LL,
           snapshot ? qUtf8Printable(snapshot->current.at) : "none");
    if (snapshot) {
        // From this moment on the view shows the reading as delayed, without
        // waiting for a new timeline.
        const std::optional<std::int64_t> delayed = delayedMoment(*snapshot);
        // Example: ts 1000 and staleAfter 600 give a moment of 3401. With now at 2000, a second
        // entry at 3401 repeats the snapshot, and only its later date makes the view show it
        // delayed. A moment already past adds nothing, since the first entry is then delayed
        // itself.
        if (delayed && double(*delayed) > now)
            timeline.entries.push_back(BatteryEntry {double(*delayed), snapshot});
    }
    // The reload date counts from now, whether or not a second entry was added.
    timeline.reloadAfter = now + reloadInterval;
    return timeline;
}

std::optional<WidgetSnapshot> Provider::read() const
{
    std::optional<WidgetSnapshot> snapshot;
    try {
        const SharedContainer container = m_surroundings.container();
        // None from load means there is no file, while an unreadable file throws ReadError; both
        // end in none, logged as critical.
        snapshot = WidgetSnapshotFile::load(container);
        if (!snapshot) {
            qCCritical(widgetLog(), "No snapshot: %s",
                       qUtf8Printable(QStringLiteral("there is no file at ") + container.widgetSnapshot()));
            return std::nullopt;
        }
    } catch (const SharedContainerError& error) {
        qCCritical(widgetLog(), "No snapshot: %s", qUtf8Printable(error.description()));
        return std::nullopt;
    } catch (const WidgetSnapshotFile::ReadError& error) {
        qCCritical(widgetLog(), "No snapshot: %s", error.what());
        return std::nullopt;
    }
    // The charge moves between readings; the rest of the snapshot is only
    // right for the plugged state it was taken in.
    const std::optional<LiveCharge::Reading> live = LiveCharge::read(m_surroundings.root);
    // A live reading from the other side of a plug change would mix with figures taken in the old
    // state, so it is dropped then; a missing live reading keeps the snapshot's charge.
    if (live && live->plugged == snapshot->current.plugged)
        snapshot->current.charge = live->percent;
    return snapshot;
}

void Provider::markTimeline(double date) const
{
    // A date with no 64-bit whole seconds, such as NaN, is not stamped at all.
    const std::optional<QByteArray> bytes = stamp(date);
    if (!bytes) {
        qCDebug(widgetLog(), "Timeline not stamped: the date has no whole seconds");
        return;
    }
    try {
        const SharedContainer container = m_surroundings.container();
        // Rewritten with every timeline, and only a sign of life.
        AtomicFile::write(container.widgetTimeline(), *bytes, AtomicFile::Durability::deferred);
    } catch (const SharedContainerError& error) {
        qCDebug(widgetLog(), "Timeline not stamped: %s", qUtf8Printable(error.description()));
    } catch (const FileWriteError& error) {
        qCDebug(widgetLog(), "Timeline not stamped: %s", error.what());
    }
}

std::optional<QByteArray> Provider::stamp(double date)
{
    const std::optional<std::int64_t> whole = WholeSeconds::truncated(date);
    if (!whole)
        return std::nullopt;
    // Decimal digits only; truncation toward zero stamps 1700.9 as 1700 and -0.5 as 0.
    return QByteArray::number(qint64(*whole));
}

std::optional<std::int64_t> Provider::delayedMoment(const WidgetSnapshot& snapshot)
{
    std::int64_t moment = 0;
    // Both sums are checked, so a snapshot with huge figures gives none rather than a wrapped
    // moment.
    if (__builtin_add_overflow(snapshot.current.ts, snapshot.staleAfter, &moment)
        || __builtin_add_overflow(moment, delayedAfterStale + 1, &moment))
        return std::nullopt;
    return moment;
}

} // namespace quillmere
