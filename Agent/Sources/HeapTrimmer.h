#pragma once

#include <cstddef>
#include <functional>

namespace quillmere {

// Gives the heap's free memory back to the system after a step, but only when
// the free memory grew by more than a bound since the least it was since the
// last trim. A step frees and takes again much the same memory each minute
// (some 450 kB with a year of history): trimming after every step handed those
// pages back only for the next step to fault them in again, at a system call
// for each run of free pages. What grows past the bound (a rare large query, a
// burst of work) still goes back.
//
// The free bytes counted include those inside the heap that a trim already
// gave back (their chunks stay free in the allocator): hence the growth, not
// the figure, decides. A trim of the heap's top does lower the figure, so the
// bound must exceed what one step takes and frees, or every step would trim.
class HeapTrimmer {
public:
    using FreeBytes = std::function<std::size_t()>;
    using Trim = std::function<void()>;

    static constexpr std::size_t defaultBound = 1024 * 1024;

    // The allocator's free bytes, over all its arenas.
    static std::size_t allocatorFreeBytes();
    // Gives every whole free page of the allocator back to the system.
    static void trimAllocator();

    explicit HeapTrimmer(std::size_t bound = defaultBound, FreeBytes freeBytes = allocatorFreeBytes,
                         Trim trim = trimAllocator);

    // After a step: trims when the free memory grew past the bound. True when
    // it trimmed.
    bool afterStep();

private:
    std::size_t m_bound;
    FreeBytes m_freeBytes;
    Trim m_trim;
    // The least free memory seen since the last trim; none at the start, so
    // that what the start-up left free goes back after the first step.
    std::size_t m_least = 0;
};

} // namespace quillmere
