// The store's wake requests and sleep blockers.
#include "QuillmereStorage/BatteryStore.h"

#include "QuillmereStorage/StoreStatements.h"
#include "QuillmereStorage/StoredRecords.h"

namespace quillmere {
namespace {

// A logged assertion whose start lies this close to a stored one of the same
// holder, type and name is that one, seen again.
constexpr std::int64_t loggedStartSlack = 2;

std::vector<SQLValue> blockerRow(SleepBlockerRecord::Source source, const QString& key,
                                 const SleepBlockerRecord& blocker)
{
    // Eight values in the order source, key, holder, onBehalfOf, type, name, start, end, matching
    // the parameters of both blocker inserts.
    return {rawWord(source), key, blocker.holder, blocker.onBehalfOf, blocker.type, blocker.name, blocker.start,
            blocker.end};
}

} // namespace

void BatteryStore::addWakeRequests(const std::vector<WakeRequestRecord>& requests)
{
    for (const WakeRequestRecord& request : requests)
        m_database->run(StoreSQL::addWakeRequest, StoredRecords::bindings(request));
    // An empty list writes nothing and sends no notice.
    if (!requests.empty())
        historyChanged();
}

std::vector<WakeRequestRecord> BatteryStore::wakeRequests(std::int64_t from, std::int64_t to)
{
    return m_database->query(StoreSQL::wakeRequests, {from, to}, StoredRecords::wakeRequest);
}

void BatteryStore::recordLiveBlocker(std::int64_t id, const SleepBlockerRecord& blocker)
{
    // The system reuses an assertion's identifier; with its start it names one assertion.
    const QString key = QString::number(id) + QLatin1Char('@') + QString::number(blocker.start);
    m_database->run(StoreSQL::recordLiveBlocker, blockerRow(SleepBlockerRecord::Source::live, key, blocker));
    historyChanged();
}

void BatteryStore::recordLoggedBlocker(const SleepBlockerRecord& blocker)
{
    const QString log = rawWord(SleepBlockerRecord::Source::log);
    // Matches on holder, type and name, but not onBehalfOf, within start ± 2. For example, start
    // 100 searches 98 to 102, and the exact start is bound seventh.
    const auto near = m_database->queryFirst(
        StoreSQL::nearestLoggedBlocker,
        {log, blocker.holder, blocker.type, blocker.name, blocker.start - loggedStartSlack,
         blocker.start + loggedStartSlack, blocker.start},
        [](const Row& row) { return row.integer(0); });
    if (near) {
        // Only the matched row's end changes; its start and key stay as first stored.
        m_database->run(StoreSQL::extendLoggedBlocker, {blocker.end, *near});
    } else {
        // The key joins holder, type, name and start with "|" separators.
        const QString key = blocker.holder + QLatin1Char('|') + blocker.type + QLatin1Char('|') + blocker.name
            + QLatin1Char('|') + QString::number(blocker.start);
        m_database->run(StoreSQL::insertLoggedBlocker, blockerRow(SleepBlockerRecord::Source::log, key, blocker));
    }
    // Notifies whether the row was extended or newly inserted.
    historyChanged();
}

std::vector<SleepBlockerRecord> BatteryStore::sleepBlockers(std::int64_t from, std::int64_t to)
{
    return m_database->query(StoreSQL::sleepBlockers, {from, to}, StoredRecords::sleepBlocker);
}

} // namespace quillmere
