// The client's settings window as a viewer uses it: opened from the second category bar with
// the real pointer, its edit boxes filled with real key presses, its buttons clicked. Shared by
// the end-to-end suites that send the feedback and program-request forms.
#pragma once
#include <windows.h>

#include <string>

#include "e2e/ClientRun.h"

namespace jc::test {

// A control's place in the settings window: the group box it lies in, and its rectangle there.
struct FormPlace {
    POINT box;
    int left, top, width, height;
};

namespace forms {
extern const FormPlace kName, kMail, kText, kFeedbackButton;
extern const FormPlace kProgram, kProgramMail, kExtra, kErrorRadio, kRequestRadio, kProgramButton;
}  // namespace forms

// The text of a control of the client (asked of the control itself: an edit box's typed text
// is not its window's stored caption), GBK.
std::string ControlText(HWND h);
std::wstring ClassOf(HWND h);

class SettingsForms {
public:
    explicit SettingsForms(ClientRun& run) : run_(run) {}

    // Starts the client and opens its settings window with a click on "系统设置" (gtest
    // assertions: a caller checks HasFatalFailure()).
    void Open(const ClientSettings& settings);
    // The same for a client started already.
    void OpenWindow();
    HWND Window() const { return window_; }
    POINT Centre(const FormPlace& p);
    // The client's control under a place, as the pointer finds it.
    HWND At(const FormPlace& p);
    // Clicks into an edit box and types the text with real key presses, one character each.
    void Type(const FormPlace& p, const std::string& gbk);
    void Click(const FormPlace& p);
    // Waits until the client recorded n boxes.
    bool WaitBoxes(size_t n, int ms = 30000);
    bool WaitCaption(const FormPlace& p, const std::string& caption, int ms = 20000);

private:
    HWND FocusOfClient();
    HWND ActiveOfClient();

    ClientRun& run_;
    HWND window_ = nullptr;
};

}  // namespace jc::test
