// The start-up window: category bars, the tab control with the browser panes, and the
// service session's TCP client and timers. Created hidden; first shown after the service's verdict.
#pragma once
#include <string>

#include "service/ServiceSession.h"
#include "shell/Form.h"

namespace jc {

class MainWindow : public Form {
public:
    static constexpr const char* kFormName = "窗口";

    // The controls, each named here once as the design names it; the layout table and every
    // other use go through these, so that a misspelt name does not compile. The session's three
    // are named by the session, which drives them.
    static constexpr const char* kCinemaCover = "标签3";  // covers the strip in cinema mode
    static constexpr const char* kLoadingCover = "图片框7";
    static constexpr const char* kHeartbeatTimer = kSessionHeartbeatTimer;
    static constexpr const char* kSessionClient = kSessionClientControl;
    static constexpr const char* kClock2 = "时钟2";
    static constexpr const char* kBar2Host = "图片框6";
    static constexpr const char* kBar2Tip = "气球提示框2";
    static constexpr const char* kLogo = "图片框5";  // a press or double click hides the window
    static constexpr const char* kLogoTip = "气球提示框1";
    static constexpr const char* kLogoLabel = "标签2";
    static constexpr const char* kBar1Host = "图片框3";
    static constexpr const char* kVersionLabel = kSessionVersionLabel;
    static constexpr const char* kTabs = "高级选择夹1";  // live, player, more
    static constexpr const char* kLiveMask = "图片框4";
    static constexpr const char* kLiveTitle = "标签1";
    static constexpr const char* kPlayerPane = "互联网浏览器2";
    static constexpr const char* kLiveGroup = "分组框1";
    static constexpr const char* kClock1 = "时钟1";
    static constexpr const char* kLivePane = "互联网浏览器1";
    static constexpr const char* kLiveSideBar = "图片框1";
    static constexpr const char* kBottomStrip = "图片框2";

    MainWindow();

    static FormLayout Layout();
    static std::string CaptionText();
    // The one way to reach the main window: null unless its window exists.
    static MainWindow* Find();

    void OnCreating() override;
    void OnCreated() override;
    bool OnCanClose() override;
    // On a screen of another DPI the category bars follow their hosts.
    void OnDpiChanged() override;

    // Hides this window behind the mini window (press or double click on the logo).
    void HideToMiniWindow();
    // The loading cover over the panes: shown while a pane loads, taken away once it has.
    void ShowLoadingCover(bool shown);
};

// Registers every form of the program by name.
void RegisterAppForms();

}  // namespace jc
