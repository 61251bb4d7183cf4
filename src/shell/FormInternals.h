// What Form.cpp, Control.cpp and FormRegistry.cpp share: a control's and a form's state, the
// toolkit's access to them, and small helpers. Not for callers of the toolkit.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/ControlKinds.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"

namespace jc {

// Every control window carries its Control* under this property, so messages that arrive at
// a parent (WM_COMMAND, WM_NOTIFY, WM_CTLCOLORSTATIC) find the control they are about.
inline constexpr wchar_t kControlProp[] = L"JcControl";

std::wstring WindowTextOf(HWND hwnd);

inline Control* ControlOf(HWND hwnd) {
    return hwnd ? static_cast<Control*>(GetPropW(hwnd, kControlProp)) : nullptr;
}

template <typename Fn, typename... A>
void Raise(const Fn& handler, A&&... args) {
    // A copy: the handler may replace itself while it runs.
    auto h = handler;
    if (h) h(std::forward<A>(args)...);
}

// Registers the window classes of the toolkit's own control kinds (once).
void RegisterControlClasses();

struct Control::State {
    UINT_PTR timerId = 0;
    bool timerRunning = false;
    std::unique_ptr<TcpClient> tcp;
    std::unique_ptr<BrowserPane> pane;
    uint32_t colour = 0;
    std::string fileName;
    bool fileNameRefused = false;
    int currentTab = 0;
    int id = 0;
};

struct Form::Impl {
    HWND hwnd = nullptr;
    HWND tip = nullptr;
    std::vector<std::unique_ptr<Control>> controls;
    bool ready = false;           // controls made and the created event has run
    bool destroyNotified = false;  // the will-be-destroyed event has run for this window
    LPARAM clientSize = 0;         // as the last WM_SIZE gave it
    int dpi = 96;                  // the scale the window and its controls are laid out at
};

// The toolkit's own access to controls and forms: window creation, message routing, pages.
struct ControlAccess {
    static bool PageShowing(const Control& c);
    static void ApplyPages(Control& tab);
    static bool CreateWindowOf(Control& c, HWND parent, bool firstOfRun);
    // Places the control's window at its design place scaled by the form's DPI.
    static void Relayout(Control& c);
    // After the form's DPI changed: the place and the control font of the new DPI.
    static void ChangeDpi(Control& c);
    static void Release(Control& c);
    // A message about a child control that arrived at its parent window (the form or a
    // container control). Returns true with *result set when the message was consumed.
    static bool RouteChildMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    static LRESULT ControlMessage(Control& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT FormMessage(Form& f, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static void OnTimer(Form& f, UINT_PTR id);
    static void StackSiblings(Form& f);
    static bool TranslateKey(MSG& msg);
};

}  // namespace jc
