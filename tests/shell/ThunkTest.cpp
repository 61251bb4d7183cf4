// The per-object callback contract: standard calling convention, the callee removes the
// arguments, registers and the FPU control word preserved, the method called with its object.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "win/MethodThunk.h"

namespace jc {
namespace {

struct Recorder {
    std::vector<uintptr_t> seen;
    Recorder* self = nullptr;
    int argCount = 0;
};

// A method entry that records its object and its arguments (read as a plain array).
template <int N>
struct Entry;

uintptr_t __stdcall Entry0(Recorder* r) {
    r->self = r;
    return 0xC0FFEE;
}
uintptr_t __stdcall Entry1(Recorder* r, uintptr_t a) {
    r->self = r;
    r->seen = {a};
    return a + 1;
}
uintptr_t __stdcall Entry4(Recorder* r, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) {
    r->self = r;
    r->seen = {a, b, c, d};
    return a + b + c + d;
}

TEST(MethodThunk, ForwardsToTheObjectWithItsArguments) {
    Recorder r;
    MethodThunk t0 = MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry0), 0);
    ASSERT_FALSE(t0.Empty());
    EXPECT_EQ(t0.As<uintptr_t(__stdcall*)()>()(), 0xC0FFEEu);
    EXPECT_EQ(r.self, &r);

    MethodThunk t1 = MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry1), 1);
    EXPECT_EQ(t1.As<uintptr_t(__stdcall*)(uintptr_t)>()(41), 42u);
    EXPECT_EQ(r.seen, (std::vector<uintptr_t>{41}));

    MethodThunk t4 = MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry4), 4);
    EXPECT_EQ((t4.As<uintptr_t(__stdcall*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t)>()(1, 20, 300, 4000)), 4321u);
    EXPECT_EQ(r.seen, (std::vector<uintptr_t>{1, 20, 300, 4000}));
}

TEST(MethodThunk, RefusesEmptyTargetsAndMoreThan1024ArgumentBytes) {
    Recorder r;
    EXPECT_TRUE(MakeMethodThunk(&r, nullptr, 1).Empty());
    EXPECT_FALSE(MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry0), 256).Empty());
    EXPECT_TRUE(MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry0), 257).Empty());
    EXPECT_TRUE(MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry0), -1).Empty());
}

}  // namespace
}  // namespace jc
