/*
 * Builds a file's stamp from stat() and tells whether it is older than a quiet interval.
 */
#include "Platform/SystemRoot/FileStamp.h"

#include <sys/stat.h>

#include <ctime>

namespace quillmere {

std::optional<FileStamp> FileStamp::of(const QByteArray& encodedPath)
{
    struct stat status {};
    // Any failure of stat() gives none, not only a missing file.
    if (::stat(encodedPath.constData(), &status) != 0)
        return std::nullopt;
    return of(status);
}

FileStamp FileStamp::of(const struct stat& status)
{
    return FileStamp {
        .device = status.st_dev,
        .inode = status.st_ino,
        .size = status.st_size,
        .modifiedNs = status.st_mtim.tv_sec * nsPerSecond + status.st_mtim.tv_nsec,
        .changedNs = status.st_ctim.tv_sec * nsPerSecond + status.st_ctim.tv_nsec,
    };
}

bool FileStamp::hasSettled(std::chrono::nanoseconds quiet) const
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Example: a quiet of 2 s at a wall clock of 100 s gives latest 98 s, so a file modified at
    // 98.5 s has not settled.
    const std::int64_t latest = std::int64_t(now.tv_sec) * nsPerSecond + now.tv_nsec - quiet.count();
    return modifiedNs <= latest && changedNs <= latest;
}

} // namespace quillmere
