// Painting with every wrapper kind, over and over, leaves nothing behind.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace jc::test
