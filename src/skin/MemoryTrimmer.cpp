#include "skin/MemoryTrimmer.h"

#include <windows.h>
#include <shlwapi.h>

#include <atomic>

namespace jc {

namespace {
std::atomic<int> g_started{0}, g_finished{0};
}

unsigned long __stdcall TrimMemory(void*) {
    // Both sizes (SIZE_T)-1: the system removes as many pages as it can from the working set.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
    ++g_finished;
    return 0;
}

bool StartMemoryTrimmer() {
    if (!SHCreateThread(&TrimMemory, nullptr, 0, nullptr)) return false;
    ++g_started;
    return true;
}

int TrimmerStartCount() { return g_started; }
int TrimmerRunCount() { return g_finished; }

}  // namespace jc
