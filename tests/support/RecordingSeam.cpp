#include "support/RecordingSeam.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>

namespace jc::test {

RecordingSeam::RecordingSeam() { SetSeam(this); }
// Sets null, not the seam that was there before, so recording seams do not nest: keep one alive at
// a time.
RecordingSeam::~RecordingSeam() { SetSeam(nullptr); }

void RecordingSeam::Answer(int windowsAnswer) {
    std::lock_guard<std::mutex> l(m_);
    answers_.push_back(windowsAnswer);
}

namespace {

// The buttons of a box of this style, as Windows answers them; the last is the one that
// chooses nothing.
std::vector<int> Buttons(unsigned style) {
    // The mask drops icon and default-button flags: MB_YESNO | MB_ICONQUESTION is 0x24, masked to
    // 0x4, which gives Yes and No.
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        default: return {IDOK};
    }
}

}  // namespace

void RecordingSeam::Fail(Effect effect, bool fail) {
    std::lock_guard<std::mutex> l(m_);
    // The enum's value is the index, so fails_ needs as many slots as Effect has members.
    fails_[static_cast<int>(effect)] = fail;
}

int RecordingSeam::ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                                  unsigned style) {
    const std::vector<int> buttons = Buttons(style);
    // Runs before m_ is taken, since the mutex is not recursive and the callback may call Answer
    // or Boxes. This box is not in Boxes() yet, and an answer queued here can still serve it.
    if (onBox) onBox({text, caption, style, owner});
    int answer = 0;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> l(m_);
        boxes_.push_back({text, caption, style, owner});
        // Each box takes a waiting answer, even one with OK alone. With IDYES queued, an OK box
        // coming first uses it up and fails the test, and the yes/no box after it finds nothing.
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
            scripted = true;
        }
    }
    // The box's text is GBK: shown as bytes, since the failure message is only for a person.
    if (!scripted && buttons.size() > 1) {
        // ADD_FAILURE does not leave the function, so the code under test still needs an answer to
        // go on with.
        ADD_FAILURE() << "a box with a choice that the test did not script (style " << style << "): " << caption
                      << ": " << text;
        return buttons.back();
    }
    if (!scripted) return IDOK;
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
        ADD_FAILURE() << "the scripted answer " << answer << " is none of the buttons of the box (style " << style
                      << "): " << caption << ": " << text;
    }
    return answer;
}

// Returns to the caller, so code after an exit request keeps running in a test.
void RecordingSeam::ExitProcess(int code) {
    std::lock_guard<std::mutex> l(m_);
    exits_.push_back(code);
}

bool RecordingSeam::OpenUrl(const std::string& url) {
    std::lock_guard<std::mutex> l(m_);
    urls_.push_back(url);
    return !fails_[static_cast<int>(Effect::OpenUrl)];
}

bool RecordingSeam::ShutdownSystem(int mode, bool forced) {
    std::lock_guard<std::mutex> l(m_);
    ++shutdowns_;
    lastShutdown_ = {mode, forced};
    return !fails_[static_cast<int>(Effect::ShutdownSystem)];
}

bool RecordingSeam::RunProgram(const std::string& commandLine, bool, int) {
    std::lock_guard<std::mutex> l(m_);
    programs_.push_back(commandLine);
    return !fails_[static_cast<int>(Effect::RunProgram)];
}

bool RecordingSeam::CreateShortcut(const std::string& linkPath, const std::string& target) {
    std::lock_guard<std::mutex> l(m_);
    shortcuts_.emplace_back(linkPath, target);
    return !fails_[static_cast<int>(Effect::CreateShortcut)];
}

LocalTime RecordingSeam::Now() {
    {
        std::lock_guard<std::mutex> l(m_);
        if (haveNow_) return now_;
    }
    // Reached only while SetNow has not been called, and with m_ already released. After SetNow
    // the clock stands still until it is set again.
    return Seam::Now();
}

void RecordingSeam::SetNow(const LocalTime& t) {
    std::lock_guard<std::mutex> l(m_);
    now_ = t;
    haveNow_ = true;
}

std::vector<ShownBox> RecordingSeam::Boxes() {
    std::lock_guard<std::mutex> l(m_);
    return boxes_;
}
std::vector<std::string> RecordingSeam::Urls() {
    std::lock_guard<std::mutex> l(m_);
    return urls_;
}
std::vector<int> RecordingSeam::Exits() {
    std::lock_guard<std::mutex> l(m_);
    return exits_;
}
std::vector<std::string> RecordingSeam::Programs() {
    std::lock_guard<std::mutex> l(m_);
    return programs_;
}
std::vector<std::pair<std::string, std::string>> RecordingSeam::Shortcuts() {
    std::lock_guard<std::mutex> l(m_);
    return shortcuts_;
}
std::pair<int, bool> RecordingSeam::LastShutdown() {
    std::lock_guard<std::mutex> l(m_);
    return lastShutdown_;
}

int RecordingSeam::Shutdowns() {
    std::lock_guard<std::mutex> l(m_);
    return shutdowns_;
}

bool RecordingSeam::WaitFor(const std::function<bool()>& pred, int timeoutMs) { return PumpUntil(pred, timeoutMs); }

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs, int pollMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (pred()) return true;
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return pred();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(pollMs), QS_ALLINPUT);
    }
}

}  // namespace jc::test
