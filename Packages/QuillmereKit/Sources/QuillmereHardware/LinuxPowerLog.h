#pragma once

#include "QuillmereHardware/JournalPowerLog.h"
#include "QuillmereHardware/PowerLogSource.h"
#include "QuillmereHardware/SleepRecord.h"

#include <QMutex>

#include <memory>
#include <optional>

namespace quillmere {

// The power-management log of a Linux machine: first the agent's own record
// of the sleeps, which any user can keep; then, where the user may read it,
// the system's journal, for what came before the record began and for a
// sleep the record could not measure.
//
// The journal is read by a child process, so only when it can add something:
// at the first read, after a wake the record missed, and at every read while
// the record cannot watch (no system bus). After its first read it is asked
// only for the records since the last read.
class LinuxPowerLog : public PowerLogSource {
public:
    LinuxPowerLog(std::shared_ptr<SleepRecord> record, std::shared_ptr<JournalPowerLog> journal);

    // The record's new entries with the journal's, in the log's order. A
    // journal that cannot be read fails the read once for each new failure,
    // keeping the record's entries for the next read; a failure seen before
    // leaves the record's entries to be returned alone.
    std::vector<PowerLogEntry> read() override;

private:
    // How far before the last read a new one starts: the journal takes some
    // of the kernel's records in only after the wake that follows them.
    static constexpr std::int64_t overlap = 120;

    std::shared_ptr<SleepRecord> m_record;
    std::shared_ptr<JournalPowerLog> m_journal;
    QMutex m_mutex;
    std::vector<PowerLogEntry> m_pending; // the record's, not yet handed over
    bool m_missedSleep = false;
    std::optional<std::int64_t> m_journalReadAt; // none before the first good read
    bool m_journalTried = false;
    QString m_journalFailure;
    std::optional<std::int64_t> m_lastRecorded; // the newest of the record's entries handed over
};

} // namespace quillmere
