// A fixture for the control-skin tests: common controls registered, a plain background, and
// skinned top-level windows built from children made first.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "SkinTestSupport.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"

namespace jc::test {

// Windows colour of the plain background (RGB C8 B4 A0).
constexpr uint32_t kControlTestBase = 0xA0B4C8;

class ControlSkinFixture : public testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        Skin().firstLayoutPending = 0;
        BackgroundOptions b;
        b.backgroundColour = kControlTestBase;
        g_skin->SetBackground(b);
    }
    void TearDown() override {
        // Back to the options the program runs with.
        g_skin->SetChildOptions(1);
        for (HWND w : windows_) DestroyWindow(w);
        Pump();
    }
    HWND Top(int w, int h) {
        HWND top = MakeWindow(w, h, 0);
        windows_.push_back(top);
        return top;
    }
    static HWND Child(HWND parent, const wchar_t* cls, DWORD style, int x, int y, int w, int h,
                      const wchar_t* text = L"", DWORD ex = 0) {
        return CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    // Skins the window (its children exist already) and shows its first render.
    static SkinnedWindow& Skinned(HWND top) {
        ApplyOptions o;
        o.interactive = 0;
        g_skin->Apply(top, o);
        g_skin->Render(FindSkinnedWindow(top), nullptr, true);
        UpdateWindow(top);
        Pump(50);
        return *RecordOf(top);
    }
    // The skin pixel of the window's back buffer under (x, y) of a child.
    static uint32_t SkinUnder(HWND top, HWND child, int x, int y) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
        return GrabBackBuffer(top).at(r.left + x, r.top + y);
    }
    std::vector<HWND> windows_;
};

}  // namespace jc::test
