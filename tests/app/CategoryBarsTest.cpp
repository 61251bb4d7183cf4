// The category bars as the program fills them, in its own process: a set-up run again (another
// current verdict, a declined update) keeps one subclass, five buttons and one tooltip window
// per bar; an open flag that is neither "是" nor "否" still gives bar 2 its five buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "app/CategoryBars.h"
#include "app/CinemaMode.h"
#include "app/MainWindow.h"
#include "app/MiniWindow.h"
#include "app/Program.h"
#include "service/ServiceSession.h"
#include "shell/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "skin/ImageButtonBar.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

BOOL CALLBACK CountToolTip(HWND w, LPARAM count) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (std::wstring(cls) == L"tooltips_class32") ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int ToolTipWindowsOfThisThread() {
    int n = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountToolTip, reinterpret_cast<LPARAM>(&n));
    return n;
}

// Runs the set-up on a worker thread, as the session does, while this (the UI) thread pumps.
void BuildOnAWorker(Form& main) {
    bool done = false;
    std::thread worker([&] {
        BuildCategoryBars(main);
        done = true;
    });
    test::PumpUntil([&] { return done; }, 60000);
    worker.join();
}

class CategoryBarsInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        deployment_ = Deployment();
        DeploymentSettings d = deployment_;
        d.ipLocationHost = "127.0.0.1:1";
        d.vendorWebServer = d.partnerWebServer = "http://127.0.0.1:1";  // pages fail at once
        SetDeployment(d);
        StartProgram();
        main_ = LoadForm(MainWindow::kFormName);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override {
        Toolkit::EndProgram(0);
        test::PumpUntil([] { return !Program().windowSkin; }, 5000);
        SetSessionHooks(nullptr);
        SetDeployment(deployment_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    test::RecordingSeam seam_;  // outlives the program's end in TearDown: nothing really exits
    DeploymentSettings deployment_;
    Form* main_ = nullptr;
};

TEST_F(CategoryBarsInProcess, ASecondAndThirdSetUpKeepOneSubclassFiveButtonsAndOneTooltipEach) {
    test::RecordingSeam& seam = seam_;
    Program().broadcastOpenFlag = "是";
    BuildOnAWorker(*main_);
    ImageButtonBar& bar1 = *Program().categoryBar1;
    ImageButtonBar& bar2 = *Program().categoryBar2;
    const HWND host1 = (*main_)["图片框3"].Handle(), host2 = (*main_)["图片框6"].Handle();
    ASSERT_EQ(bar1.HostWindow(), host1);
    ASSERT_EQ(bar2.HostWindow(), host2);
    const LONG_PTR proc1 = GetWindowLongPtrW(host1, GWLP_WNDPROC), proc2 = GetWindowLongPtrW(host2, GWLP_WNDPROC);
    const int tips = ToolTipWindowsOfThisThread();
    EXPECT_EQ(bar2.ButtonCaption(2), "十八禁片");

    // A declined optional update leaves the flag empty and runs the set-up again, twice here.
    Program().broadcastOpenFlag = "";
    for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        BuildOnAWorker(*main_);
        EXPECT_EQ(bar1.ButtonCount(), 5);
        EXPECT_EQ(bar2.ButtonCount(), 5);
        EXPECT_EQ(GetWindowLongPtrW(host1, GWLP_WNDPROC), proc1);
        EXPECT_EQ(GetWindowLongPtrW(host2, GWLP_WNDPROC), proc2);
        EXPECT_EQ(ToolTipWindowsOfThisThread(), tips);
        EXPECT_EQ(bar2.ButtonCaption(2), "未开播");
    }
    EXPECT_TRUE(main_->Visible());

    // With such a flag the second button acts as for "否", and the buttons after it keep their
    // own actions: "影院模式" opens no box but the cinema backdrop, and "隐藏窗口" hides the
    // main window.
    OnCategoryBar2Click(2);
    ASSERT_EQ(seam.Boxes().size(), 1u);
    EXPECT_EQ(seam.Boxes()[0].text, "此类节目未开播 如需观看 请联系客服");
    EXPECT_EQ(seam.Boxes()[0].caption, "温馨提示");
    EXPECT_EQ(seam.Boxes()[0].style, static_cast<unsigned>(MB_TOPMOST | MB_ICONINFORMATION | MB_TASKMODAL));
    OnCategoryBar2Click(3);
    EXPECT_EQ(seam.Boxes().size(), 1u);
    EXPECT_TRUE(main_->Visible());
    EXPECT_NE(FindForm(CinemaBar::kFormName), nullptr);
    OnCategoryBar2Click(4);
    EXPECT_FALSE(main_->Visible());
    EXPECT_NE(FindForm(MiniWindow::kFormName), nullptr);
    EXPECT_EQ(seam.Boxes().size(), 1u);
}

// The panes' document-complete reactions by the current tab: the cover and the two masks.
TEST_F(CategoryBarsInProcess, PaneLoadsTakeTheCoverAwayOnTheirOwnTab) {
    Form& w = *main_;
    ASSERT_NE(w.Handle(), nullptr);
    struct Case {
        int tab;
        bool live;  // the live pane reports, else the player pane
        bool cover, mask4, label1;  // visible afterwards (all three start visible)
    } cases[] = {
        {0, true, false, true, true},   {1, true, false, false, false}, {2, true, true, true, true},
        {0, false, true, true, true},   {1, false, false, true, true},  {2, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tab " + std::to_string(c.tab) + (c.live ? " live" : " player"));
        w["高级选择夹1"].SetCurrentTab(c.tab);
        for (const char* name : {"图片框7", "图片框4", "标签1"}) w[name].SetVisible(true);
        if (c.live) {
            OnLivePaneLoaded(w);
        } else {
            OnPlayerPaneLoaded(w);
        }
        EXPECT_EQ(w["图片框7"].Visible(), c.cover);
        EXPECT_EQ(w["图片框4"].Visible(), c.mask4);
        EXPECT_EQ(w["标签1"].Visible(), c.label1);
    }
}

}  // namespace
}  // namespace jc
