/*
 * Sets the process's DPI awareness, trying the newest system call first, and reads the DPI of the
 * screen or of a window. Newer functions are looked up by name, so a missing one leads to the next
 * fallback. Awareness has to be set before any DPI is read, since Windows reports 96 to an unaware
 * process.
 */
#include "win/Dpi.h"

namespace jc {

namespace {

// Loaded at run time: the forms of awareness came with successive systems (Vista, 8.1, 10 1703),
// and the program still starts on the oldest.
template <typename F>
F Proc(const wchar_t* module, const char* name) {
    HMODULE m = GetModuleHandleW(module);
    // The module is not freed, so the returned function pointer stays valid.
    if (!m) m = LoadLibraryW(module);
    return m ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

using SetContextFn = BOOL(WINAPI*)(HANDLE);
using SetAwarenessFn = HRESULT(WINAPI*)(int);
using SetAwareFn = BOOL(WINAPI*)();
using DpiForWindowFn = UINT(WINAPI*)(HWND);

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and _PER_MONITOR_AWARE, and
// PROCESS_PER_MONITOR_DPI_AWARE: the headers of an older SDK lack them.
const HANDLE kPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kPerMonitor = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kProcessPerMonitorAware = 2;
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005L);  // already set (e.g. by the manifest)

}  // namespace

bool EnableDpiAwareness() {
    if (auto setContext = Proc<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (setContext(kPerMonitorV2) || setContext(kPerMonitor)) return true;
        // Must directly follow the failed calls, before anything else changes the last error.
        // Access denied means the awareness was fixed earlier, which counts as success.
        if (GetLastError() == ERROR_ACCESS_DENIED) return true;
    }
    if (auto setAwareness = Proc<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
        const HRESULT hr = setAwareness(kProcessPerMonitorAware);
        if (SUCCEEDED(hr) || hr == kAccessDenied) return true;
    }
    if (auto setAware = Proc<SetAwareFn>(L"user32.dll", "SetProcessDPIAware")) return setAware() != FALSE;
    return false;
}

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

int DpiOfWindow(HWND window) {
    // Looked up once, on the first call; null on systems without the function, which then use the
    // screen's DPI.
    static const DpiForWindowFn dpiForWindow = Proc<DpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
    if (window && dpiForWindow) {
        const UINT dpi = dpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

RECT ScaleRectToDpi(const RECT& design, int dpi) {
    return RECT{ScaleToDpi(design.left, dpi), ScaleToDpi(design.top, dpi), ScaleToDpi(design.right, dpi),
                ScaleToDpi(design.bottom, dpi)};
}

}  // namespace jc
