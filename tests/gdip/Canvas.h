// A 32 bpp ARGB bitmap with a graphics that draws into it, and colour comparisons.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "gdip/Gdip.h"

namespace jc::test {

// Pairs a bitmap with a graphics made from it, so a test draws through one and reads the result
// back from the other, with helpers that print and compare colours. A failed creation is recorded
// as a test failure, but the constructor carries on. The bitmap is declared first, so the graphics
// that draws into it is destroyed before it.
struct Canvas {
    GdipBitmap bitmap;
    GdipGraphics graphics;
    Canvas(int width, int height, uint32_t background) {
        EXPECT_TRUE(bitmap.CreateBlank(width, height));
        EXPECT_TRUE(graphics.CreateFromImage(bitmap));
        graphics.Clear(background);
    }
    uint32_t At(int x, int y) {
        // GDI+ may hold drawing back in a batch; without the flush the pixel could be read too
        // early.
        graphics.Flush();
        return bitmap.GetPixel(x, y);
    }
};

inline std::string Hex(uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(argb));
    return text;
}

// Every channel (alpha too) within tolerance.
inline testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance) {
    // Shifts 0, 8, 16 and 24 visit blue, green, red and alpha. With tolerance 2, 0xFF102030
    // against 0xFF102033 fails on blue, 3 apart.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF),
                  e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return testing::AssertionFailure()
                   << Hex(actual) << " is not within " << tolerance << " of " << Hex(expected);
    }
    return testing::AssertionSuccess();
}

}  // namespace jc::test
