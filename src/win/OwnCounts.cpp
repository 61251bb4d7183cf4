#include "win/OwnCounts.h"

#include <atomic>
#include <cstdint>

namespace jc {

namespace {
std::atomic<bool> g_answer{false};
}

unsigned OwnGdiObjects() {
    const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (n != 0) return n;
    // Wine accepts a handle that holds only the slot index in its low word.
    unsigned live = 0;
    for (uintptr_t index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
    return live;
}

unsigned OwnUserObjects() { return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS); }

unsigned OwnHandles() {
    DWORD n = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &n) && n != 0) return n;
    // Wine answers 0 here too. Its handles are multiples of 4 handed out lowest free slot
    // first, so the table is walked until a long run of free slots follows the last live one.
    unsigned live = 0;
    for (uintptr_t h = 4, sinceLive = 0; sinceLive < 4096; h += 4, ++sinceLive) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) {
            ++live;
            sinceLive = 0;
        }
    }
    return live;
}

UINT CountQueryMessage() {
    static const UINT message = RegisterWindowMessageW(L"JcOwnCounts");
    return message;
}

void AnswerCountQueries(bool on) { g_answer = on; }

bool AnswerCountQuery(UINT msg, WPARAM which, LRESULT* result) {
    if (msg < 0xC000 || !g_answer || msg != CountQueryMessage()) return false;
    switch (static_cast<OwnCount>(which)) {
        case OwnCount::GdiObjects: *result = OwnGdiObjects(); return true;
        case OwnCount::UserObjects: *result = OwnUserObjects(); return true;
        case OwnCount::Handles: *result = OwnHandles(); return true;
    }
    *result = 0;
    return true;
}

}  // namespace jc
