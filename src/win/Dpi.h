// Screen scale: the program's geometry is designed in 96-DPI units and scaled by the DPI of the
// window it is drawn in. At 96 DPI every scaled value is the design value itself.
#pragma once
#include <windows.h>

#include "base/DpiScale.h"

namespace jc {

// Declares the process per-monitor DPI aware (v2 where the system has it, then v1, then system
// aware). Call once, before the first window exists. False when no form of it was accepted.
bool EnableDpiAwareness();

// The screen's DPI (LOGPIXELSY of the screen DC): where a window will appear before it exists.
int SystemDpi();
// The DPI a window is drawn at (GetDpiForWindow where the system has it, else the screen's).
int DpiOfWindow(HWND window);

// A design rectangle at the given DPI: edges scaled, so neighbouring rectangles stay adjoining.
RECT ScaleRectToDpi(const RECT& design, int dpi);
// A font height in design units (negative: character height, as LOGFONT takes it) at the DPI.
inline LONG ScaleFontHeight(LONG designHeight, int dpi) { return ScaleToDpi(designHeight, dpi); }

}  // namespace jc
