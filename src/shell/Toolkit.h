// The form toolkit's core: the UI thread and its dispatcher, thread start, the message loop,
// end program with its cleanup, the fatal-error handler, process events and the message box.
// Forms and controls are in Form.h; the remaining system operations in SystemOps.h.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "win/WindowThread.h"

namespace jc {

// Message-box results count from 0.
enum MsgBoxResult { kMbOk = 0, kMbCancel, kMbAbort, kMbRetry, kMbIgnore, kMbYes, kMbNo };

class Toolkit {
public:
    // Called once on the thread that becomes the UI thread: resets the FPU, starts COM,
    // Winsock and the common controls, and creates the hidden dispatcher window.
    static void Initialize();
    // Undoes Initialize (tests only; the program ends through EndProgram).
    static void Shutdown();
    static bool IsInitialized();
    static bool IsUiThread();

    // Runs fn on the UI thread and waits for it; runs it at once when already there, or while
    // there is no UI thread yet. Gives back fn's result.
    template <class F>
    static auto RunOnUi(F&& fn) -> decltype(fn()) {
        if (const HWND dispatcher = Dispatcher()) return CallOnThreadOf(dispatcher, std::forward<F>(fn));
        return fn();
    }
    // Queues fn for the UI thread and returns at once.
    static void PostToUi(std::function<void()> fn);
    // The hidden window whose thread is the UI thread; null before Initialize.
    static HWND Dispatcher();
    // Runs routine on a new thread; nothing is kept to wait for it. False when no thread
    // could be started (the routine is not run): the caller reports the failure of its action.
    static bool StartThread(std::function<void()> routine);
    // Tests: the next count thread starts fail as they do when the system has no thread to give.
    static void FailNextThreadStarts(int count);

    // Runs the message loop until the program ends; returns 0.
    static int RunMessageLoop();
    // Handles the messages waiting for the calling thread, then returns.
    static void ProcessEvents();

    static void SetCleanup(std::function<void()> cleanup);
    // Runs the cleanup (once per process), then ends the process through the seam. When the
    // seam returns (tests), the UI thread's message loop is asked to quit.
    static void EndProgram(int code = 0);
    static bool HasEnded();

    // handler(code, text) is called on an unrecoverable run-time error.
    static void SetFatalErrorHandler(std::function<bool(int, const std::string&)> handler);
    static bool ReportFatalError(int code, const std::string& text);

    // Message box from any thread (shown from the UI thread). No caption gives "信息：";
    // task-modal unless system-modal is asked; no owner window. Result from 0 (MsgBoxResult).
    static int MsgBox(const std::string& text, int style = 0);
    static int MsgBox(const std::string& text, int style, const std::string& caption);
};

}  // namespace jc
