// The real client against the reference service: "系统设置" on the second category bar,
// clicked with the real pointer, brings up the settings window, skinned and laid out. A
// screenshot is saved beside this test program as settings_window.png.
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

}  // namespace
}  // namespace jc
