/*
 * Runs the real client as a separate process for the end-to-end tests and observes it from
 * outside. Each run gets its own temporary folder holding a copy of the executable, its settings
 * and the folder its test seam writes to. What the client did is then learnt from three places:
 * the process handle, the seam's log, which is parsed afresh at each reading, and the windows on
 * the desktop. Start must succeed before the other calls mean anything, and the destructor reads
 * the log one last time, ends the process and removes the folder, in that order.
 */
#include "e2e/ClientRun.h"

#include <winsock2.h>

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <string>

#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc::test {

namespace {

// Raised once for each ClientRun, so several runs in one test process never share a folder.
std::atomic<int> g_runNumber{0};

// The kinds of record the client's file seam writes, with their numbers of fields.
const std::map<std::string, size_t> kRecordFields = {{"start", 2}, {"box", 5},      {"url", 2},     {"exit", 2},
                                                     {"shutdown", 3}, {"program", 2}, {"shortcut", 3}, {"unscripted", 3}};

// CREATE_ALWAYS empties a file that is already there, and a write that stores fewer bytes than
// asked counts as a failure.
bool WriteText(const std::wstring& path, const std::string& text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
    CloseHandle(f);
    return ok;
}

// Full sharing lets the client keep its log open and go on writing while it is read here. A
// successful read of 0 bytes is the end of the file; a failed read returns false, and text may
// then hold the part read so far.
bool ReadText(const std::wstring& path, std::string& text) {
    text.clear();
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buf[4096];
    DWORD got = 0;
    BOOL ok;
    while ((ok = ReadFile(f, buf, sizeof buf, &got, nullptr)) && got) text.append(buf, got);
    CloseHandle(f);
    return ok != FALSE;
}

// Works in one pass, so an escaped backslash never joins the letter after it: the characters \\n
// become a backslash and an n, while \n becomes a line feed. A lone backslash at the very end is
// kept as it is.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// Goes depth first, because RemoveDirectoryW removes only an empty folder. Failures are ignored: a
// file still in use stays behind, and the folders above it with it.
void RemoveFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Following these two entries would recurse into the same folder or climb to its
            // parent.
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolder(path);
            else DeleteFileW(path.c_str());
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(folder.c_str());
}

// Carries the wanted process id into the EnumWindows callback and the matching windows back out.
struct WindowsOf {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindow(HWND w, LPARAM lp) {
    auto* c = reinterpret_cast<WindowsOf*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == c->pid) c->found.push_back(w);
    return TRUE;
}

// #32770 is the system's window class for dialogs, message boxes included.
BOOL CALLBACK CollectVisibleBox(HWND w, LPARAM lp) {
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (IsWindowVisible(w) && std::wstring(cls) == L"#32770") reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    return TRUE;
}

// A child without text adds an empty string, so the list has one entry for each child window.
BOOL CALLBACK CollectChildText(HWND w, LPARAM lp) {
    wchar_t text[512] = {};
    GetWindowTextW(w, text, 512);
    reinterpret_cast<std::vector<std::wstring>*>(lp)->push_back(text);
    return TRUE;
}

}  // namespace

// The client is expected beside the test program. The cut keeps the last separator, so only the
// file name is replaced.
std::wstring ClientExecutable() {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L"\\/") + 1) + L"jichuan.exe";
}

// Only makes up the names; Start creates the folders. The second run of process 4120 gets
// jc-e2e-4120-2. GetTempPathW ends its path with a backslash, so none is added.
ClientRun::ClientRun() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"jc-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(++g_runNumber);
    seamFolder_ = folder_ + L"\\seam";
}

// Expects the whole log each time and reports only what is new. With 1 already reported and 3 now
// in the log, the first is passed over, the other two fail the test and the count becomes 3.
void ClientRun::ReportUnscripted(const std::vector<SeamRecord>& records) {
    size_t n = 0;
    for (const auto& r : records) {
        if (r.fields[0] != "unscripted") continue;
        if (n++ >= unscriptedReported_)
            ADD_FAILURE() << "the client asked a choice the test did not script an answer for: \"" << r.fields[1]
                          << "\" \"" << r.fields[2] << "\"";
    }
    // The maximum keeps a shorter list, such as the empty one after a failed read, from lowering
    // the count and reporting old choices again.
    unscriptedReported_ = std::max(unscriptedReported_, n);
}

ClientRun::~ClientRun() {
    // A test that never reads the log still fails on a choice it left to the seam's default.
    if (pi_.hProcess) {
        std::vector<SeamRecord> records;
        std::string why;
        if (ReadRecords(records, why)) ReportUnscripted(records);
    }
    if (pi_.hProcess) {
        // A client still running is ended and waited for, because Windows will not delete the
        // executable of a live process and the folder could not be removed.
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi_.hProcess, 99);
            WaitForSingleObject(pi_.hProcess, 5000);
        }
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
    }
    RemoveFolder(folder_);
}

// Stops with false at the first step that fails; whatever was created by then is left for the
// destructor to remove.
bool ClientRun::Start(const ClientSettings& settings, const std::vector<std::string>& answers) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW(seamFolder_.c_str(), nullptr);
    std::wstring exe = folder_ + L"\\jichuan.exe";
    if (!CopyFileW(ClientExecutable().c_str(), exe.c_str(), FALSE)) return false;
    std::string folder = Gbk(folder_);
    std::string web = "http://" + settings.serviceHost + ":" + std::to_string(settings.httpPort);
    std::string ini = "[deployment]\r\nServiceHost=" + settings.serviceHost + "\r\nIpLocationHost=" +
                      settings.serviceHost + ":" + std::to_string(settings.httpPort) + "\r\nVendorWebServer=" + web +
                      "\r\nPartnerWebServer=" + web + "\r\nSettingsFile1=" + folder + "\\peizhi.ini\r\nSettingsFile2=" +
                      folder + "\\peizhi1.ini\r\nStartupShortcut=" + folder + "\\startup.lnk\r\n";
    if (!WriteText(folder_ + L"\\client.ini", ini)) return false;
    // One answer to a line. With no answers the file is still written, but empty.
    std::string words;
    for (const auto& a : answers) words += a + "\r\n";
    if (!WriteText(seamFolder_ + L"\\answers.txt", words)) return false;

    // The child inherits this process's environment, so the variable must be set before
    // CreateProcessW. It is cleared straight after, even when the launch fails, so that no later
    // child process picks it up.
    SetEnvironmentVariableW(L"JC_TEST_SEAM", seamFolder_.c_str());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // Quoted because the temporary path may contain spaces, and held in a string of its own
    // because CreateProcessW may write into the command line buffer.
    std::wstring cmd = L"\"" + exe + L"\"";
    // Taken before the launch, so the measured time includes the creation of the process.
    QueryPerformanceCounter(&startedAt_);
    BOOL ok = CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &si, &pi_);
    SetEnvironmentVariableW(L"JC_TEST_SEAM", nullptr);
    if (!ok) return false;
    pid_ = pi_.dwProcessId;
    return true;
}

// Notices are recognised by their outer size alone, 300 x 203 pixels; a change to the client's
// layout has to be followed here.
std::vector<HWND> ClientRun::NoticeWindows() {
    std::vector<HWND> found;
    for (HWND w : Windows()) {
        RECT r;
        if (IsWindowVisible(w) && GetWindowRect(w, &r) && r.right - r.left == 300 && r.bottom - r.top == 203)
            found.push_back(w);
    }
    return found;
}

double ClientRun::SecondsSinceStart() const {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - startedAt_.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A zero timeout only asks: WAIT_TIMEOUT means the process has not ended. A client that was never
// started counts as not running.
bool ClientRun::Running() { return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

// Returns -1 both for a client that was never started and for one that has not ended in time; it
// does not end the client itself.
int ClientRun::WaitExit(int timeoutMs) {
    if (!pi_.hProcess) return -1;
    bool ended = PumpUntil([&] { return !Running(); }, timeoutMs);
    if (!ended) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return static_cast<int>(code);
}

// Reads the whole log from its beginning and adds no test failure itself, so it can be polled. On
// false, why tells the reason and out may hold the records parsed before the bad line.
bool ClientRun::ReadRecords(std::vector<SeamRecord>& out, std::string& why) {
    out.clear();
    // Asked first: a client that had ended before the reading left its log complete.
    const bool ended = !Running();
    std::string text;
    if (!ReadText(seamFolder_ + L"\\seam.log", text)) {
        why = "the client wrote no effect log (seam.log): it never started, or never installed its seam";
        return false;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // The unfinished tail is left out for now; a later reading takes the line once its
            // line feed is there. From an ended client nothing more can come, so there it is an
            // error.
            if (!ended) break;  // a line still being written
            why = "seam.log ends in an unfinished line: \"" + text.substr(start, 200) + "\"";
            return false;
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        SeamRecord r;
        size_t from = 0;
        // Splits at the real tabs first and unescapes each field afterwards, so a tab inside a
        // text, written as \t, doesn't split its field. An empty line gives one empty field and is
        // refused below as an unknown kind.
        for (;;) {
            size_t tab = line.find('\t', from);
            r.fields.push_back(Unescape(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from)));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        // The count includes the kind itself: a box line needs exactly 5 fields. Callers rely on
        // this when they index fields without checking.
        auto known = kRecordFields.find(r.fields[0]);
        if (known == kRecordFields.end() || known->second != r.fields.size()) {
            why = "seam.log holds a line that is no record: \"" + line.substr(0, 200) + "\"";
            return false;
        }
        out.push_back(r);
    }
    // A log that is still empty fails here too, which keeps Records polling while the client
    // starts.
    if (out.empty() || out[0].fields[0] != "start") {
        why = "seam.log does not begin with the seam's start record";
        return false;
    }
    return true;
}

std::vector<SeamRecord> ClientRun::Records() {
    std::vector<SeamRecord> out;
    std::string why;
    // The seam starts with the process: give a client that was only just started the time to
    // get there, then an absent or unreadable log fails the test instead of reading as "nothing".
    bool read = false;
    PumpUntil([&] { return (read = ReadRecords(out, why)) || !Running(); }, 15000);
    // The client may write its last records and end between the failed reading and the Running
    // check, so the log is read once more before the test fails.
    if (!read && !ReadRecords(out, why)) {
        ADD_FAILURE() << why;
        out.clear();
    }
    ReportUnscripted(out);
    return out;
}

std::vector<SeamRecord> ClientRun::Records(const std::string& kind) {
    std::vector<SeamRecord> out;
    for (auto& r : Records())
        if (!r.fields.empty() && r.fields[0] == kind) out.push_back(r);
    return out;
}

// Polls quietly, since a missing log is normal early on. Once the record is there, the closing
// Records call also reports unscripted choices; after a timeout it is not reached.
bool ClientRun::WaitRecord(const std::string& kind, int timeoutMs) {
    std::vector<SeamRecord> records;
    std::string why;
    return PumpUntil([&] {
        if (!ReadRecords(records, why)) return false;
        for (const auto& r : records)
            if (r.fields[0] == kind) return true;
        return false;
    }, timeoutMs) && !Records(kind).empty();
}

::testing::AssertionResult ClientRun::NoBoxShown() {
    std::vector<SeamRecord> boxes = Records("box");
    if (!boxes.empty())
        return ::testing::AssertionFailure() << boxes.size() << " box(es) on record, the first \""
                                             << boxes[0].fields[3] << "\"";
    // A box the client showed past its seam is on the screen, not in the log.
    std::vector<HWND> shown;
    EnumWindows(CollectVisibleBox, reinterpret_cast<LPARAM>(&shown));
    if (!shown.empty()) {
        wchar_t text[256] = {};
        GetWindowTextW(shown[0], text, 256);
        return ::testing::AssertionFailure() << "a message box is on the screen, captioned \"" << Gbk(text) << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Top-level windows only, hidden ones included, so callers check visibility themselves. Each call
// looks afresh.
std::vector<HWND> ClientRun::Windows() {
    WindowsOf ctx{pid_, {}};
    EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// Compares only the start of the caption, as other text may follow it. The window may still be
// hidden.
HWND ClientRun::MainWindow() {
    const std::wstring head = Wide("霁川在线直播v1.0.2  客服QQ：");
    for (HWND w : Windows()) {
        wchar_t caption[512] = {};
        GetWindowTextW(w, caption, 512);
        if (std::wstring(caption).rfind(head, 0) == 0) return w;
    }
    return nullptr;
}

// EnumChildWindows also descends into children of children, so texts at every depth are listed.
std::vector<std::wstring> ClientRun::ChildTexts(HWND window) {
    std::vector<std::wstring> texts;
    EnumChildWindows(window, CollectChildText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

HWND ClientRun::WaitMainWindowShown(int timeoutMs) {
    HWND main = nullptr;
    PumpUntil([&] {
        main = MainWindow();
        return main && IsWindowVisible(main);
    }, timeoutMs);
    // After a timeout main may hold a window that exists but is still hidden; that counts as not
    // shown.
    return main && IsWindowVisible(main) ? main : nullptr;
}

// The caption must match in full. The buffer holds 63 characters, so a longer caption is never
// found.
HWND ClientRun::VisibleWindowCaptioned(const std::wstring& caption) {
    for (HWND w : Windows()) {
        wchar_t text[64] = {};
        GetWindowTextW(w, text, 64);
        if (IsWindowVisible(w) && caption == text) return w;
    }
    return nullptr;
}

// Returns null when the bars stay undrawn, the click fails or the window doesn't come in time. The
// last adds no failure here, so the caller must check the result.
HWND ClientRun::ClickForWindow(HWND main, POINT p, const std::wstring& caption, int timeoutMs) {
    // A bar not yet filled ignores the click: wait until every button shows its picture, then
    // one click must do it - a second one would hide a click the bar lost.
    if (!PumpUntil([&] { return AllCategoryButtonsDrawn(main); }, 30000)) {
        ADD_FAILURE() << "the category bars were not drawn";
        return nullptr;
    }
    if (!ClickAt(p)) return nullptr;
    HWND shown = nullptr;
    PumpUntil([&] { return (shown = VisibleWindowCaptioned(caption)) != nullptr; }, timeoutMs);
    // The pointer rests on the button it clicked, so the button's tooltip comes up a moment
    // later wherever that is, perhaps over the new window, and swallows the next click there.
    // A viewer moves on to the new window; the test moves the pointer off and waits until no
    // tooltip of the client shows.
    MovePointer({0, 0});
    if (!PumpUntil([&] {
            for (HWND w : Windows()) {
                wchar_t cls[32] = {};
                GetClassNameW(w, cls, 32);
                if (IsWindowVisible(w) && lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0) return false;
            }
            return true;
        }, 10000))
        ADD_FAILURE() << "the clicked button's tooltip stays on the screen with the pointer gone";
    return shown;
}

ClientSettings RefServiceClientSettings(int httpPort) {
    ClientSettings s;
    s.serviceHost = RefServiceHost();
    s.httpPort = httpPort;
    return s;
}

// Whether a connection to host:port is refused (nothing listens there).
bool ConnectionRefused(const std::string& host, int port) {
    WSADATA data;
    // Winsock counts its startups, so each successful one is paired with the WSACleanup below and
    // other users in the process are not disturbed.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    // inet_addr takes a dotted numeric address only; a host name is not looked up.
    to.sin_addr.s_addr = inet_addr(host.c_str());
    // Only an active refusal counts: a timeout or an unreachable host gives false. The error code
    // is read right after connect, before closesocket can change it.
    const bool refused = s != INVALID_SOCKET && connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == SOCKET_ERROR &&
                         WSAGetLastError() == WSAECONNREFUSED;
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
    return refused;
}

}  // namespace jc::test
