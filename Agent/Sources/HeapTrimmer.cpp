/*
 * Trims the allocator after a step only once its free bytes rise more than the bound above their
 * lowest since the last trim.
 */
#include "HeapTrimmer.h"

#include <malloc.h>

#include <algorithm>

namespace quillmere {

std::size_t HeapTrimmer::allocatorFreeBytes()
{
    return mallinfo2().fordblks;
}

void HeapTrimmer::trimAllocator()
{
    malloc_trim(0);
}

HeapTrimmer::HeapTrimmer(std::size_t bound, FreeBytes freeBytes, Trim trim)
    : m_bound(bound)
    , m_freeBytes(std::move(freeBytes))
    , m_trim(std::move(trim))
{
}

bool HeapTrimmer::afterStep()
{
    const std::size_t free = m_freeBytes();
    // With least 2 MB and bound 1 MB, 3.5 MB free trims but 2.9 MB does not.
    if (free <= m_least + m_bound) {
        m_least = std::min(m_least, free);
        return false;
    }
    m_trim();
    m_least = m_freeBytes();
    return true;
}

} // namespace quillmere
