/*
 * Carries out the effects behind the seam with real Windows calls, turning GBK arguments into
 * UTF-16 on the way. Callers reach it through one process-wide pointer, which starts at a static
 * platform object and can be swapped at run time.
 */
#include "win/Seam.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>

#include "win/Gbk.h"

namespace jc {

namespace {
Seam g_platformSeam;
std::atomic<Seam*> g_seam{&g_platformSeam};
}  // namespace

Seam& CurrentSeam() { return *g_seam.load(); }
// Stores the bare pointer without taking ownership, so an installed seam must outlive its use.
void SetSeam(Seam* seam) { g_seam.store(seam ? seam : &g_platformSeam); }

int Seam::ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned style) {
    return MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), style);
}

void Seam::ExitProcess(int code) { ::ExitProcess(static_cast<UINT>(code)); }

bool Seam::OpenUrl(const std::string& url) {
    auto r = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr,
                                                     SW_SHOWNORMAL));
    // ShellExecuteW returns a number, not a real handle: values up to 32 are error codes.
    return r > 32;
}

bool Seam::ShutdownSystem(int mode, bool forced) {
    HANDLE token = nullptr;
    // Shutting down needs a privilege that is normally present in the token but disabled. A failed
    // step here does not end the method; ExitWindowsEx still gives the answer.
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES tp{};
        if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &tp.Privileges[0].Luid)) {
            tp.PrivilegeCount = 1;
            tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
        }
        CloseHandle(token);
    }
    UINT flags = mode == 1 ? EWX_POWEROFF : EWX_SHUTDOWN;
    if (forced) flags |= EWX_FORCE;
    // True means the shutdown has been started, not that it has finished.
    return ExitWindowsEx(flags, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED) != 0;
}

bool Seam::RunProgram(const std::string& commandLine, bool wait, int showMode) {
    // CreateProcessW may write into the command line, so it needs a modifiable buffer of our own.
    // With no application name given, the program is taken from the first part of this text.
    std::wstring cmd = Wide(commandLine);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(showMode);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    // Waits without a time limit, and the program's exit code is not reported: true only says that
    // it started.
    if (wait) WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool Seam::CreateShortcut(const std::string& linkPath, const std::string& target) {
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        link->SetPath(Wide(target).c_str());
        link->SetShowCmd(SW_SHOWNORMAL);
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            ok = SUCCEEDED(file->Save(Wide(linkPath).c_str(), TRUE));
            file->Release();
        }
        link->Release();
    }
    // Each successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize. It fails
    // when the thread already uses another threading model; COM still works then, but that
    // initialisation is not ours to undo.
    if (SUCCEEDED(init)) CoUninitialize();
    return ok;
}

LocalTime Seam::Now() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

}  // namespace jc
