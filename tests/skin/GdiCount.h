// GDI objects held by this process. Wine's GetGuiResources answers 0, so the count is taken
// from the process's GDI handle table (PEB GdiSharedHandleTable, Wine's 24-byte entries)
// when the system call gives nothing.
#pragma once
#include <windows.h>
#include <winternl.h>

#include <cstdint>

namespace jc::test {

inline int GdiObjectCount() {
    const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (counted) return static_cast<int>(counted);
    const uint8_t* peb = reinterpret_cast<const uint8_t*>(NtCurrentTeb()->ProcessEnvironmentBlock);
#if defined(_WIN64)
    const size_t offset = 0xF8;
#else
    const size_t offset = 0x94;
#endif
    const uint8_t* table = *reinterpret_cast<const uint8_t* const*>(peb + offset);
    if (!table) return -1;
    int n = 0;
    for (int i = 0; i < 0x10000; ++i) {
        const uint8_t* e = table + 24 * i;
        if (e[14] != 0 && *reinterpret_cast<const uint64_t*>(e) != 0) ++n;
    }
    return n;
}

}  // namespace jc::test
