#include "win/WindowThread.h"

#include <memory>

namespace jc {

namespace {

// wparam of a call: whether the caller waits (the call is its own) or the call was posted (the
// receiving thread owns and deletes it). Anything else under the message is not ours.
constexpr WPARAM kSentCall = 0x4A435331;    // "JCS1"
constexpr WPARAM kPostedCall = 0x4A435031;  // "JCP1"
}  // namespace

bool OnThreadOf(HWND window) { return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }

UINT ThreadCallMessage() {
    static const UINT message = RegisterWindowMessageW(L"JcThreadCall");
    return message;
}

bool RunThreadCall(UINT msg, WPARAM wparam, LPARAM lparam) noexcept {
    if (msg != ThreadCallMessage() || !lparam) return false;
    if (wparam == kSentCall) {
        try {
            (*reinterpret_cast<const std::function<void()>*>(lparam))();
        } catch (...) {
        }
        return true;
    }
    if (wparam == kPostedCall) {
        std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lparam));
        try {
            (*call)();
        } catch (...) {
        }
        return true;
    }
    return false;
}

bool RunOnThreadOf(HWND window, const std::function<void()>& call) {
    if (!window || !GetWindowThreadProcessId(window, nullptr)) return false;
    if (OnThreadOf(window)) {
        call();
        return true;
    }
    // Marked when it ends: a window whose procedure does not take calls answers 0 and leaves it
    // unmarked, as does a call that threw.
    bool ran = false;
    const std::function<void()> marked = [&] {
        call();
        ran = true;
    };
    SendMessageW(window, ThreadCallMessage(), kSentCall, reinterpret_cast<LPARAM>(&marked));
    return ran;
}

bool PostToThreadOf(HWND window, std::function<void()> call) {
    if (!window) return false;
    auto heap = std::make_unique<std::function<void()>>(std::move(call));
    if (!PostMessageW(window, ThreadCallMessage(), kPostedCall, reinterpret_cast<LPARAM>(heap.get()))) return false;
    heap.release();  // the receiving procedure deletes it
    return true;
}

}  // namespace jc
