// Cinema mode in the program's own process, on real windows: the skinned main window with its
// bars filled, bar 2's "影院模式" and the backdrop's two buttons clicked with the real pointer,
// and the screen's pixels read back where the backdrop and the cover must show.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/CategoryBars.h"
#include "app/CinemaMode.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/SettingsWindow.h"
#include "service/ServiceSession.h"
#include "settings/SettingsFiles.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/Keyboard.h"
#include "support/Pointer.h"
#include "support/ProgramInProcess.h"
#include "support/RecordingSeam.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc {
namespace {

constexpr char kSettingsForm[] = "SettingsWindow";

// A settings file of its own for each test, in the temporary folder.
std::string TemporarySettingsFile() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    return Gbk(std::wstring(base) + L"jc-cinema-" + std::to_wstring(GetCurrentProcessId()) + L".ini");
}

constexpr int kMainWidth = 1058, kMainHeight = 751;

// The main window's top edge in cinema mode: one button row down where it reaches over the
// screen's top-left corner and leaves no row of room below it, else the screen's top edge.
int MainTopOn(int screenWidth, int screenHeight) {
    const bool cornerCovered = (screenWidth - kMainWidth) / 2 < CinemaBar::kButtonRowWidth;
    return cornerCovered && screenHeight < kMainHeight + CinemaBar::kButtonHeight ? CinemaBar::kButtonHeight : 0;
}

POINT CentreOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A visible tooltip window of this process.
bool TipShown() {
    const DWORD pid = GetCurrentProcessId();
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t cls[64] = {};
        GetClassNameW(w, cls, 64);
        if (owner == pid && IsWindowVisible(w) && lstrcmpiW(cls, L"tooltips_class32") == 0) return true;
    }
    return false;
}

// Notes the first hover and every Esc key-up a window of this thread is told of.
struct Seen {
    bool hover = false;
    bool escapeUp = false;
};
LRESULT CALLBACK NoteSeen(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* seen = reinterpret_cast<Seen*>(data);
    if (msg == WM_MOUSEHOVER) seen->hover = true;
    if (msg == WM_KEYUP && wp == VK_ESCAPE) seen->escapeUp = true;
    return DefSubclassProc(w, msg, wp, lp);
}
constexpr UINT_PTR kNoteSeenId = 0x7E57;

class CinemaModeInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        deployment_ = Deployment();
        DeploymentSettings d = test::WithUnreachablePages(deployment_);
        // The real settings window reads its "窗口顶置" from a file of this test's own.
        d.settingsFile1 = TemporarySettingsFile();
        d.settingsFile2 = d.settingsFile1 + ".skin";
        DeleteFileW(Wide(d.settingsFile1).c_str());
        SetDeployment(d);
        RegisterForm(kSettingsForm, nullptr);
        StartProgram();
        main_ = LoadForm(MainWindow::kFormName);
        ASSERT_NE(main_, nullptr);
        Program().broadcastOpenFlag = "是";
        test::BuildCategoryBarsOnAWorker(*main_);
        mainHwnd_ = main_->Handle();
        cover_ = (*main_)["标签3"].Handle();
        ASSERT_TRUE(test::PumpUntil([&] {
            const std::vector<POINT> strip = test::StripPoints(mainHwnd_);
            return std::all_of(strip.begin(), strip.end() - 1, test::PictureDrawnAt);
        }, 30000));
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        SetCinemaScreenSource(nullptr);
        Toolkit::EndProgram(0);
        test::PumpUntil([] { return !Program().windowSkin; }, 5000);
        SetSessionHooks(nullptr);
        DeleteFileW(Wide(Deployment().settingsFile1).c_str());
        SetDeployment(deployment_);
        // Whatever the program registers under the settings window's name comes back.
        RegisterForm(kSettingsForm, nullptr);
        RegisterAppForms();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // Clicks "影院模式" with the real pointer and waits for the backdrop.
    CinemaBar* Enter() {
        EXPECT_TRUE(test::ClickAt(test::CategoryButtonCentre(mainHwnd_, 2, 3)));
        CinemaBar* bar = nullptr;
        test::PumpUntil([&] {
            bar = dynamic_cast<CinemaBar*>(FindForm(CinemaBar::kFormName));
            return bar != nullptr;
        });
        return bar;
    }
    bool CoverShown() { return IsWindowVisible(cover_) != FALSE; }

    test::RecordingSeam seam_;  // outlives the program's end in TearDown: nothing really exits
    DeploymentSettings deployment_;
    Form* main_ = nullptr;
    HWND mainHwnd_ = nullptr, cover_ = nullptr;
};

TEST_F(CinemaModeInProcess, TheBackdropFillsTheScreenBehindTheMainWindowAtTheTopAndTheStripIsCovered) {
    // With the strip uncovered a rest on a category button brings its tip up: how long that
    // takes bounds the wait for the negative check under the cover below.
    const DWORD hoverStart = GetTickCount();
    ASSERT_TRUE(test::MovePointer(test::CategoryButtonCentre(mainHwnd_, 1, 2)));
    ASSERT_TRUE(test::PumpUntil(TipShown, 10000));
    const DWORD tipAfter = GetTickCount() - hoverStart;
    ASSERT_TRUE(test::MovePointer({0, 0}));
    ASSERT_TRUE(test::PumpUntil([] { return !TipShown(); }, 10000));

    ASSERT_FALSE(test::IsTopMost(mainHwnd_));
    ASSERT_FALSE(CoverShown());
    const std::vector<POINT> strip = test::StripPoints(mainHwnd_);
    for (POINT p : strip) EXPECT_NE(WindowFromPoint(p), cover_);

    CinemaBar* bar = Enter();
    ASSERT_NE(bar, nullptr);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const RECT b = test::WindowRectOf(bar->Handle());
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, sw);
    EXPECT_EQ(b.bottom, sh);
    const RECT m = test::WindowRectOf(mainHwnd_);
    EXPECT_EQ(m.top, MainTopOn(sw, sh));
    EXPECT_EQ(m.right - m.left, kMainWidth);
    EXPECT_EQ(m.left, sw - m.right);  // centred: as much screen on either side
    EXPECT_TRUE(test::IsTopMost(mainHwnd_));
    EXPECT_FALSE(test::IsTopMost(bar->Handle()));
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ((*bar)["按钮2"].Text(), "打开菜单");
    EXPECT_TRUE(CoverShown());
    // No settings window is registered here: loading it gives nothing, and nothing else shows.
    EXPECT_EQ(FindForm(kSettingsForm), nullptr);

    // Dark wherever the backdrop shows: beside, below and in the corners around the main window.
    std::vector<POINT> backdrop = {{m.left / 2, sh / 2}, {(m.right + sw) / 2, 300}};
    if (m.bottom + 20 < sh) backdrop.insert(backdrop.end(), {{5, sh - 5}, {sw - 5, sh - 5}, {sw / 2, m.bottom + 20}});
    EXPECT_TRUE(test::ShowsColour(backdrop, kCinemaBackdropColour));
    for (POINT p : backdrop) EXPECT_EQ(GetAncestor(WindowFromPoint(p), GA_ROOT), bar->Handle());
    // The strip: the cover's colour over every button and the logo, and the cover under the
    // pointer there, so that neither the bars nor the logo nor their tips see it.
    EXPECT_TRUE(test::ShowsColour(test::StripPoints(mainHwnd_), kCinemaCoverColour));
    for (POINT p : test::StripPoints(mainHwnd_)) EXPECT_EQ(WindowFromPoint(p), cover_);
    // The two buttons, where the main window leaves them free, are the backdrop's.
    EXPECT_EQ(WindowFromPoint(test::FreePointOf((*bar)["按钮1"].Handle(), mainHwnd_)), (*bar)["按钮1"].Handle());
    EXPECT_EQ(WindowFromPoint(test::FreePointOf((*bar)["按钮2"].Handle(), mainHwnd_)), (*bar)["按钮2"].Handle());

    // Resting on a covered button brings no tip up: the cover takes the pointer, and it is told
    // of a hover twice as long as the tip took to come up on the uncovered strip before the
    // check is made.
    Seen seen;
    ASSERT_TRUE(SetWindowSubclass(cover_, NoteSeen, kNoteSeenId, reinterpret_cast<DWORD_PTR>(&seen)));
    const POINT covered = test::CategoryButtonCentre(mainHwnd_, 1, 2);
    ASSERT_TRUE(test::MovePointer(covered));
    ASSERT_EQ(WindowFromPoint(covered), cover_);
    TRACKMOUSEEVENT track{sizeof track, TME_HOVER, cover_, std::max<DWORD>(2 * tipAfter, 800)};
    ASSERT_TRUE(TrackMouseEvent(&track));
    EXPECT_TRUE(test::PumpUntil([&] { return seen.hover; }, 20000));
    EXPECT_FALSE(TipShown());
    RemoveWindowSubclass(cover_, NoteSeen, kNoteSeenId);
}

// The menu toggle and the way out, with the on-top state taken from the settings window as it
// is when cinema mode ends; every entry after the first starts covered with a fresh backdrop.
TEST_F(CinemaModeInProcess, TheMenuButtonTogglesTheCoverAndLeavingRestoresOnTopFromTheSettings) {
    const struct Case {
        const char* name;
        bool settings;       // a settings window exists (else loading it gives nothing)
        bool savedOnTop;     // its "窗口顶置" when it is created
        bool checkedWhileIn; // the viewer checks the box while in cinema mode
        bool leaveUncovered; // the menu is open when leaving
        bool onTopAfter;
    } cases[] = {
        {"no settings window", false, false, false, false, false},
        {"窗口顶置 off", true, false, false, true, false},
        {"窗口顶置 on", true, true, false, false, true},
        {"窗口顶置 checked during cinema mode", true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.settings) {
            // The program's own settings window, with "窗口顶置" as saved before.
            ASSERT_TRUE(WriteSettingsFile(Deployment().settingsFile1, c.savedOnTop ? "最全1顶置" : "最全0顶置"));
            RegisterForm(kSettingsForm, [] { return std::make_unique<SettingsWindow>(); });
        }
        CinemaBar* bar = Enter();
        ASSERT_NE(bar, nullptr);
        const HWND barHwnd = bar->Handle();
        Control& menu = (*bar)["按钮2"];
        // A fresh backdrop every time: covered, and the button offers to open the menu.
        EXPECT_EQ(menu.Text(), "打开菜单");
        EXPECT_TRUE(CoverShown());
        EXPECT_TRUE(test::IsTopMost(mainHwnd_));
        Form* settings = FindForm(kSettingsForm);
        EXPECT_EQ(settings != nullptr, c.settings);
        if (settings) {
            EXPECT_FALSE(settings->Visible());
        }

        // Open, close and open again: the cover and the caption follow every click.
        const int clicks = c.leaveUncovered ? 3 : 2;
        for (int i = 1; i <= clicks; ++i) {
            SCOPED_TRACE("menu click " + std::to_string(i));
            const bool uncovered = i % 2 == 1;
            ASSERT_TRUE(test::ClickAt(test::FreePointOf((*bar)["按钮2"].Handle(), mainHwnd_)));
            EXPECT_TRUE(test::PumpUntil([&] { return CoverShown() != uncovered; }));
            EXPECT_EQ(menu.Text(), uncovered ? "关闭菜单" : "打开菜单");
            const POINT button = test::CategoryButtonCentre(mainHwnd_, 2, 5);
            if (uncovered) {
                EXPECT_TRUE(test::PumpUntil([&] { return test::PictureDrawnAt(button); }));
                EXPECT_EQ(WindowFromPoint(button), (*main_)["图片框6"].Handle());
            } else {
                EXPECT_TRUE(test::ShowsColour(test::StripPoints(mainHwnd_), kCinemaCoverColour));
                EXPECT_EQ(WindowFromPoint(button), cover_);
            }
        }
        if (c.checkedWhileIn) (*settings)["选择框3"].SetChecked(true);

        const RECT placed = test::WindowRectOf(mainHwnd_);
        ASSERT_TRUE(test::ClickAt(test::FreePointOf((*bar)["按钮1"].Handle(), mainHwnd_)));
        EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(barHwnd) && !FindForm(CinemaBar::kFormName); }));
        EXPECT_FALSE(CoverShown());
        EXPECT_EQ(test::IsTopMost(mainHwnd_), c.onTopAfter);
        // The main window stays where cinema mode put it.
        const RECT now = test::WindowRectOf(mainHwnd_);
        EXPECT_EQ(now.left, placed.left);
        EXPECT_EQ(now.top, placed.top);
        EXPECT_TRUE(test::PumpUntil([&] { return test::PictureDrawnAt(test::CategoryButtonCentre(mainHwnd_, 2, 3)); }));

        DestroyForm(kSettingsForm);
        RegisterForm(kSettingsForm, nullptr);
        test::PumpUntil([] { return !FindForm(kSettingsForm); });
    }
}

// The placement against screens of other sizes, given through the screen seam: the backdrop
// takes the screen's size, the main window is centred on it (its left edge negative when the
// screen is narrower), and the backdrop's two buttons, drawn with the skin's button face, lie
// wholly where the main window leaves them free on that screen; the menu and the way out work
// there with the real pointer. Small laptop screens (1024 x 600, 1152 x 720) and the common
// 1366 x 768 and 1024 x 768 leave no room below the main window.
CinemaScreen g_screen;
CinemaScreen TestScreen() { return g_screen; }

TEST_F(CinemaModeInProcess, OnEveryScreenTheButtonsAreFreeAndCinemaModeIsLeftWithThePointer) {
    const struct Case {
        CinemaScreen screen;
        int left;
        int mainTop;
        int buttonsTop;
    } cases[] = {
        {{1024, 600}, -17, 32, 0},   // the main window covers the whole screen at the top edge
        {{1152, 720}, 47, 32, 0},
        {{1024, 768}, -17, 32, 0},
        {{1366, 768}, 154, 32, 0},   // the window reaches over the menu button's last pixels
        {{1280, 782}, 111, 32, 0},   // one pixel short of a row below the window
        {{1280, 783}, 111, 0, 751},  // a row below the window, just
        {{800, 900}, -129, 0, 751},
        {{1059, 800}, 0, 0, 751},
        {{1180, 900}, 61, 0, 751},
        {{1380, 900}, 161, 0, 0},    // the corner is free
    };
    const int realWidth = GetSystemMetrics(SM_CXSCREEN), realHeight = GetSystemMetrics(SM_CYSCREEN);
    SetCinemaScreenSource(TestScreen);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + " x " + std::to_string(c.screen.height));
        g_screen = c.screen;
        main_->SetLeft(50);
        main_->SetTop(50);
        ASSERT_TRUE(test::PumpUntil([&] { return test::PictureDrawnAt(test::CategoryButtonCentre(mainHwnd_, 2, 3)); }));
        CinemaBar* bar = Enter();
        ASSERT_NE(bar, nullptr);
        const HWND barHwnd = bar->Handle();
        const RECT m = test::WindowRectOf(mainHwnd_), b = test::WindowRectOf(barHwnd);
        EXPECT_EQ(m.left, c.left);
        EXPECT_EQ(m.top, c.mainTop);
        EXPECT_EQ(b.left, 0);
        EXPECT_EQ(b.top, 0);
        EXPECT_EQ(b.right, c.screen.width);
        EXPECT_EQ(b.bottom, c.screen.height);
        // The backdrop reaches the given screen's bottom corners where the main window leaves
        // them free, and no further. A given screen larger than the real one is checked as far
        // as the real one goes.
        const int right = std::min(c.screen.width, realWidth), bottom = std::min(c.screen.height, realHeight);
        for (POINT p : {POINT{CinemaBar::kButtonRowWidth + 3, bottom - 3}, POINT{right - 3, bottom - 3}}) {
            if (PtInRect(&m, p)) continue;
            EXPECT_TRUE(test::ShowsColour({p}, kCinemaBackdropColour)) << p.x << "," << p.y;
        }
        if (c.screen.width + 3 < realWidth && c.screen.height + 3 < realHeight && c.mainTop + kMainHeight + 3 < realHeight) {
            EXPECT_NE(GetAncestor(WindowFromPoint({c.screen.width + 3, c.screen.height + 3}), GA_ROOT), barHwnd);
        }

        // Both buttons lie wholly on the given screen, the main window over none of their
        // pixels, and they show the skin's face on the dark backdrop: its rounded corner leaves
        // the backdrop's colour at the button's corner, and its face is a translucent white
        // over the dark, no light system face.
        for (const char* name : {"按钮1", "按钮2"}) {
            SCOPED_TRACE(name);
            const HWND button = (*bar)[name].Handle();
            const RECT r = test::WindowRectOf(button);
            EXPECT_EQ(r.top, c.buttonsTop);
            EXPECT_EQ(r.bottom - r.top, CinemaBar::kButtonHeight);
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, c.screen.width);
            EXPECT_LE(r.bottom, c.screen.height);
            RECT overlap{};
            EXPECT_FALSE(IntersectRect(&overlap, &r, &m)) << "the main window covers part of the button";
            EXPECT_EQ(WindowFromPoint(CentreOf(r)), button);
            EXPECT_TRUE(test::ShowsColour({{r.left, r.top}, {r.right - 1, r.bottom - 1}}, kCinemaBackdropColour));
            const COLORREF face = test::ScreenPixel({(r.left + r.right) / 2, r.top + 4});
            EXPECT_NE(face, kCinemaBackdropColour);
            EXPECT_LT(std::max({GetRValue(face), GetGValue(face), GetBValue(face)}), 200) << std::hex << face;
        }

        // The menu opens and closes with the pointer, and the way out leaves cinema mode.
        Control& menu = (*bar)["按钮2"];
        for (int i = 1; i <= 2; ++i) {
            SCOPED_TRACE("menu click " + std::to_string(i));
            const bool uncovered = i == 1;
            ASSERT_TRUE(test::ClickAt(CentreOf(test::WindowRectOf(menu.Handle()))));
            EXPECT_TRUE(test::PumpUntil([&] { return CoverShown() != uncovered; }));
            EXPECT_EQ(menu.Text(), uncovered ? "关闭菜单" : "打开菜单");
        }
        ASSERT_TRUE(test::ClickAt(CentreOf(test::WindowRectOf((*bar)["按钮1"].Handle()))));
        EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(barHwnd) && !FindForm(CinemaBar::kFormName); }));
        EXPECT_FALSE(CoverShown());
        EXPECT_FALSE(test::IsTopMost(mainHwnd_));
        if (FindForm(CinemaBar::kFormName)) {
            DestroyForm(CinemaBar::kFormName);
            ASSERT_TRUE(test::PumpUntil([] { return !FindForm(CinemaBar::kFormName); }));
        }
    }
}

// Esc leaves cinema mode wherever the keyboard is in the main window or on the backdrop, the
// strip covered or not; in another window of the program it is that window's key.
TEST_F(CinemaModeInProcess, EscLeavesCinemaModeFromTheMainWindowAndTheBackdrop) {
    const struct Case {
        const char* name;
        bool menuOpen;  // the strip uncovered first
        bool paneClicked;  // the viewer clicked into the player pane, else the keyboard stays
                           // with the backdrop, which took it when it was shown
    } cases[] = {
        {"player pane, covered", false, true},
        {"player pane, uncovered", true, true},
        {"backdrop", false, false},
        {"backdrop, uncovered", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main_->SetLeft(50);
        main_->SetTop(50);
        ASSERT_TRUE(test::PumpUntil([&] { return test::PictureDrawnAt(test::CategoryButtonCentre(mainHwnd_, 2, 3)); }));
        CinemaBar* bar = Enter();
        ASSERT_NE(bar, nullptr);
        const HWND barHwnd = bar->Handle();
        if (c.menuOpen) {
            ASSERT_TRUE(test::ClickAt(CentreOf(test::WindowRectOf((*bar)["按钮2"].Handle()))));
            ASSERT_TRUE(test::PumpUntil([&] { return !CoverShown(); }));
        }
        if (c.paneClicked) {
            const RECT m = test::WindowRectOf(mainHwnd_);
            const POINT pane{m.left + 500, m.top + 400};
            ASSERT_EQ(GetAncestor(WindowFromPoint(pane), GA_ROOT), mainHwnd_);
            ASSERT_TRUE(test::ClickAt(pane));
            ASSERT_TRUE(test::PumpUntil([&] { return GetForegroundWindow() == mainHwnd_; }));
        } else {
            ASSERT_TRUE(test::PumpUntil([&] { return GetForegroundWindow() == barHwnd; }));
        }
        ASSERT_TRUE(test::PressKey(VK_ESCAPE));
        EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(barHwnd) && !FindForm(CinemaBar::kFormName); }));
        EXPECT_FALSE(CoverShown());
        EXPECT_FALSE(test::IsTopMost(mainHwnd_));
        if (FindForm(CinemaBar::kFormName)) {
            DestroyForm(CinemaBar::kFormName);
            ASSERT_TRUE(test::PumpUntil([] { return !FindForm(CinemaBar::kFormName); }));
        }
    }

    // A window of the program other than these two keeps its Esc, and cinema mode goes on; the
    // window's own key-up says the key has been handled.
    CinemaBar* bar = Enter();
    ASSERT_NE(bar, nullptr);
    HWND other = CreateWindowExW(WS_EX_TOPMOST, L"EDIT", L"", WS_POPUP | WS_VISIBLE | WS_BORDER, 300, 800, 200, 30,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    Seen seen;
    SetWindowSubclass(other, NoteSeen, kNoteSeenId, reinterpret_cast<DWORD_PTR>(&seen));
    ASSERT_TRUE(test::ClickAt({400, 815}));
    ASSERT_TRUE(test::PumpUntil([&] { return GetFocus() == other; }));
    ASSERT_TRUE(test::PressKey(VK_ESCAPE));
    EXPECT_TRUE(test::PumpUntil([&] { return seen.escapeUp; }));
    EXPECT_EQ(FindForm(CinemaBar::kFormName), bar);
    EXPECT_TRUE(CoverShown());
    RemoveWindowSubclass(other, NoteSeen, kNoteSeenId);
    DestroyWindow(other);
}

// Entered again while the backdrop is there (the strip uncovered, bar 2 reachable): the same
// backdrop, placed again, and the strip covered with the button reading "打开菜单".
TEST_F(CinemaModeInProcess, EnteringAgainWhileInCinemaModeCoversTheStripAgain) {
    CinemaBar* bar = Enter();
    ASSERT_NE(bar, nullptr);
    const HWND barHwnd = bar->Handle();
    ASSERT_TRUE(test::ClickAt(test::FreePointOf((*bar)["按钮2"].Handle(), mainHwnd_)));
    ASSERT_TRUE(test::PumpUntil([&] { return !CoverShown(); }));
    ASSERT_EQ((*bar)["按钮2"].Text(), "关闭菜单");
    main_->SetTop(40);
    ASSERT_TRUE(test::PumpUntil([&] { return test::PictureDrawnAt(test::CategoryButtonCentre(mainHwnd_, 2, 3)); }));
    EXPECT_EQ(Enter(), bar);
    EXPECT_EQ(bar->Handle(), barHwnd);
    EXPECT_TRUE(CoverShown());
    EXPECT_EQ((*bar)["按钮2"].Text(), "打开菜单");
    EXPECT_EQ(test::WindowRectOf(mainHwnd_).top, MainTopOn(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_TRUE(test::ShowsColour(test::StripPoints(mainHwnd_), kCinemaCoverColour));
}

}  // namespace
}  // namespace jc
