// The Windows side of the installer check (check-installer.sh), run inside the fresh prefix.
//   install_probe.exe check FOLDER    what the installer put in FOLDER, its shortcuts and its
//       Add/Remove Programs entry; client.ini against the client's built-in defaults; then the
//       installed client, pointed at the reference service and started as a viewer would, must
//       show its skinned main window with both category bars drawn.
//   install_probe.exe viewer FOLDER   what the viewer's use leaves: both settings files and the
//       start-up shortcut, made by the client's own routines where the installed client.ini
//       puts them; their paths are printed one a line as "kept PATH" / "made PATH".
// Exit code 0 when all of it holds; otherwise 1 and a line saying what did not.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "settings/SettingsFiles.h"
#include "settings/Deployment.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"
#include "win/Seam.h"

namespace {

using jc::DeploymentSettings;

// The console of the Linux side reads UTF-8.
std::string Utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
    return out;
}

int Fail(const std::string& gbk) {
    std::printf("install_probe: %s\n", Utf8(jc::Wide(gbk)).c_str());
    return 1;
}

// The reference service's listen address: JC_REFSERVICE_HOST, else 127.0.0.1.
std::string RefServiceHost() {
    const char* h = std::getenv("JC_REFSERVICE_HOST");
    return h && *h ? h : "127.0.0.1";
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buf[4096];
    DWORD got = 0;
    bytes.clear();
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
    CloseHandle(f);
    return true;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(f);
    return ok;
}

// Every key of the installed file against the default the client has without it.
std::string DefaultsDiffer(const DeploymentSettings& got) {
    const DeploymentSettings want;
    const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> fields = {
        {"ServiceHost", {got.serviceHost, want.serviceHost}},
        {"IpLocationHost", {got.ipLocationHost, want.ipLocationHost}},
        {"VendorWebServer", {got.vendorWebServer, want.vendorWebServer}},
        {"PartnerWebServer", {got.partnerWebServer, want.partnerWebServer}},
        {"SupportContact", {got.supportContact, want.supportContact}},
        {"UserGroup", {got.userGroup, want.userGroup}},
        {"SettingsFile1", {got.settingsFile1, want.settingsFile1}},
        {"SettingsFile2", {got.settingsFile2, want.settingsFile2}},
        {"StartupShortcut", {got.startupShortcut, want.startupShortcut}},
    };
    std::string out;
    for (const auto& f : fields)
        if (f.second.first != f.second.second)
            out += std::string(" ") + f.first + "=\"" + f.second.first + "\" (default \"" + f.second.second + "\")";
    return out;
}

// The text with the value of each named key replaced, every other line kept as it is.
std::string WithValues(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl + 1 - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        for (const auto& v : values)
            if (line.rfind(v.first + "=", 0) == 0) line = v.first + "=" + v.second + "\r\n";
        out += line;
    }
    return out;
}

std::wstring Folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path)) ? path : L"";
}

std::wstring Lower(std::wstring s) {
    CharLowerBuffW(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// Where a shortcut points, "" when it cannot be read as one.
std::wstring LinkTarget(const std::wstring& link) {
    std::wstring target;
    IShellLinkW* sl = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&sl))))
        return target;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(sl->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // The item list holds the target's names as UTF-16; Wine's path text of a loaded link
        // is 8-bit in the machine's code page, which loses Chinese names under other locales.
        wchar_t path[MAX_PATH] = {};
        PIDLIST_ABSOLUTE items = nullptr;
        if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) && SUCCEEDED(sl->GetIDList(&items)) && items) {
            if (SHGetPathFromIDListW(items, path)) target = path;
            CoTaskMemFree(items);
        }
        file->Release();
    }
    sl->Release();
    return target;
}

std::wstring RegText(HKEY key, const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return L"(missing)";
    return value;
}

// The files, the shortcuts and the Add/Remove Programs entry; "" when all are as they should be.
std::string InstalledWrong(const std::wstring& folder) {
    std::string wrong;
    const std::wstring exe = folder + L"\\jichuan.exe";
    ULONGLONG bytes = 0;
    for (const wchar_t* name : {L"jichuan.exe", L"client.ini", L"uninst.exe"}) {
        WIN32_FILE_ATTRIBUTE_DATA a{};
        if (!GetFileAttributesExW((folder + L"\\" + name).c_str(), GetFileExInfoStandard, &a))
            wrong += " no " + jc::Gbk(name) + ";";
        bytes += (static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    }
    // The icon Add/Remove Programs names is there.
    if (HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        if (!FindResourceW(m, MAKEINTRESOURCEW(129), RT_GROUP_ICON)) wrong += " no icon 129 in jichuan.exe;";
        FreeLibrary(m);
    }
    const std::wstring product = jc::Wide("霁川在线直播");
    const std::vector<std::pair<std::wstring, std::wstring>> links = {
        {Folder(CSIDL_COMMON_PROGRAMS) + L"\\" + product + L"\\" + product + L".lnk", exe},
        {Folder(CSIDL_COMMON_PROGRAMS) + L"\\" + product + L"\\" + jc::Wide("卸载") + product + L".lnk",
         folder + L"\\uninst.exe"},
        {Folder(CSIDL_COMMON_DESKTOPDIRECTORY) + L"\\" + product + L".lnk", exe},
    };
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const auto& l : links) {
        const std::wstring target = LinkTarget(l.first);
        if (Lower(target) != Lower(l.second))
            wrong += " shortcut " + jc::Gbk(l.first) + " points at \"" + jc::Gbk(target) + "\";";
    }
    HKEY key = nullptr;
    const std::wstring path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return wrong + " no Add/Remove Programs entry";
    const std::vector<std::pair<const wchar_t*, std::wstring>> values = {
        {L"DisplayName", product},
        {L"DisplayVersion", L"1.0.2"},
        {L"Publisher", L"Jichuan"},
        {L"DisplayIcon", exe + L",-129"},
        {L"InstallLocation", folder},
        {L"UninstallString", L"\"" + folder + L"\\uninst.exe\""},
        {L"QuietUninstallString", L"\"" + folder + L"\\uninst.exe\" /S"},
    };
    for (const auto& v : values) {
        const std::wstring got = RegText(key, v.first);
        if (got != v.second) wrong += " " + jc::Gbk(v.first) + "=\"" + jc::Gbk(got) + "\";";
    }
    DWORD kb = 0, size = sizeof kb, type = 0;
    RegQueryValueExW(key, L"EstimatedSize", nullptr, &type, reinterpret_cast<BYTE*>(&kb), &size);
    RegCloseKey(key);
    // The size in KiB of what was installed (each file rounded up).
    if (type != REG_DWORD || kb < bytes / 1024 || kb > bytes / 1024 + 3)
        wrong += " EstimatedSize=" + std::to_string(kb) + " for " + std::to_string(bytes) + " bytes;";
    return wrong;
}

// The viewer's traces, made as the client makes them: the settings window's two files and
// the start-up shortcut it creates when asked to start with Windows.
int LeaveViewerFiles(const std::wstring& folder) {
    std::string text;
    if (!ReadWhole(folder + L"\\client.ini", text)) return Fail("no client.ini beside the installed client");
    jc::SetDeployment(jc::ParseDeployment(text));
    const jc::DeploymentSettings& d = jc::Deployment();
    if (!jc::WriteSettingsFile(d.settingsFile1, "最全1顶置") || !jc::WriteSettingsFile(d.settingsFile2, "C:\\skin.png"))
        return Fail("the settings files could not be written");
    const std::string link = jc::StartupShortcutLocation(d.startupShortcut);
    if (link.empty() || !jc::Seam().CreateShortcut(link, jc::Gbk(folder) + "\\jichuan.exe"))
        return Fail("the start-up shortcut could not be made");
    for (const std::string& f : {d.settingsFile1, d.settingsFile2})
        std::printf("kept %s\n", Utf8(jc::Wide(jc::SettingsFileLocation(f))).c_str());
    std::printf("made %s\n", Utf8(jc::Wide(link)).c_str());
    return 0;
}

struct Found {
    DWORD pid;
    HWND main = nullptr;
    HWND box = nullptr;
};

BOOL CALLBACK Look(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != f->pid || !IsWindowVisible(w)) return TRUE;
    wchar_t text[256] = {}, cls[16] = {};
    GetWindowTextW(w, text, 256);
    GetClassNameW(w, cls, 16);
    if (std::wstring(cls) == L"#32770") f->box = w;
    if (std::wstring(text).rfind(jc::Wide("霁川在线直播v1.0.2  客服QQ："), 0) == 0) f->main = w;
    return TRUE;
}

std::string BoxText(HWND box) {
    std::string all;
    wchar_t text[512] = {};
    GetWindowTextW(box, text, 512);
    all = "\"" + jc::Gbk(text) + "\":";
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        GetWindowTextW(c, text, 512);
        if (*text) all += " \"" + jc::Gbk(text) + "\"";
    }
    return all;
}

size_t CaptionColours(HWND main) {
    RECT r{};
    GetWindowRect(main, &r);
    HDC screen = GetDC(nullptr);
    std::set<COLORREF> seen;
    for (int x = r.left + 10; x < r.right - 10; x += 7)
        for (int y = r.top + 2; y < r.top + 30; y += 3) seen.insert(GetPixel(screen, x, y));
    ReleaseDC(nullptr, screen);
    return seen.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return Fail("usage: install_probe check|viewer FOLDER");
    const std::wstring mode = argv[1], folder = argv[2];
    if (mode == L"viewer") return LeaveViewerFiles(folder);
    const std::wstring exe = folder + L"\\jichuan.exe", ini = folder + L"\\client.ini";
    if (const std::string w = InstalledWrong(folder); !w.empty()) return Fail("installed wrongly:" + w);

    std::string text;
    if (!ReadWhole(ini, text)) return Fail("no client.ini beside the installed client");
    if (const std::string d = DefaultsDiffer(jc::ParseDeployment(text)); !d.empty())
        return Fail("the installed client.ini is not the client's defaults:" + d);

    jc::test::RefServiceControl ref;
    if (!ref.Ping() || !ref.Reset(false) || !ref.SetVerdictCurrent("是"))
        return Fail("reference service: " + ref.LastError());
    const std::string host = RefServiceHost();
    const std::string web = "http://" + host + ":" + std::to_string(ref.Ports().http);
    // The deployment's own edit of the file: where its services are.
    text = WithValues(text, {{"ServiceHost", host},
                             {"IpLocationHost", host + ":" + std::to_string(ref.Ports().http)},
                             {"VendorWebServer", web},
                             {"PartnerWebServer", web}});
    if (!WriteWhole(ini, text)) return Fail("cannot write the installed client.ini");

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return Fail("the installed client did not start (error " + std::to_string(GetLastError()) + ")");

    Found f{pi.dwProcessId};
    auto ended = [&] { return WaitForSingleObject(pi.hProcess, 0) != WAIT_TIMEOUT; };
    auto stop = [&](int code) {
        if (!ended()) TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        return code;
    };
    // Under emulation a start takes tens of seconds; a box or the end of the process stops the wait.
    jc::test::PumpUntil([&] {
        f.main = f.box = nullptr;
        EnumWindows(Look, reinterpret_cast<LPARAM>(&f));
        return f.main || f.box || ended();
    }, 120000);
    if (f.box) return stop(Fail("the installed client showed a box " + BoxText(f.box)));
    if (!f.main) return stop(Fail(ended() ? "the installed client ended at start" : "no main window within 120 s"));

    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const bool region = jc::test::PumpUntil([&] { return GetWindowRgn(f.main, rgn) != ERROR; }, 20000);
    const bool rounded = region && !PtInRegion(rgn, 0, 0) && PtInRegion(rgn, 529, 375);
    DeleteObject(rgn);
    if (!rounded) return stop(Fail("the main window has not the skin's rounded region"));
    SetWindowPos(f.main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    size_t colours = 0;
    const bool drawn = jc::test::PumpUntil([&] {
        colours = CaptionColours(f.main);
        return jc::test::AllCategoryButtonsDrawn(f.main) && colours > 20;
    }, 120000);
    if (!drawn)
        return stop(Fail("the skin or the category bars were not drawn (caption strip: " + std::to_string(colours) +
                         " colours)"));
    wchar_t caption[256] = {};
    GetWindowTextW(f.main, caption, 256);
    std::printf("install_probe: the installed client shows its skinned main window \"%s\" with both bars drawn "
                "(caption strip %u colours)\n",
                Utf8(caption).c_str(), static_cast<unsigned>(colours));
    return stop(0);
}
