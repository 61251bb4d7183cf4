// The settings window ("系统设置"): always on top, start with Windows, the timed shutdown with
// its ten-second countdown, the skin's colour or picture, and the feedback and program-request
// forms. Loaded hidden on demand; closing it only hides it.
#pragma once
#include <memory>
#include <string>

#include "shell/Form.h"

namespace jc {

class SubmissionForms;
class WindowSkin;
struct LayerShape;

class SettingsWindow : public Form {
public:
    static constexpr const char* kFormName = "SettingsWindow";

    // The controls, each named here once as the design names it (the feedback and
    // program-request forms name theirs in SubmissionForms.cpp).
    static constexpr const char* kSystemGroup = "分组框1";
    static constexpr const char* kClockLabel = "标签1";
    static constexpr const char* kOnTopBox = "选择框3";  // "窗口顶置"
    static constexpr const char* kStartWithWindowsBox = "选择框1";
    static constexpr const char* kTimedShutdownBox = "选择框2";
    static constexpr const char* kShutdownHour = "组合框1";
    static constexpr const char* kHourLabel = "标签2";
    static constexpr const char* kShutdownMinute = "组合框2";
    static constexpr const char* kMinuteLabel = "标签3";
    static constexpr const char* kCountdownPanel = "分组框5";
    static constexpr const char* kCountdownLabel = "标签4";
    static constexpr const char* kShutdownNowButton = "按钮4";
    static constexpr const char* kShutdownCancelButton = "按钮5";
    static constexpr const char* kSkinGroup = "分组框2";
    static constexpr const char* kSkinColourLabel = "标签_皮肤背景色";
    static constexpr const char* kSkinColourPicker = "颜色选择器1";
    static constexpr const char* kCustomSkinBox = "选择框4";
    static constexpr const char* kPictureDialog = "通用对话框1";
    static constexpr const char* kClock = "时钟1";
    static constexpr const char* kChangeCounter = "标签5";
    static constexpr const char* kSaveButton = "按钮6";

    // The skinned caption bar is drawn inside the window: every control of the window lies this
    // much lower than its place in the table.
    static constexpr int kCaptionHeight = 25;
    static constexpr int kWidth = 364, kHeight = 487;
    // The window while the countdown shows: the caption bar and the countdown panel.
    static constexpr int kCountdownWidth = 167, kCountdownHeight = 161;

    SettingsWindow();
    ~SettingsWindow() override;

    static FormLayout Layout();
    // Whether a settings window exists with its "窗口顶置" box checked: the main window's
    // on-top state follows it when a close is declined and when cinema mode ends.
    static bool OnTopWanted();

    void OnCreated() override;
    bool OnCanClose() override;
    void OnWillDestroy() override;

    void OnSettingsCreated();
    void OnSettingsSave();
    // The close request: hides the window and refuses the close.
    bool OnSettingsClosing();
    void OnClockTick();
    void OnShutdownNow();
    void OnShutdownCancel();
    void OnSkinColourChosen();

    // The change counter's value (the caption of kChangeCounter).
    int ChangeCount() const;
    // The picture the custom skin uses ("" when none is chosen).
    const std::string& SkinPicture() const { return skinPicture_; }
    int Countdown() const { return countdown_; }

private:
    void OnCheckBoxClicked(const char* name);
    void AddToChangeCount(int delta);
    void ShowShutdownTime(bool shown);
    void RestoreFromCountdown();
    void SkinWindow();
    void OwnByMainWindow();

    int countdown_ = 10;
    std::string skinPicture_;
    bool pictureShown_ = false;  // the custom picture is the skin's background now
    std::unique_ptr<SubmissionForms> forms_;
};

// The saved custom skin picture: the file name the settings window's save wrote, when that
// file still exists and decodes as a picture; "" otherwise.
std::string SavedSkinPicture();

// The main window's skin as the viewer left it: the built-in skin, with the saved custom
// picture over it when there is one.
void SkinMainWindowAsSaved(WindowSkin& skin, HWND window);
// The shape of the main window's background layer as the window will open: at the system's
// DPI, with the layout's size as its client area (the form has no frame of its own) and the
// main window's skin options.
LayerShape MainWindowLayerAtStart();

}  // namespace jc
