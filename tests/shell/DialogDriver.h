// Drives a real modal dialog shown on the calling thread: a CBT hook sees the dialog
// (class "#32770") activated; the dialog fills its controls in only after that, so a timer
// of the dialog's own modal loop runs the action on it a moment later.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace jc::test {

class DialogDriver {
public:
    explicit DialogDriver(std::function<void(HWND dialog)> action) : action_(std::move(action)) {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &DialogDriver::Hook, nullptr, GetCurrentThreadId());
    }
    ~DialogDriver() {
        if (hook_) UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool Hooked() const { return hook_ != nullptr; }
    bool Ran() const { return ran_; }

    static std::wstring TextOf(HWND h) {
        wchar_t buf[512] = {};
        GetWindowTextW(h, buf, 512);
        return buf;
    }
    static void Press(HWND dialog, int button) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
        DialogDriver* self = current_;
        if (code == HCBT_ACTIVATE && self && !self->dialog_) {
            HWND h = reinterpret_cast<HWND>(wp);
            wchar_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (std::wstring(cls) == L"#32770") {
                self->dialog_ = h;
                SetTimer(nullptr, 0, 50, &DialogDriver::Run);
            }
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static void CALLBACK Run(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        DialogDriver* self = current_;
        if (!self || !self->dialog_ || self->ran_) return;
        self->ran_ = true;
        self->action_(self->dialog_);
    }

    static inline thread_local DialogDriver* current_ = nullptr;
    std::function<void(HWND)> action_;
    HHOOK hook_ = nullptr;
    HWND dialog_ = nullptr;
    bool ran_ = false;
};

}  // namespace jc::test
