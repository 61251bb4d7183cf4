#include "app/MainWindow.h"

#include <windows.h>

#include "app/AppSessionHooks.h"
#include "app/CategoryBars.h"
#include "app/CinemaMode.h"
#include "app/MiniWindow.h"
#include "app/Program.h"
#include "app/SettingsWindow.h"
#include "service/ServiceSession.h"
#include "settings/Deployment.h"
#include "shell/MessageBoxStyles.h"
#include "shell/Toolkit.h"
#include "skin/ImageButtonBar.h"

namespace jc {

namespace {
using K = ControlKind;
}

std::string MainWindow::CaptionText() {
    const DeploymentSettings& d = Deployment();
    return "霁川在线直播v1.0.2  客服QQ：" + d.supportContact + " 用户群：" + d.userGroup + "\r\n";
}

// A row that names a parent is placed relative to it: the version label at 312,19 inside the bar
// host at 56,29 lands at 368,48 on the window. The loading cover starts at 96, just under the
// strip, and overlaps the window's left, right and bottom edges.
FormLayout MainWindow::Layout() {
    return FormLayout::Borderless(kFormName, CaptionText(), 50, 50, 1058, 751, false, {
        {kCinemaCover, K::Label, "", 0, 0, 1064, 96, "标签", false},
        {kLoadingCover, K::PictureBox, "", -8, 96, 1070, 664, "", true},
        {kHeartbeatTimer, K::Timer, kLoadingCover, 952, 144, 0, 0, "30000", true},
        {kSessionClient, K::TcpClient, kLoadingCover, 832, 176, 0, 0, "", true},
        {kClock2, K::Timer, kLoadingCover, 944, 232, 0, 0, "1000", true},
        {kBar2Host, K::PictureBox, "", 608, 29, 360, 68, "", true},
        {kBar2Tip, K::BalloonTip, kBar2Host, 0, 0, 0, 0, "", true},
        {kLogo, K::PictureBox, "", 480, 24, 72, 64, "", true},
        {kLogoTip, K::BalloonTip, kLogo, 0, 0, 0, 0, "", true},
        {kLogoLabel, K::Label, "", 472, 16, 88, 80, "标签", true},
        {kBar1Host, K::PictureBox, "", 56, 29, 360, 68, "", true},
        {kVersionLabel, K::Label, kBar1Host, 312, 19, 80, 24, "v1.0.2", false},
        {kTabs, K::TabControl, "", 0, 97, 1064, 664, "青橙直播\n电视剧\n更多功能", true},
        {kLiveMask, K::PictureBox, kTabs, 3, 586, 109, 23, "", false},
        {kLiveTitle, K::Label, kTabs, 131, 26, 152, 48, "霁川直播", false},
        {kPlayerPane, K::Browser, kTabs, -2, -2, 1064, 660, "", true},
        {kLiveGroup, K::GroupBox, kTabs, 0, -1, 1064, 666, "", true},
        {kClock1, K::Timer, kLiveGroup, 808, 442, 0, 0, "100", true},
        {kLivePane, K::Browser, kLiveGroup, -2, -66, 1063, 724, "", true},
        {kLiveSideBar, K::PictureBox, kLiveGroup, 0, -64, 120, 476, "", true},
        {kBottomStrip, K::PictureBox, "", 0, 666, 104, 10000, "", true},
    });
}

MainWindow::MainWindow() : Form(Layout()) {}

MainWindow* MainWindow::Find() { return dynamic_cast<MainWindow*>(FindForm(kFormName)); }

void MainWindow::OnCreating() {
    // The session's verdict and announcements reach the program's state through these hooks,
    // and once the verdict has made the window visible they skin it.
    SetSessionHooks(&TheAppSessionHooks());
    // Connecting and looking the address up need none of the windows, and take a while: they run
    // while the windows are made. The report goes out once the version label answers, which it
    // does when the UI thread is back in its loop, the window complete, so the verdict is never
    // handled before the window exists.
    StartServiceSession(*this);
}

void MainWindow::OnCreated() {
    (*this)[kLogo].onLeftDown = [this] { HideToMiniWindow(); };
    (*this)[kLogo].onDoubleClick = [this] { HideToMiniWindow(); };
    WireCategoryPanes(*this);
    SetUpCategoryBarsAhead(*this);
}

// Returns false on both answers, since EndProgram runs the cleanup that destroys the forms.
bool MainWindow::OnCanClose() {
    SetAlwaysOnTop(false);
    if (Toolkit::MsgBox("是否关闭本程序", kBoxTopMostInformationYesNo, "温馨提示") == kMbYes) {
        Toolkit::EndProgram(0);
        return false;
    }
    // Answering no restores the on-top state from the settings window's box; without that window
    // it stays off.
    if (SettingsWindow::OnTopWanted()) SetAlwaysOnTop(true);
    return false;
}

void MainWindow::OnDpiChanged() {
    // Either bar may be null or not yet attached to a host.
    for (ImageButtonBar* bar : {Program().categoryBar1.get(), Program().categoryBar2.get()})
        if (bar && bar->HostWindow()) bar->SetDpi(Dpi());
}

void MainWindow::HideToMiniWindow() {
    // A double click also begins with a press, so the second call finds the window hidden and
    // stops here.
    if (!Visible()) return;
    LoadForm(MiniWindow::kFormName);
    SetVisible(false);
}

void MainWindow::ShowLoadingCover(bool shown) { (*this)[kLoadingCover].SetVisible(shown); }

// Must run before the first LoadForm. The notice window is absent because ShowNoticeWindow
// registers its own factory, which carries the announcement.
void RegisterAppForms() {
    RegisterForm(MainWindow::kFormName, [] { return std::make_unique<MainWindow>(); });
    RegisterForm(MiniWindow::kFormName, [] { return std::make_unique<MiniWindow>(); });
    RegisterForm(SettingsWindow::kFormName, [] { return std::make_unique<SettingsWindow>(); });
    RegisterForm(CinemaBar::kFormName, [] { return std::make_unique<CinemaBar>(); });
}

}  // namespace jc
