// The client's texts do not follow the machine's locale. The real client's window titles,
// captions and box texts are read back from its windows (the main window's caption, the
// announcement window, the settings window and the real message box of a lost connection) and
// printed. CTest runs this program twice more under a locale of its own: under the Chinese
// locale it saves the texts (JC_LOCALE_TEXTS_SAVE), under an English one with the C character
// set (LANG=en_US.UTF-8, LC_ALL=C) it compares its texts with them (JC_LOCALE_TEXTS_COMPARE).
// Wine takes a process's locale from the Unix environment it starts with, so the locale is set
// from outside, for the test program and the client it starts alike.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::wstring BesideThisProgram(const std::string& name) {
    wchar_t buf[MAX_PATH];
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring p(buf);
    return p.substr(0, p.find_last_of(L"\\/") + 1) + std::wstring(name.begin(), name.end());
}

// One run of the client; the texts read back, in the order they were met.
std::vector<std::wstring> ClientTexts(const char* name) {
    std::vector<std::wstring> texts;

    test::RefServiceControl ref;
    EXPECT_TRUE(ref.Ping() && ref.Reset(false) && ref.SetVerdictCurrent("否")) << ref.LastError();
    ClientRun run;
    // The first box is shown for real, so that its texts are the box's own.
    EXPECT_TRUE(run.Start(test::RefServiceClientSettings(ref.Ports().http), {"show"}));
    HWND main = run.WaitMainWindowShown(60000);
    if (!main) {
        ADD_FAILURE() << name << ": no main window";
        return texts;
    }
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    texts.push_back(L"main title: " + TextOf(main));

    EXPECT_EQ(ref.Push("停播通知", "今晚十点起维护一小时。", "http://n.example.com/notice"), 1);
    HWND notice = nullptr;
    EXPECT_TRUE(test::PumpUntil([&] { return (notice = NoticeWindow(run)) != nullptr; }, 20000)) << name;
    if (notice) AddWindowTexts(texts, L"announcement", notice);

    // "系统设置" is bar 2's fifth button.
    HWND settings = run.ClickForWindow(main, test::CategoryButtonCentre(main, 2, 5), L"系统设置", 30000);
    EXPECT_NE(settings, nullptr) << name << ": no settings window";
    if (settings) AddWindowTexts(texts, L"settings", settings);

    EXPECT_EQ(ref.Drop(), 1);
    HWND box = nullptr;
    EXPECT_TRUE(test::PumpUntil([&] { return (box = VisibleBox(run)) != nullptr; }, 30000)) << name << ": no box";
    if (box) {
        // The box's caption and message are the client's; its button is the system's, labelled
        // in the system's language ("OK" on an English one), so it is left out.
        texts.push_back(L"box title: " + TextOf(box));
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            if (lstrcmpiW(cls, L"Button") != 0 && !TextOf(child).empty()) texts.push_back(L"box: " + TextOf(child));
        }
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_EQ(run.WaitExit(30000), 0) << name;
    for (const std::wstring& t : texts) std::printf("%s | %s\n", name, Utf8(t).c_str());
    return texts;
}

TEST(AnyLocale, TitlesCaptionsAndBoxTextsAreTheSystemsOwn) {
    // The positive sign that the locale asked for is the one this process runs under.
    const std::string lcAll = Env("LC_ALL");
    if (lcAll.rfind("zh_CN", 0) == 0) EXPECT_EQ(GetACP(), 936u);
    if (lcAll == "C") EXPECT_NE(GetACP(), 936u);
    std::printf("locale: LANG=%s LC_ALL=%s, ANSI code page %u\n", Env("LANG").c_str(), lcAll.c_str(), GetACP());

    const std::vector<std::wstring> texts = ClientTexts(lcAll.empty() ? "default" : lcAll.c_str());
    // The system's own texts, so that agreeing with another run means something.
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
        const bool found = std::any_of(texts.begin(), texts.end(), [&](const std::wstring& t) {
            return e.rfind(L"main title: ", 0) == 0 ? t.rfind(e, 0) == 0 : t == e;
        });
        EXPECT_TRUE(found) << "not shown: " << Utf8(e);
    }
    std::string lines;
    for (const std::wstring& t : texts) lines += Utf8(t) + "\n";
    if (const std::string save = Env("JC_LOCALE_TEXTS_SAVE"); !save.empty()) {
        FILE* f = _wfopen(BesideThisProgram("locale_texts_" + save + ".txt").c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(lines.data(), 1, lines.size(), f);
        std::fclose(f);
    }
    if (const std::string other = Env("JC_LOCALE_TEXTS_COMPARE"); !other.empty()) {
        FILE* f = _wfopen(BesideThisProgram("locale_texts_" + other + ".txt").c_str(), L"rb");
        ASSERT_NE(f, nullptr) << "no texts saved by the run under " << other;
        std::string saved;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) saved.append(buf, n);
        std::fclose(f);
        EXPECT_EQ(lines, saved) << "the texts differ from those under " << other;
    }
}

}  // namespace
}  // namespace jc
