// Drawing routines shared by the skin classes: colours, path shapes, text effects, the
// average colour and edge fade of a picture, handler calls, and the child-background service
// that gives a child window the exact skin pixels under it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/SkinGeometry.h"
#include "skin/MemorySurface.h"

namespace jc {

class GdipBitmap;
class GdipGraphics;
class GdipGraphicsPath;
class GdipFont;

// Path shapes; the corner size is clamped to 1..100 by RoundRectPath.
int RoundRectPath(GdipGraphicsPath& path, float x, float y, float w, float h, float r);
void TopRoundPath(GdipGraphicsPath& path, float x, float y, float w, float h, float r);
void TopRightRoundPath(GdipGraphicsPath& path, float x, float y, float w, float h, float r);

// A font by family name; when the family is missing, a fallback family that exists.
bool MakeSkinFont(GdipFont& font, const std::string& name, float size, int style, int unit);

struct TextStyle {
    std::string fontName = "宋体";
    int style = 0;
    float size = 13;
    int hAlign = 0, vAlign = 0;
};
// The text with a one-colour outline: the halo (alpha 150) four times, offset by t, then the
// text, opaque.
void OutlinedText(GdipGraphics& g, const std::string& text, const FloatRect& r, uint32_t textColour,
                  uint32_t haloColour, float offset = 1, const TextStyle& style = {});
// The text over a blurred halo; blur factor c (every caller passes 4).
void GlowText(GdipGraphics& g, const std::string& text, const FloatRect& r, uint32_t textColour,
              uint32_t haloColour, float blur, TextStyle style = TextStyle{"宋体", 0, 12});
void GlowStroke(GdipGraphics& g, const GdipGraphicsPath& path, int count, uint32_t colour, int alpha);

// Windows colour (0xFF in the top byte) of the average of n random samples of the picture
// (bytes, or the file at path when path is not ""); 0 when it cannot be decoded.
uint32_t AverageColour(const std::vector<uint8_t>& bytes, const std::string& path = "", int samples = 2000,
                       int stripWidth = 0, int stripHeight = 0);
// The same for a picture already decoded.
uint32_t AverageColourOf(GdipBitmap& picture, int samples = 2000, int stripWidth = 0, int stripHeight = 0);
// The samples are drawn from a generator seeded by the clock. Tests that compare pictures
// across runs fix the seed (0: back to the clock).
void SetAverageColourSeed(unsigned seed);
// PNG bytes of the picture with its right (or left) and bottom edges faded into colour;
// fadeWidth < 0 means 30 % of the picture's width. Empty when it cannot be decoded.
std::vector<uint8_t> EdgeFade(const std::vector<uint8_t>& bytes, const std::string& path, int fadeWidth,
                              uint32_t colour, bool left);
// The same for a picture already decoded; faded, when given, receives the faded picture itself
// (the pixels the PNG bytes decode to), so that it need not be decoded again.
std::vector<uint8_t> EdgeFadeOf(GdipBitmap& picture, int fadeWidth, uint32_t colour, bool left,
                                GdipBitmap* faded = nullptr);
// The faded picture alone, drawn into faded, without its PNG bytes; false when it cannot be made.
bool EdgeFadeInto(GdipBitmap& picture, int fadeWidth, uint32_t colour, bool left, GdipBitmap& faded);
// Calls a routine with the standard calling convention (or the C one when the caller removes
// the arguments) with up to 4 arguments; 0 for a null routine or more arguments.
intptr_t InvokeHandler(uintptr_t routine, const std::vector<intptr_t>& args = {}, bool callerRemoves = false);

// ---- windows and child surfaces
RECT ClientRectInWindow(HWND window);
std::string ClassNameOf(HWND window);
int FindOwningWindow(HWND window);
// The given DC (or the window's own) with every visible child without WS_EX_TRANSPARENT
// excluded from its clip region.
HDC ClippedWindowDC(HWND window, HDC dc = nullptr);
// A memory surface (32-bit DIB section) holding the skin pixels under rect (the window's own
// coordinates), with the veil of the panel that lies over them; empty when the window lies in
// no skinned window.
MemorySurface OwnedChildBackground(HWND window, const RECT& rect);
// The same surface registered in the child-surface table, which owns it until
// ReleaseChildBackground; 0 when the window lies in no skinned window.
HDC ChildBackground(HWND window, const RECT& rect);
bool ReleaseChildBackground(HDC dc);
void InvalidateVisibleChildren(HWND window);
// A bitmap of the control's client-area size: its skinned background under a white veil of the
// overlay alpha. The caller owns it.
HBITMAP ControlBackgroundBitmap(HWND control);
// Paints into dc, at rect (the window's own coordinates), the skin pixels under that rectangle,
// with the veil of the enclosing panel over them.
void PaintChildBackground(HWND window, HDC dc, const RECT& rect);
// Width of the text's bounding box (floor + 1) in the named font (unit World).
int MeasureTextWidth(const std::string& text, const std::string& fontName, float fontSize, int fontStyle);
// ChildBackground of the control's whole window rectangle under a white veil of the overlay
// alpha; released with ReleaseChildBackground.
HDC VeiledControlBackground(HWND control);
// A region (screen coordinates) covering the window's scroll bars; 0 when it has none.
HRGN ScrollBarRegion(HWND window);

}  // namespace jc
