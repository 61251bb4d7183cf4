#include "support/ScreenProbe.h"

#include <algorithm>
#include <cstdint>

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

namespace {

// A copy of a rectangle of the screen, taken with one BitBlt: under Wine every GetPixel of the
// screen is a round trip to the X server (about 60 microseconds here), so reading the ten
// buttons' neighbourhoods pixel by pixel took up to 90 ms, long enough to hide when they were
// drawn. Pixels off the screen read as CLR_INVALID, as GetPixel gives them.
class ScreenCopy {
public:
    explicit ScreenCopy(const RECT& area) : area_(area) {
        const int w = area.right - area.left, h = area.bottom - area.top;
        if (w <= 0 || h <= 0) return;
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (memory && bitmap && bits) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            if (BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY)) {
                GdiFlush();
                const auto* p = static_cast<const uint32_t*>(bits);
                pixels_.assign(p, p + static_cast<size_t>(w) * h);
            }
            SelectObject(memory, old);
        }
        if (bitmap) DeleteObject(bitmap);
        if (memory) DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        screen_ = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                   GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                   GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }

    COLORREF Pixel(int x, int y) const {
        if (pixels_.empty() || x < area_.left || y < area_.top || x >= area_.right || y >= area_.bottom ||
            x < screen_.left || y < screen_.top || x >= screen_.right || y >= screen_.bottom)
            return pixels_.empty() ? ScreenPixel({x, y}) : CLR_INVALID;
        const uint32_t bgra = pixels_[static_cast<size_t>(y - area_.top) * (area_.right - area_.left) + (x - area_.left)];
        return RGB((bgra >> 16) & 0xFF, (bgra >> 8) & 0xFF, bgra & 0xFF);
    }

private:
    RECT area_;
    RECT screen_{};
    std::vector<uint32_t> pixels_;
};

// The neighbourhood PictureDrawnAt samples around c.
RECT SampleArea(POINT c) { return {c.x - 20, c.y - 24, c.x + 20, c.y + 8}; }

bool PictureDrawnIn(const ScreenCopy& screen, POINT c) {
    std::vector<COLORREF> seen;
    for (int y = c.y - 24; y < c.y + 8; y += 3)
        for (int x = c.x - 20; x < c.x + 20; x += 3) {
            const COLORREF p = screen.Pixel(x, y);
            if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
        }
    return seen.size() >= 6;
}

}  // namespace

bool PictureDrawnAt(POINT c) { return PictureDrawnIn(ScreenCopy(SampleArea(c)), c); }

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
    std::vector<POINT> buttons = StripPoints(main);
    buttons.pop_back();  // the logo
    RECT area = SampleArea(buttons.front());
    for (POINT c : buttons) {
        const RECT a = SampleArea(c);
        UnionRect(&area, &area, &a);
    }
    const ScreenCopy screen(area);
    return std::all_of(buttons.begin(), buttons.end(), [&](POINT c) { return PictureDrawnIn(screen, c); });
}

}  // namespace jc::test
