// The image button bar's costs on the main window's set-up (the 1058 x 751 skinned window with
// its two 360 x 68 bars of five captioned 68 x 68 buttons): one fade step of one button, a
// RepaintAll of a five-button bar, a plain BitBlt of the bar's area and the window's full render
// in the same run; each with the buttons' pictures kept decoded and decoded on every draw.
// Then the GDI objects, the GDI+ objects and the heap bytes in use before and after 10,000 fade
// steps and 1,000 full repaints. One line per figure: name value unit.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchMainWindow.h"
#include "assets/Embedded.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipStartup.h"
#include "gdip/ImportHook.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"
#include "support/GdiCounts.h"

namespace {

using namespace jc;
namespace flat = Gdiplus::DllExports;
using Gdiplus::GpStatus;

// The steady clock counts from an arbitrary point, so only the difference of two readings, in
// milliseconds, means something.
double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// Handles what is queued for this thread's windows and returns when the queue is empty, without
// waiting for more. Called before a measurement, it keeps pending messages out of it.
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// ---- GDI+ objects made and deleted by the program's own calls, counted at its import table.
long g_made = 0, g_deleted = 0;

// Defines a pointer to the real function and a wrapper of the same signature that counts the call
// only when GDI+ answers Ok, since a failed call leaves no object to delete. The pointer starts
// null and Counting::Hook fills it, so the wrapper works only after that.
#define JC_COUNT_MAKER(name, params, args)                                                       \
    void* g_original_##name = nullptr;                                                           \
    GpStatus WINGDIPAPI Counted_##name params {                                                  \
        const GpStatus status = reinterpret_cast<decltype(&flat::name)>(g_original_##name) args; \
        if (status == Gdiplus::Ok) ++g_made;                                                     \
        return status;                                                                           \
    }
// The same for a function that deletes. A null object is passed on but not counted, as no maker
// counted it either.
#define JC_COUNT_DELETER(name, type)                                                           \
    void* g_original_##name = nullptr;                                                         \
    GpStatus WINGDIPAPI Counted_##name(type object) {                                          \
        const GpStatus s = reinterpret_cast<decltype(&flat::name)>(g_original_##name)(object); \
        if (s == Gdiplus::Ok && object) ++g_deleted;                                           \
        return s;                                                                              \
    }

using namespace Gdiplus;
// Each parameter list has to match the flat function's own, because the wrapper calls the original
// through that type. Makers and deleters do not pair one to one: solid, line and path gradient
// brushes all end in GdipDeleteBrush, and both pens in GdipDeletePen, so only the totals can be
// compared.
JC_COUNT_MAKER(GdipCreateFromHDC, (HDC dc, GpGraphics** g), (dc, g))
JC_COUNT_MAKER(GdipGetImageGraphicsContext, (GpImage * i, GpGraphics** g), (i, g))
JC_COUNT_MAKER(GdipCreatePath, (GpFillMode m, GpPath** p), (m, p))
JC_COUNT_MAKER(GdipCreateLineBrush,
               (GDIPCONST GpPointF * a, GDIPCONST GpPointF* b, ARGB c1, ARGB c2, GpWrapMode w,
                GpLineGradient** l),
               (a, b, c1, c2, w, l))
JC_COUNT_MAKER(GdipCreatePathGradientFromPath, (GDIPCONST GpPath * p, GpPathGradient** b), (p, b))
JC_COUNT_MAKER(GdipCreateSolidFill, (ARGB c, GpSolidFill** b), (c, b))
JC_COUNT_MAKER(GdipCreatePen1, (ARGB c, REAL w, GpUnit u, GpPen** p), (c, w, u, p))
JC_COUNT_MAKER(GdipCreatePen2, (GpBrush * b, REAL w, GpUnit u, GpPen** p), (b, w, u, p))
JC_COUNT_MAKER(GdipCreateFontFamilyFromName, (GDIPCONST WCHAR * n, GpFontCollection* c, GpFontFamily** f),
               (n, c, f))
JC_COUNT_MAKER(GdipCreateFont, (GDIPCONST GpFontFamily * f, REAL s, INT st, Unit u, GpFont** o),
               (f, s, st, u, o))
JC_COUNT_MAKER(GdipCreateStringFormat, (INT f, LANGID l, GpStringFormat** o), (f, l, o))
JC_COUNT_MAKER(GdipLoadImageFromStream, (IStream * s, GpImage** i), (s, i))
JC_COUNT_MAKER(GdipCreateBitmapFromScan0, (INT w, INT h, INT s, PixelFormat f, BYTE* p, GpBitmap** b),
               (w, h, s, f, p, b))
JC_COUNT_DELETER(GdipDeleteGraphics, GpGraphics*)
JC_COUNT_DELETER(GdipDeletePath, GpPath*)
JC_COUNT_DELETER(GdipDeleteBrush, GpBrush*)
JC_COUNT_DELETER(GdipDeletePen, GpPen*)
JC_COUNT_DELETER(GdipDeleteFontFamily, GpFontFamily*)
JC_COUNT_DELETER(GdipDeleteFont, GpFont*)
JC_COUNT_DELETER(GdipDeleteStringFormat, GpStringFormat*)
JC_COUNT_DELETER(GdipDisposeImage, GpImage*)

struct Counting {
    // Held by pointer, so that a hook keeps its address when the vector grows.
    std::vector<std::unique_ptr<test::ImportHook>> hooks;
    // Functions whose hook did not install. Their calls are in neither total, so the totals have
    // to be read together with this number.
    int missing = 0;
    // Stores the replaced function's address for the wrapper to call on to. For a hook that is not
    // installed, original keeps its null.
    void Hook(const char* name, void* replacement, void*& original) {
        hooks.push_back(std::make_unique<test::ImportHook>(name, replacement));
        if (hooks.back()->Installed())
            original = hooks.back()->Original();
        else
            ++missing;
    }
};
// Builds the name string, the wrapper and the pointer from one token, so the three cannot come to
// name different functions.
#define JC_HOOK(c, name) c.Hook(#name, reinterpret_cast<void*>(&Counted_##name), g_original_##name)

// A drawn picture of size w x h: a rounded coloured plate with a light disc and a dark mark.
std::vector<uint8_t> Picture(int w, int h, uint32_t rgb) {
    GdipBitmap b;
    b.CreateBlank(w, h);
    {
        // The inner block destroys the graphics, the path and the brushes before the bitmap is
        // encoded below.
        GdipGraphics g;
        g.CreateFromImage(b);
        g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        GdipGraphicsPath plate;
        plate.CreatePath();
        // At 256 x 256 the plate starts at 16 and is 224 wide and high, which leaves a margin of
        // 16 on every side.
        plate.AddRoundedRectangle(fw / 16, fh / 16, fw * 7 / 8, fh * 7 / 8, 30);
        GdipLinearGradientBrush fill;
        // The lower colour has each channel halved: the shift moves a channel's lowest bit into
        // its neighbour, and the mask clears it there. 0xD04040 becomes 0x682020.
        fill.CreateLineBrush({0, 0}, {0, fh}, 0xFF000000u | rgb, 0xFF000000u | ((rgb >> 1) & 0x7F7F7F));
        g.FillPath(fill, plate);
        GdipSolidBrush disc;
        disc.CreateSolidFill(0xE0FFFFFF);
        g.FillEllipse(disc, fw * 0.25f, fh * 0.22f, fw * 0.5f, fh * 0.5f);
    }
    return b.SaveToBytes(kGdipFormatPng);
}

// Mean milliseconds per call: fade for one DrawButton, repaint for one RepaintAll.
struct Figures {
    double fade = 0, repaint = 0;
};

}  // namespace

// Returns 0 only if the leak run left the GDI object count unchanged and as many GDI+ objects were
// deleted as made. Times, heap bytes and uncounted functions are printed but do not change the
// result.
int main() {
    // This also registers the window class that the bars' host windows below are created with.
    const bench::MainWindowBench main = bench::StartSkinnedMainWindow(L"JcBarBench");
    WindowSkin* skin = main.skin;
    HWND w = main.window;
    const int n = main.record;
    Pump();

    // The two bars as the main window has them.
    const int lefts[2] = {56, 608};
    const char* captions[2][5] = {{"电视直播", "电视剧", "影视在线", "音乐视听", "综艺在线"},
                                  {"美女直播", "未开播", "影院模式", "隐藏窗口", "系统设置"}};
    // Width and height of each picture, in the order of the captions, so the draws scale from
    // several source sizes.
    const int sizes[2][5][2] = {{{256, 256}, {256, 256}, {256, 256}, {256, 256}, {48, 48}},
                                {{128, 112}, {128, 128}, {128, 128}, {128, 128}, {128, 128}}};
    const uint32_t colours[5] = {0xD04040, 0xD08020, 0x40A0D0, 0xA040C0, 0x40B040};
    HWND hosts[2];
    ImageButtonBar bars[2];
    for (int k = 0; k < 2; ++k) {
        // Five buttons of 68 take 340 of the 360 pixels.
        hosts[k] = CreateWindowExW(0, L"JcBarBench", L"", WS_CHILD | WS_VISIBLE, lefts[k], 29, 360, 68, w,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        bars[k].Attach(hosts[k], 68, 68);
        for (int i = 0; i < 5; ++i)
            bars[k].AddButton(Picture(sizes[k][i][0], sizes[k][i][1], colours[i]), captions[k][i], 0,
                              captions[k][i]);
        bars[k].SetCaptionFont(1, "宋体", 13, 0xFFFFFF, 0x0080FF);
        bars[k].SetCaptionColourMode();
        bars[k].RepaintAll();
    }
    Pump();
    ImageButtonBar& bar = bars[0];

    const int renders = 40, steps = 400, repaints = 40, blits = 400;
    // SetDrawing is called on the class, not on one bar, so a choice stays in force until the next
    // call. The untimed repaint and draws after it fill whatever the chosen way keeps, so the
    // timed loops see the steady state.
    auto measure = [&](BarDrawing drawing) {
        ImageButtonBar::SetDrawing(drawing);
        bar.RepaintAll();
        // Buttons are numbered from 1. As 5 and 8 share no factor, 40 draws meet every pair of
        // button and level (20 to 160) exactly once; the 400 timed steps are ten such rounds.
        for (int i = 0; i < 40; ++i) bar.DrawButton(1 + i % 5, ButtonLook::Lit(20 * (1 + i % 8)).WithSplit());
        Figures f;
        double t0 = Now();
        for (int i = 0; i < steps; ++i)
            bar.DrawButton(1 + i % 5, ButtonLook::Lit(20 * (1 + i % 8)).WithSplit());
        f.fade = (Now() - t0) / steps;
        t0 = Now();
        for (int i = 0; i < repaints; ++i) bar.RepaintAll();
        f.repaint = (Now() - t0) / repaints;
        return f;
    };
    const Figures decoding = measure(BarDrawing::kDecodeEveryDraw);
    const Figures decoded = measure(BarDrawing::kKeepDecoded);
    // Measured last, so composed drawing is still in force for the fresh bar below.
    const Figures composed = measure(BarDrawing::kComposedLayers);
    // The first fade of a button makes its layers: one fade-in and fade-out on a fresh bar.
    ImageButtonBar& fresh = bars[1];
    // The draws below address the new button as number 1, so this relies on Attach starting the
    // bar anew.
    fresh.Attach(hosts[1], 68, 68);
    fresh.AddButton(Picture(256, 256, colours[0]), "电视直播", 0, "");
    fresh.SetCaptionFont(1, "宋体", 13, 0xFFFFFF, 0x0080FF);
    fresh.RepaintAll();
    double first = Now();
    for (int a = 20; a <= 160; a += 20) fresh.DrawButton(1, ButtonLook::Lit(a).WithSplit());
    for (int a = 140; a >= 0; a -= 20) fresh.DrawButton(1, ButtonLook::Lit(a));
    // Eight steps up (20 to 160) and eight down (140 to 0) make the 16; the divisor has to follow
    // if the loops change.
    first = (Now() - first) / 16;
    double t0 = Now();
    for (int i = 0; i < renders; ++i) skin->Render(n, nullptr, true);
    const double render = (Now() - t0) / renders;
    HDC dc = GetDC(hosts[0]);
    t0 = Now();
    for (int i = 0; i < blits; ++i) BitBlt(dc, 0, 0, 360, 68, bar.BackBuffer(), 0, 0, SRCCOPY);
    // GDI may batch calls, so the flush brings the blits still waiting into the measured time.
    GdiFlush();
    const double blit = (Now() - t0) / blits;
    ReleaseDC(hosts[0], dc);

    std::printf("render_full_1058x751 %.3f ms\n", render);
    std::printf("bar_fade_step_68x68 %.3f ms\n", composed.fade);
    std::printf("bar_fade_step_68x68_first_fade %.3f ms\n", first);
    std::printf("bar_fade_step_68x68_decoded_kept %.3f ms\n", decoded.fade);
    std::printf("bar_fade_step_68x68_decoding_each_draw %.3f ms\n", decoding.fade);
    std::printf("bar_repaint_all_5_buttons %.3f ms\n", composed.repaint);
    std::printf("bar_repaint_all_5_buttons_decoded_kept %.3f ms\n", decoded.repaint);
    std::printf("bar_repaint_all_5_buttons_decoding_each_draw %.3f ms\n", decoding.repaint);
    std::printf("bar_bitblt_360x68 %.4f ms\n", blit);
    std::printf("bar_fade_step_per_render %.4f ratio\n", composed.fade / render);
    // The limit of 1/30, about 0.0333, is printed for comparison with the line before; nothing
    // here tests it.
    std::printf("bar_fade_step_per_render_target %.4f ratio\n", 1.0 / 30);

    // Leaks: 10,000 fade steps and 1,000 full repaints, counted after a warm-up.
    ImageButtonBar::SetDrawing(BarDrawing::kComposedLayers);
    // What is made on first use and then kept has to exist before the counts are read, or it would
    // look like a leak. 200 rounds pass through all 90 combinations of button, level and split at
    // least twice.
    for (int i = 0; i < 200; ++i) {
        bar.DrawButton(1 + i % 5, ButtonLook::Lit(20 * (i % 9)).WithSplit(i % 2 == 0));
        bar.RepaintAll();
    }
    Pump();
    // The hooks go in before the first heap reading, so their own memory is in both readings.
    Counting counting;
    JC_HOOK(counting, GdipCreateFromHDC);
    JC_HOOK(counting, GdipGetImageGraphicsContext);
    JC_HOOK(counting, GdipCreatePath);
    JC_HOOK(counting, GdipCreateLineBrush);
    JC_HOOK(counting, GdipCreatePathGradientFromPath);
    JC_HOOK(counting, GdipCreateSolidFill);
    JC_HOOK(counting, GdipCreatePen1);
    JC_HOOK(counting, GdipCreatePen2);
    JC_HOOK(counting, GdipCreateFontFamilyFromName);
    JC_HOOK(counting, GdipCreateFont);
    JC_HOOK(counting, GdipCreateStringFormat);
    JC_HOOK(counting, GdipLoadImageFromStream);
    JC_HOOK(counting, GdipCreateBitmapFromScan0);
    JC_HOOK(counting, GdipDeleteGraphics);
    JC_HOOK(counting, GdipDeletePath);
    JC_HOOK(counting, GdipDeleteBrush);
    JC_HOOK(counting, GdipDeletePen);
    JC_HOOK(counting, GdipDeleteFontFamily);
    JC_HOOK(counting, GdipDeleteFont);
    JC_HOOK(counting, GdipDeleteStringFormat);
    JC_HOOK(counting, GdipDisposeImage);
    const unsigned gdiBefore = test::GdiObjectCount();
    const uint64_t heapBefore = test::LiveHeapBytes();
    t0 = Now();
    for (int i = 0; i < 10000; ++i)
        bar.DrawButton(1 + i % 5, ButtonLook::Lit(20 * (i % 9)).WithSplit(i % 2 == 0));
    for (int i = 0; i < 1000; ++i) bar.RepaintAll();
    const double leakRun = Now() - t0;
    // Messages left by the run are handled before the second readings.
    Pump();
    const unsigned gdiAfter = test::GdiObjectCount();
    const uint64_t heapAfter = test::LiveHeapBytes();
    // This comes after the second heap reading, which must still include the hooks, and before the
    // tear-down. The totals are compared once more at the return, and objects made before the
    // hooks were never counted as made.
    counting.hooks.clear();
    std::printf("bar_leak_run %.0f ms\n", leakRun);
    std::printf("bar_gdi_objects_before %u count\n", gdiBefore);
    std::printf("bar_gdi_objects_after %u count\n", gdiAfter);
    std::printf("bar_gdiplus_objects_made %ld count\n", g_made);
    std::printf("bar_gdiplus_objects_deleted %ld count\n", g_deleted);
    // Below zero if the run deleted objects made before the hooks were in place.
    std::printf("bar_gdiplus_objects_left %ld count\n", g_made - g_deleted);
    std::printf("bar_gdiplus_functions_not_counted %d count\n", counting.missing);
    std::printf("bar_heap_bytes_before %llu bytes\n", static_cast<unsigned long long>(heapBefore));
    std::printf("bar_heap_bytes_after %llu bytes\n", static_cast<unsigned long long>(heapAfter));

    for (HWND h : hosts) DestroyWindow(h);
    DestroyWindow(w);
    ReleaseDecodedPictures();
    delete skin;
    ReleaseSkinTables();
    return gdiAfter == gdiBefore && g_made == g_deleted ? 0 : 1;
}
