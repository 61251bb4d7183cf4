#include "base/ThunkCode.h"

namespace jc {

namespace {

struct Emitter {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(static_cast<uint8_t>(v)); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void bytes(std::initializer_list<int> v) {
        for (int x : v) u8(x);
    }
};

std::vector<uint8_t> BuildX86(uint32_t object, uint32_t target, int argCount) {
    const uint32_t argBytes = static_cast<uint32_t>(argCount) * 4;
    Emitter e;
    e.bytes({0x55});                 // push ebp
    e.bytes({0x89, 0xE5});           // mov ebp, esp
    e.u8(0x68), e.u32(object);       // push object      ; the object reference, [ebp-4]
    e.bytes({0x53, 0x51, 0x56, 0x57});  // push ebx, ecx, esi, edi
    e.bytes({0x83, 0xEC, 0x04});     // sub esp, 4
    e.bytes({0xD9, 0x3C, 0x24});     // fnstcw [esp]
    e.bytes({0xDB, 0xE3});           // fninit
    if (argCount > 0) {
        // Copy the caller's arguments, in the same order, below our saved state.
        e.bytes({0x81, 0xEC}), e.u32(argBytes);  // sub esp, argBytes
        e.bytes({0x8D, 0x75, 0x08});             // lea esi, [ebp+8]
        e.bytes({0x89, 0xE7});                   // mov edi, esp
        e.u8(0xB9), e.u32(static_cast<uint32_t>(argCount));  // mov ecx, argCount
        e.bytes({0xFC});                         // cld
        e.bytes({0xF3, 0xA5});                   // rep movsd
    }
    e.u8(0x68), e.u32(object);       // push object
    e.u8(0xB8), e.u32(target);       // mov eax, target
    e.bytes({0xFF, 0xD0});           // call eax        ; the target removes its own arguments
    e.bytes({0xD9, 0x2C, 0x24});     // fldcw [esp]
    e.bytes({0x83, 0xC4, 0x04});     // add esp, 4
    e.bytes({0x5F, 0x5E, 0x59, 0x5B});  // pop edi, esi, ecx, ebx
    e.bytes({0x89, 0xEC});           // mov esp, ebp
    e.bytes({0x5D});                 // pop ebp
    e.u8(0xC2), e.u8(static_cast<int>(argBytes & 0xFF)), e.u8(static_cast<int>(argBytes >> 8));  // ret argBytes
    return e.b;
}

std::vector<uint8_t> BuildX64(uint64_t object, uint64_t target, int argCount) {
    // At entry: [rsp] return address, [rsp+8..40) home slots, stack argument k (k >= 4) at
    // [rsp+8+8k]. After push rbp / mov rbp, rsp every incoming argument i sits at
    // [rbp+16+8i] once the four register arguments are spilled to their home slots.
    const int newCount = argCount + 1;
    int frame = 32 + 8 * (newCount > 4 ? newCount - 4 : 0);
    frame += 16;                               // the saved FPU control word and padding
    if (frame % 16 != 0) frame += 8;           // rsp 16-aligned at the call (rsp is 16-aligned after push rbp)
    const int cwSlot = frame - 8;
    Emitter e;
    e.bytes({0x55});                           // push rbp
    e.bytes({0x48, 0x89, 0xE5});               // mov rbp, rsp
    e.bytes({0x48, 0x89, 0x4D, 0x10});         // mov [rbp+16], rcx
    e.bytes({0x48, 0x89, 0x55, 0x18});         // mov [rbp+24], rdx
    e.bytes({0x4C, 0x89, 0x45, 0x20});         // mov [rbp+32], r8
    e.bytes({0x4C, 0x89, 0x4D, 0x28});         // mov [rbp+40], r9
    e.bytes({0x48, 0x81, 0xEC}), e.u32(static_cast<uint32_t>(frame));  // sub rsp, frame
    e.bytes({0xD9, 0xBC, 0x24}), e.u32(static_cast<uint32_t>(cwSlot));  // fnstcw [rsp+cwSlot]
    e.bytes({0xDB, 0xE3});                     // fninit
    for (int j = 4; j < newCount; ++j) {       // new argument j = old argument j-1
        e.bytes({0x48, 0x8B, 0x85}), e.u32(static_cast<uint32_t>(16 + 8 * (j - 1)));  // mov rax, [rbp+d]
        e.bytes({0x48, 0x89, 0x84, 0x24}), e.u32(static_cast<uint32_t>(8 * j));       // mov [rsp+8j], rax
    }
    if (newCount > 3) e.bytes({0x4C, 0x8B, 0x4D, 0x20});  // mov r9, [rbp+32]
    if (newCount > 2) e.bytes({0x4C, 0x8B, 0x45, 0x18});  // mov r8, [rbp+24]
    if (newCount > 1) e.bytes({0x48, 0x8B, 0x55, 0x10});  // mov rdx, [rbp+16]
    e.bytes({0x48, 0xB9}), e.u64(object);      // mov rcx, object
    e.bytes({0x48, 0xB8}), e.u64(target);      // mov rax, target
    e.bytes({0xFF, 0xD0});                     // call rax
    e.bytes({0xD9, 0xAC, 0x24}), e.u32(static_cast<uint32_t>(cwSlot));  // fldcw [rsp+cwSlot]
    e.bytes({0x48, 0x89, 0xEC});               // mov rsp, rbp
    e.bytes({0x5D});                           // pop rbp
    e.bytes({0xC3});                           // ret
    return e.b;
}

}  // namespace

std::vector<uint8_t> BuildThunkCode(ThunkArch arch, uint64_t object, uint64_t target, int argCount) {
    if (target == 0 || argCount < 0) return {};
    if (static_cast<long long>(argCount) * 4 > kMaxThunkArgBytes) return {};
    return arch == ThunkArch::X86 ? BuildX86(static_cast<uint32_t>(object), static_cast<uint32_t>(target), argCount)
                                  : BuildX64(object, target, argCount);
}

ThunkArch NativeThunkArch() {
#if defined(__x86_64__) || defined(_M_X64)
    return ThunkArch::X64;
#else
    return ThunkArch::X86;
#endif
}

}  // namespace jc
