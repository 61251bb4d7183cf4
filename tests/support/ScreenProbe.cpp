/*
 * Checks what a person would see by reading pixels from the screen itself, so a window lying on
 * top changes the result. Points are worked out from a window's current rectangle plus fixed
 * offsets and go stale when it moves. ShowsColour waits for its colour, while the picture checks
 * look once.
 */
#include "support/ScreenProbe.h"

#include <algorithm>

#include "support/RecordingSeam.h"

namespace jc::test {

RECT WindowRectOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

bool IsTopMost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

COLORREF ScreenPixel(POINT p) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

bool ShowsColour(const std::vector<POINT>& points, COLORREF colour, int timeoutMs) {
    return PumpUntil([&] {
        return std::all_of(points.begin(), points.end(), [&](POINT p) { return ScreenPixel(p) == colour; });
    }, timeoutMs);
}

POINT FreePointOf(HWND window, HWND over) {
    const RECT w = WindowRectOf(window), o = WindowRectOf(over);
    RECT free = w;
    // Strict comparisons: windows that only share an edge do not overlap. For a window 100 by 100
    // at 0,0 whose upper 60 rows are covered, free.top becomes 60 and the point is 50,80.
    if (w.top < o.bottom && w.bottom > o.top && w.left < o.right && w.right > o.left) {
        if (w.bottom > o.bottom)
            free.top = o.bottom;
        else if (w.left < o.left)
            free.right = o.left;
    }
    return {(free.left + free.right) / 2, (free.top + free.bottom) / 2};
}

bool PictureDrawnAt(POINT c) {
    HDC screen = GetDC(nullptr);
    std::vector<COLORREF> seen;
    // Samples 11 rows of 14 pixels, three apart; six different colours among them count as a
    // picture.
    for (int y = c.y - 24; y < c.y + 8; y += 3)
        for (int x = c.x - 20; x < c.x + 20; x += 3) {
            const COLORREF p = GetPixel(screen, x, y);
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
    ReleaseDC(nullptr, screen);
    return seen.size() >= 6;
}

POINT CategoryButtonCentre(HWND main, int bar, int index) {
    const RECT r = WindowRectOf(main);
    const int hostLeft = bar == 1 ? 56 : 608;
    // 73 is a button and its gap, 34 half a button: button 2 of bar 1 lies at left + 163, top +
    // 59.
    return {r.left + hostLeft + 73 * (index - 1) + 34, r.top + 29 + 30};
}

std::vector<POINT> StripPoints(HWND main) {
    std::vector<POINT> points;
    for (int bar = 1; bar <= 2; ++bar)
        for (int i = 1; i <= 5; ++i) points.push_back(CategoryButtonCentre(main, bar, i));
    const RECT r = WindowRectOf(main);
    points.push_back({r.left + 480 + 36, r.top + 24 + 32});
    return points;
}

bool AllCategoryButtonsDrawn(HWND main) {
    const std::vector<POINT> strip = StripPoints(main);
    // Leaves out the last point, the logo, so StripPoints must keep adding it last.
    return std::all_of(strip.begin(), strip.end() - 1, PictureDrawnAt);
}

}  // namespace jc::test
