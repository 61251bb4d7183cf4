// One paint's worth of drawing-layer work: every wrapper kind is made, used and deleted, as
// the skin engine does on each paint. Shared by the leak test and the leak benchmark.
#pragma once
#include <windows.h>

#include "gdip/Gdip.h"
#include "gdip/TestPictures.h"

namespace jc::test {

// Encodes a PNG and a GIF once, then draws with them and with every kind of brush, pen, text and
// region on a 64 x 48 off-screen bitmap. A caller keeps one CycleInputs and passes it to
// RunWrapperCycle as often as needed, since the cycle only reads it. The wrappers live in an inner
// block, so their destructors run before the bitmap and DC under them are destroyed. Each wrapper
// call's result is folded into one bool.
struct CycleInputs {
    Bytes png = MakePng(13, 13, std::vector<uint32_t>(169, 0xC0208040));
    Bytes gif;
    CycleInputs() {
        const uint32_t palette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        gif = MakeGif(2, 2, palette, {{0, 1, 2, 3}, {3, 2, 1, 0}}, {10, 20});
    }
};

// Returns false when any step failed (a benchmark of failing calls would measure nothing).
inline bool RunWrapperCycle(const CycleInputs& in) {
    // The &= operator does not short-circuit, so the steps after a failed one still run and the
    // cleanup at the end is always reached.
    bool ok = true;
    // A back buffer the way the skin engine keeps one: a DIB in a memory DC.
    BITMAPINFO info{};
    // The negative height makes the DIB top-down, with its first row at the top of the picture.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP buffer = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The DC's own bitmap is kept because it must go back in before the buffer can be deleted.
    HGDIOBJ old = SelectObject(dc, buffer);
    {
        GdipGraphics g;
        ok &= g.CreateFromHDC(dc);
        ok &= g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        ok &= g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
        ok &= g.Clear(0xFFFFFFFF);

        GdipGraphicsPath path;
        ok &= path.CreatePath();
        ok &= path.AddRoundedRectangle(2, 2, 60, 44, 20);
        GdipSolidBrush solid;
        ok &= solid.CreateSolidFill(0xFF22CADD);
        ok &= g.FillPath(solid, path);

        GdipLinearGradientBrush line;
        ok &= line.CreateLineBrush({0, 0}, {0, 48}, 0x00FFFFFF, 0xFFDDCA22);
        ok &= line.SetLinePresetBlend({0xFFFFFFFF, 0xFF808080, 0xFF000000}, {0, 0.5f, 1});
        ok &= g.FillRectangle(line, 0, 0, 64, 24);

        GdipPathGradientBrush radial;
        ok &= radial.CreatePathGradientFromPath(path);
        ok &= radial.SetPathGradientCenterColor(0xFFFFFFFF);
        int count = 1;
        ok &= radial.SetPathGradientSurroundColorsWithCount({0x00FFFFFF}, count);
        ok &= g.FillPath(radial, path);

        GdipPen pen;
        ok &= pen.CreatePen1(0xFF000000, 1);
        ok &= g.DrawPath(pen, path);
        GdipPen brushPen;
        ok &= brushPen.CreatePen2(line, 2);
        ok &= g.DrawLine(brushPen, 0, 0, 63, 47);

        GdipBitmap picture;
        ok &= picture.LoadFromBytes(in.png);
        ok &= g.DrawImageRect(picture, 4, 4, 26, 26);
        GdipTextureBrush texture;
        ok &= texture.CreateTexture(picture);
        ok &= g.FillRectangle(texture, 30, 4, 26, 26);
        GdipImage animation;
        ok &= animation.LoadFromBytes(in.gif);
        // Frame indices start at 0, so 1 is the second and last frame of the GIF.
        ok &= animation.SelectActiveFrame(kGdipFrameDimensionTime, 1);
        std::vector<int32_t> delays;
        ok &= animation.GetFrameDelays(delays);
        ok &= g.DrawImageI(animation, 40, 30);

        GdipFont font;
        ok &= font.CreateFontByName("宋体", 12, 0, gdip::kUnitPixel);
        GdipFontFamily family;
        ok &= font.GetFamily(family);
        ok &= family.DeleteFontFamily();
        GdipStringFormat format;
        ok &= format.CreateStringFormat();
        ok &= format.SetStringFormatAlign(gdip::kStringAlignmentCenter);
        ok &= g.DrawString("霁川在线直播", font, solid, {0, 30, 64, 18}, &format);
        GdipRectF bounds;
        ok &= g.MeasureString("信息：", font, {}, nullptr, bounds);

        GdipMatrix matrix;
        ok &= matrix.CreateMatrix();
        // Turns by 10 degrees about (32, 24), the centre of the 64 x 48 buffer.
        ok &= matrix.RotateMatrixAt(10, {32, 24});
        ok &= g.SetWorldTransform(matrix);
        GdipRegion region;
        ok &= region.CreateRegionPath(path);
        ok &= g.SetClipRegion(region);
        ok &= g.FillRectangle(solid, 0, 0, 64, 48);
        // The HRGN belongs to the caller, not to the region wrapper. Without the DeleteObject
        // below, each cycle would leave one GDI object behind; the same holds for the HBITMAP
        // taken from the surface.
        HRGN rgn = region.GetRegionHRgn(g);
        ok &= rgn != nullptr;
        DeleteObject(rgn);
        ok &= g.ResetClip();
        ok &= g.ResetWorldTransform();

        // A surface of its own, encoded the way faded backgrounds are.
        GdipBitmap surface;
        ok &= surface.CreateBlank(32, 24);
        GdipGraphics onSurface;
        ok &= onSurface.CreateFromImage(surface);
        ok &= onSurface.FillRectangle(line, 0, 0, 32, 24);
        // Drawing on the surface ends here, before its pixels are encoded and copied out.
        ok &= onSurface.DeleteGraphics();
        ok &= !surface.SaveToBytes(kGdipFormatPng).empty();
        HBITMAP gdi = surface.GetHBITMAP(0xFFFFFFFF);
        ok &= gdi != nullptr;
        DeleteObject(gdi);
    }
    // The order matters: GDI does not delete a bitmap that is still selected into a DC.
    SelectObject(dc, old);
    DeleteObject(buffer);
    DeleteDC(dc);
    return ok;
}

}  // namespace jc::test
