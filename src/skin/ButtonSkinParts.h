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
#include "skin/SkinPaint.h"
#include "skin/SkinRoutines.h"

namespace jc {

// The button's record through its "Hw_FuID" and "Hw_lbID" properties; nullptr when it has none.
PushButtonSkin* ButtonRecordOf(HWND button);

// The button's font (WM_GETFONT, read on the button's device context): family name ("宋体"
// when it has none), size (12 when 0) and GDI+ style bits.
void ReadButtonFont(HWND button, PushButtonSkin& entry);

// The button's window text as GBK.
std::string ButtonText(HWND button);

// Style tests of the installers.
bool IsPushButtonStyle(LONG_PTR style);
// kCheckBox, kRadioButton, or 0 for any other button.
int CheckOrRadioKind(LONG_PTR style);

// ---- drawing helpers of the button faces (colours as a Windows colour and an alpha)
namespace buttonface {

using paint::Accent;
using paint::Black;
using paint::FillGradient;
using paint::FillSolid;
using paint::RoundedPath;
using paint::StrokePath;
using paint::White;

// The picture of the bytes at its own size at (x, y); nothing when it cannot be decoded.
void DrawPictureNatural(GdipGraphics& g, const std::vector<uint8_t>& bytes, float x, float y);
// The record's text in the button's text colour, opaque, with the record's font in the unit.
void DrawFaceText(GdipGraphics& g, HWND button, const PushButtonSkin& e, int unit, const GdipStringFormat& format,
                  GdipRectF rect);

}  // namespace buttonface

}  // namespace jc
