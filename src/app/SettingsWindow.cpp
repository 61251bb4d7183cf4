#include "app/SettingsWindow.h"

#include <windows.h>

#include <cstdlib>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/SubmissionForms.h"
#include "base/TextBetween.h"
#include "gdip/GdipImage.h"
#include "settings/SettingsFiles.h"
#include "settings/Deployment.h"
#include "shell/MessageBoxStyles.h"
#include "shell/SystemOps.h"
#include "shell/Toolkit.h"
#include "skin/ImageButtonBar.h"
#include "skin/WindowSkin.h"
#include "win/Dpi.h"
#include "win/Gbk.h"

namespace jc {

namespace {

using K = ControlKind;

constexpr char kOnTopChecked[] = "最全1顶置";
constexpr char kOnTopUnchecked[] = "最全0顶置";
constexpr char kCaption[] = "系统设置";
constexpr char kNoticeCaption[] = "温馨提示";
constexpr char kPictureNameRefused[] = "图片文件名含有无法保存的字符 请改名后再选";
constexpr char kSaveFailed[] = "设置未能保存 请检查磁盘是否可写";
// The four controls that choose the shutdown time, shown only while the timed shutdown is on.
const char* const kShutdownTimeControls[] = {SettingsWindow::kShutdownHour, SettingsWindow::kShutdownMinute,
                                             SettingsWindow::kHourLabel, SettingsWindow::kMinuteLabel};

std::vector<std::string> Numbers(int from, int to) {
    std::vector<std::string> items;
    for (int i = from; i <= to; ++i) items.push_back(std::to_string(i));
    return items;
}

void RefreshCategoryBars() {
    ProgramState& p = Program();
    if (p.categoryBar1) p.categoryBar1->Refresh();
    if (p.categoryBar2) p.categoryBar2->Refresh();
}

void SetSkinBackground(const BackgroundOptions& options) {
    if (WindowSkin* skin = Program().windowSkin.get()) skin->SetBackground(options);
    RefreshCategoryBars();
}

// The skin with a picture file (or none), mode 0 and nothing else given.
void SetSkinPicture(const std::string& path) {
    BackgroundOptions b;
    b.path = path;
    b.mode = 0;
    SetSkinBackground(b);
}

bool DecodesAsPicture(const std::string& path) {
    if (path.empty() || !FileExists(path)) return false;
    GdipImage image;
    return image.LoadFromFileW(Wide(path)) && !image.IsEmpty() && image.GetImageWidth() > 0;
}

// A line for whoever looks into a failure the viewer was told of (a debugger's output).
void LogLine(const std::wstring& line) { OutputDebugStringW((L"jichuan: " + line + L"\n").c_str()); }

bool WriteOrLog(const std::string& configured, const std::string& bytes) {
    if (WriteSettingsFile(configured, bytes)) return true;
    const DWORD error = GetLastError();
    LogLine(L"settings file " + Wide(configured) + L" written nowhere, error " + std::to_wstring(error));
    return false;
}

}  // namespace

FormLayout SettingsWindow::Layout() {
    // The labels show the skin behind their text.
    FormLayout f = FormLayout::Borderless(kFormName, kCaption, 200, 120, kWidth, kHeight, false, {
        {kSystemGroup, K::GroupBox, "", 1, 0, 168, 144, "系统设置"},
        {kClockLabel, K::TransparentLabel, kSystemGroup, 22, 8, 104, 18, ""},
        {kOnTopBox, K::CheckBox, kSystemGroup, 22, 32, 96, 20, "窗口顶置"},
        {kStartWithWindowsBox, K::CheckBox, kSystemGroup, 22, 56, 96, 20, "开机运行"},
        {kTimedShutdownBox, K::CheckBox, kSystemGroup, 22, 80, 96, 20, "定时关机"},
        {kShutdownHour, K::ComboBox, kSystemGroup, 6, 112, 60, 20, "1", false, Numbers(0, 23)},
        {kHourLabel, K::TransparentLabel, kSystemGroup, 70, 112, 16, 18, "点", false},
        {kShutdownMinute, K::ComboBox, kSystemGroup, 88, 112, 54, 20, "1", false, Numbers(1, 59)},
        {kMinuteLabel, K::TransparentLabel, kSystemGroup, 144, 111, 18, 18, "分", false},
        {kCountdownPanel, K::GroupBox, kSystemGroup, -2, -8, 168, 144, "", false},
        {kCountdownLabel, K::TransparentLabel, kCountdownPanel, 8, 24, 150, 32, ""},
        {kShutdownNowButton, K::Button, kCountdownPanel, 8, 64, 64, 32, "关闭"},
        {kShutdownCancelButton, K::Button, kCountdownPanel, 80, 64, 64, 32, "不关"},
        {kSkinGroup, K::GroupBox, "", 168, 0, 181, 144, "皮肤设置"},
        {kSkinColourLabel, K::TransparentLabel, kSkinGroup, 8, 36, 72, 18, "皮肤背景色："},
        {kSkinColourPicker, K::ColorPicker, kSkinGroup, 80, 32, 48, 24, ""},
        {kCustomSkinBox, K::CheckBox, kSkinGroup, 32, 80, 104, 20, "自定义皮肤"},
        {kPictureDialog, K::CommonDialog, "", 0, 0, 0, 0, "图片文件|*.jpg;*.jpeg;*.png;*.bmp;*.gif|所有文件|*.*"},
        {kClock, K::Timer, "", 0, 0, 0, 0, "0"},
        // The change counter: a number the window keeps, not shown to the viewer.
        {kChangeCounter, K::Label, "", 8, 224, 40, 18, "0", false},
        {kSaveButton, K::Button, "", 136, 416, 88, 28, "保存设置"},
    });
    for (ControlRow& row : SubmissionFormRows()) f.controls.push_back(row);
    for (ControlRow& row : f.controls)
        if (row.parent.empty()) row.top += kCaptionHeight;
    return f;
}

SettingsWindow::SettingsWindow() : Form(Layout()) {}

bool SettingsWindow::OnTopWanted() {
    Form* settings = FindForm(kFormName);
    Control* box = settings ? settings->Find(kOnTopBox) : nullptr;
    return box && box->Checked();
}
SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::OnCreated() {
    Form& w = *this;
    for (const char* box : {kStartWithWindowsBox, kTimedShutdownBox, kOnTopBox, kCustomSkinBox})
        w[box].onClick = [this, box] { OnCheckBoxClicked(box); };
    w[kSaveButton].onClick = [this] { OnSettingsSave(); };
    w[kShutdownNowButton].onClick = [this] { OnShutdownNow(); };
    w[kShutdownCancelButton].onClick = [this] { OnShutdownCancel(); };
    w[kClock].onTick = [this] { OnClockTick(); };
    w[kSkinColourPicker].onColourChanged = [this] { OnSkinColourChosen(); };
    w[kShutdownHour].onItemChosen = [] {};
    forms_ = std::make_unique<SubmissionForms>(*this);
    OwnByMainWindow();
    SkinWindow();
    if (WindowSkin* skin = Program().windowSkin.get()) w[kSkinColourPicker].SetColour(skin->GetBackgroundColour());
    OnSettingsCreated();
}

void SettingsWindow::OnWillDestroy() { forms_.reset(); }

// Owned by the main window, this window always stands above it, also while "窗口顶置" holds the
// main window top-most: an unowned window opens beneath a top-most one on Windows, and the
// switch that would end it, or "不关" of the countdown, would be out of the viewer's reach.
void SettingsWindow::OwnByMainWindow() {
    Form* main = MainWindow::Find();
    if (!main || main == this || !main->Handle() || !Handle()) return;
    SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main->Handle()));
}

bool SettingsWindow::OnCanClose() { return OnSettingsClosing(); }

// The window's frame, caption bar and control skins are the program's skin, as on the main
// window; the group boxes are panels, so the controls inside them are skinned too.
void SettingsWindow::SkinWindow() {
    WindowSkin* skin = Program().windowSkin.get();
    if (!skin || !Handle()) return;
    ApplyOptions o;
    o.captionHeight = kCaptionHeight;
    o.resizable = 0;
    skin->Apply(Handle(), o);
    for (const ControlRow& row : layout_.controls) {
        if (row.kind != K::GroupBox) continue;
        if (HWND box = (*this)[row.name].Handle()) skin->SkinPanel(box);
    }
}

void SettingsWindow::OnSettingsCreated() {
    countdown_ = 10;
    const std::string onTop = TextBetween(ReadSettingsFile(Deployment().settingsFile1), "最全", "顶置");
    if (onTop == "1") (*this)[kOnTopBox].SetChecked(true);
    if (onTop == "0") (*this)[kOnTopBox].SetChecked(false);
    // The custom skin saved last time: the file holds the picture's file name and nothing else.
    skinPicture_ = SavedSkinPicture();
    (*this)[kCustomSkinBox].SetChecked(!skinPicture_.empty());
    SetSkinPicture(skinPicture_);
    pictureShown_ = !skinPicture_.empty();
}

int SettingsWindow::ChangeCount() const { return std::atoi((*this)[kChangeCounter].Text().c_str()); }

void SettingsWindow::AddToChangeCount(int delta) {
    (*this)[kChangeCounter].SetText(std::to_string(ChangeCount() + delta));
}

void SettingsWindow::ShowShutdownTime(bool shown) {
    for (const char* name : kShutdownTimeControls) (*this)[name].SetVisible(shown);
}

// Every click counts +1 when it leaves its box checked and -1 when it leaves it unchecked, so
// checking and unchecking a box again is no change.
void SettingsWindow::OnCheckBoxClicked(const char* name) {
    Control& box = (*this)[name];
    const bool checked = box.Checked();
    const std::string which = name;
    if (which == kTimedShutdownBox) ShowShutdownTime(checked);
    if (which == kCustomSkinBox && checked) {
        AddToChangeCount(+1);
        Control& dialog = (*this)[kPictureDialog];
        dialog.ShowOpen();
        if (dialog.FileNameRefused()) {
            LogLine(L"skin picture refused: its name has a character GBK lacks");
            Toolkit::MsgBox(kPictureNameRefused, kBoxTopMostInformation, kNoticeCaption);
        }
        if (dialog.FileName().empty()) {
            box.SetChecked(false);
            AddToChangeCount(-1);
        } else {
            skinPicture_ = dialog.FileName();
        }
        return;
    }
    AddToChangeCount(checked ? +1 : -1);
}

void SettingsWindow::OnSkinColourChosen() {
    BackgroundOptions b;
    b.backgroundColour = (*this)[kSkinColourPicker].Colour();
    SetSkinBackground(b);
}

void SettingsWindow::OnSettingsSave() {
    Form& w = *this;
    const DeploymentSettings& d = Deployment();
    w[kChangeCounter].SetText("0");
    w[kClock].SetPeriod(w[kTimedShutdownBox].Checked() ? 1000 : 0);

    const std::string shortcut = StartupShortcutLocation(d.startupShortcut);
    if (!shortcut.empty()) {
        if (w[kStartWithWindowsBox].Checked()) {
            CreateShortcut(shortcut, RunDirectory() + "\\" + ExecutableName());
        } else {
            DeleteFileAt(shortcut);
        }
    }

    const bool onTop = w[kOnTopBox].Checked();
    if (Form* main = MainWindow::Find()) main->SetAlwaysOnTop(onTop);
    bool written = WriteOrLog(d.settingsFile1, onTop ? kOnTopChecked : kOnTopUnchecked);

    if (w[kCustomSkinBox].Checked() && !skinPicture_.empty()) {
        SetSkinPicture(skinPicture_);
        pictureShown_ = true;
        written = WriteOrLog(d.settingsFile2, skinPicture_) && written;
    } else if (!w[kCustomSkinBox].Checked()) {
        // The custom skin is switched off: the next start must not bring the picture back,
        // and the built-in skin replaces it now.
        const bool wasSaved = !ReadSettingsFile(d.settingsFile2).empty();
        if (wasSaved) written = WriteOrLog(d.settingsFile2, "") && written;
        if (wasSaved || pictureShown_) SetSkinBackground(BuiltInBackground());
        skinPicture_.clear();
        pictureShown_ = false;
    }
    SetVisible(false);
    if (!written) Toolkit::MsgBox(kSaveFailed, kBoxTopMostInformation, kNoticeCaption);
}

bool SettingsWindow::OnSettingsClosing() {
    SetVisible(false);
    if (Form* main = MainWindow::Find(); main && main->AlwaysOnTop()) main->SetAlwaysOnTop(false);
    if ((*this)[kChangeCounter].Text() != "0" &&
        Toolkit::MsgBox("是否保存设置", kBoxTopMostInformationYesNo, "温馨提示") == kMbYes)
        OnSettingsSave();
    return false;
}

void SettingsWindow::OnClockTick() {
    Form& w = *this;
    const LocalTime now = CurrentTime();
    w[kClockLabel].SetText(ClockText(now.hour, now.minute));
    if (!w[kTimedShutdownBox].Checked()) return;
    // The target is compared as numbers: hour 1 and minute 11 are 1:11, never 11:01. Once the
    // countdown has begun it runs to the end, whatever minute the clock reaches meanwhile.
    if (countdown_ == 10) {
        int hour = 0, minute = 0;
        if (!ParseShutdownTime(w[kShutdownHour].Text(), w[kShutdownMinute].Text(), hour, minute)) return;
        if (now.hour != hour || now.minute != minute) return;
    }
    --countdown_;
    SetWidth(kCountdownWidth);
    SetHeight(kCountdownHeight);
    Control& panel = w[kCountdownPanel];
    panel.SetVisible(true);
    // Above the controls of the system group it covers.
    if (HWND h = panel.Handle()) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    w[kCountdownLabel].SetText("系统即将关机 " + std::to_string(countdown_));
    SetCaption("即将关机");
    SetTop(0);
    SetVisible(true);
    if (countdown_ == 0) {
        ShutdownSystem(1, true);
        RestoreFromCountdown();
    }
}

void SettingsWindow::OnShutdownNow() { ShutdownSystem(1, true); }

void SettingsWindow::OnShutdownCancel() { RestoreFromCountdown(); }

void SettingsWindow::RestoreFromCountdown() {
    Form& w = *this;
    w[kClock].SetPeriod(0);
    SetWidth(kWidth);
    SetHeight(kHeight);
    w[kCountdownPanel].SetVisible(false);
    SetCaption(kCaption);
    countdown_ = 10;
    w[kTimedShutdownBox].SetChecked(false);
    ShowShutdownTime(false);
}

std::string SavedSkinPicture() {
    const std::string name = ReadSettingsFile(Deployment().settingsFile2);
    return DecodesAsPicture(name) ? name : std::string();
}

LayerShape MainWindowLayerAtStart() {
    const int dpi = SystemDpi();
    const FormLayout layout = MainWindow::Layout();
    return MainWindowLayerShape(ScaleToDpi(layout.width, dpi), ScaleToDpi(layout.height, dpi), dpi);
}

void SkinMainWindowAsSaved(WindowSkin& skin, HWND window) {
    SkinMainWindow(skin, window);
    const std::string picture = SavedSkinPicture();
    if (!picture.empty()) {
        BackgroundOptions b;
        b.path = picture;
        b.mode = 0;
        skin.SetBackground(b);
    }
    // A saved picture made ahead that does not decode was not taken; later backgrounds are made
    // when they are asked for.
    DropBackgroundsMadeAhead();
}

}  // namespace jc
