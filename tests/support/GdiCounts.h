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
    // Wine fills only the basic record; its PagefileUsage is the same commit charge.
    return counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
}

// Bytes in use in all of the process's heaps (GDI+ keeps its objects there): a leak of a
// few bytes a cycle shows after many cycles, where private bytes move in whole pages.
inline uint64_t LiveHeapBytes() {
    HANDLE heaps[256];
    const DWORD n = GetProcessHeaps(256, heaps);
    uint64_t total = 0;
    for (DWORD i = 0; i < n && i < 256; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

}  // namespace jc::test
