/*
 * Merges the agent's sleep record with the system journal under one lock. Each read first moves
 * the record's new entries into a pending list. It then asks the journal only when the record is
 * not watching, the journal was never tried, or a sleep was missed, and drops what the record
 * already covers. The pending entries and the remaining journal entries are handed over together
 * in sorted order.
 */
#include "QuillmereHardware/LinuxPowerLog.h"

#include "QuillmereHardware/PowerLogParser.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillmere {

LinuxPowerLog::LinuxPowerLog(std::shared_ptr<SleepRecord> record, std::shared_ptr<JournalPowerLog> journal)
    : m_record(std::move(record))
    , m_journal(std::move(journal))
{
}

std::vector<PowerLogEntry> LinuxPowerLog::read()
{
    const QMutexLocker locker(&m_mutex);
    // Entries wait in the pending list until a read completes, so a rethrown journal failure keeps
    // them for the next read.
    SleepRecord::Taken taken = m_record->take();
    m_pending.insert(m_pending.end(), taken.entries.begin(), taken.entries.end());
    m_missedSleep = m_missedSleep || taken.missedSleep;

    const bool watching = m_record->isWatching();
    std::vector<PowerLogEntry> journal;
    if (!watching || !m_journalTried || m_missedSleep) {
        const auto startedAt = static_cast<std::int64_t>(std::floor(m_record->since()));
        try {
            // Set before the attempt, so a failed first read still counts as tried; while the
            // record watches, only a missed sleep brings the journal back.
            m_journalTried = true;
            // Later reads reach back overlap seconds from the newest point seen: with a mark of
            // 5000 this asks for readSince(4880).
            journal = m_journalReadAt ? m_journal->readSince(*m_journalReadAt - overlap) : m_journal->read();
            m_journalReadAt = std::max(m_journalReadAt.value_or(0), startedAt);
            for (const PowerLogEntry& entry : journal)
                m_journalReadAt = std::max(*m_journalReadAt, entry.ts);
            m_journalFailure.clear();
        } catch (const std::exception& error) {
            const QString failure = QString::fromUtf8(error.what());
            // Said once: the same failure again leaves the record's entries to stand alone.
            if (failure != m_journalFailure || !watching) {
                m_journalFailure = failure;
                // Cleared on a rethrow, so the journal is not asked again for that same missed
                // sleep.
                m_missedSleep = false;
                throw;
            }
        }
        // What the record holds, the journal does not add a second time: only
        // the time before the record began, and after the record's newest
        // entry once it missed a sleep.
        if (watching) {
            const bool missed = m_missedSleep;
            const std::optional<std::int64_t> recordedUntil = m_lastRecorded;
            // With the record starting at 1000, entries last handed over up to 5000 and a sleep
            // missed, journal entries at 900 and 6000 stay and 3000 goes. Without a missed sleep,
            // only 900 stays.
            std::erase_if(journal, [&](const PowerLogEntry& entry) {
                if (entry.ts < startedAt)
                    return false;
                return !missed || (recordedUntil && entry.ts <= *recordedUntil);
            });
        }
        m_missedSleep = false;
    }

    std::vector<PowerLogEntry> entries = std::exchange(m_pending, {});
    for (const PowerLogEntry& entry : entries)
        m_lastRecorded = std::max(m_lastRecorded.value_or(entry.ts), entry.ts);
    entries.insert(entries.end(), journal.begin(), journal.end());
    PowerLogParser::sort(entries);
    return entries;
}

} // namespace quillmere
