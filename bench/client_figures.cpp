// Start-up and memory figures of the real client against the reference service, under the same
// Wine as a bare Win32 window, printed in one run (medians of five starts):
//   - process start -> a bare 1058 x 751 window visible (this program started again with
//     --bare-window), the same after loading every DLL the client's executable imports
//     (--bare-window-dlls), beside process start -> the client's main window visible, shaped by
//     the skin (its rounded region set), visible and skinned (the skin's frame on the screen) and
//     -> both category bars drawn; and the same with the verdict held back 150 ms after the
//     report, timed from the verdict;
//   - the work the client does once at start, timed here in this process with the client's
//     own routines on its own pictures: the background decoded, its average colour, its edge
//     fade, its re-encoding as PNG, and the ten bar pictures decoded; and the background as
//     the client makes it ahead, on a worker while it waits for the verdict;
//   - the client idle with both bars built, after it lost activation: working set, private
//     bytes, handles, GDI and USER objects, windows; the same after 1,000 announcements, 10,000
//     hover fades (the pointer moved from bar button to bar button) and 100 openings and
//     closings of the settings window.
// Needs the reference service (JC_REFSERVICE_HOST, JC_REFSERVICE_CONTROL_PORT) and the client
// built beside it. Usage: bench_client_figures [starts] [announcements] [hovers] [settings cycles]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/Embedded.h"
#include "e2e/ClientRun.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipStartup.h"
#include "skin/SkinRoutines.h"
#include "skin/WindowSkin.h"
#include "support/Pointer.h"
#include "support/ProcessFigures.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"
#include "win/Gbk.h"

namespace {

using jc::test::ClientRun;
using jc::test::PumpUntil;

constexpr wchar_t kBareClass[] = L"JcBareWindow";

// The DLLs an executable imports, read from its import directory (the file's own bytes, so that
// nothing of it is loaded here).
std::vector<std::string> ImportedDlls(const std::wstring& path) {
    std::vector<std::string> names;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return names;
    std::vector<unsigned char> bytes(GetFileSize(f, nullptr));
    DWORD got = 0;
    const bool read = !bytes.empty() && ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                      got == bytes.size();
    CloseHandle(f);
    if (!read || bytes.size() < sizeof(IMAGE_DOS_HEADER)) return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS) > bytes.size())
        return names;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(bytes.data() + dos->e_lfanew);
    const auto* sections = IMAGE_FIRST_SECTION(nt);
    auto offsetOf = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& h = sections[i];
            if (rva >= h.VirtualAddress && rva < h.VirtualAddress + std::max(h.Misc.VirtualSize, h.SizeOfRawData))
                return rva - h.VirtualAddress + h.PointerToRawData;
        }
        return 0;
    };
    // The optional header of this program's own word size, as the client is built alike.
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (size_t at = offsetOf(dir.VirtualAddress); at && at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes.size();
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(bytes.data() + at);
        if (!d->Name) break;
        const size_t name = offsetOf(d->Name);
        if (!name || name >= bytes.size()) break;
        names.emplace_back(reinterpret_cast<const char*>(bytes.data() + name));
    }
    return names;
}

int BareWindow(bool withClientDlls) {
    // The same window after loading what the client's executable imports: the part of the
    // client's start that no change to its own code can take away.
    if (withClientDlls)
        for (const std::string& dll : ImportedDlls(jc::test::ClientExecutable())) LoadLibraryA(dll.c_str());
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kBareClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, kBareClass, L"bare", WS_OVERLAPPEDWINDOW, 0, 0, 1058, 751, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    UpdateWindow(w);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

double Seconds(const LARGE_INTEGER& from) {
    LARGE_INTEGER now, f;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&f);
    return static_cast<double>(now.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

struct FindVisible {
    DWORD pid;
    HWND found = nullptr;
};

BOOL CALLBACK FindVisibleWindow(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<FindVisible*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == f->pid && IsWindowVisible(w)) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

// Process start -> its window visible; negative on failure.
double BareWindowSeconds(bool withClientDlls) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" " + (withClientDlls ? L"--bare-window-dlls" : L"--bare-window");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(self, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    double took = -1;
    FindVisible f{pi.dwProcessId};
    if (PumpUntil([&] { return !EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&f)) || f.found; }, 30000))
        took = Seconds(start);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return took;
}

bool Skinned(HWND main) {
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const bool has = GetWindowRgn(main, rgn) != ERROR;
    DeleteObject(rgn);
    return has;
}

// The skin's own drawing on the screen: the title's first characters and the close button's
// cross, which nothing but the skin's frame draws (a window shown before its frame is
// composed shows a plain surface there).
bool FrameOnScreen(HWND main) {
    const RECT r = jc::test::WindowRectOf(main);
    return jc::test::PictureDrawnAt({r.left + 60, r.top + 13}) && jc::test::PictureDrawnAt({r.right - 21, r.top + 10});
}

// Watched every millisecond: the figures are in milliseconds.
bool Poll(const std::function<bool()>& done, int timeoutMs) { return PumpUntil(done, timeoutMs, 1); }

struct ClientTimes {
    double visible = -1, shaped = -1, framed = -1, bars = -1;
};

// The times of the main window's steps on the screen, in seconds from since(); each step is
// looked for once the one before it was seen.
template <typename Since>
ClientTimes WatchMainWindow(ClientRun& run, Since since) {
    ClientTimes t;
    HWND main = nullptr;
    if (!Poll([&] { return (main = run.MainWindow()) && IsWindowVisible(main); }, 30000)) return t;
    t.visible = since();
    if (!Poll([&] { return Skinned(main); }, 30000)) return t;
    t.shaped = since();
    if (!Poll([&] { return FrameOnScreen(main); }, 30000)) return t;
    t.framed = since();
    if (Poll([&] { return jc::test::AllCategoryButtonsDrawn(main); }, 30000)) t.bars = since();
    return t;
}

ClientTimes ClientStart(const jc::test::ClientSettings& settings) {
    ClientRun run;
    if (!run.Start(settings)) return {};
    return WatchMainWindow(run, [&] { return run.SecondsSinceStart(); });
}

// The verdict held back for delayMs after the report reached the service, as over a real
// network, then sent: the times from sending it.
ClientTimes DelayedVerdictStart(const jc::test::ClientSettings& settings, jc::test::RefServiceControl& ref,
                                int delayMs) {
    ref.ClearSessionLog();
    ref.SetVerdictNone();
    ClientRun run;
    ClientTimes t;
    if (run.Start(settings) && !ref.WaitForSession("version", 1, 30000).empty()) {
        Poll([] { return false; }, delayMs);
        LARGE_INTEGER sent;
        QueryPerformanceCounter(&sent);
        if (ref.SendRaw("版本为最新版本是否是开播") == 1) t = WatchMainWindow(run, [&] { return Seconds(sent); });
    }
    ref.SetVerdictCurrent("是");
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

std::string List(const std::vector<double>& v) {
    std::string s;
    char buf[32];
    for (double x : v) {
        std::snprintf(buf, sizeof buf, "%s%.3f", s.empty() ? "" : " ", x);
        s += buf;
    }
    return s;
}

// A window of this program in front, so the client loses activation.
HWND TakeActivation() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"JcBenchFront";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                             nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(w);
    PumpUntil([&] { return GetForegroundWindow() == w; }, 5000);
    return w;
}

void Print(const char* when, const jc::test::ProcessFigures& f) {
    std::printf("%-44s working set %7.2f MB  private %7.2f MB  handles %4lu  GDI %4lu  USER %4lu  windows %4zu\n",
                when, f.workingSet / 1048576.0, f.privateBytes / 1048576.0, static_cast<unsigned long>(f.handles),
                static_cast<unsigned long>(f.gdiObjects), static_cast<unsigned long>(f.userObjects), f.windows);
}

// The client after it lost activation and handled everything that came before.
jc::test::ProcessFigures Idle(ClientRun& run, HWND main) {
    HWND front = TakeActivation();
    jc::test::AnswersWithin(main, 10000);
    jc::test::ProcessFigures f = jc::test::FiguresOf(run.Process(), main);
    DestroyWindow(front);
    return f;
}

bool NoticeTitled(ClientRun& run, const std::string& title) {
    for (HWND w : run.NoticeWindows()) {
        auto texts = ClientRun::ChildTexts(w);
        if (std::find(texts.begin(), texts.end(), jc::Wide(title)) != texts.end()) return true;
    }
    return false;
}

// Median of five runs of work, in milliseconds.
template <typename Work>
double MedianMs(Work work) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        work();
        runs.push_back(Seconds(start) * 1000.0);
    }
    return Median(runs);
}

void StartupWork() {
    namespace e = ::embedded;
    uintptr_t token = jc::GdipStartup();
    const std::vector<uint8_t> background(e::kMainBackground.data, e::kMainBackground.data + e::kMainBackground.size);
    const e::Blob* bars[] = {&e::kBarTv,       &e::kBarDrama,  &e::kBarMovies,      &e::kBarMusic,
                             &e::kBarVariety,  &e::kBarLiveShow, &e::kBarLocked,  &e::kBarCinema,
                             &e::kBarHideWindow, &e::kBarSettings};
    uint32_t colour = 0;
    const double decode = MedianMs([&] {
        jc::GdipBitmap b;
        b.LoadFromBytes(background.data(), background.size());
        b.GetImageWidth();
    });
    const double average = MedianMs([&] { colour = jc::AverageColour(background); });
    const double fade = MedianMs([&] { jc::EdgeFade(background, "", -1, colour & 0xFFFFFF, false); });
    const double reencode = MedianMs([&] {
        jc::GdipBitmap b;
        b.LoadFromBytes(background.data(), background.size());
        b.SaveToBytes(jc::kGdipFormatPng);
    });
    const double barPictures = MedianMs([&] {
        for (const e::Blob* p : bars) {
            jc::GdipBitmap b;
            b.LoadFromBytes(p->data, p->size);
            b.GetImageWidth();
        }
    });
    // What the client does instead while it waits for the verdict: the background decoded once
    // for both colour and fade, faded, encoded and decoded for painting, on a worker.
    const double ahead = MedianMs([&] {
        jc::PrepareBackground(jc::BuiltInBackground());
        jc::DropBackgroundsMadeAhead();
    });
    std::printf("one-time start-up work, in this process, medians of 5 (ms):\n");
    std::printf("  background decode %.1f  average colour %.1f  edge fade %.1f  re-encode %.1f  ten bar pictures %.1f\n",
                decode, average, fade, reencode, barPictures);
    std::printf("  the background made ahead on a worker, decoded once (colour, fade, re-encode, decode) %.1f\n", ahead);
    jc::GdipShutdown(&token);
}

int Figures(int starts, int announcements, int hovers, int cycles) {
    jc::test::RefServiceControl ref;
    if (!ref.Ping()) {
        std::fprintf(stderr, "reference service not answering: %s\n", ref.LastError().c_str());
        return 1;
    }
    ref.Reset(false);
    ref.SetVerdictCurrent("是");
    ref.SetIpLocation("203.0.113.9", "浙江省杭州市");
    const jc::test::ClientSettings settings = jc::test::RefServiceClientSettings(ref.Ports().http);

    std::vector<double> bare, bareDlls, visible, shaped, framed, bars;
    for (int i = 0; i < starts; ++i) {
        bare.push_back(BareWindowSeconds(false));
        bareDlls.push_back(BareWindowSeconds(true));
        const ClientTimes t = ClientStart(settings);
        visible.push_back(t.visible);
        shaped.push_back(t.shaped);
        framed.push_back(t.framed);
        bars.push_back(t.bars);
    }
    const double b = Median(bare);
    std::printf("start-up, medians of %d (s):\n", starts);
    std::printf("  bare Win32 window visible          %.3f   [%s]\n", b, List(bare).c_str());
    auto line = [&](const char* what, const std::vector<double>& v) {
        const double m = Median(v);
        std::printf("  %-34s %.3f   [%s]  %.2fx the bare window\n", what, m, List(v).c_str(), m / b);
    };
    line("the same, the client's DLLs loaded", bareDlls);
    line("main window visible", visible);
    line("main window shaped by the skin", shaped);
    line("main window visible and skinned", framed);
    line("both category bars drawn", bars);

    // The same with the verdict 150 ms behind the report: what the client did while it waited
    // is not left for after it.
    std::vector<double> dVisible, dFramed, dBars;
    for (int i = 0; i < starts; ++i) {
        const ClientTimes t = DelayedVerdictStart(settings, ref, 150);
        dVisible.push_back(t.visible);
        dFramed.push_back(t.framed);
        dBars.push_back(t.bars);
    }
    std::printf("the verdict sent 150 ms after the report, from sending it, medians of %d (s):\n", starts);
    std::printf("  main window visible                %.3f   [%s]\n", Median(dVisible), List(dVisible).c_str());
    std::printf("  main window visible and skinned    %.3f   [%s]\n", Median(dFramed), List(dFramed).c_str());
    std::printf("  both category bars drawn           %.3f   [%s]\n", Median(dBars), List(dBars).c_str());

    StartupWork();

    ClientRun run;
    if (!run.Start(settings)) return 1;
    HWND main = run.WaitMainWindowShown();
    if (!main || !PumpUntil([&] { return jc::test::AllCategoryButtonsDrawn(main); }, 30000)) {
        std::fprintf(stderr, "the client's bars were not drawn\n");
        return 1;
    }
    std::printf("memory (handles and GDI objects as the client counts them where the system does not tell another\n"
                "process; USER objects 0 where neither does, as under Wine):\n");
    SetForegroundWindow(main);
    PumpUntil([&] { return GetForegroundWindow() == main; }, 5000);
    jc::test::AnswersWithin(main, 10000);
    Print(GetForegroundWindow() == main ? "idle, both bars built, active" : "idle, both bars built (activation not seen)",
          jc::test::FiguresOf(run.Process(), main));
    Print("idle, both bars built, not active", Idle(run, main));

    // Announcements: a burst, then a marker pushed until it shows (everything before handled).
    const std::string args = jc::test::RefServiceControl::Hex("通知") + " " +
                             jc::test::RefServiceControl::Hex("今晚有球赛") + " " +
                             jc::test::RefServiceControl::Hex("http://n.example.com/");
    ref.Command("PUSH-BURST " + std::to_string(announcements) + " " + args);
    bool marked = false;
    for (int i = 0; i < 20 && !marked; ++i) {
        ref.Push("最后一条", "无", "http://n.example.com/");
        marked = PumpUntil([&] { return NoticeTitled(run, "最后一条"); }, 3000);
    }
    for (HWND w : run.NoticeWindows()) PostMessageW(w, WM_CLOSE, 0, 0);
    PumpUntil([&] { return run.NoticeWindows().empty(); }, 5000);
    Print(("after " + std::to_string(announcements) + " announcements" + (marked ? "" : " (marker not seen)")).c_str(),
          Idle(run, main));

    // Hover fades: the pointer from button to button over both bars.
    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    for (int i = 0; i < hovers; ++i) {
        const int bar = 1 + (i / 5) % 2, button = 1 + i % 5;
        jc::test::MovePointer(jc::test::CategoryButtonCentre(main, bar, button));
        jc::test::AnswersWithin(main, 5000);
    }
    jc::test::MovePointer({0, 0});
    Print(("after " + std::to_string(hovers) + " hover fades").c_str(), Idle(run, main));

    // The settings window opened with a click on "系统设置" and closed again.
    int done = 0;
    for (int i = 0; i < cycles; ++i) {
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        HWND w = run.ClickForWindow(main, jc::test::CategoryButtonCentre(main, 2, 5), L"系统设置", 10000);
        if (!w) break;
        PostMessageW(w, WM_CLOSE, 0, 0);
        if (!PumpUntil([&] { return !run.VisibleWindowCaptioned(L"系统设置"); }, 10000)) break;
        ++done;
    }
    jc::test::MovePointer({0, 0});
    Print(("after " + std::to_string(done) + " settings open/close cycles").c_str(), Idle(run, main));
    std::printf("the client still running: %s\n", run.Running() ? "yes" : "no");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return BareWindow(false);
    if (argc > 1 && std::strcmp(argv[1], "--bare-window-dlls") == 0) return BareWindow(true);
    auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    return Figures(arg(1, 5), arg(2, 1000), arg(3, 10000), arg(4, 100));
}
