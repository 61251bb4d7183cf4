// Pieces shared by the push-button installer and painters and the button procedure.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/SkinGeometry.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "gdip/GdipStringFormat.h"
#include "skin/ControlRecords.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"

namespace jc {

// The button's record through its "Hw_FuID" and "Hw_lbID" properties; nullptr when it has none.
PushButtonSkin* ButtonRecordOf(HWND button);

// The button's font (WM_GETFONT, read on the button's device context): family name ("宋体"
// when it has none), size (12 when 0) and GDI+ style bits.
void ReadButtonFont(HWND button, PushButtonSkin& entry);

// The button's window text as GBK.
std::string ButtonText(HWND button);

// The button's text colour ("Kj_Ztys", 0 when not set).
uint32_t ButtonTextColour(HWND button);

// Style tests of the installers.
bool IsPushButtonStyle(LONG_PTR style);
// kCheckBox, kRadioButton, or 0 for any other button.
int CheckOrRadioKind(LONG_PTR style);

// ---- drawing helpers of the button faces (colours as a Windows colour and an alpha)
namespace buttonface {

inline uint32_t White(int a) { return ToArgb(0xFFFFFF, a); }
inline uint32_t Black(int a) { return ToArgb(0, a); }
inline uint32_t Accent(int a) { return ToArgb(Skin().skinColour, a); }

inline void FillSolid(GdipGraphics& g, const GdipGraphicsPath& path, uint32_t argb) {
    GdipSolidBrush b;
    b.CreateSolidFill(argb);
    g.FillPath(b, path);
}

inline void FillPathGradient(GdipGraphics& g, const GdipGraphicsPath& path, GdipPointF from, GdipPointF to, uint32_t a,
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

// The picture of the bytes at its own size at (x, y); nothing when it cannot be decoded.
void DrawPictureNatural(GdipGraphics& g, const std::vector<uint8_t>& bytes, float x, float y);
// The record's text in the button's text colour, opaque, with the record's font in the unit.
void DrawFaceText(GdipGraphics& g, HWND button, const PushButtonSkin& e, int unit, const GdipStringFormat& format,
                  GdipRectF rect);

}  // namespace buttonface

}  // namespace jc
