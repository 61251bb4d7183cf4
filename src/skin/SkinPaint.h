// Small drawing helpers of the control skins: colours given as a name and an alpha, and paths
// filled or stroked with brushes and pens made and deleted on the spot.
#pragma once
#include <cstdint>

#include "base/SkinGeometry.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"

namespace jc::paint {

inline uint32_t White(int alpha) { return ToArgb(0xFFFFFF, alpha); }
inline uint32_t Black(int alpha) { return ToArgb(0x000000, alpha); }
// The skin's accent colour.
inline uint32_t Accent(int alpha) { return ToArgb(Skin().skinColour, alpha); }

inline void FillSolid(GdipGraphics& g, const GdipGraphicsPath& path, uint32_t argb) {
    GdipSolidBrush b;
    b.CreateSolidFill(argb);
    g.FillPath(b, path);
}

// A linear gradient from one point to another, colour a to colour b.
inline void FillGradient(GdipGraphics& g, const GdipGraphicsPath& path, GdipPointF from, GdipPointF to, uint32_t a,
                         uint32_t b) {
    GdipLinearGradientBrush brush;
    brush.CreateLineBrush(from, to, a, b);
    g.FillPath(brush, path);
}

inline void StrokePath(GdipGraphics& g, const GdipGraphicsPath& path, uint32_t argb, float width = 1) {
    GdipPen pen;
    pen.CreatePen1(argb, width, gdip::kUnitWorld);
    g.DrawPath(pen, path);
}

// A rounded rectangle path.
struct RoundedPath : GdipGraphicsPath {
    RoundedPath(float x, float y, float w, float h, float r) {
        CreatePath();
        RoundRectPath(*this, x, y, w, h, r);
    }
};

}  // namespace jc::paint
