// The process's GDI object count and private bytes, for leak checks.
#pragma once
#include <windows.h>
#include <psapi.h>

#include <cstdint>

#include "win/OwnCounts.h"

namespace jc::test {

// GetGuiResources where it works, the live slots of the GDI handle table under Wine.
inline unsigned GdiObjectCount() { return OwnGdiObjects(); }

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
