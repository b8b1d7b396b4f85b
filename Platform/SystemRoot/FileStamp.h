#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <optional>

struct stat;

namespace quillmere {

// What the file system says of a file at a path: a write by anyone, in place
// or by putting another file there, changes at least one of these.
struct FileStamp {
    static constexpr std::int64_t nsPerSecond = 1'000'000'000;

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;

    // The file's stamp now; none when nothing stands at the encoded path.
    static std::optional<FileStamp> of(const QByteArray& encodedPath);
    // The stamp in what stat() or fstatat() gave.
    static FileStamp of(const struct stat& status);

    // Whether the file has stood unchanged for at least quiet by the wall
    // clock: a change made now would then stamp it differently even where
    // the file system's clock is coarse.
    bool hasSettled(std::chrono::nanoseconds quiet) const;
};

} // namespace quillmere
