// The real client after the current verdict: its main window is shown with the skin's frame
// (rounded region, caption bar, background picture behind the bar hosts). A screenshot is saved beside this test
// program as main_window.png for a person to look at.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "e2e/ClientRun.h"
#include "gdip/Gdip.h"
#include "support/RecordingSeam.h"
#include "support/RefServiceControl.h"
#include "support/ScreenProbe.h"

namespace jc {
namespace {

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t buf[MAX_PATH];
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring p(buf);
    return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

// The screen's pixels under a rectangle, as 0x00RRGGBB, rows top-down.
std::vector<uint32_t> Grab(const RECT& r, HBITMAP* keep) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    std::vector<uint32_t> px(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
    for (uint32_t& p : px) p &= 0xFFFFFF;
    *keep = dib;
    return px;
}

size_t DistinctColours(const std::vector<uint32_t>& px, int w, int x0, int y0, int x1, int y1) {
    std::set<uint32_t> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) seen.insert(px[static_cast<size_t>(y * w + x)]);
    return seen.size();
}

TEST(SkinnedMainWindow, AppearsSkinnedAfterTheCurrentVerdict) {
    test::RefServiceControl ref;
    ASSERT_TRUE(ref.Ping()) << "reference service: " << ref.LastError();
    ASSERT_TRUE(ref.Reset(false));
    ASSERT_TRUE(ref.SetVerdictCurrent("是"));
    const test::ClientSettings settings = test::RefServiceClientSettings(ref.Ports().http);

    test::ClientRun run;
    ASSERT_TRUE(run.Start(settings));
    HWND main = run.WaitMainWindowShown(20000);
    ASSERT_NE(main, nullptr);
    // The skin gives the window its rounded region.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(test::PumpUntil([&] { return GetWindowRgn(main, rgn) != ERROR; }, 10000));
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_TRUE(PtInRegion(rgn, 529, 375));
    DeleteObject(rgn);

    SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r{};
    GetWindowRect(main, &r);
    ASSERT_EQ(r.right - r.left, 1058);
    ASSERT_EQ(r.bottom - r.top, 751);
    const int w = 1058;
    // The caption strip carries gloss, title and buttons; between the two bar hosts the
    // background picture shows (the body below is covered by the tab control's pages). The
    // bars are built last: with every button drawn the client's start-up work is done, and
    // the checks for what must not be there below read a finished window.
    HBITMAP dib = nullptr;
    std::vector<uint32_t> px;
    auto painted = [&] {
        if (dib) DeleteObject(dib);
        px = Grab(r, &dib);
        return DistinctColours(px, w, 10, 2, 1048, 30) > 20u && DistinctColours(px, w, 420, 30, 470, 95) > 10u;
    };
    EXPECT_TRUE(test::PumpUntil([&] { return test::AllCategoryButtonsDrawn(main) && painted(); }, 30000));
    EXPECT_GT(DistinctColours(px, w, 10, 2, 1048, 30), 20u);
    EXPECT_GT(DistinctColours(px, w, 420, 30, 470, 95), 10u);
    // No white box and no placeholder text over the skin: the label that only holds the layout
    // (472,16 88 x 80, "标签") and the logo on it show the skin, and so does the loading cover
    // over the panes (from y 97 down).
    auto whiteShare = [&](int x0, int y0, int x1, int y1) {
        int white = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = px[static_cast<size_t>(y) * w + x];
                white += (c & 0xFF) > 235 && ((c >> 8) & 0xFF) > 235 && ((c >> 16) & 0xFF) > 235;
            }
        return static_cast<double>(white) / ((x1 - x0) * (y1 - y0));
    };
    EXPECT_LT(whiteShare(472, 16, 560, 96), 0.25);   // before: a white box with "标签" in it
    EXPECT_LT(whiteShare(40, 120, 1020, 700), 0.05);

    uintptr_t token = GdipStartup();
    {
        GdipBitmap shot;
        ASSERT_TRUE(shot.CreateFromHBITMAP(dib, nullptr));
        EXPECT_TRUE(shot.SaveToFileW(BesideThisProgram(L"main_window.png"), kGdipFormatPng));
    }
    GdipShutdown(&token);
    DeleteObject(dib);
}

}  // namespace
}  // namespace jc
