/*
 * Reads kernel status files under a system root, either whole or through a file the root keeps
 * open, with both capped at maximumSize. It then splits their text into views: lines() cuts at
 * line feeds, fields() cuts at runs of blanks, and fieldsAfter() uses both to find a keyed line.
 * The views point into the caller's buffer, so that buffer must outlive them. processIDs() lists
 * the numbered entries of the root's "/proc" folder.
 */
#include "Platform/ProcFiles/ProcText.h"

#include "Platform/SystemRoot/SystemFile.h"

#include <QFile>

#include <dirent.h>

#include <algorithm>

namespace quillmere::ProcText {
namespace {

// The largest of these files ("/proc/stat" on a machine with hundreds of
// processors) stays well below this.
constexpr qint64 maximumSize = 4 * 1024 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<QByteArray> read(const SystemRoot& root, const QString& absolutePath)
{
    return SystemFile::read(root.path(absolutePath), maximumSize);
}

std::optional<QByteArray> readKept(const SystemRoot& root, const QString& absolutePath)
{
    return root.readKept(absolutePath, maximumSize);
}

std::vector<QByteArrayView> lines(QByteArrayView text)
{
    std::vector<QByteArrayView> result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // A run of line feeds makes end equal start, so empty lines are dropped: "a\n\nb" yields
        // "a" and "b". A last line without a line feed ends at text.size().
        if (end > start)
            result.push_back(text.sliced(start, end - start));
        start = end + 1;
    }
    return result;
}

std::vector<QByteArrayView> fields(QByteArrayView line)
{
    std::vector<QByteArrayView> result;
    qsizetype at = 0;
    while (at < line.size()) {
        // Skips blanks and then takes the run up to the next blank, so " \tcpu 3 " yields "cpu"
        // and "3". A line of blanks only yields nothing.
        while (at < line.size() && isBlank(line[at]))
            ++at;
        qsizetype end = at;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        if (end > at)
            result.push_back(line.sliced(at, end - at));
        at = end;
    }
    return result;
}

std::optional<std::vector<QByteArrayView>> fieldsAfter(QByteArrayView text, QByteArrayView key)
{
    for (const QByteArrayView line : lines(text)) {
        auto parts = fields(line);
        // Only the whole first field is compared, so key "Mem" does not match "MemTotal:". The
        // first matching line wins, and the key itself is dropped from the result.
        if (!parts.empty() && parts.front() == key) {
            parts.erase(parts.begin());
            return parts;
        }
    }
    return std::nullopt;
}

std::vector<int> processIDs(const SystemRoot& root)
{
    std::vector<int> result;
    // Listed directly: a sample lists the folder every few seconds.
    DIR* listing = ::opendir(QFile::encodeName(root.path(QStringLiteral("/proc"))).constData());
    if (listing == nullptr)
        return result;
    while (const dirent* entry = ::readdir(listing)) {
        // Only entries that SystemFile::decimal reads as a positive int are kept; any other entry
        // is skipped.
        if (const auto pid = SystemFile::decimal<int>(QByteArrayView(entry->d_name)); pid && *pid > 0)
            result.push_back(*pid);
    }
    ::closedir(listing);
    // In the order the kernel lists them, whatever order the folder gives.
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace quillmere::ProcText
