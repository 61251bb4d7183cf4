// Geometry and small state machines of the window skin that need no window system: colour
// values, caption-button layout and hit tests, resize zones, status-bar layout, the tiles of
// the mirrored background mode and the caption-button hover fade.
#pragma once
#include <cstdint>
#include <vector>

#include "base/DpiScale.h"

namespace jc {

struct IntRect {  // x, y, width, height
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const IntRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

struct FloatRect {  // x, y, width, height
    float x = 0, y = 0, width = 0, height = 0;
};

// Windows colour value 0x00BBGGRR and an alpha -> GDI+ ARGB 0xAARRGGBB. Without an alpha the
// result is opaque.
uint32_t ToArgb(uint32_t colour, int alpha, bool alphaGiven = true);
// The bitwise inverse of the low 24 bits (the status text colour over a dark background).
uint32_t InverseColour(uint32_t colour);

// ---- caption buttons
constexpr int kCaptionButtonsHeight = 22;
constexpr int kCaptionButtonWidth = 26, kCloseButtonWidth = 38, kCaptionButtonHeight = 18;
constexpr int kCloseHitWidth = 40;
enum CaptionButtonKind { kKindClose = 0, kKindMaximize = 1, kKindMinimize = 2, kKindMenu = 3, kKindHelp = 4,
                         kKindCustom = 5 };

// Sum of the draw widths + (count - 1) + 3; 0 buttons give 2.
int CaptionButtonsWidth(const std::vector<int>& drawWidths);
// Buttons left after layout: the row ends one pixel beyond the client's right edge.
inline int CaptionButtonsLeft(int clientWidth, int buttonsWidth) { return clientWidth - buttonsWidth + 1; }
// Hit rectangle of button i (from 1) of the given kind; offsets and sizes scaled to the DPI.
FloatRect CaptionButtonHitRect(int buttonsLeft, int buttonsTop, int i, int kind, int dpi = kDesignDpi);
// Number of the button whose hit rectangle holds (x, y) strictly, 0 for none; the point must
// also lie in the row (x >= left, buttonsTop <= y <= buttonsTop + buttonsHeight).
int HitTestCaptionButtons(const std::vector<FloatRect>& hits, int buttonsLeft, int buttonsTop, int buttonsHeight,
                          int x, int y);

// ---- title
// Text rectangle of the title: (b + 26, b + 5, W - buttonsWidth - 10 - 2b, 32), the design
// offsets scaled to the DPI (border and buttons' width are in pixels already).
IntRect TitleTextRect(int clientWidth, int buttonsWidth, int border, int dpi = kDesignDpi);

// ---- status bar
IntRect StatusStripRect(int clientWidth, int clientHeight, int border, int statusHeight);
// Rectangles of items of the given widths (-1: up to the strip's right end) in the strip.
std::vector<IntRect> StatusItemRects(const std::vector<int>& widths, int clientWidth, int clientHeight, int border,
                                     int statusHeight);

// ---- dragging and resizing from the client area
enum class ResizeZone { None, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
// The first zone of the table (edges first, then corners) that holds the point.
ResizeZone FindResizeZone(int x, int y, int width, int height, int border);
// WM_SYSCOMMAND code that starts the resize (0xF001 ... 0xF008); 0 for None.
unsigned ResizeCommand(ResizeZone zone);
// The system cursor id (IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_SIZENWSE = 32642,
// IDC_SIZENESW = 32643); 0 for None.
int ResizeCursorId(ResizeZone zone);

enum class PressAction { None, Drag, Resize };
struct PressDecision {
    PressAction action = PressAction::None;
    ResizeZone zone = ResizeZone::None;
};
struct PressContext {
    int x = 0, y = 0, width = 0, height = 0, border = 3;
    int buttonsLeft = 0, buttonsWidth = 0, buttonsHeight = kCaptionButtonsHeight;
    int captionHeight = 25;
    bool interactive = true, resizable = true;
};
// What a left press in the client area starts.
PressDecision DecidePress(const PressContext& c);

// ---- the mirrored-tile background mode
struct Tile {
    int x = 0;
    bool mirrored = false;
};
// Tiles of width imageWidth covering [0, width): k = 0, 1, ... until a tile starting at or
// beyond width has been placed (that last one lies outside and is kept, as it is drawn).
std::vector<Tile> MirroredTiles(int width, int imageWidth);

// ---- the caption-button hover fade (8 ticks of 20 ms)
struct FadeState {
    int button = 0;  // 0 = none
    int step = 0;    // 0..8
};
struct FadeDraw {
    int button = 0;
    int alpha = 0;
};
struct HoverFade {
    FadeState fadeIn, fadeOut;
    int hot = 0;  // the record's hot button
};
// A mouse move found objectHot under the pointer: draws (at most one: the unfinished fade-out
// completed at alpha 0) and the new fade states.
std::vector<FadeDraw> HoverMove(HoverFade& f, int objectHot);
// One timer tick: the draws it makes (fade-in first, then fade-out). stop is set when the
// animation ends on this tick (keepRunning = pointer inside and over the row).
std::vector<FadeDraw> HoverTick(HoverFade& f, bool keepRunning, bool* stop);
// The pointer left the window: the button drawn in its resting state (alpha 0) when both fades
// were unfinished, and the hot button sent into fade-out.
std::vector<FadeDraw> HoverLeave(HoverFade& f);

}  // namespace jc
