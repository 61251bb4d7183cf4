// The process's GDI object count and private bytes, for leak checks.
#pragma once
#include <windows.h>
#include <psapi.h>

#include <cstdint>

namespace jc::test {

// GetGuiResources where it works. Wine's is a stub that answers 0; there every live GDI
// object is found by asking GetObjectType about each slot of the process's GDI handle table
// (Wine accepts a handle with only the slot index in its low word).
inline unsigned GdiObjectCount() {
    const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (n != 0) return n;
    unsigned live = 0;
    for (uintptr_t index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
    return live;
}

inline uint64_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    return counters.PrivateUsage;
}

}  // namespace jc::test
