#include "Platform/SystemRoot/FileStamp.h"

#include <sys/stat.h>

namespace quillmere {

std::optional<FileStamp> FileStamp::of(const QByteArray& encodedPath)
{
    struct stat status {};
    if (::stat(encodedPath.constData(), &status) != 0)
        return std::nullopt;
    return FileStamp {
        .device = status.st_dev,
        .inode = status.st_ino,
        .size = status.st_size,
        .modifiedNs = status.st_mtim.tv_sec * nsPerSecond + status.st_mtim.tv_nsec,
        .changedNs = status.st_ctim.tv_sec * nsPerSecond + status.st_ctim.tv_nsec,
    };
}

} // namespace quillmere
