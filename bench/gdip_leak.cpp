// Leak benchmark of the drawing layer: 10,000 paints that make, use and delete every wrapper
// kind, with the process's GDI objects, private bytes and heap bytes in use before and after.
// Also the cost of one such paint and of the font lookup that every text paint makes.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "support/GdiCounts.h"
#include "gdip/GdipCycle.h"

using namespace jc;
using namespace jc::test;

namespace {
// Elapsed time as a fraction of milliseconds, so short runs are not rounded to whole ones.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

// Returns 0 only if every counted cycle succeeded and the GDI object count is unchanged. Private
// bytes and heap bytes are printed but not judged.
int main(int argc, char** argv) {
    // Text that is not a number reads as 0, and then no counted cycle runs.
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
    GdipStartup();
    const CycleInputs inputs;
    // Uncounted cycles first, so that what is set up once on first use is not taken for a leak.
    for (int i = 0; i < 20; ++i) RunWrapperCycle(inputs);

    const unsigned gdiBefore = GdiObjectCount();
    const uint64_t privateBefore = PrivateBytes();
    const uint64_t heapBefore = LiveHeapBytes();
    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i)
        if (!RunWrapperCycle(inputs)) ++failed;
    const double total = MillisecondsSince(start);
    // Read before the timings below, whose surface, font and brush live until main ends and would
    // otherwise be counted.
    const unsigned gdiAfter = GdiObjectCount();
    const uint64_t privateAfter = PrivateBytes();
    const uint64_t heapAfter = LiveHeapBytes();

    // Gives the mean over n calls. Wrappers declared inside a body are destroyed within it, so
    // their deletion is part of the time.
    auto timeIt = [](int n, auto&& body) {
        const auto t = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) body();
        return MillisecondsSince(t) / n;
    };
    const double fontMissing = timeIt(200, [] {
        GdipFont f;
        f.CreateFontByName("宋体", 12, 0, gdip::kUnitPixel);
    });
    // The escapes spell the same name as above, but here it goes through GdipResolveFontFamilyName
    // first, on every run, so that step is timed too.
    const double fontInstalled = timeIt(200, [] {
        GdipFont f;
        f.CreateFontByNameW(GdipResolveFontFamilyName(L"\u5B8B\u4F53"), 12, 0, gdip::kUnitPixel);
    });

    // The parts of a paint, one by one, on a 64 x 48 surface.
    GdipBitmap surface;
    surface.CreateBlank(64, 48);
    GdipGraphics g;
    g.CreateFromImage(surface);
    GdipSolidBrush brush;
    brush.CreateSolidFill(0xFF000000);
    GdipFont font;
    font.CreateFontByName("宋体", 12, 0, gdip::kUnitPixel);
    const double drawString = timeIt(200, [&] { g.DrawString("霁川在线直播", font, brush, {0, 0, 64, 48}); });
    const double measureString = timeIt(200, [&] {
        GdipRectF r;
        g.MeasureString("霁川在线直播", font, {}, nullptr, r);
    });
    const double decodePng = timeIt(200, [&] {
        GdipBitmap b;
        b.LoadFromBytes(inputs.png);
        // Loading alone may leave the decoding for later; reading a pixel needs the decoded
        // picture.
        b.GetPixel(0, 0);
    });
    const double decodeGif = timeIt(200, [&] {
        GdipImage i;
        i.LoadFromBytes(inputs.gif);
        i.GetFrameCount();
    });
    const double encodePng = timeIt(200, [&] { surface.SaveToBytes(kGdipFormatPng); });
    const double roundedFill = timeIt(200, [&] {
        // The path is built anew in each run, so the figure covers building and filling. It spans
        // 2 to 62 by 2 to 46, a margin of 2 inside the surface.
        GdipGraphicsPath p;
        p.CreatePath();
        p.AddRoundedRectangle(2, 2, 60, 44, 20);
        g.FillPath(brush, p);
    });

    std::printf("gdip_leak_cycles %d count\n", cycles);
    std::printf("gdip_leak_failed_cycles %d count\n", failed);
    std::printf("gdip_leak_gdi_objects_before %u objects\n", gdiBefore);
    std::printf("gdip_leak_gdi_objects_after %u objects\n", gdiAfter);
    std::printf("gdip_leak_private_bytes_before %llu bytes\n",
                static_cast<unsigned long long>(privateBefore));
    std::printf("gdip_leak_private_bytes_after %llu bytes\n", static_cast<unsigned long long>(privateAfter));
    std::printf("gdip_leak_heap_bytes_before %llu bytes\n", static_cast<unsigned long long>(heapBefore));
    std::printf("gdip_leak_heap_bytes_after %llu bytes\n", static_cast<unsigned long long>(heapAfter));
    // With no cycles the divisor is 1, which avoids a division by zero.
    std::printf("gdip_cycle_time %.3f ms\n", total / (cycles > 0 ? cycles : 1));
    std::printf("gdip_font_by_missing_name_time %.3f ms\n", fontMissing);
    std::printf("gdip_font_by_installed_name_time %.3f ms\n", fontInstalled);
    std::printf("gdip_draw_string_time %.3f ms\n", drawString);
    std::printf("gdip_measure_string_time %.3f ms\n", measureString);
    std::printf("gdip_decode_png_13x13_time %.3f ms\n", decodePng);
    std::printf("gdip_decode_gif_2x2_time %.3f ms\n", decodeGif);
    std::printf("gdip_encode_png_64x48_time %.3f ms\n", encodePng);
    std::printf("gdip_rounded_fill_64x48_time %.3f ms\n", roundedFill);
    GdipShutdown();
    return failed == 0 && gdiAfter == gdiBefore ? 0 : 1;
}
