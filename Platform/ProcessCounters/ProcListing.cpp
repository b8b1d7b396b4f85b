#include "Platform/ProcessCounters/ProcListing.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace quillmere {
namespace {

// Enough for a few hundred processes at once; grown when a listing is larger.
constexpr std::size_t firstBufferSize = 16 * 1024;
// The largest entry the call can write: its header, a name of 255 bytes and
// its zero, rounded up to eight bytes.
constexpr std::size_t largestEntry = (offsetof(dirent64, d_name) + 256 + 7) / 8 * 8;

} // namespace

bool ProcListing::isKernels(int folder)
{
    struct statfs volume {};
    return ::fstatfs(folder, &volume) == 0 && volume.f_type == PROC_SUPER_MAGIC;
}

std::optional<std::vector<pid_t>> ProcListing::numbers(int folder, bool kernel)
{
    if (folder < 0)
        return std::nullopt;
    if (m_buffer.empty())
        m_buffer.resize(firstBufferSize);
    std::vector<pid_t> result;
    for (;;) {
        const ssize_t count = ::getdents64(folder, m_buffer.data(), m_buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        for (std::size_t at = 0; at < std::size_t(count);) {
            dirent64 entry;
            std::memcpy(&entry, m_buffer.data() + at, offsetof(dirent64, d_name));
            const std::string_view name(m_buffer.data() + at + offsetof(dirent64, d_name));
            pid_t number = 0;
            const auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), number);
            if (error == std::errc() && stop == name.data() + name.size() && number > 0)
                result.push_back(number);
            at += entry.d_reclen;
        }
        const std::size_t room = m_buffer.size() - std::size_t(count);
        // The kernel fills a call's buffer as far as its entries go.
        if (kernel && room >= largestEntry)
            break;
        // Another call is needed: next time, one will do.
        if (room < largestEntry)
            m_buffer.resize(m_buffer.size() * 2);
    }
    // The kernel lists in order already; a folder of files need not.
    if (!std::is_sorted(result.begin(), result.end()))
        std::sort(result.begin(), result.end());
    return result;
}

} // namespace quillmere
