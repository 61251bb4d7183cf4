/*
 * Drives the client's settings window from outside its process, with real pointer clicks and key
 * presses. OpenWindow must succeed first, because it stores the window handle that the later steps
 * measure from. Each FormPlace becomes a screen point through Centre, and At asks the system which
 * control lies there, so a covered control is not found. Results are polled with PumpUntil, since
 * the client handles input on its own thread.
 */
#include "e2e/SettingsForms.h"

#include <gtest/gtest.h>

#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc::test {

namespace forms {
// Its skinned caption bar is 25 pixels high; the two group boxes below it.
constexpr int kCaption = 25;
constexpr POINT kFeedbackBox{0, 144 + kCaption}, kProgramBox{175, 144 + kCaption};
// The extern declarations in the header give these constants external linkage; a namespace-scope
// const would otherwise be private to this file.
const FormPlace kName{kFeedbackBox, 63, 32, 80, 20}, kMail{kFeedbackBox, 63, 64, 80, 20},
    kText{kFeedbackBox, 63, 96, 104, 112}, kFeedbackButton{kFeedbackBox, 78, 224, 80, 32};
const FormPlace kProgram{kProgramBox, 63, 32, 80, 20}, kProgramMail{kProgramBox, 65, 56, 80, 20},
    kExtra{kProgramBox, 63, 88, 104, 112}, kErrorRadio{kProgramBox, 17, 208, 72, 24},
    kRequestRadio{kProgramBox, 89, 208, 80, 24}, kProgramButton{kProgramBox, 62, 235, 80, 32};
}  // namespace forms

std::string ControlText(HWND h) {
    wchar_t buf[1024] = {};
    DWORD_PTR got = 0;
    // The timeout keeps a hung client from blocking the test. A failed send yields a text that
    // polling callers simply see as a mismatch.
    if (!SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &got))
        return "(no answer)";
    return Gbk(std::wstring(buf, got));
}

std::wstring ClassOf(HWND h) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    return cls;
}

namespace {

void Key(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}

}  // namespace

void SettingsForms::Open(const ClientSettings& settings) {
    ASSERT_TRUE(run_.Start(settings));
    OpenWindow();
}

void SettingsForms::OpenWindow() {
    HWND main = run_.WaitMainWindowShown();
    ASSERT_NE(main, nullptr);
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // "系统设置" is bar 2's fifth button.
    window_ = run_.ClickForWindow(main, CategoryButtonCentre(main, 2, 5), L"系统设置");
    ASSERT_NE(window_, nullptr);
    // Raised after the main window, so it lies above it among the top-most windows and receives
    // the clicks.
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Ready for the pointer: the first edit box is what a click there reaches, and the
    // client's thread has handled everything the opening queued.
    DWORD_PTR r = 0;
    ASSERT_TRUE(PumpUntil([&] { return ClassOf(At(forms::kName)) == L"Edit"; }, 10000));
    ASSERT_TRUE(SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &r));
}

POINT SettingsForms::Centre(const FormPlace& p) {
    RECT r{};
    GetWindowRect(window_, &r);
    // For kRequestRadio the offsets are 175 + 89 + 40 = 304 across and 169 + 208 + 12 = 389 down
    // from the window's corner.
    return {r.left + p.box.x + p.left + p.width / 2, r.top + p.box.y + p.top + p.height / 2};
}

HWND SettingsForms::At(const FormPlace& p) { return WindowFromPoint(Centre(p)); }

// GetFocus would only see the calling thread's own input queue, so the thread owning the window is
// queried. Null means no focus there or a failed query.
HWND SettingsForms::FocusOfClient() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) ? info.hwndFocus : nullptr;
}

HWND SettingsForms::ActiveOfClient() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info) ? info.hwndActive : nullptr;
}

void SettingsForms::Type(const FormPlace& p, const std::string& gbk) {
    HWND edit = At(p);
    ASSERT_EQ(ClassOf(edit), L"Edit");
    ASSERT_TRUE(ClickAt(Centre(p)));
    ASSERT_TRUE(PumpUntil([&] { return FocusOfClient() == edit; }, 10000))
        << "the keyboard focus is on a \"" << Gbk(ClassOf(FocusOfClient())) << "\" window captioned \""
        << ControlText(FocusOfClient()) << "\"; the active window is captioned \"" << ControlText(ActiveOfClient())
        << "\"";
    for (wchar_t ch : Wide(gbk)) {
        // KEYEVENTF_UNICODE needs a zero virtual key and takes the UTF-16 unit as scan code, so no
        // keyboard layout is involved.
        Key(0, ch, KEYEVENTF_UNICODE);
        Key(0, ch, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
    }
    // Compares the whole content, so the box must be empty before typing.
    ASSERT_TRUE(PumpUntil([&] { return ControlText(edit) == gbk; }, 20000)) << ControlText(edit);
}

void SettingsForms::Click(const FormPlace& p) { ASSERT_TRUE(ClickAt(Centre(p))); }

bool SettingsForms::WaitBoxes(size_t n, int ms) {
    // More than n boxes also satisfies this.
    return PumpUntil([&] { return run_.Records("box").size() >= n; }, ms);
}

bool SettingsForms::WaitCaption(const FormPlace& p, const std::string& caption, int ms) {
    // Looked up once, so a window that later covers the place does not change which control is
    // asked.
    HWND button = At(p);
    return PumpUntil([&] { return ControlText(button) == caption; }, ms);
}

}  // namespace jc::test
