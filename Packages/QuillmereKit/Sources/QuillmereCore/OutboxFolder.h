#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace quillmere {

// The folders into which one program drops files for another to take (the
// alert and crash outboxes): one JSON file per entry, named so that their
// text order is the order of arrival.
namespace OutboxFolder {

struct Entry {
    QString path;
    QByteArray bytes;
};

// The entries waiting in folder, oldest first: the regular files whose name
// is something followed by ".json" (".json" alone names no entry), read
// whole. A file larger than limit or unreadable is deleted unread, so it is
// not met again; links, folders, pipes and devices are neither read nor
// deleted, and neither is any other name. A missing folder gives nothing.
std::vector<Entry> entries(const QString& folder, qint64 limit);

} // namespace OutboxFolder
} // namespace quillmere
