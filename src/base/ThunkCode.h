// Machine code for per-object callbacks: a stub that Windows can call as an ordinary
// callback (window procedure, enumeration callback, thread routine) and that forwards the
// call to one object's method. No windows.h here: the bytes are built and tested anywhere.
#pragma once
#include <cstdint>
#include <vector>

namespace jc {

enum class ThunkArch { X86, X64 };

constexpr int kMaxThunkArgBytes = 1024;

// Code that calls target(object, arg1, ..., argN) and returns its result.
// X86: the stub is __stdcall with argCount 4-byte arguments (it removes them from the
// caller's stack); the target is __stdcall with argCount + 1 arguments. ebx, ecx, esi, edi
// and the FPU control word are preserved, and the FPU is re-initialised for the target.
// X64: the Windows x64 convention; argCount 8-byte arguments, shifted one place to make room
// for the object.
// Empty when target is 0 or the argument bytes fall outside 0..1024.
std::vector<uint8_t> BuildThunkCode(ThunkArch arch, uint64_t object, uint64_t target, int argCount);

ThunkArch NativeThunkArch();

}  // namespace jc
