// Running code on the thread that owns a window. A window's state belongs to its thread; a
// worker that needs it sends that thread a call and, when it waits, gets the result back.
// The window's procedure hands the call message to RunThreadCall: the toolkit's dispatcher
// window and the image button bar's host do.
#pragma once
#include <windows.h>

#include <functional>
#include <type_traits>
#include <utility>

namespace jc {

bool OnThreadOf(HWND window);

// The registered message a call travels in (wparam says sent or posted, lparam is the call).
UINT ThreadCallMessage();

// For a window procedure: runs the call msg carries and returns true, or false when msg is no
// call. A call that throws is abandoned there: the exception cannot cross to the caller's thread.
bool RunThreadCall(UINT msg, WPARAM wparam, LPARAM lparam) noexcept;

// Runs call on the thread that owns window and waits for it; at once when that is this thread
// (an exception then reaches the caller). False when the call did not run to its end: the
// window is gone, or its procedure does not take calls (any more).
bool RunOnThreadOf(HWND window, const std::function<void()>& call);

// Queues call for the thread that owns window and returns at once. False (call dropped) when
// the window is gone.
bool PostToThreadOf(HWND window, std::function<void()> call);

// RunOnThreadOf for a call with a result: the call's result, or a default one when it did not run.
template <class F>
auto CallOnThreadOf(HWND window, F&& call) -> decltype(call()) {
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
        RunOnThreadOf(window, std::forward<F>(call));
    } else {
        Result result{};
        RunOnThreadOf(window, [&] { result = call(); });
        return result;
    }
}

}  // namespace jc
