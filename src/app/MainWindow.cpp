#include "app/MainWindow.h"

#include <windows.h>

#include "app/AppSessionHooks.h"
#include "app/CategoryBars.h"
#include "app/CinemaMode.h"
#include "app/MiniWindow.h"
#include "app/SettingsWindow.h"
#include "service/ServiceSession.h"
#include "shell/Deployment.h"
#include "shell/MessageBoxStyles.h"
#include "shell/Toolkit.h"

namespace jc {

namespace {
using K = ControlKind;
}

std::string MainWindow::CaptionText() {
    const DeploymentSettings& d = Deployment();
    return "霁川在线直播v1.0.2  客服QQ：" + d.supportContact + " 用户群：" + d.userGroup + "\r\n";
}

FormLayout MainWindow::Layout() {
    FormLayout f;
    f.name = kFormName;
    f.caption = CaptionText();
    f.left = 50, f.top = 50, f.width = 1058, f.height = 751;
    f.visible = false;
    f.bordered = false;
    f.controls = {
        {"标签3", K::Label, "", 0, 0, 1064, 96, "标签", false},
        {"图片框7", K::PictureBox, "", -8, 96, 1070, 664, "", true},
        {"时钟3", K::Timer, "图片框7", 952, 144, 0, 0, "30000", true},
        {"客户1", K::TcpClient, "图片框7", 832, 176, 0, 0, "", true},
        {"时钟2", K::Timer, "图片框7", 944, 232, 0, 0, "1000", true},
        {"图片框6", K::PictureBox, "", 608, 29, 360, 68, "", true},
        {"气球提示框2", K::BalloonTip, "图片框6", 0, 0, 0, 0, "", true},
        {"图片框5", K::PictureBox, "", 480, 24, 72, 64, "", true},
        {"气球提示框1", K::BalloonTip, "图片框5", 0, 0, 0, 0, "", true},
        {"标签2", K::Label, "", 472, 16, 88, 80, "标签", true},
        {"图片框3", K::PictureBox, "", 56, 29, 360, 68, "", true},
        {"标签_版本号", K::Label, "图片框3", 312, 19, 80, 24, "v1.0.2", false},
        {"高级选择夹1", K::TabControl, "", 0, 97, 1064, 664, "青橙直播\n电视剧\n更多功能", true},
        {"图片框4", K::PictureBox, "高级选择夹1", 3, 586, 109, 23, "", false},
        {"标签1", K::Label, "高级选择夹1", 131, 26, 152, 48, "霁川直播", false},
        {"互联网浏览器2", K::Browser, "高级选择夹1", -2, -2, 1064, 660, "", true},
        {"分组框1", K::GroupBox, "高级选择夹1", 0, -1, 1064, 666, "", true},
        {"时钟1", K::Timer, "分组框1", 808, 442, 0, 0, "100", true},
        {"互联网浏览器1", K::Browser, "分组框1", -2, -66, 1063, 724, "", true},
        {"图片框1", K::PictureBox, "分组框1", 0, -64, 120, 476, "", true},
        {"图片框2", K::PictureBox, "", 0, 666, 104, 10000, "", true},
    };
    return f;
}

MainWindow::MainWindow() : Form(Layout()) {}

void MainWindow::OnCreated() {
    (*this)["图片框5"].onLeftDown = [this] { HideToMiniWindow(); };
    (*this)["图片框5"].onDoubleClick = [this] { HideToMiniWindow(); };
    WireCategoryPanes(*this);
    // The session's verdict and announcements reach the program's state through these hooks,
    // and once the verdict has made the window visible they skin it.
    SetSessionHooks(&TheAppSessionHooks());
    StartServiceSession(*this);
}

bool MainWindow::OnCanClose() {
    SetAlwaysOnTop(false);
    if (Toolkit::MsgBox("是否关闭本程序", kBoxTopMostInformationYesNo, "温馨提示") == kMbYes) {
        Toolkit::EndProgram(0);
        return false;
    }
    if (Form* settings = FindForm(SettingsWindow::kFormName)) {
        if (Control* onTop = settings->Find("选择框3"); onTop && onTop->Checked()) SetAlwaysOnTop(true);
    }
    return false;
}

void MainWindow::HideToMiniWindow() {
    if (!Visible()) return;
    LoadForm(MiniWindow::kFormName);
    SetVisible(false);
}

void RegisterAppForms() {
    RegisterForm(MainWindow::kFormName, [] { return std::make_unique<MainWindow>(); });
    RegisterForm(MiniWindow::kFormName, [] { return std::make_unique<MiniWindow>(); });
    RegisterForm(SettingsWindow::kFormName, [] { return std::make_unique<SettingsWindow>(); });
    RegisterForm(CinemaBar::kFormName, [] { return std::make_unique<CinemaBar>(); });
}

}  // namespace jc
