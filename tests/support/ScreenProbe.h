// Reading the real screen back: window rectangles, stacking, pixels, and where the main
// window's category bars and logo lie on the screen.
#pragma once
#include <windows.h>

#include <vector>

namespace jc::test {

RECT WindowRectOf(HWND window);
bool IsTopMost(HWND window);
COLORREF ScreenPixel(POINT p);
// True once every point shows the colour; pumps messages while it waits.
bool ShowsColour(const std::vector<POINT>& points, COLORREF colour, int timeoutMs = 15000);
// The middle of the part of window that over, lying above it, leaves free: below over's bottom
// edge where window reaches below it, else left of over's left edge; the middle of window when
// they do not meet.
POINT FreePointOf(HWND window, HWND over);
// Distinct colours around a button's picture centred at c: a drawn picture shows many, a plain
// face or a cover one.
bool PictureDrawnAt(POINT c);

// The centre of button index (from 1) of category bar 1 (host at 56,29 on the main window) or
// bar 2 (host at 608,29): 68-pixel buttons five pixels apart.
POINT CategoryButtonCentre(HWND main, int bar, int index);
// The ten category buttons followed by the logo.
std::vector<POINT> StripPoints(HWND main);
// Every one of the ten category buttons shows its picture.
bool AllCategoryButtonsDrawn(HWND main);

}  // namespace jc::test
