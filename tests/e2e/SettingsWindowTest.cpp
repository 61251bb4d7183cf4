// The real client against the reference service: "系统设置" on the second category bar,
// clicked with the real pointer, brings up the settings window, skinned and laid out, and
// above the main window also when "窗口顶置" holds that window top-most, as does the shutdown
// countdown. A screenshot is saved beside this test program as settings_window.png.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "support/Screenshot.h"

namespace jc {
namespace {

using test::ClientRun;

// Distinct colours of the screen in a rectangle (a plain system frame shows two or three).
size_t DistinctColours(const RECT& r) {
    HDC screen = GetDC(nullptr);
    std::set<COLORREF> seen;
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2) seen.insert(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return seen.size();
}

TEST(SettingsWindowOnScreen, TheSettingsButtonOpensTheSkinnedSettingsWindow) {
    test::RefServiceControl ref;
    ASSERT_TRUE(ref.Ping()) << "reference service: " << ref.LastError();
    ASSERT_TRUE(ref.Reset(false));
    ASSERT_TRUE(ref.SetVerdictCurrent("否"));
    ClientRun run;
    ASSERT_TRUE(run.Start(test::RefServiceClientSettings(ref.Ports().http)));
    HWND main = run.WaitMainWindowShown();
    ASSERT_NE(main, nullptr);
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // "系统设置" is bar 2's fifth button.
    HWND settingsWindow = run.ClickForWindow(main, test::CategoryButtonCentre(main, 2, 5), L"系统设置");
    ASSERT_NE(settingsWindow, nullptr);
    test::MovePointer({0, 0});
    SetWindowPos(settingsWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(settingsWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);

    RECT r{};
    GetWindowRect(settingsWindow, &r);
    EXPECT_EQ(r.right - r.left, 364);
    EXPECT_EQ(r.bottom - r.top, 487);
    // The skin draws the frame: no system caption, and a caption bar of many colours (its
    // gradient, title and buttons) across the top 25 pixels, once the client has painted it.
    EXPECT_EQ(GetWindowLongW(settingsWindow, GWL_STYLE) & WS_CAPTION, 0);
    const RECT captionBar{r.left + 2, r.top + 2, r.right - 2, r.top + 24};
    EXPECT_TRUE(test::PumpUntil([&] { return DistinctColours(captionBar) >= 8u; }, 15000))
        << DistinctColours(captionBar) << " colours in the caption bar";
    const std::vector<std::wstring> texts = ClientRun::ChildTexts(settingsWindow);
    for (const wchar_t* t : {L"窗口顶置", L"开机运行", L"定时关机", L"自定义皮肤", L"保存设置"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end());
    test::SaveScreenshot(settingsWindow, "settings_window.png");
    EXPECT_TRUE(run.Running());
}

struct ChildSearch {
    std::wstring text;
    HWND found = nullptr;
};

BOOL CALLBACK FindChildByText(HWND w, LPARAM lp) {
    auto* search = reinterpret_cast<ChildSearch*>(lp);
    wchar_t text[64] = {};
    GetWindowTextW(w, text, 64);
    if (search->text != text) return TRUE;
    search->found = w;
    return FALSE;
}

// The child of a client window that shows this text (cross-process window texts).
HWND ChildWithText(HWND window, const wchar_t* text) {
    ChildSearch search{text};
    EnumChildWindows(window, FindChildByText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

POINT CentreOf(HWND w) {
    const RECT r = test::WindowRectOf(w);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Where a viewer clicks a check box: on its box, at the left end.
POINT BoxOf(HWND checkBox) {
    const RECT r = test::WindowRectOf(checkBox);
    return {r.left + 7, (r.top + r.bottom) / 2};
}

// The top-level window under the real pointer, once it rests on the point.
HWND TopLevelUnderPointer(POINT p) {
    if (!test::MovePointer(p)) return nullptr;
    POINT at{};
    GetCursorPos(&at);
    HWND under = WindowFromPoint(at);
    return under ? GetAncestor(under, GA_ROOT) : nullptr;
}

// upper comes before lower in the z-order of top-level windows.
bool StandsAbove(HWND upper, HWND lower) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == lower) return true;
    return false;
}

// What keeps a window above a top-most main window on Windows, where being shown last does not:
// the main window owns it, or it is top-most itself; and it does stand above it.
void ExpectAboveTheMainWindow(HWND window, HWND main) {
    EXPECT_TRUE(test::IsTopMost(main));
    EXPECT_TRUE(GetWindow(window, GW_OWNER) == main || test::IsTopMost(window))
        << "owner " << GetWindow(window, GW_OWNER) << ", main window " << main;
    EXPECT_TRUE(StandsAbove(window, main));
    EXPECT_EQ(TopLevelUnderPointer(CentreOf(window)), window);
}

// "窗口顶置" saved: the main window is top-most, and the settings window, opened again, and the
// shutdown countdown still come up above it, with "窗口顶置" and "不关" in reach of the pointer.
TEST(SettingsWindowOnScreen, ItAndTheCountdownComeUpAboveATopMostMainWindow) {
    test::RefServiceControl ref;
    ASSERT_TRUE(ref.Ping()) << "reference service: " << ref.LastError();
    ASSERT_TRUE(ref.Reset(false));
    ASSERT_TRUE(ref.SetVerdictCurrent("否"));
    ClientRun run;
    ASSERT_TRUE(run.Start(test::RefServiceClientSettings(ref.Ports().http)));
    HWND main = run.WaitMainWindowShown();
    ASSERT_NE(main, nullptr);
    // The bars are filled after the window shows: a click before every button shows its
    // picture could land on a bar not yet there.
    ASSERT_TRUE(test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000));
    ASSERT_FALSE(test::IsTopMost(main));
    const POINT settingsButton = test::CategoryButtonCentre(main, 2, 5);

    // Save "窗口顶置".
    ASSERT_TRUE(test::ClickAt(settingsButton));
    HWND settings = nullptr;
    ASSERT_TRUE(test::PumpUntil([&] { return (settings = run.VisibleWindowCaptioned(L"系统设置")) != nullptr; }, 10000));
    HWND onTop = ChildWithText(settings, L"窗口顶置");
    HWND save = ChildWithText(settings, L"保存设置");
    ASSERT_TRUE(onTop && save);
    ASSERT_TRUE(test::ClickAt(BoxOf(onTop)));
    ASSERT_TRUE(test::PumpUntil([&] { return SendMessageW(onTop, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
    ASSERT_TRUE(test::ClickAt(CentreOf(save)));
    ASSERT_TRUE(test::PumpUntil([&] { return !IsWindowVisible(settings) && test::IsTopMost(main); }, 10000));

    // Opened again over the top-most main window, which it lies wholly inside.
    ASSERT_TRUE(test::ClickAt(settingsButton));
    ASSERT_TRUE(test::PumpUntil([&] { return IsWindowVisible(settings) != 0; }, 10000));
    const RECT m = test::WindowRectOf(main), r = test::WindowRectOf(settings);
    EXPECT_TRUE(r.left >= m.left && r.right <= m.right && r.top >= m.top && r.bottom <= m.bottom);
    {
        SCOPED_TRACE("settings window");
        ExpectAboveTheMainWindow(settings, main);
    }
    EXPECT_EQ(TopLevelUnderPointer(BoxOf(onTop)), settings);

    // The timed shutdown set to this minute (a minute that has begun lately, so that the
    // countdown starts within it): the countdown comes up on its own, above the main window.
    SYSTEMTIME now{};
    test::PumpUntil([&] {
        GetLocalTime(&now);
        return now.wSecond < 40 && now.wMinute != 0;  // the minute box lists 1 to 59
    }, 70000);
    HWND timed = ChildWithText(settings, L"定时关机");
    ASSERT_NE(timed, nullptr);
    ASSERT_TRUE(test::ClickAt(BoxOf(timed)));
    ASSERT_TRUE(test::PumpUntil([&] { return SendMessageW(timed, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000));
    std::vector<HWND> combos;
    for (HWND c = FindWindowExW(ChildWithText(settings, L"系统设置"), nullptr, L"ComboBox", nullptr); c;
         c = FindWindowExW(GetParent(c), c, L"ComboBox", nullptr))
        combos.push_back(c);
    ASSERT_EQ(combos.size(), 2u);
    std::sort(combos.begin(), combos.end(),
              [](HWND a, HWND b) { return test::WindowRectOf(a).left < test::WindowRectOf(b).left; });
    SendMessageW(combos[0], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::to_wstring(now.wHour).c_str()));
    SendMessageW(combos[1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::to_wstring(now.wMinute).c_str()));
    ASSERT_TRUE(test::ClickAt(CentreOf(save)));
    HWND countdown = nullptr;
    ASSERT_TRUE(test::PumpUntil([&] { return (countdown = run.VisibleWindowCaptioned(L"即将关机")) != nullptr; }, 30000));
    EXPECT_EQ(countdown, settings);
    HWND dontShutDown = ChildWithText(countdown, L"不关");
    ASSERT_NE(dontShutDown, nullptr);
    {
        SCOPED_TRACE("countdown");
        ExpectAboveTheMainWindow(countdown, main);
    }
    EXPECT_EQ(TopLevelUnderPointer(CentreOf(dontShutDown)), countdown);
    ASSERT_TRUE(test::ClickAt(CentreOf(dontShutDown)));
    ASSERT_TRUE(test::PumpUntil([&] { return run.VisibleWindowCaptioned(L"系统设置") == settings; }, 10000));
    EXPECT_EQ(SendMessageW(timed, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(run.Records("shutdown").empty());
    test::MovePointer({0, 0});
    EXPECT_TRUE(run.Running());
}

}  // namespace
}  // namespace jc
