#include "HeapTrimmer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// The free bytes after each step, and after each the trims so far: a trim
// leaves its chunks free (the figure hardly moves), so the next trim waits for
// growth past the bound over the least seen since.
TEST(HeapTrimmer, TrimsOnlyWhenTheFreeMemoryGrewPastTheBound)
{
    constexpr std::size_t kB = 1024;
    struct Step {
        std::size_t freeBytes;
        int trims;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"what the start left free goes back at the first step", {{900 * kB, 1}, {900 * kB, 1}, {910 * kB, 1}}},
        {"little free memory is never trimmed", {{100 * kB, 0}, {200 * kB, 0}, {256 * kB, 0}}},
        {"just past the bound", {{257 * kB, 1}}},
        {"the same memory freed each minute goes back once",
         {{800 * kB, 1}, {1000 * kB, 1}, {1000 * kB, 1}, {1050 * kB, 1}}},
        {"growth counts from the least since the trim",
         {{800 * kB, 1}, {500 * kB, 1}, {700 * kB, 1}, {756 * kB, 1}, {757 * kB, 2}}},
        {"a burst past the bound goes back again", {{300 * kB, 1}, {300 * kB, 1}, {2000 * kB, 2}, {2000 * kB, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto current = std::make_shared<std::size_t>(0);
        int trims = 0;
        HeapTrimmer heap(256 * kB, [current] { return *current; }, [&trims] { ++trims; });
        for (const Step& step : c.steps) {
            *current = step.freeBytes;
            const int before = trims;
            EXPECT_EQ(heap.afterStep(), step.trims > before);
            EXPECT_EQ(trims, step.trims) << "after " << step.freeBytes / kB << " kB free";
        }
    }
}

// The figure is the allocator's own: memory freed inside the heap shows in it.
TEST(HeapTrimmer, CountsTheAllocatorsFreeMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's and keeps no such figures";
#endif
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(std::make_unique<char[]>(1000));
    const std::size_t before = HeapTrimmer::allocatorFreeBytes();
    // Every other block: the freed ones cannot merge into one another nor
    // into the heap's top, so they stay free chunks of the allocator.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].reset();
    EXPECT_GE(HeapTrimmer::allocatorFreeBytes(), before + 900 * 1000);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
