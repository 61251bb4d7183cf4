// Ending the program from the main window's close question, asked inside the skinned window's
// own procedure, with the seam's exit returning as a test's does: the windows go before the
// skin objects whose procedures and stubs they call, and those objects go only once the close
// has returned, so nothing calls into released code.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "shell/Form.h"
#include "skin/WindowSkin.h"
#include "support/RecordingSeam.h"
#include "win/Gbk.h"

namespace jc {
namespace {

// A procedure of the test's own above the skin's: how deep the main window's procedure is.
int g_depth = 0;
WNDPROC g_inner = nullptr;
LRESULT CALLBACK Outer(HWND h, UINT m, WPARAM w, LPARAM l) {
    ++g_depth;
    const LRESULT r = CallWindowProcW(g_inner, h, m, w, l);
    --g_depth;
    return r;
}

// Moves the real pointer to a screen position (again until it is there) and clicks there.
void ClickAt(POINT p) {
    for (int i = 0; i < 50; ++i) {
        SetCursorPos(p.x, p.y);
        POINT now{};
        GetCursorPos(&now);
        if (now.x == p.x && now.y == p.y) break;
        test::PumpUntil([] { return false; }, 20);
    }
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &in[0], sizeof(INPUT));
    test::PumpUntil([] { return false; }, 50);
    SendInput(1, &in[1], sizeof(INPUT));
}

TEST(ProgramEnd, CloseButtonYesReleasesTheSkinOnlyAfterTheCloseHasReturned) {
    test::RecordingSeam seam;
    seam.Answer(IDYES);
    StartProgram();
    Form* main = LoadForm(MainWindow::kFormName);
    ASSERT_NE(main, nullptr);
    HWND w = main->Handle();
    main->SetVisible(true);
    Program().windowSkin->Apply(w);
    ASSERT_NE(GetPropW(w, L"Hw_lbID"), nullptr);
    SetForegroundWindow(w);
    g_inner = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Outer)));

    std::vector<std::pair<std::string, int>> steps;
    SetCleanupTrace([&](const std::string& step) { steps.emplace_back(step, g_depth); });
    // The caption's close button: the last of its 27-pixel buttons.
    const RECT buttons = Program().windowSkin->GetCaptionButtonsRect(w);
    POINT close{buttons.right - 15, buttons.top + 10};
    ClientToScreen(w, &close);
    {
        HWND at = WindowFromPoint(close);
        wchar_t cls[64] = {};
        GetClassNameW(at, cls, 64);
        RECT r{};
        GetWindowRect(at, &r);
        ASSERT_EQ(at, w) << buttons.left << "," << buttons.top << "," << buttons.right << "," << buttons.bottom << " " << close.x << "," << close.y << " parent "
                         << (GetParent(at) == w) << " class " << Gbk(cls) << " " << r.left << "," << r.top << "," << r.right
                         << "," << r.bottom;
    }
    ClickAt(close);

    EXPECT_TRUE(test::PumpUntil([&] { return steps.size() == 9; }, 15000));
    SetCleanupTrace(nullptr);
    // Events keep running after the end request, as they do in a program whose exit returned.
    test::PumpUntil([] { return false; }, 200);

    const auto boxes = seam.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "是否关闭本程序");
    EXPECT_EQ(seam.Exits(), (std::vector<int>{0}));
    EXPECT_FALSE(IsWindow(w));
    ASSERT_EQ(steps.size(), 9u);
    // The end was asked for inside the window's procedure; the windows went there and then.
    EXPECT_EQ(steps[0].first, "forms");
    EXPECT_GT(steps[0].second, 0);
    for (size_t i = 3; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].second, 0) << steps[i].first << " released inside the window's own procedure";
    EXPECT_FALSE(Program().windowSkin);

    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace
}  // namespace jc
