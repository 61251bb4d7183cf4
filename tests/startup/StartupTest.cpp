// The real client executable under Wine: it starts, creates its main window hidden and runs
// its message loop. The service address points at a closed port, so the session's
// connection-failure box comes up while the main window is still hidden; answering it ends
// the program with exit code 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "win/Gbk.h"

namespace {

std::wstring Dir(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

std::wstring ThisDir() {
    wchar_t buf[MAX_PATH];
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return Dir(buf);
}

struct Found {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == f->pid) f->windows.push_back(hwnd);
    return TRUE;
}

std::wstring TextOf(HWND hwnd) {
    wchar_t buf[512];
    int n = GetWindowTextW(hwnd, buf, 512);
    return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t buf[128];
    int n = GetClassNameW(hwnd, buf, 128);
    return std::wstring(buf, n > 0 ? n : 0);
}

TEST(Startup, MainWindowIsCreatedHiddenAndTheLoopRuns) {
    // A private copy of the client with its own deployment settings.
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    std::wstring dir = std::wstring(tmp) + L"jc-startup-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    std::wstring exe = dir + L"\\jichuan.exe";
    ASSERT_TRUE(CopyFileW((ThisDir() + L"\\jichuan.exe").c_str(), exe.c_str(), FALSE));
    const char ini[] =
        "[deployment]\r\nServiceHost=127.0.0.1:1\r\nIpLocationHost=127.0.0.1:1\r\n"
        "SupportContact=123456\r\nUserGroup=654321\r\n";
    HANDLE f = CreateFileW((dir + L"\\client.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, ini, sizeof ini - 1, &written, nullptr);
    CloseHandle(f);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + exe + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi));

    const std::wstring caption = jc::Wide("霁川在线直播v1.0.2  客服QQ：123456 用户群：654321\r\n");
    HWND mainWindow = nullptr, box = nullptr;
    for (int i = 0; i < 300 && !(mainWindow && box); ++i) {
        Found found{pi.dwProcessId, {}};
        EnumWindows(Collect, reinterpret_cast<LPARAM>(&found));
        for (HWND w : found.windows) {
            if (TextOf(w) == caption) mainWindow = w;
            if (ClassOf(w) == L"#32770" && IsWindowVisible(w)) box = w;
        }
        Sleep(50);
    }
    ASSERT_NE(mainWindow, nullptr) << "no window with the main window's caption";
    EXPECT_FALSE(IsWindowVisible(mainWindow));
    RECT r{};
    GetWindowRect(mainWindow, &r);
    EXPECT_EQ(r.right - r.left, 1058);
    EXPECT_EQ(r.bottom - r.top, 751);
    // The UI thread answers messages: its loop runs.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(mainWindow, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);

    // The connection failure's box; answering it ends the program.
    ASSERT_NE(box, nullptr) << "no connection-failure box";
    EXPECT_EQ(TextOf(box), L"信息：");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD waited = WaitForSingleObject(pi.hProcess, 15000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DeleteFileW(exe.c_str());
    DeleteFileW((dir + L"\\client.ini").c_str());
    RemoveDirectoryW(dir.c_str());
}

}  // namespace
