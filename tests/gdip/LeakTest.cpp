// Painting with every wrapper kind, over and over, leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gdip/GdipCycle.h"
#include "support/GdiCounts.h"

namespace jc::test {
namespace {

TEST(GdipLeaks, ManyPaintsWithEveryWrapperKindLeaveNoGdiObjectsOrHeapBehind) {
    const CycleInputs inputs;
    // First uses fill GDI+'s and the codecs' one-time caches.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(RunWrapperCycle(inputs)) << "cycle " << i;
    const unsigned gdiBefore = GdiObjectCount();
    const uint64_t heapBefore = LiveHeapBytes();
    ASSERT_GT(gdiBefore, 0u);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(RunWrapperCycle(inputs)) << "cycle " << i;
    EXPECT_EQ(GdiObjectCount(), gdiBefore);
    // 300 cycles: a leak of 16 bytes a paint would show as 4800.
    const int64_t heapGrowth = static_cast<int64_t>(LiveHeapBytes()) - static_cast<int64_t>(heapBefore);
    EXPECT_LT(heapGrowth, 4800) << "heap bytes in use grew by " << heapGrowth;
}

TEST(GdipLeaks, TheGdiObjectCountSeesAnObjectThatIsNotDeleted) {
    // The counter itself: one brush more while it lives, and back after.
    const unsigned before = GdiObjectCount();
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(GdiObjectCount(), before + 1);
    DeleteObject(brush);
    EXPECT_EQ(GdiObjectCount(), before);
}

// The heap counter itself: blocks held show as at least their size, in the process heap
// (where GDI+ allocates) and in the C runtime's; a 64 KiB block is one that a heap may keep
// outside its ordinary segments, and 300 blocks of 16 bytes are the smallest leak the test
// above claims to see.
TEST(GdipLeaks, TheHeapByteCountSeesBlocksThatAreNotFreed) {
    HANDLE heap = GetProcessHeap();
    const struct Case {
        const char* name;
        size_t size, count;
        void* (*take)(size_t);
        void (*give)(void*);
    } cases[] = {
        {"process heap, one 64 KiB block", 64 * 1024, 1, [](size_t n) { return HeapAlloc(GetProcessHeap(), 0, n); },
         [](void* p) { HeapFree(GetProcessHeap(), 0, p); }},
        {"process heap, 300 blocks of 16 bytes", 16, 300, [](size_t n) { return HeapAlloc(GetProcessHeap(), 0, n); },
         [](void* p) { HeapFree(GetProcessHeap(), 0, p); }},
        {"C runtime, one 64 KiB block", 64 * 1024, 1, [](size_t n) { return std::malloc(n); },
         [](void* p) { std::free(p); }},
    };
    ASSERT_NE(heap, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = LiveHeapBytes();
        std::vector<void*> blocks;
        for (size_t i = 0; i < c.count; ++i) blocks.push_back(c.take(c.size));
        const uint64_t held = LiveHeapBytes();
        for (void* p : blocks) c.give(p);
        const uint64_t after = LiveHeapBytes();
        for (void* p : blocks) ASSERT_NE(p, nullptr);
        const uint64_t bytes = c.size * c.count;
        EXPECT_GE(held, before + bytes) << "held " << held << ", before " << before;
        // Freed again: back to within the blocks' own size of where it was (the vector's own
        // block of pointers comes and goes with them).
        EXPECT_LT(after, before + bytes) << "after " << after << ", before " << before;
    }
}

}  // namespace
}  // namespace jc::test
