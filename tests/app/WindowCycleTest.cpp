// The main window's close question and the hide-and-restore cycle with the mini window.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "app/MainWindow.h"
#include "app/MiniWindow.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

bool IsTopMost(Form& f) { return (GetWindowLongW(f.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

class SettingsStandIn : public Form {
public:
    explicit SettingsStandIn(bool onTop)
        : Form([&] {
              FormLayout f;
              f.name = "SettingsWindow";
              f.width = 200, f.height = 100;
              f.visible = false;
              ControlRow c;
              c.name = "选择框3";
              c.kind = ControlKind::CheckBox;
              c.left = 5, c.top = 5, c.width = 100, c.height = 20;
              c.text = "窗口顶置";
              f.controls = {c};
              return f;
          }()),
          onTop_(onTop) {}
    void OnCreated() override { (*this)["选择框3"].SetChecked(onTop_); }

private:
    bool onTop_;
};

class WindowCycle : public testing::Test {
protected:
    void SetUp() override {
        cleanups_ = 0;
        Toolkit::SetCleanup([this] { ++cleanups_; });
        main_ = LoadForm(MainWindow::kFormName);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override {
        DestroyForm(MiniWindow::kFormName);
        DestroyForm("SettingsWindow");
        DestroyForm(MainWindow::kFormName);
        test::PumpUntil([] { return false; }, 50);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    // Asks the window to close as the user would, and lets the question run.
    void RequestClose() {
        SendMessageW(main_->Handle(), WM_CLOSE, 0, 0);
        test::PumpUntil([] { return false; }, 50);
    }
    Form* main_ = nullptr;
    int cleanups_ = 0;
};

TEST_F(WindowCycle, MainWindowStartsHiddenWithItsLayout) {
    EXPECT_FALSE(main_->Visible());
    EXPECT_EQ(main_->Width(), 1058);
    EXPECT_EQ(main_->Height(), 751);
    EXPECT_EQ((*main_)["标签_版本号"].Text(), "v1.0.2");
    EXPECT_EQ((*main_)["时钟3"].Period(), 30000);
    const std::string prefix = "霁川在线直播v1.0.2  客服QQ：";
    EXPECT_EQ(main_->Caption().substr(0, prefix.size()), prefix);
    EXPECT_EQ(main_->Caption().substr(main_->Caption().size() - 2), "\r\n");
}

// True when window a lies above its sibling b.
bool Above(HWND a, HWND b) {
    for (HWND h = GetWindow(a, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h == b) return true;
    return false;
}

// The controls lie as the window is laid out: the cinema-mode strip over the category bars and
// the logo, the logo over the label behind it, the loading cover over the tab control and its
// panes, the masks over the live page.
TEST_F(WindowCycle, ControlsStackAsTheWindowIsLaidOut) {
    const std::pair<const char*, const char*> pairs[] = {
        {"标签3", "图片框6"}, {"标签3", "图片框5"}, {"标签3", "标签2"},  {"标签3", "图片框3"},
        {"图片框5", "标签2"}, {"图片框7", "高级选择夹1"}, {"图片框4", "分组框1"}, {"标签1", "分组框1"},
        {"标签1", "互联网浏览器2"},
    };
    for (const auto& p : pairs) {
        HWND upper = (*main_)[p.first].Handle(), lower = (*main_)[p.second].Handle();
        ASSERT_EQ(GetParent(upper), GetParent(lower)) << p.first << " " << p.second;
        EXPECT_TRUE(Above(upper, lower)) << p.first << " over " << p.second;
    }
    // At the logo's middle the logo takes the pointer, until the cinema-mode strip covers it.
    main_->SetVisible(true);
    POINT logo{480 + 36, 24 + 32};
    ClientToScreen(main_->Handle(), &logo);
    EXPECT_EQ(WindowFromPoint(logo), (*main_)["图片框5"].Handle());
    (*main_)["标签3"].SetVisible(true);
    EXPECT_EQ(WindowFromPoint(logo), (*main_)["标签3"].Handle());
}

TEST_F(WindowCycle, CloseQuestionYesEndsTheProgram) {
    test::RecordingSeam seam;
    seam.Answer(IDYES);
    main_->SetVisible(true);
    main_->SetAlwaysOnTop(true);
    RequestClose();
    auto boxes = seam.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "是否关闭本程序");
    EXPECT_EQ(boxes[0].caption, "温馨提示");
    EXPECT_EQ(boxes[0].style & ~static_cast<unsigned>(MB_TASKMODAL), 262212u);
    EXPECT_EQ(seam.Exits(), std::vector<int>{0});
    EXPECT_EQ(cleanups_, 1);
}

TEST_F(WindowCycle, CloseQuestionNoKeepsTheWindowAndAlwaysOnTopFollowsTheSettings) {
    struct Case {
        const char* what;
        int settings;  // 0 never loaded, 1 loaded with 窗口顶置 off, 2 loaded (hidden) with it on
        bool topMostAfter;
    } cases[] = {{"settings never loaded", 0, false}, {"窗口顶置 off", 1, false}, {"窗口顶置 on", 2, true}};
    for (const Case& c : cases) {
        test::RecordingSeam seam;
        seam.Answer(IDNO);
        if (c.settings) {
            bool on = c.settings == 2;
            RegisterForm("SettingsWindow", [on] { return std::make_unique<SettingsStandIn>(on); });
            ASSERT_NE(LoadForm("SettingsWindow"), nullptr);
        }
        main_->SetVisible(true);
        main_->SetAlwaysOnTop(true);
        RequestClose();
        EXPECT_EQ(seam.Boxes().size(), 1u) << c.what;
        EXPECT_TRUE(seam.Exits().empty()) << c.what;
        EXPECT_TRUE(main_->IsCreated()) << c.what;
        EXPECT_TRUE(main_->Visible()) << c.what;
        EXPECT_EQ(IsTopMost(*main_), c.topMostAfter) << c.what;
        DestroyForm("SettingsWindow");
        test::PumpUntil([] { return false; }, 20);
    }
    EXPECT_EQ(cleanups_, 0);
}

TEST_F(WindowCycle, HidingToTheMiniWindowAndBack) {
    main_->SetVisible(true);
    // A press on 图片框5 hides the main window behind the mini window at the screen's corner.
    HWND hidePicture = (*main_)["图片框5"].Handle();
    SendMessageW(hidePicture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(hidePicture, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    test::PumpUntil([] { return false; }, 30);
    EXPECT_FALSE(main_->Visible());
    Form* mini = FindForm(MiniWindow::kFormName);
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->Visible());
    EXPECT_EQ(mini->Left(), 0);
    EXPECT_EQ(mini->Top(), 0);
    EXPECT_EQ(mini->Width(), 127);
    EXPECT_EQ(mini->Caption(), "双击打开窗口");

    HWND miniPicture = (*mini)["图片框1"].Handle();
    auto doubleClick = [&] {
        SendMessageW(miniPicture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
        test::PumpUntil([] { return false; }, 50);
    };
    // Main window hidden: a double click shows it and closes the mini window.
    doubleClick();
    EXPECT_TRUE(main_->Visible());
    EXPECT_EQ(FindForm(MiniWindow::kFormName), nullptr);

    // Main window visible while the mini window exists: a double click hides it and the mini
    // window stays; the next one shows it again and closes the mini window.
    mini = LoadForm(MiniWindow::kFormName);
    ASSERT_NE(mini, nullptr);
    miniPicture = (*mini)["图片框1"].Handle();
    doubleClick();
    EXPECT_FALSE(main_->Visible());
    ASSERT_NE(FindForm(MiniWindow::kFormName), nullptr);
    EXPECT_TRUE(FindForm(MiniWindow::kFormName)->Visible());
    doubleClick();
    EXPECT_TRUE(main_->Visible());
    EXPECT_EQ(FindForm(MiniWindow::kFormName), nullptr);
}

TEST_F(WindowCycle, APressWhileHiddenLoadsNoSecondMiniWindow) {
    // Hidden: the press and the double click that follows it find the window already hidden.
    HWND hidePicture = (*main_)["图片框5"].Handle();
    SendMessageW(hidePicture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    test::PumpUntil([] { return false; }, 30);
    EXPECT_EQ(FindForm(MiniWindow::kFormName), nullptr);
}

}  // namespace
}  // namespace jc
