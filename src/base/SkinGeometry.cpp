/*
 * Computes where the parts of a skinned window lie, what a press or pointer position there means,
 * and how far the caption buttons have faded. The layout functions and hit tests work on plain
 * numbers and keep nothing between calls. DecidePress gets its zone from FindResizeZone, and
 * ResizeCommand and ResizeCursorId translate such a zone for the system. The hover functions share
 * one HoverFade owned by the caller: HoverMove and HoverLeave start fades, HoverTick advances
 * them, and the returned draws are in drawing order.
 */
#include "base/SkinGeometry.h"

#include <cmath>

namespace jc {

// Red and blue change places: colour 0x112233 with alpha 0x80 becomes 0x80332211. Only the low
// eight bits of alpha count, so 256 gives alpha 0.
uint32_t ToArgb(uint32_t colour, int alpha, bool alphaGiven) {
    const uint32_t a = alphaGiven ? static_cast<uint32_t>(alpha) & 0xFF : 0xFF;
    return (a << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

uint32_t InverseColour(uint32_t colour) { return ~colour & 0xFFFFFF; }

int CaptionButtonsWidth(const std::vector<int>& drawWidths) {
    int sum = 0;
    for (int w : drawWidths) sum += w;
    // Widths 38, 26 and 26 give 90 + 2 + 3 = 95.
    return sum + (static_cast<int>(drawWidths.size()) - 1) + 3;
}

FloatRect CaptionButtonHitRect(int buttonsLeft, int buttonsTop, int i, int kind, int dpi) {
    // Each button before this one is 26 wide with a 1-pixel gap; the row starts 2 pixels in.
    FloatRect r;
    r.x = static_cast<float>(buttonsLeft + ScaleToDpi(2 + (i - 1) * 27, dpi));
    r.y = static_cast<float>(buttonsTop + ScaleToDpi(1, dpi));
    r.width = static_cast<float>(ScaleToDpi(kind == kKindClose ? kCloseHitWidth : kCaptionButtonWidth, dpi));
    r.height = static_cast<float>(ScaleToDpi(kCaptionButtonHeight, dpi));
    return r;
}

int HitTestCaptionButtons(const std::vector<FloatRect>& hits, int buttonsLeft, int buttonsTop, int buttonsHeight,
                          int x, int y) {
    if (x < buttonsLeft || y < buttonsTop || y > buttonsTop + buttonsHeight) return 0;
    constexpr double eps = 1e-7;
    const double px = x, py = y;
    for (size_t i = 0; i < hits.size(); ++i) {
        const FloatRect& r = hits[i];
        // The edges belong to no button: a rectangle at 2 with width 26 takes x = 3 to 27, and 28
        // misses.
        if (px - r.x > eps && (r.x + r.width) - px > eps && py - r.y > eps && (r.y + r.height) - py > eps)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

IntRect TitleTextRect(int clientWidth, int buttonsWidth, int border, int dpi) {
    return {border + ScaleToDpi(26, dpi), border + ScaleToDpi(5, dpi),
            clientWidth - buttonsWidth - ScaleToDpi(10, dpi) - 2 * border, ScaleToDpi(32, dpi)};
}

IntRect StatusStripRect(int clientWidth, int clientHeight, int border, int statusHeight) {
    // One pixel row stays free above the lower border: height 600, border 3 and strip 20 give y =
    // 576, so the strip ends at 595 and the border starts at 597.
    return {border, clientHeight - border - statusHeight - 1, clientWidth - 2 * border, statusHeight};
}

std::vector<IntRect> StatusItemRects(const std::vector<int>& widths, int clientWidth, int clientHeight, int border,
                                     int statusHeight) {
    const IntRect strip = StatusStripRect(clientWidth, clientHeight, border, statusHeight);
    std::vector<IntRect> rects;
    int sum = 0;
    for (int w : widths) {
        // With client width 400, border 3 and widths 100 and -1, the second item starts at 103 and
        // is 400 - 100 - 6 = 294 wide. It uses up the strip, so an item after it would start at
        // the right end.
        const int width = w == -1 ? clientWidth - sum - 2 * border : w;
        rects.push_back({border + sum, strip.y, width, statusHeight});
        sum += width;
    }
    return rects;
}

ResizeZone FindResizeZone(int x, int y, int w, int h, int b) {
    // These bands keep the edge zones out of the corners: in a window 200 wide and 100 high, midX
    // is 11 to 189 and midY 11 to 89. The corners reach 10 pixels in even with a border of 3, so
    // (8, 8) is TopLeft.
    const bool midY = y >= 11 && y < h - 10, midX = x >= 11 && x < w - 10;
    if (x <= b && midY) return ResizeZone::Left;
    if (x >= w - b && midY) return ResizeZone::Right;
    if (midX && y <= b) return ResizeZone::Top;
    if (midX && y >= h - b) return ResizeZone::Bottom;
    if (x <= 10 && y <= 10) return ResizeZone::TopLeft;
    if (x >= w - 10 && y <= 10) return ResizeZone::TopRight;
    if (x <= 10 && y >= h - 10) return ResizeZone::BottomLeft;
    if (x >= w - 10 && y >= h - 10) return ResizeZone::BottomRight;
    return ResizeZone::None;
}

// The codes are SC_SIZE (0xF000) plus the WMSZ edge number. That numbering differs from the order
// of ResizeZone (Bottom is 6, TopLeft 4), so a cast of the enum cannot replace the switch.
unsigned ResizeCommand(ResizeZone zone) {
    switch (zone) {
        case ResizeZone::Left: return 0xF001;
        case ResizeZone::Right: return 0xF002;
        case ResizeZone::Top: return 0xF003;
        case ResizeZone::Bottom: return 0xF006;
        case ResizeZone::TopLeft: return 0xF004;
        case ResizeZone::TopRight: return 0xF005;
        case ResizeZone::BottomLeft: return 0xF007;
        case ResizeZone::BottomRight: return 0xF008;
        case ResizeZone::None: break;
    }
    return 0;
}

int ResizeCursorId(ResizeZone zone) {
    switch (zone) {
        case ResizeZone::Left:
        case ResizeZone::Right: return 32644;  // IDC_SIZEWE
        case ResizeZone::Top:
        case ResizeZone::Bottom: return 32645;  // IDC_SIZENS
        case ResizeZone::TopLeft:
        case ResizeZone::BottomRight: return 32642;  // IDC_SIZENWSE
        case ResizeZone::TopRight:
        case ResizeZone::BottomLeft: return 32643;  // IDC_SIZENESW
        case ResizeZone::None: break;
    }
    return 0;
}

PressDecision DecidePress(const PressContext& c) {
    // Rows 0 to 2 above the buttons are left out, so a press there can still reach the top resize
    // zones.
    if (c.x >= c.buttonsLeft && c.x <= c.buttonsLeft + c.buttonsWidth && c.y >= 3 && c.y <= c.buttonsHeight)
        return {};
    if (!c.interactive) return {};
    // This must come before the zone test: in a window that cannot be resized, the caption's edges
    // and corners drag too.
    if (!c.resizable && c.y <= c.captionHeight) return {PressAction::Drag, ResizeZone::None};
    // Below the caption the zones apply whatever the resizable flag says: a window that is not
    // resizable still shows no resize cursor (see UpdateResizeCursor), so such presses are
    // left alone instead of resizing a window the user cannot see is resizable.
    const ResizeZone zone = FindResizeZone(c.x, c.y, c.width, c.height, c.border);
    if (zone != ResizeZone::None) {
        if (!c.resizable) return {};
        return {PressAction::Resize, zone};
    }
    // Only a resizable window gets here with a caption press, after its resize zones have had
    // first choice.
    if (c.y <= c.captionHeight) return {PressAction::Drag, ResizeZone::None};
    return {};
}

std::vector<Tile> MirroredTiles(int width, int imageWidth) {
    std::vector<Tile> tiles;
    // Without a positive step, x would never reach a positive width and the loop would not end.
    if (imageWidth <= 0) return tiles;
    for (int k = 0;; ++k) {
        const int x = k * imageWidth;
        tiles.push_back({x, (k % 2) == 1});
        // Tested after the push, so width 250 with 100-pixel images gives tiles at 0, 100, 200 and
        // 300.
        if (x >= width) break;
    }
    return tiles;
}

std::vector<FadeDraw> HoverMove(HoverFade& f, int objectHot) {
    std::vector<FadeDraw> draws;
    if (f.hot >= 1 && f.hot != objectHot) {
        // There is room for one fade-out only. The button about to be displaced is finished at
        // alpha 0, or it would stay partly lit.
        if (f.fadeOut.step < 8 && f.fadeOut.button >= 1) draws.push_back({f.fadeOut.button, 0});
        f.fadeOut = {f.hot, 0};
    }
    if (objectHot >= 1 && f.hot != objectHot) f.fadeIn = {objectHot, 0};
    f.hot = objectHot;
    return draws;
}

std::vector<FadeDraw> HoverTick(HoverFade& f, bool keepRunning, bool* stop) {
    std::vector<FadeDraw> draws;
    if (f.fadeIn.button >= 1 && f.fadeIn.step <= 7) {
        ++f.fadeIn.step;
        // Steps 1 to 8 give alpha 30 to 240, while the fade-out below runs from 210 down to 0.
        draws.push_back({f.fadeIn.button, 30 * f.fadeIn.step});
    }
    if (f.fadeOut.button >= 1 && f.fadeOut.step <= 7) {
        ++f.fadeOut.step;
        draws.push_back({f.fadeOut.button, 240 - 30 * f.fadeOut.step});
    }
    bool ended = false;
    // Only the fade-out is waited for; a fade-in still under way is dropped by the reset.
    if (!keepRunning && (f.fadeOut.step >= 8 || f.fadeOut.button == 0)) {
        ended = true;
        f.hot = 0;
        f.fadeIn = {};
        f.fadeOut = {};
    }
    if (stop) *stop = ended;
    return draws;
}

std::vector<FadeDraw> HoverLeave(HoverFade& f) {
    std::vector<FadeDraw> draws;
    if (f.hot > 0) {
        if (f.fadeIn.step <= 7 && f.fadeOut.step <= 7) {
            if (f.fadeOut.button >= 1) draws.push_back({f.fadeOut.button, 0});
            f.fadeIn = {};
        }
        // The hot button fades out from step 0 however far its fade-in had come. Clearing hot
        // makes a second call do nothing.
        f.fadeOut = {f.hot, 0};
        f.hot = 0;
    }
    return draws;
}

}  // namespace jc
