/*
 * Ties the program to one UI thread and carries work to it. Initialize makes the calling thread
 * the UI thread and creates a hidden message-only window; PostToUi queues functions to that
 * window, and they run when RunMessageLoop or ProcessEvents dispatches its messages. EndProgram
 * runs the registered cleanup before leaving, and both crash hooks end in ReportFatalError.
 * Shutdown belongs on the thread that called Initialize, since Windows lets only the creating
 * thread destroy a window.
 */
#include "shell/Toolkit.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <winsock2.h>
#include <process.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

#include "shell/Form.h"
#include "win/Seam.h"

namespace jc {

namespace {

constexpr wchar_t kDispatcherClass[] = L"JcToolkitDispatcher";

HWND g_dispatcher = nullptr;
DWORD g_uiThread = 0;
std::mutex g_handlersMutex;
std::function<void()> g_cleanup;
std::function<bool(int, const std::string&)> g_fatalHandler;
std::atomic<bool> g_cleanupRan{false};
std::atomic<bool> g_ended{false};

LRESULT CALLBACK DispatcherProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // Messages that RunThreadCall does not take as its own get the default handling.
    if (RunThreadCall(msg, wp, lp)) return 0;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

std::atomic<int> g_failingThreadStarts{0};

bool TakeInjectedThreadFailure() {
    int n = g_failingThreadStarts.load();
    // A failed exchange reloads n, so two threads starting at once cannot use up the same failure.
    // With a count of 2, two starts fail and the third goes through.
    while (n > 0 && !g_failingThreadStarts.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
}

unsigned __stdcall ThreadMain(void* routine) {
    // Ownership passes from StartThread to this pointer, which frees the routine when the thread
    // ends.
    std::unique_ptr<std::function<void()>> r(static_cast<std::function<void()>*>(routine));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (*r)();
    CoUninitialize();
    return 0;
}

LONG WINAPI UnhandledFilter(EXCEPTION_POINTERS* info) {
    int code = info && info->ExceptionRecord ? static_cast<int>(info->ExceptionRecord->ExceptionCode) : 0;
    Toolkit::ReportFatalError(code, "程序出现异常");
    // This value ends the process without the system's own error dialog; the handler's answer is
    // not used.
    return EXCEPTION_EXECUTE_HANDLER;
}

void TerminateHandler() {
    std::string text = "程序出现异常";
    // Null when terminate was called without an active exception; the general text then stays, as
    // it does for a thrown object not derived from std::exception.
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            text = ex.what();
        } catch (...) {
        }
    }
    Toolkit::ReportFatalError(0, text);
    ::ExitProcess(3);
}

}  // namespace

void Toolkit::Initialize() {
    // A second call does nothing until Shutdown has cleared the dispatcher.
    if (g_dispatcher) return;
    // The floating-point unit starts in a known state whatever the loader left behind.
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("fninit");
#endif
    g_uiThread = GetCurrentThreadId();
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DispatcherProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kDispatcherClass;
    RegisterClassW(&wc);
    g_dispatcher = CreateWindowExW(0, kDispatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   wc.hInstance, nullptr);
    // Reset so that a toolkit started again after Shutdown can run its cleanup once more.
    g_cleanupRan = false;
    g_ended = false;
    SetUnhandledExceptionFilter(UnhandledFilter);
    std::set_terminate(TerminateHandler);
}

void Toolkit::Shutdown() {
    if (g_dispatcher) DestroyWindow(g_dispatcher);
    g_dispatcher = nullptr;
    g_uiThread = 0;
    WSACleanup();
    OleUninitialize();
}

bool Toolkit::IsInitialized() { return g_dispatcher != nullptr; }
// Without a UI thread, before Initialize and after Shutdown, every thread counts as one.
bool Toolkit::IsUiThread() { return g_uiThread == 0 || GetCurrentThreadId() == g_uiThread; }

HWND Toolkit::Dispatcher() { return g_dispatcher; }

void Toolkit::PostToUi(std::function<void()> fn) {
    // With no window to post to, the function runs at once on the calling thread, before PostToUi
    // returns.
    if (!g_dispatcher) {
        fn();
        return;
    }
    PostToThreadOf(g_dispatcher, std::move(fn));
}

bool Toolkit::StartThread(std::function<void()> routine) {
    // Called from window procedures, which must not throw: every failure is a false result.
    std::unique_ptr<std::function<void()>> heap;
    try {
        heap = std::make_unique<std::function<void()>>(std::move(routine));
    } catch (...) {
        return false;
    }
    uintptr_t thread = 0;
    // An injected failure leaves thread at 0 and so takes the same path as a real one: heap still
    // owns the routine and frees it on return.
    if (!TakeInjectedThreadFailure()) thread = _beginthreadex(nullptr, 0, ThreadMain, heap.get(), 0, nullptr);
    if (!thread) return false;
    heap.release();  // the thread owns it now
    // Closing the handle does not stop the thread; it only means nobody can wait for it through
    // this handle.
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

void Toolkit::FailNextThreadStarts(int count) { g_failingThreadStarts = count; }

int Toolkit::RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (PreTranslateFormMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

void Toolkit::ProcessEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The quit message was removed by the peek, so it is posted again for the outer
            // message loop, which would otherwise keep running.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (PreTranslateFormMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Toolkit::SetCleanup(std::function<void()> cleanup) {
    std::lock_guard<std::mutex> lock(g_handlersMutex);
    g_cleanup = std::move(cleanup);
    g_cleanupRan = false;
}

void Toolkit::EndProgram(int code) {
    // The cleanup runs on the UI thread, once, whichever thread ends the program.
    RunOnUi([] {
        // The flag is set before the cleanup runs, so a cleanup that itself calls EndProgram does
        // not start a second round.
        if (g_cleanupRan.exchange(true)) return;
        std::function<void()> cleanup;
        {
            std::lock_guard<std::mutex> lock(g_handlersMutex);
            // Copied so that the lock is free while the cleanup runs; it may call SetCleanup,
            // which takes the same mutex.
            cleanup = g_cleanup;
        }
        if (cleanup) cleanup();
    });
    g_ended = true;
    CurrentSeam().ExitProcess(code);
    // Reached only when the seam's ExitProcess returns; WM_QUIT then ends the UI thread's message
    // loop.
    if (g_uiThread) PostThreadMessageW(g_uiThread, WM_QUIT, static_cast<WPARAM>(code), 0);
}

bool Toolkit::HasEnded() { return g_ended; }

void Toolkit::SetFatalErrorHandler(std::function<bool(int, const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(g_handlersMutex);
    g_fatalHandler = std::move(handler);
}

bool Toolkit::ReportFatalError(int code, const std::string& text) {
    std::function<bool(int, const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(g_handlersMutex);
        handler = g_fatalHandler;
    }
    // Called outside the lock, so the handler may install another one. Without a handler the
    // result is false.
    return handler ? handler(code, text) : false;
}

int Toolkit::MsgBox(const std::string& text, int style) { return MsgBox(text, style, "信息："); }

int Toolkit::MsgBox(const std::string& text, int style, const std::string& caption) {
    unsigned s = static_cast<unsigned>(style);
    // MB_TOPMOST | MB_ICONERROR, 0x40010, becomes 0x42010; a style that is already system-modal
    // keeps its own modality.
    if (!(s & MB_SYSTEMMODAL)) s |= MB_TASKMODAL;
    // Zero lies outside IDOK to IDNO, so a box that could not be shown and returns 0 comes out as
    // kMbCancel.
    int answer = 0;
    RunOnUi([&] {
        answer = CurrentSeam().ShowMessageBox(nullptr, text, caption.empty() ? "信息：" : caption, s);
    });
    // IDOK (1) ... IDNO (7) become 0 ... 6.
    return answer >= IDOK && answer <= IDNO ? answer - 1 : kMbCancel;
}

}  // namespace jc
