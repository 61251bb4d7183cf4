// What another process holds, read from outside: its memory, its kernel handles, its GDI and
// USER objects and its windows. The figures a leak or a pile-up shows in.
#pragma once
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jc::test {

struct ProcessFigures {
    uint64_t workingSet = 0, privateBytes = 0;
    // 0 where the system does not tell (Wine answers GetGuiResources with 0).
    DWORD handles = 0, gdiObjects = 0, userObjects = 0;
    size_t windows = 0;  // its windows, top-level and children

    std::string Text() const {
        return "working set " + std::to_string(workingSet / 1024) + " KiB, private " +
               std::to_string(privateBytes / 1024) + " KiB, handles " + std::to_string(handles) + ", GDI " +
               std::to_string(gdiObjects) + ", USER " + std::to_string(userObjects) + ", windows " +
               std::to_string(windows);
    }
};

namespace process_figures_detail {

struct Windows {
    DWORD pid;
    size_t count = 0;
};

inline BOOL CALLBACK CountChild(HWND, LPARAM lp) {
    ++reinterpret_cast<Windows*>(lp)->count;
    return TRUE;
}

inline BOOL CALLBACK CountTopLevel(HWND w, LPARAM lp) {
    auto* c = reinterpret_cast<Windows*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != c->pid) return TRUE;
    ++c->count;
    EnumChildWindows(w, CountChild, lp);
    return TRUE;
}

}  // namespace process_figures_detail

// process needs query rights (a handle from CreateProcess has them all).
inline ProcessFigures FiguresOf(HANDLE process) {
    ProcessFigures f;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters)) {
        f.workingSet = counters.WorkingSetSize;
        // Wine fills only the basic record; its PagefileUsage is the same commit charge.
        f.privateBytes = counters.PrivateUsage ? counters.PrivateUsage : counters.PagefileUsage;
    }
    GetProcessHandleCount(process, &f.handles);
    f.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
    f.userObjects = GetGuiResources(process, GR_USEROBJECTS);
    process_figures_detail::Windows w{GetProcessId(process)};
    EnumWindows(process_figures_detail::CountTopLevel, reinterpret_cast<LPARAM>(&w));
    f.windows = w.count;
    return f;
}

// Whether the window's thread handles a message sent to it within timeoutMs.
inline bool AnswersWithin(HWND window, int timeoutMs) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, static_cast<UINT>(timeoutMs), &result) != 0;
}

}  // namespace jc::test
