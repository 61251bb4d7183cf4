#include "app/CategoryBars.h"

#include <windows.h>

#include <vector>

#include "app/CinemaMode.h"
#include "app/MainWindow.h"
#include "app/MiniWindow.h"
#include "app/Program.h"
#include "app/SettingsWindow.h"
#include "assets/Embedded.h"
#include "settings/Registry.h"
#include "shell/Deployment.h"
#include "shell/Form.h"
#include "shell/MessageBoxStyles.h"
#include "shell/Toolkit.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinThrough.h"
#include "skin/WindowSkin.h"

namespace jc {

namespace {

constexpr char kParkingPage[] = "/cs.htm";

std::vector<uint8_t> Picture(const embedded::Blob& b) { return std::vector<uint8_t>(b.data, b.data + b.size); }

struct BarButton {
    const embedded::Blob* picture;
    const char* caption;
    const char* tooltip;
};

Form* MainForm() { return FindForm(MainWindow::kFormName); }

// The loading cover goes over the panes, the player tab comes to the front and the player pane
// loads the page; its document-complete report takes the cover away again.
void PlayInPlayerPane(const char* path) {
    Form* w = MainForm();
    if (!w) return;
    (*w)["图片框7"].SetVisible(true);
    (*w)["高级选择夹1"].SetCurrentTab(1);
    (*w)["互联网浏览器2"].Navigate(VendorPageUrl(path));
}

void FillBar(ImageButtonBar& bar, Control& host, const std::vector<BarButton>& buttons, void(__stdcall* onClick)(int)) {
    BarAttachOptions options;
    options.tabMode = 0;
    bar.Attach(host.Handle(), 68, 68, options);
    for (const BarButton& b : buttons) bar.AddButton(Picture(*b.picture), b.caption, 0, b.tooltip);
    bar.SetCaptionFont(1, "宋体", 13, 0xFFFFFF, 0x0080FF);
    bar.SetCaptionColourMode();
    bar.SetClickHandler(reinterpret_cast<uintptr_t>(onClick));
}

}  // namespace

std::string LivePageUrl() { return Deployment().partnerWebServer + "/tv/?s"; }
std::string VendorPageUrl(const std::string& path) { return Deployment().vendorWebServer + path; }

std::string SecondButtonCaption(const std::string& flag) { return flag == "是" ? "十八禁片" : "未开播"; }

void BuildCategoryBars(Form& w) {
    ProgramState& p = Program();
    w.SetVisible(true);
    w.AttachTip("图片框5", "双击隐藏窗口");
    Toolkit::RunOnUi([&] {
        if (p.windowSkin) SkinMainWindowAsSaved(*p.windowSkin, w.Handle());
        // What holds the layout together shows the skin, not white boxes or placeholder text:
        // the label behind the logo, the logo itself, and the loading cover over the panes.
        ShowSkinThrough(w["标签2"].Handle());
        ShowSkinThrough(w["图片框5"].Handle(), Picture(embedded::kLogo));
        ShowSkinThrough(w["图片框7"].Handle(), Picture(embedded::kLoading));
    });
    // The panes' click on every page load is silenced for this process only; the user's own
    // sound scheme stays as it is.
    SilenceNavigationSoundsForThisProcess();
    w["互联网浏览器1"].Navigate(LivePageUrl());
    if (!p.categoryBar1 || !p.categoryBar2) return;
    FillBar(*p.categoryBar1, w["图片框3"],
            {{&embedded::kBarTv, "电视直播", "电视直播"},
             {&embedded::kBarDrama, "电视剧", "经典电视剧"},
             {&embedded::kBarMovies, "影视在线", "影视在线"},
             {&embedded::kBarMusic, "音乐视听", "音乐视听"},
             {&embedded::kBarVariety, "综艺在线", "在线综艺"}},
            &OnCategoryBar1Click);
    const std::string second = SecondButtonCaption(p.broadcastOpenFlag);
    FillBar(*p.categoryBar2, w["图片框6"],
            {{&embedded::kBarLiveShow, "美女直播", "电视直播"},
             {&embedded::kBarLocked, second.c_str(), "经典电视剧"},
             {&embedded::kBarCinema, "影院模式", "影视在线"},
             {&embedded::kBarHideWindow, "隐藏窗口", "隐藏窗口"},
             {&embedded::kBarSettings, "系统设置", "系统设置，皮肤更换，反馈建议，节目申请"}},
            &OnCategoryBar2Click);
    p.categoryBar1->Refresh();
    p.categoryBar2->Refresh();
}

void WireCategoryPanes(Form& w) {
    w["高级选择夹1"].onTabChanged = [&w] { OnTabChanged(w); };
    w["互联网浏览器1"].onDocumentComplete = [&w](const std::string&) { OnLivePaneLoaded(w); };
    w["互联网浏览器2"].onDocumentComplete = [&w](const std::string&) { OnPlayerPaneLoaded(w); };
}

void __stdcall OnCategoryBar1Click(int index) {
    switch (index) {
        case 1:
            if (Form* w = MainForm()) {
                (*w)["图片框7"].SetVisible(true);
                (*w)["高级选择夹1"].SetCurrentTab(0);
            }
            break;
        case 2: PlayInPlayerPane("/cmp.swf"); break;
        case 3: PlayInPlayerPane("/dy/cmp.swf"); break;
        case 4: PlayInPlayerPane("/yy/cmp.swf"); break;
        case 5: PlayInPlayerPane("/zy/cmp.swf"); break;
        default: break;
    }
}

void __stdcall OnCategoryBar2Click(int index) {
    switch (index) {
        case 1: PlayInPlayerPane("/56/cmp.swf"); break;
        case 2:
            if (Program().broadcastOpenFlag != "是") {
                Toolkit::MsgBox("此类节目未开播 如需观看 请联系客服", kBoxTopMostInformation, "温馨提示");
            } else {
                PlayInPlayerPane("/av/av.swf");
            }
            break;
        case 3: EnterCinemaMode(); break;
        case 4:
            if (Form* w = MainForm()) {
                LoadForm(MiniWindow::kFormName);
                w->SetVisible(false);
            }
            break;
        case 5:
            if (Form* settings = LoadForm(SettingsWindow::kFormName); settings && !settings->Visible())
                settings->SetVisible(true);
            break;
        default: break;
    }
}

void OnTabChanged(Form& w) {
    const int tab = w["高级选择夹1"].CurrentTab();
    // Only one pane ever plays: leaving the live tab parks the live page, leaving the player
    // tab parks the player.
    w["互联网浏览器1"].Navigate(tab != 0 ? VendorPageUrl(kParkingPage) : LivePageUrl());
    if (tab != 1) w["互联网浏览器2"].Navigate(VendorPageUrl(kParkingPage));
}

void OnLivePaneLoaded(Form& w) {
    const int tab = w["高级选择夹1"].CurrentTab();
    if (tab == 0) {
        w["图片框4"].SetVisible(true);
        w["图片框7"].SetVisible(false);
        w["标签1"].SetVisible(true);
    } else if (tab == 1) {
        w["图片框4"].SetVisible(false);
        w["标签1"].SetVisible(false);
        w["图片框7"].SetVisible(false);
    }
}

void OnPlayerPaneLoaded(Form& w) {
    if (w["高级选择夹1"].CurrentTab() == 1) w["图片框7"].SetVisible(false);
}

}  // namespace jc
