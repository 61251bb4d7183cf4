#include "app/CategoryBars.h"

#include <windows.h>

#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>

#include "app/CinemaMode.h"
#include "app/MainWindow.h"
#include "app/MiniWindow.h"
#include "app/Program.h"
#include "app/SettingsWindow.h"
#include "assets/Embedded.h"
#include "settings/Registry.h"
#include "settings/Deployment.h"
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

using M = MainWindow;

const BarButton kBar1Buttons[] = {{&embedded::kBarTv, "电视直播", "电视直播"},
                                  {&embedded::kBarDrama, "电视剧", "经典电视剧"},
                                  {&embedded::kBarMovies, "影视在线", "影视在线"},
                                  {&embedded::kBarMusic, "音乐视听", "音乐视听"},
                                  {&embedded::kBarVariety, "综艺在线", "在线综艺"}};
// The second button's caption follows the open flag (SecondButtonCaption).
const BarButton kBar2Buttons[] = {{&embedded::kBarLiveShow, "美女直播", "电视直播"},
                                  {&embedded::kBarLocked, nullptr, "经典电视剧"},
                                  {&embedded::kBarCinema, "影院模式", "影视在线"},
                                  {&embedded::kBarHideWindow, "隐藏窗口", "隐藏窗口"},
                                  {&embedded::kBarSettings, "系统设置", "系统设置，皮肤更换，反馈建议，节目申请"}};

// Set-ups of the bars run one at a time: each verdict starts one on a worker of its own, and
// two running together would interleave their changes on the same bars. Once stopped (the
// program is ending), a set-up makes no further change to the windows.
std::mutex g_setUpRunning;
std::atomic<bool> g_setUpsStopped{false};
std::atomic<DWORD> g_setUpThread{0};

bool SetUpsStopped() { return g_setUpsStopped.load(); }

// The loading cover goes over the panes, the player tab comes to the front and the player pane
// loads the page; its document-complete report takes the cover away again.
void PlayInPlayerPane(const char* path) {
    MainWindow* w = MainWindow::Find();
    if (!w) return;
    w->ShowLoadingCover(true);
    (*w)[M::kTabs].SetCurrentTab(1);
    (*w)[M::kPlayerPane].Navigate(VendorPageUrl(path));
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

// What of the set-up was done while the client waited for the verdict, on the hidden window
// (UI thread only). The first set-up takes it over; later ones do everything again.
struct SetUpAhead {
    bool skinned = false;     // skin applied, window shaped, logo tipped
    bool rendered = false;    // the skin's frame composed
    bool barsFilled = false;  // both bars attached and filled
    bool barsDrawn = false;   // and drawn into their buffers over the frame
    std::string secondCaption;  // bar 2's second button as filled ahead
    bool stopped = false;       // a verdict's set-up is coming: no further step is posted
    bool taken = false;
};
SetUpAhead g_ahead;

void SkinAndTip(Form& w) {
    const ProgramState& p = Program();
    if (p.windowSkin) SkinMainWindowAsSaved(*p.windowSkin, w.Handle());
    // What holds the layout together shows the skin, not white boxes or placeholder text:
    // the label behind the logo, the logo itself, and the loading cover over the panes.
    ShowSkinThrough(w[M::kLogoLabel].Handle());
    ShowSkinThrough(w[M::kLogo].Handle(), embedded::kLogo);
    ShowSkinThrough(w[M::kLoadingCover].Handle(), embedded::kLoading);
    w.AttachTip(M::kLogo, "双击隐藏窗口");
}

void FillBars(Form& w, const std::string& second) {
    ProgramState& p = Program();
    FillBar(*p.categoryBar1, w[M::kBar1Host], {std::begin(kBar1Buttons), std::end(kBar1Buttons)},
            &OnCategoryBar1Click);
    std::vector<BarButton> bar2(std::begin(kBar2Buttons), std::end(kBar2Buttons));
    bar2[1].caption = second.c_str();
    FillBar(*p.categoryBar2, w[M::kBar2Host], bar2, &OnCategoryBar2Click);
}

bool CanSetUp() {
    const ProgramState& p = Program();
    return !SetUpsStopped() && p.windowSkin && p.categoryBar1 && p.categoryBar2;
}

// One step of the set-up ahead; false once there is nothing left to do. Each step is a
// posted event of its own, so that the session's calls to this thread (the version label
// read for the report, the verdict's set-up) are served between them.
bool SetUpAheadStep(Form& w) {
    if (g_ahead.taken || !CanSetUp() || !w.Handle() || IsWindowVisible(w.Handle())) return false;
    ProgramState& p = Program();
    if (!g_ahead.skinned) {
        SkinAndTip(w);
        p.windowSkin->RenderAhead(w.Handle(), false);
        g_ahead.skinned = true;
    } else if (!g_ahead.rendered) {
        p.windowSkin->RenderAhead(w.Handle(), true);
        g_ahead.rendered = true;
    } else if (!g_ahead.barsFilled) {
        // The open flag is not known yet: the second button says what it says for no flag, and
        // the verdict's set-up changes it if the flag says otherwise.
        g_ahead.secondCaption = SecondButtonCaption(p.broadcastOpenFlag);
        FillBars(w, g_ahead.secondCaption);
        g_ahead.barsFilled = true;
    } else if (!g_ahead.barsDrawn) {
        // Over the frame's pixels, which the bars show through: the first paint copies them.
        p.categoryBar1->RepaintAll();
        p.categoryBar2->RepaintAll();
        g_ahead.barsDrawn = true;
    }
    return !g_ahead.barsDrawn;
}

void PostSetUpAheadStep(Form* w) {
    Toolkit::PostToUi([w] {
        // The window may have gone (the program ended before the verdict).
        if (!g_ahead.stopped && FindForm(MainWindow::kFormName) == w && SetUpAheadStep(*w)) PostSetUpAheadStep(w);
    });
}

}  // namespace

void SetUpCategoryBarsAhead(Form& mainWindow) {
    g_ahead = SetUpAhead{};
    PostSetUpAheadStep(&mainWindow);
}

void StopCategoryBarSetUpAhead() { g_ahead.stopped = true; }

std::string LivePageUrl() { return Deployment().partnerWebServer + "/tv/?s"; }
std::string VendorPageUrl(const std::string& path) { return Deployment().vendorWebServer + path; }

std::string SecondButtonCaption(const std::string& flag) { return flag == "是" ? "十八禁片" : "未开播"; }

void BuildCategoryBars(Form& w) {
    std::lock_guard<std::mutex> oneAtATime(g_setUpRunning);
    g_setUpThread = GetCurrentThreadId();
    struct ClearThread {
        ~ClearThread() { g_setUpThread = 0; }
    } clearThread;
    ProgramState& p = Program();
    // The open flag is written on the UI thread by each verdict; it is read there too, when this
    // set-up begins, so the last set-up to run uses the last verdict's flag.
    std::string flag;
    bool stopped = false;
    Toolkit::RunOnUi([&] {
        stopped = SetUpsStopped();
        flag = p.broadcastOpenFlag;
    });
    if (stopped) return;
    // The panes' click on every page load is silenced for this process only; the user's own
    // sound scheme stays as it is.
    SilenceNavigationSoundsForThisProcess();
    if (SetUpsStopped()) return;
    const std::string second = SecondButtonCaption(flag);
    // The rest in one call on the UI thread, so that no paint comes between its steps. The first
    // set-up takes what was done while the client waited for the verdict; a later one (another
    // current verdict, a declined update) skins (nothing to do then) and fills the bars afresh.
    Toolkit::RunOnUi([&] {
        if (SetUpsStopped()) return;
        // The first set-up shows the window as soon as it is skinned and shaped: what the wait
        // for the verdict left undone of the set-up ahead is done once it shows (the frame is
        // composed as it shows, the bars filled after it and drawn in its first paint).
        const bool first = !g_ahead.taken;
        if (first && !g_ahead.skinned) SetUpAheadStep(w);
        g_ahead.taken = true;
        if (!first || !g_ahead.skinned) SkinAndTip(w);
        if (SetUpsStopped()) return;
        w.SetVisible(true);
        if (!p.categoryBar1 || !p.categoryBar2) return;
        if (!first || !g_ahead.barsFilled) {
            FillBars(w, second);
            p.categoryBar1->Refresh();
            p.categoryBar2->Refresh();
        } else {
            // Filled before the flag was known; bars filled but not drawn yet are drawn in the
            // first paint, as attaching left them marked.
            p.categoryBar2->SetButtonCaption(2, second);
        }
        if (SetUpsStopped()) return;
        // Painted now, before anything else reaches the UI thread, and only then is the live
        // page asked for: its load keeps the thread busy for a while with messages of the
        // browser's own, which go before paints (the second bar was drawn a tenth of a second
        // later), and the request itself takes a while.
        RedrawWindow(w.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        w[M::kLivePane].Navigate(LivePageUrl());
    });
}

void DecodeCategoryBarPicturesAhead() {
    std::vector<std::vector<uint8_t>> pictures;
    for (const BarButton& b : kBar1Buttons) pictures.push_back(Picture(*b.picture));
    for (const BarButton& b : kBar2Buttons) pictures.push_back(Picture(*b.picture));
    DecodeBarPicturesAhead(std::move(pictures));
}

void StopCategoryBarSetUps() {
    g_setUpsStopped = true;
    // A set-up on this very thread (no worker could be started) is further down this stack: it
    // stops at its next step, and waiting for it here would never end.
    if (g_setUpThread == GetCurrentThreadId()) return;
    // A set-up under way makes its changes through calls sent to this (the UI) thread: they are
    // served while waiting, and it stops at its next step. Only sent calls are served, so no
    // other event of the program runs inside the caller.
    while (!g_setUpRunning.try_lock()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    g_setUpRunning.unlock();
}

void AllowCategoryBarSetUps() { g_setUpsStopped = false; }

void WireCategoryPanes(Form& w) {
    w[M::kTabs].onTabChanged = [&w] { OnTabChanged(w); };
    w[M::kLivePane].onDocumentComplete = [&w](const std::string&) { OnLivePaneLoaded(w); };
    w[M::kPlayerPane].onDocumentComplete = [&w](const std::string&) { OnPlayerPaneLoaded(w); };
}

void __stdcall OnCategoryBar1Click(int index) {
    switch (index) {
        case 1:
            if (MainWindow* w = MainWindow::Find()) {
                w->ShowLoadingCover(true);
                Control& tabs = (*w)[M::kTabs];
                // Setting the tab that already shows reports no change, so nothing would load
                // and nothing would take the cover away: the live page is loaded again instead.
                if (tabs.CurrentTab() == 0)
                    (*w)[M::kLivePane].Navigate(LivePageUrl());
                else
                    tabs.SetCurrentTab(0);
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
            if (MainWindow* w = MainWindow::Find()) {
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
    const int tab = w[M::kTabs].CurrentTab();
    // Only one pane ever plays: leaving the live tab parks the live page, leaving the player
    // tab parks the player.
    w[M::kLivePane].Navigate(tab != 0 ? VendorPageUrl(kParkingPage) : LivePageUrl());
    if (tab != 1) w[M::kPlayerPane].Navigate(VendorPageUrl(kParkingPage));
}

void OnLivePaneLoaded(Form& w) {
    const int tab = w[M::kTabs].CurrentTab();
    if (tab == 0) {
        w[M::kLiveMask].SetVisible(true);
        w[M::kLoadingCover].SetVisible(false);
        w[M::kLiveTitle].SetVisible(true);
    } else if (tab == 1) {
        w[M::kLiveMask].SetVisible(false);
        w[M::kLiveTitle].SetVisible(false);
        w[M::kLoadingCover].SetVisible(false);
    }
}

void OnPlayerPaneLoaded(Form& w) {
    if (w[M::kTabs].CurrentTab() == 1) w[M::kLoadingCover].SetVisible(false);
}

}  // namespace jc
