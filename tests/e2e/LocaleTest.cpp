// The client's texts do not follow the machine's locale: started under an English locale with
// the C character set (LANG=en_US.UTF-8, LC_ALL=C) the real client shows the same window
// titles, captions and box texts as under the Chinese locale, all read back from its windows:
// the main window's caption, the announcement window, the settings window, and the real
// message box of a lost connection. The texts of each run are printed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ClientRun.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace jc {
namespace {

using test::ClientRun;

struct LocaleCase {
    const char* name;
    const wchar_t* lang;
    const wchar_t* lcAll;
    const char* oemCodePage;  // what a console program started under it reports
};

const LocaleCase kChinese{"chinese", L"zh_CN.UTF-8", L"zh_CN.UTF-8", "936"};
const LocaleCase kEnglishC{"english_c", L"en_US.UTF-8", L"C", "437"};

// Sets LANG and LC_ALL for the processes this one starts while it lives: Wine builds a child's
// Unix environment, and from it the child's locale, out of the Windows environment it inherits.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const LocaleCase& c) {
        for (const wchar_t* name : {L"LANG", L"LC_ALL"}) {
            wchar_t old[256] = {};
            const DWORD n = GetEnvironmentVariableW(name, old, 256);
            saved_.push_back({name, n ? std::wstring(old) : std::wstring(), n != 0});
        }
        SetEnvironmentVariableW(L"LANG", c.lang);
        SetEnvironmentVariableW(L"LC_ALL", c.lcAll);
    }
    ~LocaleEnvironment() {
        for (const auto& s : saved_) SetEnvironmentVariableW(s.name, s.had ? s.value.c_str() : nullptr);
    }

private:
    struct Saved {
        const wchar_t* name;
        std::wstring value;
        bool had;
    };
    std::vector<Saved> saved_;
};

// The output of a console command started as the client is (same environment).
std::string ConsoleOutput(std::wstring command) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &sa, 0)) return {};
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = write;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    const BOOL ok = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                   &si, &pi);
    CloseHandle(write);
    std::string out;
    if (ok) {
        char buf[256];
        DWORD got = 0;
        while (ReadFile(read, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
        WaitForSingleObject(pi.hProcess, 30000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(read);
    return out;
}

std::string Utf8(const std::wstring& w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring TextOf(HWND w) {
    wchar_t text[512] = {};
    GetWindowTextW(w, text, 512);
    return text;
}

// "where: text" for a window's title and each of its children's texts, in the children's order.
void AddWindowTexts(std::vector<std::wstring>& out, const wchar_t* where, HWND w) {
    out.push_back(std::wstring(where) + L" title: " + TextOf(w));
    for (const std::wstring& t : ClientRun::ChildTexts(w))
        if (!t.empty()) out.push_back(std::wstring(where) + L": " + t);
}

HWND NoticeWindow(ClientRun& run) {
    for (HWND w : run.Windows()) {
        RECT r;
        if (IsWindowVisible(w) && GetWindowRect(w, &r) && r.right - r.left == 300 && r.bottom - r.top == 203) return w;
    }
    return nullptr;
}

HWND VisibleBox(ClientRun& run) {
    for (HWND w : run.Windows()) {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        if (IsWindowVisible(w) && std::wstring(cls) == L"#32770") return w;
    }
    return nullptr;
}

// One run of the client under the locale; the texts read back, in the order they were met.
std::vector<std::wstring> TextsUnder(const LocaleCase& c) {
    std::vector<std::wstring> texts;
    LocaleEnvironment env(c);
    // The positive sign that the locale reaches a program started from here.
    const std::string chcp = ConsoleOutput(L"cmd.exe /c chcp");
    EXPECT_NE(chcp.find(c.oemCodePage), std::string::npos) << c.name << ": chcp says \"" << chcp << "\"";

    test::RefServiceControl ref;
    EXPECT_TRUE(ref.Ping() && ref.Reset(false) && ref.SetVerdictCurrent("否")) << ref.LastError();
    ClientRun run;
    // The first box is shown for real, so that its texts are the box's own.
    EXPECT_TRUE(run.Start(test::RefServiceClientSettings(ref.Ports().http), {"show"}));
    HWND main = run.WaitMainWindowShown(60000);
    if (!main) {
        ADD_FAILURE() << c.name << ": no main window";
        return texts;
    }
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    texts.push_back(L"main title: " + TextOf(main));

    EXPECT_EQ(ref.Push("停播通知", "今晚十点起维护一小时。", "http://n.example.com/notice"), 1);
    HWND notice = nullptr;
    EXPECT_TRUE(test::PumpUntil([&] { return (notice = NoticeWindow(run)) != nullptr; }, 20000)) << c.name;
    if (notice) AddWindowTexts(texts, L"announcement", notice);

    // "系统设置" is bar 2's fifth button.
    HWND settings = run.ClickForWindow(main, test::CategoryButtonCentre(main, 2, 5), L"系统设置", 30000);
    EXPECT_NE(settings, nullptr) << c.name << ": no settings window";
    if (settings) AddWindowTexts(texts, L"settings", settings);

    EXPECT_EQ(ref.Drop(), 1);
    HWND box = nullptr;
    EXPECT_TRUE(test::PumpUntil([&] { return (box = VisibleBox(run)) != nullptr; }, 30000)) << c.name << ": no box";
    if (box) {
        AddWindowTexts(texts, L"box", box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(run.WaitExit(30000), 0) << c.name;
    for (const std::wstring& t : texts) std::printf("%s | %s\n", c.name, Utf8(t).c_str());
    return texts;
}

TEST(AnyLocale, TitlesCaptionsAndBoxTextsAreTheSameUnderAnEnglishCLocale) {
    const std::vector<std::wstring> chinese = TextsUnder(kChinese);
    // The Chinese run shows the system's own texts, so that agreeing with it means something.
    const std::vector<std::wstring> expected = {
        L"main title: 霁川在线直播v1.0.2  客服QQ：",  // a prefix: the contact numbers follow
        L"announcement: 停播通知",
        L"announcement: 今晚十点起维护一小时。",
        L"settings title: 系统设置",
        L"settings: 窗口顶置",
        L"settings: 保存设置",
        L"box title: 错误",
        L"box: 与服务器连接断开",
    };
    for (const std::wstring& e : expected) {
        const bool found = std::any_of(chinese.begin(), chinese.end(), [&](const std::wstring& t) {
            return e.rfind(L"main title: ", 0) == 0 ? t.rfind(e, 0) == 0 : t == e;
        });
        EXPECT_TRUE(found) << "not shown under the Chinese locale: " << Utf8(e);
    }
    const std::vector<std::wstring> english = TextsUnder(kEnglishC);
    EXPECT_EQ(english.size(), chinese.size());
    for (size_t i = 0; i < std::max(english.size(), chinese.size()); ++i) {
        const std::wstring a = i < chinese.size() ? chinese[i] : L"(none)", b = i < english.size() ? english[i] : L"(none)";
        EXPECT_EQ(Utf8(a), Utf8(b)) << "text " << i;
    }
}

}  // namespace
}  // namespace jc
