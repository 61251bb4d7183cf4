// The category bars as the program fills them, in its own process: a set-up run again (another
// current verdict, a declined update) keeps one subclass, five buttons and one tooltip window
// per bar; two verdicts close together give one set of bars, not a mix of two set-ups; an open
// flag that is neither "是" nor "否" still gives bar 2 its five buttons; "电视直播" clicked with
// the real pointer on either tab loads the live page, whose load takes the cover away.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSessionHooks.h"
#include "app/CategoryBars.h"
#include "app/CinemaMode.h"
#include "app/MainWindow.h"
#include "app/MiniWindow.h"
#include "app/Program.h"
#include "service/ServiceSession.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "shell/BrowserPane.h"
#include "skin/ImageButtonBar.h"
#include "support/Pointer.h"
#include "support/ProgramInProcess.h"
#include "support/RecordingSeam.h"
#include "support/ScreenProbe.h"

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

class CategoryBarsInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        deployment_ = Deployment();
        SetDeployment(test::WithUnreachablePages(deployment_));
        StartProgram();
        main_ = LoadForm(MainWindow::kFormName);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override { test::EndProgramInProcess(deployment_); }
    test::RecordingSeam seam_;  // outlives the program's end in TearDown: nothing really exits
    DeploymentSettings deployment_;
    Form* main_ = nullptr;
};

TEST_F(CategoryBarsInProcess, ASecondAndThirdSetUpKeepOneSubclassFiveButtonsAndOneTooltipEach) {
    test::RecordingSeam& seam = seam_;
    Program().broadcastOpenFlag = "是";
    test::BuildCategoryBarsOnAWorker(*main_);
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
        test::BuildCategoryBarsOnAWorker(*main_);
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

// The program's own session hooks, counting the set-ups that have run to their end.
struct CountingHooks : AppSessionHooks {
    std::atomic<int> finished{0};
    void BuildCategoryBars(Form& mainWindow) override {
        AppSessionHooks::BuildCategoryBars(mainWindow);
        ++finished;
    }
};

std::vector<std::string> Captions(const ImageButtonBar& bar) {
    std::vector<std::string> out;
    for (int i = 1; i <= bar.ButtonCount(); ++i) out.push_back(bar.ButtonCaption(i));
    return out;
}

// Two current verdicts in one go, as the session hands them over: each starts a set-up on a
// worker of its own. However the two workers meet, the bars end with one set of five buttons
// each, one subclass and one tooltip window, and bar 2 shows the last verdict's flag.
TEST_F(CategoryBarsInProcess, TwoVerdictsCloseTogetherLeaveOneSetOfButtonsWithTheLastFlag) {
    CountingHooks hooks;
    SetSessionHooks(&hooks);
    Program().broadcastOpenFlag = "是";
    test::BuildCategoryBarsOnAWorker(*main_);
    ImageButtonBar& bar1 = *Program().categoryBar1;
    ImageButtonBar& bar2 = *Program().categoryBar2;
    const HWND host1 = (*main_)["图片框3"].Handle(), host2 = (*main_)["图片框6"].Handle();
    const LONG_PTR proc1 = GetWindowLongPtrW(host1, GWLP_WNDPROC), proc2 = GetWindowLongPtrW(host2, GWLP_WNDPROC);
    const int tips = ToolTipWindowsOfThisThread();
    const std::vector<std::string> bar1Captions = {"电视直播", "电视剧", "影视在线", "音乐视听", "综艺在线"};

    struct Case {
        const char* first;
        const char* second;
        const char* secondButton;
    } cases[] = {{"是", "否", "未开播"}, {"否", "是", "十八禁片"}, {"否", "否", "未开播"}, {"是", "是", "十八禁片"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("flags ") + c.first + " then " + c.second);
        const int before = hooks.finished;
        HandleServiceData(*main_, std::string("版本为最新版本是否") + c.first + "开播");
        HandleServiceData(*main_, std::string("版本为最新版本是否") + c.second + "开播");
        ASSERT_TRUE(test::PumpUntil([&] { return hooks.finished == before + 2; }, 60000));
        EXPECT_EQ(Captions(bar1), bar1Captions);
        EXPECT_EQ(Captions(bar2),
                  (std::vector<std::string>{"美女直播", c.secondButton, "影院模式", "隐藏窗口", "系统设置"}));
        EXPECT_EQ(GetWindowLongPtrW(host1, GWLP_WNDPROC), proc1);
        EXPECT_EQ(GetWindowLongPtrW(host2, GWLP_WNDPROC), proc2);
        EXPECT_EQ(ToolTipWindowsOfThisThread(), tips);
    }
    SetSessionHooks(nullptr);
}

// A browser pane that records the pages it was asked for; the test says when one has loaded.
struct RecordingPane : BrowserPane {
    static std::vector<RecordingPane*> made;
    RecordingPane() { made.push_back(this); }
    ~RecordingPane() override { made.erase(std::find(made.begin(), made.end(), this)); }
    bool Create(HWND p, int, int, int, int) override {
        parent = p;
        return true;
    }
    void Navigate(const std::string& url) override { urls.push_back(url); }
    void Move(int, int, int, int) override {}
    void SetVisible(bool) override {}
    HWND Handle() const override { return nullptr; }
    void Destroy() override {}
    void Finish(const std::string& url) {
        if (onDocumentComplete) onDocumentComplete(url);
    }
    HWND parent = nullptr;
    std::vector<std::string> urls;
};
std::vector<RecordingPane*> RecordingPane::made;

class CategoryBarsWithPanes : public CategoryBarsInProcess {
protected:
    void SetUp() override {
        SetBrowserPaneFactory([] { return std::make_unique<RecordingPane>(); });
        CategoryBarsInProcess::SetUp();
    }
    void TearDown() override {
        test::MovePointer({0, 0});
        CategoryBarsInProcess::TearDown();
        SetBrowserPaneFactory({});
    }
    RecordingPane* PaneIn(const char* parentControl) {
        for (RecordingPane* pane : RecordingPane::made)
            if (pane->parent == (*main_)[parentControl].Handle()) return pane;
        return nullptr;
    }
};

// "电视直播" clicked with the real pointer shows the loading cover, and the live pane is asked
// for the live page whether tab 0 already shows or not; that page's load takes the cover away.
TEST_F(CategoryBarsWithPanes, LiveTvClickLoadsTheLivePageOnEitherTabAndItsLoadRemovesTheCover) {
    Program().broadcastOpenFlag = "是";
    test::BuildCategoryBarsOnAWorker(*main_);
    RecordingPane* live = PaneIn("分组框1");
    ASSERT_NE(live, nullptr);
    const HWND mainHwnd = main_->Handle();
    Control& tabs = (*main_)["高级选择夹1"];
    Control& cover = (*main_)["图片框7"];
    ASSERT_TRUE(test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(mainHwnd); }, 30000));
    const POINT centre = test::CategoryButtonCentre(mainHwnd, 1, 1);
    for (int startTab : {0, 1}) {
        SCOPED_TRACE("from tab " + std::to_string(startTab));
        // Each click lands at another point of the button: two at one point in quick
        // succession would be taken for a double click.
        const POINT liveTv{centre.x - 10 + 20 * startTab, centre.y};
        tabs.SetCurrentTab(startTab);
        cover.SetVisible(false);
        live->urls.clear();
        HWND under = WindowFromPoint(liveTv);
        ASSERT_EQ(under ? GetAncestor(under, GA_ROOT) : nullptr, mainHwnd);
        ASSERT_TRUE(test::ClickAt(liveTv));
        ASSERT_TRUE(test::PumpUntil([&] { return cover.Visible(); }, 5000)) << "the click was not taken";
        EXPECT_EQ(tabs.CurrentTab(), 0);
        EXPECT_TRUE(test::PumpUntil([&] { return !live->urls.empty() && live->urls.back() == LivePageUrl(); }, 5000))
            << "the live pane was not asked for the live page";
        live->Finish(LivePageUrl());
        EXPECT_FALSE(cover.Visible());
    }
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

// While the client waits for the verdict, the hidden main window is skinned and shaped and
// both bars are filled and drawn into their buffers; no page is asked for and nothing shows.
// The verdict then only shows it: bar 2's second button takes the verdict's flag, each bar
// keeps one subclass and one tooltip window, and the first paint puts the skin's title and
// every button's picture on the screen.
TEST_F(CategoryBarsWithPanes, WhileTheVerdictIsAwaitedTheHiddenWindowIsSkinnedAndItsBarsDrawn) {
    CountingHooks hooks;
    SetSessionHooks(&hooks);
    ImageButtonBar& bar1 = *Program().categoryBar1;
    ImageButtonBar& bar2 = *Program().categoryBar2;
    const HWND main = main_->Handle();
    ASSERT_TRUE(test::PumpUntil([&] {
        return bar1.ButtonCount() == 5 && bar2.ButtonCount() == 5 && !bar1.NeedsRepaint() && !bar2.NeedsRepaint();
    }, 10000)) << "the bars were not filled and drawn while the verdict was awaited";
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_NE(GetPropW(main, L"Hw_lbID"), nullptr) << "not skinned";
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetWindowRgn(main, region), ERROR) << "not shaped";
    DeleteObject(region);
    EXPECT_EQ(bar2.ButtonCaption(2), "未开播");
    RecordingPane* live = PaneIn("分组框1");
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(live->urls.empty());
    const HWND host1 = (*main_)["图片框3"].Handle(), host2 = (*main_)["图片框6"].Handle();
    const LONG_PTR proc1 = GetWindowLongPtrW(host1, GWLP_WNDPROC), proc2 = GetWindowLongPtrW(host2, GWLP_WNDPROC);
    const int tips = ToolTipWindowsOfThisThread();

    HandleServiceData(*main_, "版本为最新版本是否是开播");
    ASSERT_TRUE(test::PumpUntil([&] { return hooks.finished == 1; }, 60000));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(Captions(bar2), (std::vector<std::string>{"美女直播", "十八禁片", "影院模式", "隐藏窗口", "系统设置"}));
    EXPECT_EQ(bar1.ButtonCount(), 5);
    EXPECT_EQ(GetWindowLongPtrW(host1, GWLP_WNDPROC), proc1);
    EXPECT_EQ(GetWindowLongPtrW(host2, GWLP_WNDPROC), proc2);
    EXPECT_EQ(ToolTipWindowsOfThisThread(), tips);
    EXPECT_EQ(live->urls, std::vector<std::string>{LivePageUrl()});
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const RECT r = test::WindowRectOf(main);
    EXPECT_TRUE(test::PumpUntil([&] { return test::PictureDrawnAt({r.left + 60, r.top + 13}); }, 5000))
        << "the skin's title is not on the screen";
    EXPECT_TRUE(test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main); }, 5000));
    SetSessionHooks(nullptr);
}

}  // namespace
}  // namespace jc
