// Cinema mode from outside: the real client against the reference service, "影院模式" and the
// backdrop's two buttons clicked with the real pointer at their places on the screen, and the
// screen's pixels read back. A screenshot of the whole screen in cinema mode is saved beside
// this test program as cinema_mode.png.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "app/CinemaMode.h"
#include "support/Keyboard.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "support/Screenshot.h"

namespace jc {
namespace {

using test::ClientRun;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

constexpr int kMainWidth = 1058, kMainHeight = 751, kButtonRow = 160, kButtonHeight = 32;

// The main window's top edge in cinema mode: one button row down where it reaches over the
// screen's top-left corner and leaves no row of room below it, else the screen's top edge.
int MainTopOn(int screenWidth, int screenHeight) {
    const bool cornerCovered = (screenWidth - kMainWidth) / 2 < kButtonRow;
    return cornerCovered && screenHeight < kMainHeight + kButtonHeight ? kButtonHeight : 0;
}

POINT CentreOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::wstring TextOf(HWND w) {
    wchar_t text[128] = {};
    GetWindowTextW(w, text, 128);
    return text;
}

class CinemaMode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ref_.Ping()) << "reference service: " << ref_.LastError();
        ASSERT_TRUE(ref_.Reset(false));
        settings_ = test::RefServiceClientSettings(ref_.Ports().http);
        ASSERT_TRUE(ref_.SetVerdictCurrent("是"));
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        ref_.Reset(false);
    }

    // The backdrop: the client's visible top-level window that holds "退出影院模式".
    HWND Backdrop(ClientRun& run) {
        for (HWND w : run.Windows()) {
            if (!IsWindowVisible(w)) continue;
            for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (TextOf(c) == L"退出影院模式") return w;
        }
        return nullptr;
    }
    HWND ChildWithText(HWND parent, const wchar_t* text) {
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (TextOf(c) == text) return c;
        return nullptr;
    }
    // The direct child of the main window over its strip: 1064 x 96 at its top-left corner.
    static bool IsCover(HWND main, HWND w) {
        if (!w || GetParent(w) != main) return false;
        const RECT m = test::WindowRectOf(main);
        return SameRect(test::WindowRectOf(w), RECT{m.left, m.top, m.left + 1064, m.top + 96});
    }
    // Clicks "影院模式" and waits for the backdrop.
    HWND Enter(ClientRun& run, HWND main) {
        EXPECT_TRUE(test::ClickAt(test::CategoryButtonCentre(main, 2, 3)));
        HWND backdrop = nullptr;
        EXPECT_TRUE(test::PumpUntil([&] { return (backdrop = Backdrop(run)) != nullptr; }, 20000));
        return backdrop;
    }
    // Covered: the cover's colour over the strip and the cover under the pointer there.
    void ExpectCovered(HWND main) {
        EXPECT_TRUE(test::ShowsColour(test::StripPoints(main), kCinemaCoverColour));
        for (POINT p : test::StripPoints(main)) EXPECT_TRUE(IsCover(main, WindowFromPoint(p)));
    }
    void ExpectUncovered(HWND main) {
        EXPECT_TRUE(test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 20000));
        for (POINT p : test::StripPoints(main)) EXPECT_FALSE(IsCover(main, WindowFromPoint(p)));
    }

    test::RefServiceControl ref_;
    test::ClientSettings settings_;
};

TEST_F(CinemaMode, TheBackdropTheCoverTheMenuAndTheWayOutWithTheRealPointer) {
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_));
    HWND main = run.WaitMainWindowShown();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000));
    EXPECT_FALSE(test::IsTopMost(main));
    EXPECT_EQ(Backdrop(run), nullptr);

    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    for (int entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        HWND backdrop = Enter(run, main);
        ASSERT_NE(backdrop, nullptr);
        // The backdrop fills the screen; the main window is at the top edge, centred, on top.
        EXPECT_TRUE(SameRect(test::WindowRectOf(backdrop), RECT{0, 0, sw, sh}));
        EXPECT_FALSE(test::IsTopMost(backdrop));
        EXPECT_TRUE(test::PumpUntil([&] { return test::IsTopMost(main); }, 10000));
        const RECT m = test::WindowRectOf(main);
        EXPECT_EQ(m.top, MainTopOn(sw, sh));
        EXPECT_EQ(m.right - m.left, kMainWidth);
        EXPECT_EQ(m.left, sw - m.right);
        // A fresh backdrop each time: the strip covered, the menu button offering to open it.
        HWND menu = ChildWithText(backdrop, L"打开菜单");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(WindowFromPoint(test::FreePointOf(menu, main)), menu);
        const HWND leave = ChildWithText(backdrop, L"退出影院模式");
        EXPECT_EQ(WindowFromPoint(test::FreePointOf(leave, main)), leave);
        ExpectCovered(main);
        // Dark wherever the backdrop shows around the main window.
        std::vector<POINT> around = {{m.left / 2, sh / 2}, {(m.right + sw) / 2, 300}};
        if (m.bottom + 20 < sh) around.insert(around.end(), {{5, sh - 5}, {sw - 5, sh - 5}, {sw / 2, m.bottom + 20}});
        EXPECT_TRUE(test::ShowsColour(around, kCinemaBackdropColour));
        for (POINT p : around) EXPECT_EQ(GetAncestor(WindowFromPoint(p), GA_ROOT), backdrop);
        if (entry == 1) {
            test::SaveScreenScreenshot("cinema_mode.png");
        }

        // The menu button uncovers the strip and covers it again; the first entry leaves
        // covered, the second uncovered.
        const int clicks = entry == 1 ? 2 : 1;
        for (int i = 1; i <= clicks; ++i) {
            SCOPED_TRACE("menu click " + std::to_string(i));
            const bool uncovered = i % 2 == 1;
            ASSERT_TRUE(test::ClickAt(test::FreePointOf(menu, main)));
            EXPECT_TRUE(test::PumpUntil([&] { return TextOf(menu) == (uncovered ? L"关闭菜单" : L"打开菜单"); },
                                        10000));
            if (uncovered)
                ExpectUncovered(main);
            else
                ExpectCovered(main);
        }

        ASSERT_TRUE(test::ClickAt(test::FreePointOf(leave, main)));
        EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(backdrop); }, 10000));
        EXPECT_EQ(Backdrop(run), nullptr);
        // No settings window on record says "窗口顶置": not on top any more, and the strip is
        // uncovered; the window stays at the top edge.
        EXPECT_TRUE(test::PumpUntil([&] { return !test::IsTopMost(main); }, 10000));
        ExpectUncovered(main);
        EXPECT_EQ(test::WindowRectOf(main).top, MainTopOn(sw, sh));
    }
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(run.NoBoxShown());
}

// Small laptop screens, given to the client through its test run's screen setting
// (JC_TEST_SCREEN, beside the answered message boxes): the main window, centred and on top,
// covers the whole screen at its top edge there. The backdrop's buttons are still wholly free
// on that screen, with the skin's face on the dark backdrop; cinema mode is left with the real
// pointer on them, and once more from the real keyboard with Esc.
TEST_F(CinemaMode, OnSmallScreensCinemaModeIsLeftWithThePointerAndWithEsc) {
    const struct Case {
        const wchar_t* setting;
        int width, height;
    } cases[] = {
        {L"1024x600", 1024, 600},
        {L"1152x720", 1152, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_TRUE(SetEnvironmentVariableW(L"JC_TEST_SCREEN", c.setting));
        ClientRun run;
        const bool started = run.Start(settings_);
        SetEnvironmentVariableW(L"JC_TEST_SCREEN", nullptr);
        ASSERT_TRUE(started);
        HWND main = run.WaitMainWindowShown();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 30000));

        for (const char* way : {"pointer", "Esc"}) {
            SCOPED_TRACE(way);
            HWND backdrop = Enter(run, main);
            ASSERT_NE(backdrop, nullptr);
            EXPECT_TRUE(SameRect(test::WindowRectOf(backdrop), RECT{0, 0, c.width, c.height}));
            EXPECT_TRUE(test::PumpUntil([&] { return test::IsTopMost(main); }, 10000));
            const RECT m = test::WindowRectOf(main);
            EXPECT_EQ(m.left, (c.width - kMainWidth) / 2);
            EXPECT_EQ(m.top, kButtonHeight);
            ExpectCovered(main);
            const HWND menu = ChildWithText(backdrop, L"打开菜单");
            const HWND leave = ChildWithText(backdrop, L"退出影院模式");
            ASSERT_NE(menu, nullptr);
            ASSERT_NE(leave, nullptr);
            for (HWND button : {leave, menu}) {
                const RECT r = test::WindowRectOf(button);
                RECT overlap{};
                EXPECT_FALSE(IntersectRect(&overlap, &r, &m)) << "the main window covers part of a button";
                EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= c.width && r.bottom <= c.height);
                EXPECT_EQ(WindowFromPoint(CentreOf(r)), button);
                EXPECT_TRUE(test::ShowsColour({{r.left, r.top}}, kCinemaBackdropColour));
                const COLORREF face = test::ScreenPixel({(r.left + r.right) / 2, r.top + 4});
                EXPECT_NE(face, kCinemaBackdropColour);
                EXPECT_LT(std::max({GetRValue(face), GetGValue(face), GetBValue(face)}), 200) << std::hex << face;
            }
            if (std::string(way) == "pointer") {
                if (c.width == 1024) test::SaveScreenScreenshot("cinema_mode_1024x600.png");
                ASSERT_TRUE(test::ClickAt(CentreOf(test::WindowRectOf(menu))));
                EXPECT_TRUE(test::PumpUntil([&] { return TextOf(menu) == L"关闭菜单"; }, 10000));
                ExpectUncovered(main);
                ASSERT_TRUE(test::ClickAt(CentreOf(test::WindowRectOf(leave))));
            } else {
                // The keyboard is with the client (the backdrop took it when it was shown).
                ASSERT_TRUE(test::PumpUntil([&] {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(GetForegroundWindow(), &pid);
                    return pid == run.ProcessId();
                }, 10000));
                ASSERT_TRUE(test::PressKey(VK_ESCAPE));
            }
            EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(backdrop); }, 10000));
            EXPECT_EQ(Backdrop(run), nullptr);
            EXPECT_TRUE(test::PumpUntil([&] { return !test::IsTopMost(main); }, 10000));
            ExpectUncovered(main);
        }
        EXPECT_TRUE(run.Running());
        EXPECT_TRUE(run.Records("box").empty());
    }
}

}  // namespace
}  // namespace jc
