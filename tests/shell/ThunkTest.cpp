// The per-object callback contract: standard calling convention, the callee removes the
// arguments, registers and the FPU control word preserved, the method called with its object.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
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

// A target and a caller for any number of arguments, spelled out by the compiler.
template <size_t I>
using Arg = uintptr_t;

template <size_t... I>
uintptr_t __stdcall ManyEntry(Recorder* r, Arg<I>... a) {
    r->self = r;
    r->seen = {a...};
    return sizeof...(I);
}

template <size_t... I>
uintptr_t CallWithMany(const MethodThunk& t, std::index_sequence<I...>) {
    return t.As<uintptr_t(__stdcall*)(Arg<I>...)>()((0x1000 + I * 3)...);
}

template <size_t... I>
const void* ManyEntryAddress(std::index_sequence<I...>) {
    return reinterpret_cast<const void*>(&ManyEntry<I...>);
}

TEST(MethodThunk, CarriesTheLargestArgumentListInOrder) {
    Recorder r;
    auto seq = std::make_index_sequence<256>();
    MethodThunk t = MakeMethodThunk(&r, ManyEntryAddress(seq), 256);
    ASSERT_FALSE(t.Empty());
    EXPECT_EQ(CallWithMany(t, seq), 256u);
    EXPECT_EQ(r.self, &r);
    ASSERT_EQ(r.seen.size(), 256u);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(r.seen[i], 0x1000 + i * 3) << i;
}

#if defined(__i386__) || defined(__x86_64__)
unsigned short ReadFpuControlWord() {
    unsigned short cw = 0;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void WriteFpuControlWord(unsigned short cw) { asm volatile("fldcw %0" : : "m"(cw)); }

uintptr_t __stdcall FpuEntry(Recorder* r) {
    uintptr_t seenByMethod = ReadFpuControlWord();
    WriteFpuControlWord(0x0C7F);  // a method that leaves the FPU changed behind it
    return seenByMethod;
}

TEST(MethodThunk, MethodRunsWithAFreshFpuAndTheCallerGetsItsControlWordBack) {
    Recorder r;
    MethodThunk t = MakeMethodThunk(&r, reinterpret_cast<const void*>(&FpuEntry), 0);
    const unsigned short before = ReadFpuControlWord();
    WriteFpuControlWord(0x027F);
    uintptr_t inside = t.As<uintptr_t(__stdcall*)()>()();
    unsigned short after = ReadFpuControlWord();
    WriteFpuControlWord(before);
    EXPECT_EQ(inside & 0xFFFF, 0x037Fu);
    EXPECT_EQ(after, 0x027F);
}
#endif

#if defined(__i386__)
// The 32-bit stub as the system calls it: arguments pushed, the callee removes them, and ebx,
// esi, edi and ebp come back as they were. A caller in assembly sets the registers to marks,
// calls through the stub and reports what it finds afterwards.
extern "C" uint32_t __cdecl JcCallThroughStub(const void* fn, uint32_t a, uint32_t b, uint32_t* after);
asm(R"(
    .text
    .globl _JcCallThroughStub
_JcCallThroughStub:
    push %ebp
    mov %esp, %ebp
    push %ebx
    push %esi
    push %edi
    mov $0x11111111, %ebx
    mov $0x22222222, %esi
    mov $0x33333333, %edi
    push 16(%ebp)
    push 12(%ebp)
    call *8(%ebp)
    mov 20(%ebp), %ecx
    mov %ebx, 0(%ecx)
    mov %esi, 4(%ecx)
    mov %edi, 8(%ecx)
    lea -12(%ebp), %edx
    sub %esp, %edx
    mov %edx, 12(%ecx)
    lea -12(%ebp), %esp
    pop %edi
    pop %esi
    pop %ebx
    pop %ebp
    ret
)");

uintptr_t __stdcall BusyEntry(Recorder* r, uintptr_t a, uintptr_t b) {
    r->self = r;
    r->seen = {a, b};
    // Enough work that the compiler uses the callee-saved registers itself.
    uintptr_t x = a, y = b, z = a ^ b, w = a + b;
    for (int i = 0; i < 100; ++i) {
        x = x * 33 + y;
        y = y * 17 + z;
        z = z * 13 + w;
        w = w * 7 + x;
    }
    r->argCount = static_cast<int>(x ^ y ^ z ^ w);
    return a + b;
}

TEST(MethodThunk, StubRemovesItsArgumentsAndKeepsTheCalleeSavedRegisters) {
    Recorder r;
    MethodThunk t = MakeMethodThunk(&r, reinterpret_cast<const void*>(&BusyEntry), 2);
    ASSERT_FALSE(t.Empty());
    uint32_t after[4] = {};
    EXPECT_EQ(JcCallThroughStub(t.Code(), 5, 7, after), 12u);
    EXPECT_EQ(r.self, &r);
    EXPECT_EQ(r.seen, (std::vector<uintptr_t>{5, 7}));
    EXPECT_EQ(after[0], 0x11111111u) << "ebx";
    EXPECT_EQ(after[1], 0x22222222u) << "esi";
    EXPECT_EQ(after[2], 0x33333333u) << "edi";
    EXPECT_EQ(after[3], 0u) << "bytes left on the stack after the call";
}
#endif

#if defined(__x86_64__)
// The x64 convention wants the stack 16-byte aligned at every call: a method reached through
// the stub (a window procedure calling SHCreateThread, say) would crash on aligned SSE stores.
uintptr_t __stdcall AlignmentEntry(Recorder* r, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    // With a frame of its own, the frame address sits 16 bytes past a call-time alignment.
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 16;
}

TEST(MethodThunk, KeepsTheStackAlignedForTheMethod) {
    Recorder r;
    for (int extra = 0; extra < 2; ++extra) {
        MethodThunk t = MakeMethodThunk(&r, reinterpret_cast<const void*>(&AlignmentEntry), 5);
        EXPECT_EQ((t.As<uintptr_t(__stdcall*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t)>()(1, 2, 3, 4, 5)),
                  0u);
    }
}
#endif

TEST(MethodThunk, RefusesEmptyTargetsAndMoreThan1024ArgumentBytes) {
    Recorder r;
    EXPECT_TRUE(MakeMethodThunk(&r, nullptr, 1).Empty());
    EXPECT_FALSE(MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry0), 256).Empty());
    EXPECT_TRUE(MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry0), 257).Empty());
    EXPECT_TRUE(MakeMethodThunk(&r, reinterpret_cast<const void*>(&Entry0), -1).Empty());
}

}  // namespace
}  // namespace jc
