// Cinema mode in the program's own process, on real windows: the skinned main window with its
// bars filled, bar 2's "影院模式" and the backdrop's two buttons clicked with the real pointer,
// and the screen's pixels read back where the backdrop and the cover must show.
#include <gtest/gtest.h>
#include <windows.h>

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
#include "shell/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/Pointer.h"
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

// The backdrop's buttons lie at the screen's top-left corner, or below the main window where
// that window, centred at the top and on top of them, reaches over the corner: each is pressed
// in the middle of the part the main window leaves free (test::FreePointOf).
// A screen lower than the main window and a button row leaves the buttons no room.
bool ButtonsReachable() { return GetSystemMetrics(SM_CYSCREEN) >= 751 + 32; }

class CinemaModeInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        deployment_ = Deployment();
        DeploymentSettings d = deployment_;
        d.ipLocationHost = "127.0.0.1:1";
        d.vendorWebServer = d.partnerWebServer = "http://127.0.0.1:1";  // pages fail at once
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
        bool done = false;
        std::thread worker([&] {
            BuildCategoryBars(*main_);
            done = true;
        });
        test::PumpUntil([&] { return done; }, 60000);
        worker.join();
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
    if (!ButtonsReachable()) GTEST_SKIP() << "on a screen this low the main window covers the backdrop's buttons";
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
    EXPECT_EQ(m.top, 0);
    EXPECT_EQ(m.right - m.left, 1058);
    EXPECT_EQ(m.left, sw - m.right);  // centred: as much screen on either side
    EXPECT_TRUE(test::IsTopMost(mainHwnd_));
    EXPECT_FALSE(test::IsTopMost(bar->Handle()));
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ((*bar)["按钮2"].Text(), "打开菜单");
    EXPECT_TRUE(CoverShown());
    // No settings window is registered here: loading it gives nothing, and nothing else shows.
    EXPECT_EQ(FindForm(kSettingsForm), nullptr);

    // Dark wherever the backdrop shows: beside, below and in the corners around the main window.
    const std::vector<POINT> backdrop = {
        {5, sh - 5}, {sw - 5, sh - 5}, {m.left / 2, sh / 2}, {(m.right + sw) / 2, 300}, {sw / 2, m.bottom + 20}};
    EXPECT_TRUE(test::ShowsColour(backdrop, kCinemaBackdropColour));
    for (POINT p : backdrop) EXPECT_EQ(GetAncestor(WindowFromPoint(p), GA_ROOT), bar->Handle());
    // The strip: the cover's colour over every button and the logo, and the cover under the
    // pointer there, so that neither the bars nor the logo nor their tips see it.
    EXPECT_TRUE(test::ShowsColour(test::StripPoints(mainHwnd_), kCinemaCoverColour));
    for (POINT p : test::StripPoints(mainHwnd_)) EXPECT_EQ(WindowFromPoint(p), cover_);
    // The two buttons, where the main window leaves them free, are the backdrop's.
    EXPECT_EQ(WindowFromPoint(test::FreePointOf((*bar)["按钮1"].Handle(), mainHwnd_)), (*bar)["按钮1"].Handle());
    EXPECT_EQ(WindowFromPoint(test::FreePointOf((*bar)["按钮2"].Handle(), mainHwnd_)), (*bar)["按钮2"].Handle());

    // Hovering over a covered button brings no tip up.
    const DWORD pid = GetCurrentProcessId();
    test::MovePointer(test::CategoryButtonCentre(mainHwnd_, 1, 2));
    EXPECT_FALSE(test::PumpUntil([&] {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            wchar_t cls[64] = {};
            GetClassNameW(w, cls, 64);
            if (owner == pid && IsWindowVisible(w) && lstrcmpiW(cls, L"tooltips_class32") == 0) return true;
        }
        return false;
    }, 2000));
}

// The menu toggle and the way out, with the on-top state taken from the settings window as it
// is when cinema mode ends; every entry after the first starts covered with a fresh backdrop.
TEST_F(CinemaModeInProcess, TheMenuButtonTogglesTheCoverAndLeavingRestoresOnTopFromTheSettings) {
    if (!ButtonsReachable()) GTEST_SKIP() << "on a screen this low the main window covers the backdrop's buttons";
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

// The placement against screens of other sizes: the backdrop takes the screen's size, and the
// main window is centred on it, its left edge negative when the screen is narrower, and the
// backdrop's buttons stay where the main window leaves them free.
CinemaScreen g_screen;
CinemaScreen TestScreen() { return g_screen; }

TEST_F(CinemaModeInProcess, OnANarrowerScreenTheMainWindowsLeftEdgeIsNegative) {
    const struct Case {
        CinemaScreen screen;
        int left;
        int buttonsTop;
    } cases[] = {
        {{800, 900}, -129, 751},
        {{1024, 768}, -17, 736},  // as low as the screen allows: partly below the main window
        {{1059, 800}, 0, 751},
        {{1180, 900}, 61, 751},
        {{1280, 900}, 111, 751},  // the window reaches over the menu button
        {{1380, 900}, 161, 0},    // the corner is free
    };
    SetCinemaScreenSource(TestScreen);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + " x " + std::to_string(c.screen.height));
        g_screen = c.screen;
        main_->SetLeft(50);
        main_->SetTop(50);
        EnterCinemaMode();
        CinemaBar* bar = dynamic_cast<CinemaBar*>(FindForm(CinemaBar::kFormName));
        ASSERT_NE(bar, nullptr);
        const RECT m = test::WindowRectOf(mainHwnd_), b = test::WindowRectOf(bar->Handle());
        EXPECT_EQ(m.left, c.left);
        EXPECT_EQ(m.top, 0);
        EXPECT_EQ(b.left, 0);
        EXPECT_EQ(b.top, 0);
        EXPECT_EQ(b.right, c.screen.width);
        EXPECT_EQ(b.bottom, c.screen.height);
        // The backdrop reaches the bottom corners of the screen it was given (below the main
        // window, which is 751 pixels high, right of the buttons), and no further. A given screen
        // wider than the real one is checked as far as the real one goes.
        const int right = std::min(c.screen.width, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_TRUE(test::ShowsColour({{CinemaBar::kButtonRowWidth + 3, c.screen.height - 3}, {right - 3, c.screen.height - 3}},
                                kCinemaBackdropColour));
        if (c.screen.width + 3 < GetSystemMetrics(SM_CXSCREEN))
            EXPECT_NE(GetAncestor(WindowFromPoint({c.screen.width + 3, c.screen.height + 3}), GA_ROOT), bar->Handle());
        // Both buttons stay within reach of the pointer, whatever the main window covers.
        for (const char* name : {"按钮1", "按钮2"}) {
            SCOPED_TRACE(name);
            const HWND button = (*bar)[name].Handle();
            EXPECT_EQ(test::WindowRectOf(button).top, c.buttonsTop);
            EXPECT_EQ(WindowFromPoint(test::FreePointOf(button, mainHwnd_)), button);
        }
        bar->OnExitCinemaMode();
        ASSERT_TRUE(test::PumpUntil([] { return !FindForm(CinemaBar::kFormName); }));
    }
}

// Entered again while the backdrop is there (the strip uncovered, bar 2 reachable): the same
// backdrop, placed again, and the strip covered with the button reading "打开菜单".
TEST_F(CinemaModeInProcess, EnteringAgainWhileInCinemaModeCoversTheStripAgain) {
    if (!ButtonsReachable()) GTEST_SKIP() << "on a screen this low the main window covers the backdrop's buttons";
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
    EXPECT_EQ(test::WindowRectOf(mainHwnd_).top, 0);
    EXPECT_TRUE(test::ShowsColour(test::StripPoints(mainHwnd_), kCinemaCoverColour));
}

}  // namespace
}  // namespace jc
