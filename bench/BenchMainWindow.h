// The benchmarks' subject: the skin engine started as the program starts it, and a 1058 x 751
// window skinned as the main window is, rendered once.
#pragma once
#include <windows.h>

#include "assets/Embedded.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipStartup.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"

namespace jc::bench {

struct MainWindowBench {
    WindowSkin* skin = nullptr;  // kept to the process's end, as the program keeps its own
    HWND window = nullptr;
    int record = 0;
};

inline MainWindowBench StartSkinnedMainWindow(const wchar_t* className) {
    SkinGlobals& s = Skin();
    s.gdipToken = GdipStartup();
    CreateSkinTables();
    s.firstLayoutPending = 0;
    s.skinChildControls = 1;
    s.overlayAlpha = 160;
    s.skinColour = 0xDDCA22;
    s.childStyleOption = 1;
    {
        GdipBitmap icon;
        icon.LoadFromBytes(embedded::kAppIcon.data, embedded::kAppIcon.size);
        s.appIcon = icon.GetHICON();
    }
    MainWindowBench b;
    b.skin = new WindowSkin();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    b.window = CreateWindowExW(0, className, L"霁川在线直播", WS_POPUP | WS_MINIMIZEBOX, 0, 0, 1058, 751, nullptr,
                               nullptr, wc.hInstance, nullptr);
    ShowWindow(b.window, SW_SHOWNOACTIVATE);
    SkinMainWindow(*b.skin, b.window);
    b.record = FindSkinnedWindow(b.window);
    b.skin->Render(b.record, nullptr, true);
    return b;
}

}  // namespace jc::bench
