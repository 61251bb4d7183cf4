// What another process holds, read from outside: its memory, its kernel handles, its GDI and
// USER objects and its windows. The figures a leak or a pile-up shows in. Wine answers the
// handle and GUI-object counts of another process with 0; the client in a test run answers
// them itself when one of its forms is asked (win/OwnCounts.h).
#pragma once
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/OwnCounts.h"

namespace jc::test {

struct ProcessFigures {
    uint64_t workingSet = 0, privateBytes = 0;
    // 0 where neither the system nor the process tells (USER objects under Wine).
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

// A count the process's form answers itself; 0 when it does not answer within a few seconds.
inline DWORD AskedCount(HWND form, OwnCount which) {
    DWORD_PTR result = 0;
    if (!form || !SendMessageTimeoutW(form, CountQueryMessage(), static_cast<WPARAM>(which), 0, SMTO_ABORTIFHUNG,
                                      5000, &result))
        return 0;
    return static_cast<DWORD>(result);
}

// process needs query rights (a handle from CreateProcess has them all). form: one of the
// process's windows made by the form toolkit, asked for what the system does not count.
inline ProcessFigures FiguresOf(HANDLE process, HWND form = nullptr) {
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
    if (!f.handles) f.handles = AskedCount(form, OwnCount::Handles);
    if (!f.gdiObjects) f.gdiObjects = AskedCount(form, OwnCount::GdiObjects);
    if (!f.userObjects) f.userObjects = AskedCount(form, OwnCount::UserObjects);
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
