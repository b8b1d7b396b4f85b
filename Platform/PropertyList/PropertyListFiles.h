#pragma once

#include "Platform/SystemRoot/FileStamp.h"

#include <QString>
#include <QVariant>

#include <sys/types.h>

#include <ctime>
#include <map>
#include <mutex>
#include <optional>

namespace quillmere {

// Property list files, each version parsed once. The dumps a machine is read
// from change far less often than they are read (the battery's every minute,
// the GPU times with every process sample), so a file whose identity, size and
// times are those of its last reading gives the value parsed then. A file
// changed less than a second before it was read is parsed every time: file
// times tick coarsely, and a rewrite within the same tick would look unchanged.
// Safe to use from any thread.
class PropertyListFiles {
public:
    // Files kept at most; a reader of ever new paths starts afresh past it.
    static constexpr std::size_t largestCount = 256;

    // What PropertyList::readFile gives for path, from the last parse while
    // the file is unchanged.
    std::optional<QVariant> read(const QString& path, qint64 maxBytes);

private:
    struct Entry {
        FileStamp stamp;
        // Whether the file had been still long enough for its stamp to tell.
        bool settled = false;
        qint64 maxBytes = 0;
        std::optional<QVariant> value;
    };

    std::mutex m_lock;
    std::map<QString, Entry> m_entries;
};

} // namespace quillmere
