#include "QuillmereCore/OutboxFolder.h"

#include "QuillmereCore/RegularFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace quillmere::OutboxFolder {

std::vector<Entry> entries(const QString& folder, qint64 limit)
{
    // Only what is listed now: an entry added meanwhile waits for the next look.
    QStringList names
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString extension = QStringLiteral(".json");
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString& name) {
                                   return !name.endsWith(extension) || name.size() == extension.size();
                               }),
                names.end());
    std::sort(names.begin(), names.end());

    std::vector<Entry> entries;
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        auto file = RegularFile::readChecked(path, limit);
        switch (file.kind) {
        case RegularFile::Result::Kind::read:
            entries.push_back({path, std::move(file.bytes)});
            break;
        case RegularFile::Result::Kind::tooLarge:
        case RegularFile::Result::Kind::unreadable:
            // A file that cannot be deleted is met again next time.
            QFile::remove(path);
            break;
        case RegularFile::Result::Kind::missing: // taken meanwhile
        case RegularFile::Result::Kind::notRegular:
            break;
        }
    }
    return entries;
}

} // namespace quillmere::OutboxFolder
