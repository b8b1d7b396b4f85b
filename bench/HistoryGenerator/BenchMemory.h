#pragma once

#include <malloc.h>

#include <cstddef>

namespace quillmere::bench {

// The bytes the heap has handed out and not yet taken back, large blocks
// mapped on their own included: what the process's objects hold, whatever
// the allocator keeps for later.
inline std::size_t heapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace quillmere::bench
