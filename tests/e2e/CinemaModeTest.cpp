// Cinema mode from outside: the real client against the reference service, "影院模式" and the
// backdrop's two buttons clicked with the real pointer at their places on the screen, and the
// screen's pixels read back. A screenshot of the whole screen in cinema mode is saved beside
// this test program as cinema_mode.png.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "app/CinemaMode.h"
#include "gdip/Gdip.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"

namespace jc {
namespace {

using test::ClientRun;

RECT RectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsTopMost(HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

COLORREF ScreenPixel(POINT p) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

bool ShowsColour(const std::vector<POINT>& points, COLORREF colour, int timeoutMs = 15000) {
    return test::PumpUntil([&] {
        return std::all_of(points.begin(), points.end(), [&](POINT p) { return ScreenPixel(p) == colour; });
    }, timeoutMs);
}

// Distinct colours around a button's picture: a drawn button shows many, a plain face one.
bool ButtonDrawnAt(POINT c) {
    std::vector<COLORREF> seen;
    for (int y = c.y - 24; y < c.y + 8; y += 3)
        for (int x = c.x - 20; x < c.x + 20; x += 3) {
            const COLORREF p = ScreenPixel({x, y});
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
    return seen.size() >= 6;
}

// The centre of button index of bar 1 (host at 56,29) or bar 2 (host at 608,29): 68-pixel
// buttons five pixels apart.
POINT BarButton(HWND main, int bar, int index) {
    const RECT r = RectOf(main);
    return {r.left + (bar == 1 ? 56 : 608) + 73 * (index - 1) + 34, r.top + 29 + 30};
}

// The ten buttons and the logo: what the cover must hide.
std::vector<POINT> StripPoints(HWND main) {
    std::vector<POINT> points;
    for (int bar = 1; bar <= 2; ++bar)
        for (int i = 1; i <= 5; ++i) points.push_back(BarButton(main, bar, i));
    const RECT r = RectOf(main);
    points.push_back({r.left + 480 + 36, r.top + 24 + 32});
    return points;
}

bool AllButtonsDrawn(HWND main) {
    const std::vector<POINT> strip = StripPoints(main);
    return std::all_of(strip.begin(), strip.end() - 1, ButtonDrawnAt);
}

// The backdrop's buttons lie at the screen's top-left corner, or below the main window where
// that window, centred at the top and on top of them, reaches over the corner. Each is pressed
// in the middle of the part the main window leaves free.
POINT FreePointOf(HWND button, HWND main) {
    const RECT b = RectOf(button), m = RectOf(main);
    RECT free = b;
    if (b.top < m.bottom && b.bottom > m.top && b.left < m.right && b.right > m.left) {
        if (b.bottom > m.bottom)
            free.top = m.bottom;
        else if (b.left < m.left)
            free.right = m.left;
    }
    return {(free.left + free.right) / 2, (free.top + free.bottom) / 2};
}
// A screen lower than the main window and a button row leaves the buttons no room.
bool ButtonsReachable() { return GetSystemMetrics(SM_CYSCREEN) >= 751 + 32; }

std::wstring TextOf(HWND w) {
    wchar_t text[128] = {};
    GetWindowTextW(w, text, 128);
    return text;
}

bool SaveScreen(const wchar_t* name) {
    wchar_t buf[MAX_PATH];
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring path(buf);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + name;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    bool saved = false;
    uintptr_t token = GdipStartup();
    {
        GdipBitmap shot;
        saved = shot.CreateFromHBITMAP(bmp, nullptr) && shot.SaveToFileW(path, kGdipFormatPng);
    }
    GdipShutdown(&token);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return saved;
}

class CinemaMode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ref_.Ping()) << "reference service: " << ref_.LastError();
        ASSERT_TRUE(ref_.Reset(false));
        const char* host = std::getenv("JC_REFSERVICE_HOST");
        settings_.serviceHost = host && *host ? host : "127.0.0.1";
        settings_.httpPort = ref_.Ports().http;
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
        const RECT m = RectOf(main);
        return SameRect(RectOf(w), RECT{m.left, m.top, m.left + 1064, m.top + 96});
    }
    // Clicks "影院模式" and waits for the backdrop.
    HWND Enter(ClientRun& run, HWND main) {
        EXPECT_TRUE(test::ClickAt(BarButton(main, 2, 3)));
        HWND backdrop = nullptr;
        EXPECT_TRUE(test::PumpUntil([&] { return (backdrop = Backdrop(run)) != nullptr; }, 20000));
        return backdrop;
    }
    // Covered: the cover's colour over the strip and the cover under the pointer there.
    void ExpectCovered(HWND main) {
        EXPECT_TRUE(ShowsColour(StripPoints(main), kCinemaCoverColour));
        for (POINT p : StripPoints(main)) EXPECT_TRUE(IsCover(main, WindowFromPoint(p)));
    }
    void ExpectUncovered(HWND main) {
        EXPECT_TRUE(test::PumpUntil([&] { return AllButtonsDrawn(main); }, 20000));
        for (POINT p : StripPoints(main)) EXPECT_FALSE(IsCover(main, WindowFromPoint(p)));
    }

    test::RefServiceControl ref_;
    test::ClientSettings settings_;
};

TEST_F(CinemaMode, TheBackdropTheCoverTheMenuAndTheWayOutWithTheRealPointer) {
    if (!ButtonsReachable()) GTEST_SKIP() << "on a screen this low the main window covers the backdrop's buttons";
    ClientRun run;
    ASSERT_TRUE(run.Start(settings_));
    HWND main = nullptr;
    ASSERT_TRUE(test::PumpUntil([&] {
        main = run.MainWindow();
        return main && IsWindowVisible(main);
    }, 30000));
    ASSERT_TRUE(test::PumpUntil([&] { return AllButtonsDrawn(main); }, 30000));
    EXPECT_FALSE(IsTopMost(main));
    EXPECT_EQ(Backdrop(run), nullptr);

    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    for (int entry = 1; entry <= 2; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        HWND backdrop = Enter(run, main);
        ASSERT_NE(backdrop, nullptr);
        // The backdrop fills the screen; the main window is at the top edge, centred, on top.
        EXPECT_TRUE(SameRect(RectOf(backdrop), RECT{0, 0, sw, sh}));
        EXPECT_FALSE(IsTopMost(backdrop));
        EXPECT_TRUE(test::PumpUntil([&] { return IsTopMost(main); }, 10000));
        const RECT m = RectOf(main);
        EXPECT_EQ(m.top, 0);
        EXPECT_EQ(m.right - m.left, 1058);
        EXPECT_EQ(m.left, sw - m.right);
        // A fresh backdrop each time: the strip covered, the menu button offering to open it.
        HWND menu = ChildWithText(backdrop, L"打开菜单");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(WindowFromPoint(FreePointOf(menu, main)), menu);
        const HWND leave = ChildWithText(backdrop, L"退出影院模式");
        EXPECT_EQ(WindowFromPoint(FreePointOf(leave, main)), leave);
        ExpectCovered(main);
        // Dark wherever the backdrop shows around the main window.
        const std::vector<POINT> around = {
            {5, sh - 5}, {sw - 5, sh - 5}, {m.left / 2, sh / 2}, {(m.right + sw) / 2, 300}, {sw / 2, m.bottom + 20}};
        EXPECT_TRUE(ShowsColour(around, kCinemaBackdropColour));
        for (POINT p : around) EXPECT_EQ(GetAncestor(WindowFromPoint(p), GA_ROOT), backdrop);
        if (entry == 1) {
            EXPECT_TRUE(SaveScreen(L"cinema_mode.png"));
        }

        // The menu button uncovers the strip and covers it again; the first entry leaves
        // covered, the second uncovered.
        const int clicks = entry == 1 ? 2 : 1;
        for (int i = 1; i <= clicks; ++i) {
            SCOPED_TRACE("menu click " + std::to_string(i));
            const bool uncovered = i % 2 == 1;
            ASSERT_TRUE(test::ClickAt(FreePointOf(menu, main)));
            EXPECT_TRUE(test::PumpUntil([&] { return TextOf(menu) == (uncovered ? L"关闭菜单" : L"打开菜单"); },
                                        10000));
            if (uncovered)
                ExpectUncovered(main);
            else
                ExpectCovered(main);
        }

        ASSERT_TRUE(test::ClickAt(FreePointOf(leave, main)));
        EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(backdrop); }, 10000));
        EXPECT_EQ(Backdrop(run), nullptr);
        // No settings window on record says "窗口顶置": not on top any more, and the strip is
        // uncovered; the window stays at the top edge.
        EXPECT_TRUE(test::PumpUntil([&] { return !IsTopMost(main); }, 10000));
        ExpectUncovered(main);
        EXPECT_EQ(RectOf(main).top, 0);
    }
    EXPECT_TRUE(run.Running());
    EXPECT_TRUE(run.Records("box").empty());
}

}  // namespace
}  // namespace jc
