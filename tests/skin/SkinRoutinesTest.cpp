// The shared drawing routines on real GDI+ pictures and real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "SkinTestSupport.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipGraphicsPath.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"

namespace jc::test {
namespace {

TEST(SkinRoutines, AverageColourOfAUniformPicture) {
    const auto grey = TwoColourPng(1021, 602, 0x181818, 0x181818);
    EXPECT_EQ(AverageColour(grey), 0xFF181818u);
    // Half red, half blue: the average lies between, and the right strip alone is blue.
    const auto halves = TwoColourPng(200, 100, 0xFF0000, 0x0000FF);
    const uint32_t avg = AverageColour(halves);
    EXPECT_GT(avg & 0xFF, 0x40u);            // red (the low byte of a Windows colour)
    EXPECT_GT((avg >> 16) & 0xFF, 0x40u);    // blue
    EXPECT_EQ(AverageColour(halves, "", 500, 50), 0xFFFF0000u);  // Windows colour of pure blue
    EXPECT_EQ(AverageColour({1, 2, 3}), 0u);  // undecodable bytes give 0
}

TEST(SkinRoutines, EdgeFadeBands) {
    const auto picture = TwoColourPng(100, 50, 0xFFFFFF, 0xFFFFFF);
    const auto faded = EdgeFade(picture, "", -1, 0x000000, false);
    GdipBitmap b;
    ASSERT_TRUE(b.LoadFromBytes(faded));
    EXPECT_EQ(b.GetImageWidth(), 100u);
    // The right band (fade width 30) starts at x = 71, the bottom band at y = 21.
    EXPECT_EQ(b.GetPixel(70, 10), 0xFFFFFFFFu);
    EXPECT_NE(b.GetPixel(72, 10), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetPixel(10, 20), 0xFFFFFFFFu);
    EXPECT_NE(b.GetPixel(10, 22), 0xFFFFFFFFu);
    EXPECT_LT(b.GetPixel(99, 10) & 0xFF, 0x20u);  // nearly the fade colour at the edge
    const auto left = EdgeFade(picture, "", -1, 0x000000, true);
    GdipBitmap l;
    ASSERT_TRUE(l.LoadFromBytes(left));
    EXPECT_LT(l.GetPixel(0, 10) & 0xFF, 0x20u);
    EXPECT_EQ(l.GetPixel(40, 10), 0xFFFFFFFFu);
    EXPECT_TRUE(EdgeFade({9, 9}, "", -1, 0, false).empty());
}

TEST(SkinRoutines, RoundRectCornerSizeIsClamped) {
    for (float r : {0.0f, 1.0f, 100.0f, 500.0f}) {
        GdipGraphicsPath p;
        p.CreatePath();
        EXPECT_EQ(RoundRectPath(p, 0, 0, 300, 300, r), 0);
        const GdipRectF bounds = p.GetPathWorldBounds();
        EXPECT_NEAR(bounds.width, 300, 1.01) << r;
    }
}

intptr_t __stdcall Handler2(intptr_t a, intptr_t b) { return a * 10 + b; }
intptr_t __cdecl Handler1(intptr_t a) { return a + 1; }

TEST(SkinRoutines, InvokeHandlerAndChildSurfaces) {
    EXPECT_EQ(InvokeHandler(reinterpret_cast<uintptr_t>(&Handler2), {4, 2}), 42);
    EXPECT_EQ(InvokeHandler(reinterpret_cast<uintptr_t>(&Handler1), {41}, true), 42);
    EXPECT_EQ(InvokeHandler(0), 0);
    EXPECT_FALSE(ReleaseChildBackground(nullptr));

    HWND plain = MakeWindow(200, 100, 0);
    const size_t surfaces = Skin().childSurfaces.size();
    EXPECT_EQ(ChildBackground(plain, RECT{0, 0, 10, 10}), nullptr);
    EXPECT_EQ(Skin().childSurfaces.size(), surfaces);

    HWND top = MakeWindow(300, 200, 0);
    g_skin->Apply(top);
    g_skin->Render(FindSkinnedWindow(top), nullptr, true);
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 20, 30, 50, 40, top, nullptr, nullptr,
                                 nullptr);
    HDC s = ChildBackground(child, RECT{0, 0, 50, 40});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Skin().childSurfaces.size(), surfaces + 1);
    const Pixels back = GrabBackBuffer(top);
    EXPECT_EQ(GetPixel(s, 5, 5), static_cast<COLORREF>(Rgb(back.at(25, 35))));
    EXPECT_TRUE(ReleaseChildBackground(s));
    EXPECT_FALSE(ReleaseChildBackground(s));
    EXPECT_EQ(Skin().childSurfaces.size(), surfaces);
    DestroyWindow(top);
    DestroyWindow(plain);
    Pump();
}

}  // namespace
}  // namespace jc::test
