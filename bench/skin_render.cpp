// The window skin's costs on the 1058 x 751 main window: a full render, one caption-button
// fade step, a plain BitBlt of the same area; then GDI objects and private bytes before and
// after 1,000 renders and 10,000 fade steps; then the render and the fade step again with the
// window moved to screens of 144 and 192 DPI (as WM_DPICHANGED moves it), beside 96 DPI. A fade
// step shows the face kept for its alpha; the step that has to draw it (the first of each alpha
// after a render) is printed apart.
// One line per figure: name value unit.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>

#include "BenchMainWindow.h"
#include "assets/Embedded.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipStartup.h"
#include "support/GdiCounts.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"
#include "win/Dpi.h"

namespace {
double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc));
    // Wine leaves PrivateUsage at 0; its PagefileUsage is the process's private commit.
    return pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
}
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}
}  // namespace

int main() {
    using namespace jc;
    const bench::MainWindowBench main = bench::StartSkinnedMainWindow(L"JcSkinBench");
    WindowSkin* skin = main.skin;
    HWND w = main.window;
    const int n = main.record;
    Pump();

    const int renders = 40, steps = 400, blits = 400;
    double t0 = Now();
    for (int i = 0; i < renders; ++i) skin->Render(n, nullptr, true);
    const double render = (Now() - t0) / renders;
    t0 = Now();
    for (int i = 0; i < steps; ++i) skin->PaintCaptionButton(n, 1 + i % 2, nullptr, false, 30 * (1 + i % 8));
    const double fade = (Now() - t0) / steps;
    HDC dc = GetDC(w);
    HDC back = RecordOf(w)->backBuffer.Dc();
    t0 = Now();
    for (int i = 0; i < blits; ++i) BitBlt(dc, 0, 0, 1058, 751, back, 0, 0, SRCCOPY);
    GdiFlush();
    const double blit = (Now() - t0) / blits;
    ReleaseDC(w, dc);
    t0 = Now();
    for (int i = 0; i < 20; ++i) skin->PaintTitle(n);
    std::printf("title_redraw %.3f ms\n", (Now() - t0) / 20);
    t0 = Now();
    for (int i = 0; i < 20; ++i) skin->PaintStatusItem(n);
    std::printf("status_item_redraw %.3f ms\n", (Now() - t0) / 20);
    std::printf("render_full_1058x751 %.3f ms\n", render);
    std::printf("caption_fade_step %.3f ms\n", fade);
    std::printf("bitblt_1058x751 %.3f ms\n", blit);
    std::printf("fade_step_per_render %.4f ratio\n", fade / render);

    Pump();
    const unsigned gdiBefore = test::GdiObjectCount();
    const size_t privBefore = PrivateBytes();
    for (int i = 0; i < 1000; ++i) skin->Render(n, nullptr, true);
    for (int i = 0; i < 10000; ++i) skin->PaintCaptionButton(n, 1 + i % 2, nullptr, false, 30 * (i % 9));
    Pump();
    const unsigned gdiAfter = test::GdiObjectCount();
    const size_t privAfter = PrivateBytes();
    std::printf("gdi_objects_before %u count\n", gdiBefore);
    std::printf("gdi_objects_after %u count\n", gdiAfter);
    std::printf("private_bytes_before %zu bytes\n", privBefore);
    std::printf("private_bytes_after %zu bytes\n", privAfter);

    // The same window on screens of other scales: the skin hears of the change as from the system,
    // and the window takes the suggested size, as the program's forms do.
    for (int dpi : {96, 144, 192}) {
        RECT suggested{0, 0, ScaleToDpi(1058, dpi), ScaleToDpi(751, dpi)};
        SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        SetWindowPos(w, nullptr, 0, 0, suggested.right, suggested.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        skin->Render(n, nullptr, true);
        t0 = Now();
        for (int i = 0; i < renders; ++i) skin->Render(n, nullptr, true);
        const double renderAt = (Now() - t0) / renders;
        t0 = Now();
        for (int i = 0; i < steps; ++i) skin->PaintCaptionButton(n, 1 + i % 2, nullptr, false, 30 * (1 + i % 8));
        const double fadeAt = (Now() - t0) / steps;
        // A step whose face is not kept yet, as the first of each alpha after a render: drawn.
        double drawnAt = 0;
        for (int i = 0; i < renders; ++i) {
            skin->Render(n, nullptr, true);
            t0 = Now();
            skin->PaintCaptionButton(n, 1 + i % 2, nullptr, false, 30 * (1 + i % 8));
            drawnAt += Now() - t0;
        }
        drawnAt /= renders;
        std::printf("render_full_%ddpi_%ldx%ld %.3f ms\n", dpi, suggested.right, suggested.bottom, renderAt);
        std::printf("caption_fade_step_%ddpi %.3f ms\n", dpi, fadeAt);
        std::printf("caption_fade_step_drawn_%ddpi %.3f ms\n", dpi, drawnAt);
        std::printf("fade_step_per_render_%ddpi %.4f ratio\n", dpi, fadeAt / renderAt);
        std::printf("fade_step_under_1_30_of_render_%ddpi %s\n", dpi, fadeAt * 30 < renderAt ? "yes" : "no");
    }

    DestroyWindow(w);
    delete skin;
    ReleaseSkinTables();
    return 0;
}
