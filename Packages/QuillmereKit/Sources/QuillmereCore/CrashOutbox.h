#pragma once

#include "QuillmereCore/CrashReport.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace quillmere {

class SharedContainer;

// The reports of one program waiting to be uploaded: one JSON file each in
// the program's own folder under the container's "crash-reports", named so
// that their text order is the order in which they were added.
class CrashOutbox {
public:
    // Nanoseconds since 1970 by the real-time clock.
    using Clock = std::function<std::uint64_t()>;

    struct Entry {
        QString file;
        CrashReport report;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The most reports a folder keeps; the oldest go first.
    static constexpr int limit = 20;
    // No report comes near this size (its payload is at most 400000 bytes,
    // even escaped whole under 2.5 MB); a larger file is deleted unread.
    static constexpr qint64 largestReportFile = 4 * 1024 * 1024;

    // The outbox of process ("app" or "agent"). Nothing is created until the first add.
    CrashOutbox(const SharedContainer& container, const QString& process);
    CrashOutbox(const SharedContainer& container, const QString& process, Clock clock);

    const QString& folder() const { return m_folder; }

    // Stores the report, then drops the oldest beyond the limit. Throws
    // FileWriteError when the folder or the file cannot be written, and
    // nlohmann::json::exception when the report cannot be encoded; then
    // nothing was stored and nothing dropped.
    void add(const CrashReport& report) const;

    // The waiting reports, oldest first. Files that cannot be read back as a
    // report, or are larger than largestReportFile, are deleted for good;
    // entries that are no regular files are left alone. Never fails.
    std::vector<Entry> pending() const;

    // Deletes one file that pending gave. Never fails.
    void remove(const QString& file) const;

private:
    QString m_folder;
    Clock m_clock;
};

} // namespace quillmere
