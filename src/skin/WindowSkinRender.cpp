// Rendering of skinned windows: back buffer, background, border, presenting, and the caption
// bar and status bar drawing.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipFont.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "gdip/GdipStringFormat.h"
#include "skin/BackgroundLayer.h"
#include "skin/DecodedPicture.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/WindowSkin.h"
#include "win/Gbk.h"
#include "win/GdiScopes.h"

namespace jc {

namespace {
void (*g_paintTrace)(int, int, bool, int) = nullptr;
void (*g_layerTrace)(bool) = nullptr;

// The negative height makes the bitmap top-down, so row 0 is the top row, and at 32 bits a row
// takes exactly width * 4 bytes. BackGraphics relies on both when it wraps these pixels; an
// allocator set in place of this one has to keep the same layout.
HBITMAP SystemFrame(int width, int height, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    *bits = nullptr;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}
// Never null, as SetFrameAllocator puts SystemFrame back when it is given null. The bitmap
// returned belongs to Render, which deletes it on failure or hands it to the back buffer.
WindowSkin::FrameAllocator g_allocateFrame = SystemFrame;

RECT ClientOf(const SkinnedWindow& r) {
    RECT c{};
    GetClientRect(r.window, &c);
    return c;
}

// (Re)makes a memory surface of w x h holding the pixels of the back buffer at (sx, sy).
void RemakeStrip(HDC back, MemorySurface& strip, int sx, int sy, int w, int h) {
    // The reset comes before the size test, so that an empty size drops the old pixels too. Render
    // uses this for a window without a status bar by passing a width of 0.
    strip.Reset();
    if (w <= 0 || h <= 0) return;
    strip = MemorySurface::Compatible(back, w, h);
    BitBlt(strip.Dc(), 0, 0, w, h, back, sx, sy, SRCCOPY);
}

// A graphics that draws straight into the back buffer's pixels. Wine's GDI+ draws on a device
// context through temporary copies, several times slower than into memory it owns.
struct BackGraphics {
    // Wraps the back buffer's memory without copying it, so the back buffer's bitmap must not be
    // replaced while this object lives. It is declared before g because members are destroyed in
    // reverse order: the graphics has to go before the bitmap it draws on.
    GdipBitmap surface;
    GdipGraphics g;
    explicit BackGraphics(const SkinnedWindow& r) {
        // GDI may still hold batched calls for this bitmap. They must reach the pixels before GDI+
        // reads or blends with them.
        GdiFlush();
        const MemorySurface& b = r.backBuffer;
        surface.CreateFromScan0(b.Width(), b.Height(), b.Width() * 4, gdip::kPixelFormat32bppARGB, b.Bits());
        g.CreateFromImage(surface);
    }
    // Ending the object's life completes its drawing. The paint methods count on this when they
    // reset their own BackGraphics just before ShowArea copies the pixels.
    ~BackGraphics() { g.Flush(); }
};

// Copies a rectangle of the back buffer onto the window.
void ShowArea(const SkinnedWindow& r, int x, int y, int w, int h) {
    // The temporary WindowDc lives until the end of this statement, so the window's DC is held for
    // the copy and no longer.
    BitBlt(WindowDc(r.window).Dc(), x, y, w, h, r.backBuffer.Dc(), x, y, SRCCOPY);
}

// Every pixel a caption button's resting or hover face draws into: the glow's rectangle (from
// the hit rectangle's top), the gloss and the picture (from one row under the row's top, which
// above 96 DPI is higher than the glow's), one column either side, and the separator on the
// next button's first column. A step restores all of it before drawing, so that an alpha gives
// the same face however often it is drawn; at 96 DPI this is the glow's rectangle itself.
RECT CaptionFaceArea(const SkinnedWindow& r, int i) {
    const CaptionButton& b = r.captionButtons[static_cast<size_t>(i) - 1];
    const int x = static_cast<int>(b.hit.x - 1), glowTop = static_cast<int>(b.hit.y), faceTop = r.buttonsTop + 1;
    int right = x + b.drawWidth + 1;
    if (static_cast<size_t>(i) < r.captionButtons.size())
        right = std::max(right, static_cast<int>(r.captionButtons[static_cast<size_t>(i)].hit.x - 2) + 1);
    const int bottom = std::max({glowTop + b.drawHeight + 1, faceTop + b.drawHeight + 1,
                                 r.buttonsTop + r.buttonsHeight - 2});
    return RECT{std::max(x - 1, 0), std::max(std::min(glowTop, faceTop), 0), std::min(right, r.backBuffer.Width()),
                std::min(bottom, r.backBuffer.Height())};
}

// The title is drawn on one line, where GDI+ would show a carriage return as an empty box: a
// run of line breaks inside the text reads as one blank, at either end it is left out. The
// window text itself keeps them. (GBK trail bytes are never CR or LF, so bytes are safe.)
std::string OneLineTitle(const std::string& text) {
    std::string line;
    bool pendingBreak = false;
    for (char ch : text) {
        if (ch == '\r' || ch == '\n') {
            // A break counts only once some text has been kept, and its blank is added only when
            // more text follows. "\r\nAb\r\n\r\nCd\r\n" therefore becomes "Ab Cd": the first pair
            // finds the line empty, the middle four characters set one flag, and the last pair's
            // flag is never used.
            pendingBreak = !line.empty();
            continue;
        }
        if (pendingBreak) line += ' ';
        pendingBreak = false;
        line += ch;
    }
    return line;
}

// What the window's layer is composed from at a client area of width x height: its own picture's
// colour and mode when it has one, else the shared background's.
LayerInputs LayerInputsOf(const SkinnedWindow& r, int width, int height) {
    const bool own = !r.ownImage.empty();
    LayerInputs in;
    in.shape = {width, height, r.dpi, r.captionHeight, r.captionGloss, r.interactive};
    in.colour = own ? r.ownColour : Skin().backgroundColour;
    in.mode = own ? r.ownImageMode : Skin().backgroundMode;
    return in;
}

// The picture at the window's DPI: scaled once and kept until the picture or the DPI changes;
// the picture itself at 96 DPI (or when scaling fails).
GdipBitmap* ScaledBackground(SkinnedWindow& r, const std::shared_ptr<GdipBitmap>& source) {
    if (!source || r.dpi == kDesignDpi) return source.get();
    if (r.scaledPicture && r.scaledSource == source && r.scaledDpi == r.dpi) return r.scaledPicture.get();
    std::shared_ptr<GdipBitmap> scaled = ScalePictureToDpi(*source, r.dpi);
    if (!scaled) return source.get();
    r.scaledSource = source;
    r.scaledPicture = std::move(scaled);
    r.scaledDpi = r.dpi;
    return r.scaledPicture.get();
}

// The window's picture (own or shared) as its layer draws it, decoded once; null for none.
GdipBitmap* LayerPictureOf(SkinnedWindow& r, const LayerInputs& in) {
    SkinGlobals& s = Skin();
    const bool own = !r.ownImage.empty();
    if (!own && !s.decodedBackground) TakeBackgroundBytes();
    GdipBitmap* decoded =
        own ? DecodeOnce(r.decodedOwnImage, r.ownImage) : DecodeOnce(s.decodedBackground, s.backgroundImage);
    if (!decoded || !LayerScalesPicture(in)) return decoded;
    return ScaledBackground(r, own ? r.decodedOwnImage : s.decodedBackground);
}

// Both ends of the gradient line share x, so the colour changes only from top to bottom, from gy0
// to gy1, whatever the height of the filled shape. With a path, y, w and h are not used and the
// path alone sets the area.
void FillVertical(GdipGraphics& g, const GdipGraphicsPath* path, float x, float y, float w, float h, float gy0,
                  float gy1, uint32_t from, uint32_t to) {
    GdipLinearGradientBrush brush;
    brush.CreateLineBrush({x, gy0}, {x, gy1}, from, to);
    if (path) g.FillPath(brush, *path);
    else g.FillRectangle(brush, x, y, w, h);
}
}  // namespace

// ---------------------------------------------------------------- render pipeline

void WindowSkin::Render(int n, HDC dc, bool present) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    HWND w = r->window;
    const RECT c = ClientOf(*r);
    const int W = c.right, H = c.bottom;
    if (W <= 0 || H <= 0) return;

    MemorySurface& backBuffer = r->backBuffer;
    r->renderedAhead = false;
    HBITMAP bmp = nullptr;
    void* bits = nullptr;
    if (W != backBuffer.Width() || H != backBuffer.Height() || !backBuffer.Bitmap()) {
        bmp = g_allocateFrame(W, H, &bits);
        if (!bmp || !bits) {
            // No memory for a frame of this size (a huge window, a system short of memory):
            // the frame is skipped before anything changed. The last frame stays to be shown,
            // and needs render stays set, so that the next paint tries again.
            if (bmp) DeleteObject(bmp);
            r->needsRender = 1;
            return;
        }
    }

    Shape(n);

    if (bmp) {
        const bool first = !backBuffer.SavedObject();
        backBuffer.ReplaceBitmap(bmp, bits, W, H);
        if (first) SetPropW(w, L"Ck_Ycjdx", backBuffer.SavedObject());
        SetPropW(w, L"Ck_wtjbdx", bmp);
    }
    HDC back = backBuffer.Dc();

    {
        // The background and the border depend only on the size and the background: they are
        // composed once into a layer that later renders copy.
        const unsigned generation = r->ownImage.empty() ? Skin().backgroundGeneration : r->ownGeneration | 0x80000000u;
        MemorySurface& layer = r->layer;
        const bool layerValid =
            layer && layer.Width() == W && layer.Height() == H && r->layerGeneration == generation;
        if (layerValid) {
            BitBlt(back, 0, 0, W, H, layer.Dc(), 0, 0, SRCCOPY);
        } else {
            const LayerInputs in = LayerInputsOf(*r, W, H);
            // The first render of a window whose layer a worker composed ahead copies that one:
            // the same routine made it from the same inputs and an equal picture.
            std::optional<LayerBitmap> ahead;
            if (r->ownImage.empty()) {
                const std::shared_ptr<GdipBitmap>& picture = Skin().decodedBackground;
                const bool scalesHere = LayerScalesPicture(in) &&
                                        !(r->scaledPicture && r->scaledSource == picture && r->scaledDpi == r->dpi);
                ahead = TakeLayerMadeAhead(in, picture.get(),
                                           scalesHere ? kLayerAheadScalingWaitMs : kLayerAheadWaitMs);
            }
            if (g_layerTrace) g_layerTrace(ahead.has_value());
            if (ahead) {
                layer.Reset();
                layer = ahead->IntoSurface();
                BitBlt(back, 0, 0, W, H, layer.Dc(), 0, 0, SRCCOPY);
            } else {
                GdiFlush();
                ComposeLayer(backBuffer.Bits(), in, LayerPictureOf(*r, in));
                GdiFlush();
                layer.Reset();
                layer = MemorySurface::Compatible(back, W, H);
                BitBlt(layer.Dc(), 0, 0, W, H, back, 0, 0, SRCCOPY);
            }
            r->layerGeneration = generation;
        }
        BackGraphics bg(*r);
        GdipGraphics& g = bg.g;
        if (r->interactive) {
            RemakeStrip(back, r->captionStrip, 0, 0, W, r->captionHeight);
            r->captionFaces.Clear();
        }
        g.Flush();
        RemakeStrip(back, r->statusSurface, r->statusStrip.x, r->statusStrip.y,
                    r->statusHeight > 0 ? r->statusStrip.width : 0, r->statusHeight);
        if (r->interactive) {
            if (r->showTitle) PaintTitle(n, &g);
            for (int i = 1; i <= static_cast<int>(r->captionButtons.size()); ++i) PaintCaptionButton(n, i, &g);
        }
        if (r->statusHeight > 0)
            for (int i = 1; i <= static_cast<int>(r->statusItems.size()); ++i) PaintStatusItem(n, &g, i);
        g.Flush();
    }

    if (present) {
        if (dc) ReleaseDC(w, dc);  // a DC the caller took for this render
        if (const WindowDc own(w); own) BitBlt(ClippedWindowDC(w, own.Dc()), 0, 0, W, H, back, 0, 0, SRCCOPY);
        r->needsRender = 0;
        RepaintSkinnedChildren(n);
    } else {
        r->needsRender = 0;
    }
}

void WindowSkin::Shape(int n) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    const RECT c = ClientOf(*r);
    const int W = c.right, H = c.bottom;
    // Only when the size changed, as a new region makes the system repaint and reshape the
    // whole window.
    if (W <= 0 || H <= 0 || (W == r->shapedWidth && H == r->shapedHeight)) return;
    HWND w = r->window;
    SetWindowRgn(w, nullptr, FALSE);
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
    // The system owns the region once it is set.
    SetWindowRgn(w, CreateRoundRectRgn(0, 0, W + 1, H + 1, 5, 5), TRUE);
    r->shapedWidth = W;
    r->shapedHeight = H;
}

void WindowSkin::RepaintSkinnedChildren(int n) {
    SkinnedWindow* r = Record(n);
    // Children are left alone while the first layout is still pending.
    if (!r || Skin().firstLayoutPending) return;
    HWND w = r->window;
    auto invalidate = [w](const auto& list, BOOL erase, bool children) {
        for (const auto& c : list) {
            HWND h = c.window;
            // An entry may have no window, or one that now sits under another parent. Such entries
            // are skipped, so only direct children of this window are invalidated.
            if (!h || GetParent(h) != w) continue;
            InvalidateRect(h, nullptr, erase);
            if (children) InvalidateVisibleChildren(h);
        }
    };
    // List controls are erased as well and pass the invalidation on to their own visible children.
    // The button and bar kinds below are invalidated without an erase.
    invalidate(r->listControls, TRUE, true);
    invalidate(r->comboEdits, TRUE, false);
    invalidate(r->editBoxes, TRUE, false);
    invalidate(r->pushButtons, FALSE, false);
    invalidate(r->trackBars, FALSE, false);
    invalidate(r->progressBars, FALSE, false);
    invalidate(r->upDowns, FALSE, false);
}

// Copies the finished back buffer to the window and draws nothing new, so a window that has not
// been rendered yet is left as it is.
void WindowSkin::Present(int n, HDC dc) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    HWND w = r->window;
    // A paint DC is given back by EndPaint; only a DC taken here is released here.
    const DcOrOwn target(dc, w);
    if (!target.Dc()) return;
    // The result is not needed: the call is made for its effect on the target DC, which the copy
    // below uses.
    ClippedWindowDC(w, target.Dc());
    if (r->backBuffer) {
        RECT wr{};
        GetWindowRect(w, &wr);
        BitBlt(target.Dc(), 0, 0, wr.right - wr.left, wr.bottom - wr.top, r->backBuffer.Dc(), 0, 0, SRCCOPY);
    }
}

void WindowSkin::PaintBackground(GdipGraphics& g, int n) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    const RECT c = ClientOf(*r);
    const LayerInputs in = LayerInputsOf(*r, c.right, c.bottom);
    PaintLayerBackground(g, in, LayerPictureOf(*r, in));
}

void WindowSkin::PaintBorder(int n, GdipGraphics& g) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    const RECT c = ClientOf(*r);
    PaintLayerBorder(g, LayerInputsOf(*r, c.right, c.bottom).shape);
}

// ---------------------------------------------------------------- caption bar

void WindowSkin::RestoreCaptionArea(int n, const RECT& a) {
    SkinnedWindow* r = Record(n);
    // The caption strip starts at the window's top left corner, so the same coordinates serve for
    // source and target. Only the back buffer changes; the caller has to show the area.
    if (!r || !r->captionStrip || !r->backBuffer) return;
    BitBlt(r->backBuffer.Dc(), a.left, a.top, a.right - a.left, a.bottom - a.top,
           r->captionStrip.Dc(), a.left, a.top, SRCCOPY);
}

void WindowSkin::RestoreStatusArea(int n, const RECT& a) {
    SkinnedWindow* r = Record(n);
    if (!r || !r->statusSurface || !r->backBuffer) return;
    // The status strip has its own origin, so the source position is shifted by it. With the strip
    // at y 570, an area starting at 572 is read from row 2.
    BitBlt(r->backBuffer.Dc(), a.left, a.top, a.right - a.left, a.bottom - a.top,
           r->statusSurface.Dc(), a.left - r->statusStrip.x, a.top - r->statusStrip.y, SRCCOPY);
}

// Draws the line at the left of button i and that of the next button in the list. Repainting a
// button makes both necessary: PaintButtonGlow restores the background from hit.x - 2 on, exactly
// the column of the button's own line.
void WindowSkin::PaintButtonSeparators(int n, int i, GdipGraphics& g) {
    SkinnedWindow* r = Record(n);
    if (!r || i < 1 || i > static_cast<int>(r->captionButtons.size())) return;
    const float t = static_cast<float>(r->buttonsTop), c = static_cast<float>(r->buttonsHeight);
    auto line = [&](int button, int alpha) {
        // The inner cast drops any fraction, so the line falls on a whole pixel column.
        const float s = static_cast<float>(static_cast<int>(r->captionButtons[button - 1].hit.x - 2));
        GdipLinearGradientBrush brush;
        brush.CreateLineBrush({s, t}, {s, t + c - 3}, ToArgb(0, alpha), ToArgb(0, 0));
        GdipPen pen;
        pen.CreatePen2(brush, 1, gdip::kUnitWorld);
        g.DrawLine(pen, s, t + 1, s, t + c - 4);
    };
    line(i, i == 1 ? 100 : 60);
    if (i < static_cast<int>(r->captionButtons.size())) line(i + 1, 60);
}

void WindowSkin::SetPaintTrace(void (*trace)(int, int, bool, int)) { g_paintTrace = trace; }

void WindowSkin::SetLayerTrace(void (*trace)(bool madeAhead)) { g_layerTrace = trace; }

// The allocator is shared by all skinned windows, and a change takes effect the next time one of
// them needs a new bitmap.
void WindowSkin::SetFrameAllocator(FrameAllocator allocate) { g_allocateFrame = allocate ? allocate : SystemFrame; }

namespace {
// A caption button's picture on its face. Above 96 DPI through the high-quality filter, which
// takes a 2x built-in picture down to the face's size; at 96 DPI drawn as it always was.
void DrawButtonPicture(GdipGraphics& g, GdipBitmap& picture, float x, float y, float w, float h, int dpi) {
    if (dpi <= kDesignDpi) {
        g.DrawImageRect(picture, x, y, w, h);
        return;
    }
    // The mode is put back afterwards because the graphics may be the one Render shares among all
    // its drawing.
    const int mode = g.GetInterpolationMode();
    g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
    g.DrawImageRect(picture, x, y, w, h);
    g.SetInterpolationMode(mode);
}
}  // namespace

void WindowSkin::PaintCaptionButton(int n, int i, GdipGraphics* given, bool pressed, int alpha) {
    SkinnedWindow* r = Record(n);
    if (!r || !r->backBuffer || i < 1 || i > static_cast<int>(r->captionButtons.size())) return;
    if (g_paintTrace) g_paintTrace(n, i, pressed, alpha);
    CaptionButton& b = r->captionButtons[i - 1];
    const int x = static_cast<int>(b.hit.x - 1), y = r->buttonsTop + 1, w = b.drawWidth, h = b.drawHeight;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
                fh = static_cast<float>(h);
    auto imageOf = [&](CaptionButton& button) {
        const bool second = button.kind == kKindMaximize && r->maximised && !button.secondImage.empty();
        return second ? DecodeOnce(button.decodedSecond, button.secondImage)
                      : DecodeOnce(button.decoded, button.image);
    };

    if (pressed) {
        RestoreCaptionArea(n, RECT{x, y, x + w, y + h});
        BackGraphics bg(*r);
        GdipGraphics& g = bg.g;
        GdipGraphicsPath path;
        path.CreatePath();
        if (b.kind == kKindClose) TopRightRoundPath(path, fx, fy, fw, fh, 5);
        else path.AddPathRectangle(fx, fy, fw, fh);
        if (b.kind == kKindClose)
            FillVertical(g, &path, fx, fy, fw, fh, fy, fy + fh, ToArgb(0x0000FF, 255), ToArgb(0xFFFFFF, 30));
        else
            FillVertical(g, &path, fx, fy, fw, fh, fy, fy + fh, ToArgb(0, 80), ToArgb(0xFFFFFF, 5));
        // The pressed face shows the image of the button the object's hot button names.
        const int hot = hotButton_ >= 1 && hotButton_ <= static_cast<int>(r->captionButtons.size()) ? hotButton_ : i;
        if (GdipBitmap* img = imageOf(r->captionButtons[hot - 1])) DrawButtonPicture(g, *img, fx, fy, fw - 1, fh, r->dpi);
        g.Flush();
        GdiFlush();
        ShowArea(*r, x, y, w, h);
        return;
    }

    GdipBitmap* picture = imageOf(b);
    // A step of a fade draws the face kept for its alpha when there is one; the render (given a
    // graphics) always draws, and drops the faces as it makes the strip they lie on.
    const RECT face = CaptionFaceArea(*r, i);
    const CaptionFaceKey key{i, alpha, Skin().skinColour, picture};
    uint32_t* const bits = static_cast<uint32_t*>(r->backBuffer.Bits());
    const int stride = r->backBuffer.Width();
    if (!given) {
        GdiFlush();
        if (r->captionFaces.CopyTo(key, face, bits, stride)) {
            ShowArea(*r, x, y, w, h);
            return;
        }
    }
    std::unique_ptr<BackGraphics> own;
    GdipGraphics* g = given;
    if (!g) {
        own = std::make_unique<BackGraphics>(*r);
        own->g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        g = &own->g;
    }
    PaintButtonGlow(*g, n, i, alpha);
    FillVertical(*g, nullptr, fx - 1, fy, fw + 1, fh - 1, fy, fy + fh, ToArgb(0xFFFFFF, 50), ToArgb(0, 0));
    if (picture) DrawButtonPicture(*g, *picture, fx, fy, fw, fh, r->dpi);
    PaintButtonSeparators(n, i, *g);
    if (!given) {
        own.reset();
        GdiFlush();
        r->captionFaces.Keep(key, face, bits, stride);
        ShowArea(*r, x, y, w, h);
    }
}

void WindowSkin::PaintButtonGlow(GdipGraphics& g, int n, int i, int a) {
    SkinnedWindow* r = Record(n);
    if (!r || i < 1 || i > static_cast<int>(r->captionButtons.size())) return;
    const CaptionButton& b = r->captionButtons[i - 1];
    const int x = static_cast<int>(b.hit.x - 1), y = static_cast<int>(b.hit.y), w = b.drawWidth, h = b.drawHeight;
    g.Flush();
    RestoreCaptionArea(n, CaptionFaceArea(*r, i));
    GdiFlush();
    if (a <= 0) return;  // alpha 0 leaves no visible glow: the restored face is the resting one
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
                fh = static_cast<float>(h);
    const bool close = b.kind == kKindClose;
    GdipGraphicsPath top;
    top.CreatePath();
    TopRoundPath(top, fx, fy, fw, fh, 1);
    FillVertical(g, &top, fx, fy, fw, fh, fy, fy + fh, ToArgb(0, a / 5), ToArgb(0xFFFFFF, 0));
    if (close) {
        GdipGraphicsPath shape;
        shape.CreatePath();
        TopRightRoundPath(shape, fx, fy, fw, fh, 5);
        FillVertical(g, &shape, fx, fy, fw, fh, fy, fy + fh, ToArgb(0x0000FF, a), ToArgb(0xFFFFFF, 0));
    } else {
        FillVertical(g, &top, fx, fy, fw, fh, fy, fy + fh, ToArgb(Skin().skinColour, a), ToArgb(0xFFFFFF, 0));
    }
    GdipGraphicsPath highlight;
    highlight.CreatePath();
    const float hh = static_cast<float>(static_cast<int>(0.8 * h));
    if (close) TopRightRoundPath(highlight, fx, fy, fw - 1, hh, 5);
    else TopRoundPath(highlight, fx, fy, fw - 1, hh, 1);
    GdipLinearGradientBrush brush;
    brush.CreateLineBrush({fx, fy}, {fx, fy + fh}, ToArgb(0xFFFFFF, static_cast<int>(0.8 * a)), ToArgb(0xFFFFFF, 0));
    GdipPen pen;
    pen.CreatePen2(brush, 1, gdip::kUnitWorld);
    g.DrawPath(pen, highlight);
}

void WindowSkin::PaintTitle(int n, GdipGraphics* given, const std::string* text) {
    SkinnedWindow* r = Record(n);
    if (!r || !r->backBuffer) return;
    const RECT c = ClientOf(*r);
    const int b = FrameBorderOf(*r);
    const int dpi = r->dpi;
    const IntRect tr = TitleTextRect(c.right, r->buttonsWidth, b, dpi);
    // The restored area covers the icon and the whole text rectangle, so that redrawing either
    // never lays them over their previous selves.
    const int iconLeft = b + ScaleToDpi(6, dpi), iconTop = b + ScaleToDpi(2, dpi), iconSize = ScaleToDpi(17, dpi);
    const RECT area{iconLeft, iconTop, tr.x + tr.width, tr.y + tr.height};
    std::unique_ptr<BackGraphics> own;
    GdipGraphics* g = given;
    if (!g) {
        RestoreCaptionArea(n, area);
        own = std::make_unique<BackGraphics>(*r);
        g = &own->g;
    }
    g->Flush();
    if (Skin().appIcon)
        DrawIconEx(r->backBuffer.Dc(), iconLeft, iconTop, Skin().appIcon, iconSize, iconSize, 0,
                   nullptr, DI_NORMAL);
    GdiFlush();
    std::string title;
    if (text) {
        title = *text;
    } else {
        wchar_t buf[512] = {};
        const int len = GetWindowTextW(r->window, buf, 512);
        title = Gbk(buf, len > 0 ? static_cast<size_t>(len) : 0);
    }
    title = OneLineTitle(title);
    TextStyle st;
    st.fontName = r->titleFontName;
    st.size = ScaleToDpiF(static_cast<float>(r->titleFontSize), dpi);
    st.style = r->titleBold ? gdip::kFontStyleBold : gdip::kFontStyleRegular;
    OutlinedText(*g, title,
                 {static_cast<float>(tr.x), static_cast<float>(tr.y), static_cast<float>(tr.width),
                  static_cast<float>(tr.height)},
                 r->titleColour, r->titleHaloColour, 1, st);
    if (!given) {
        own.reset();
        ShowArea(*r, area.left, area.top, area.right - area.left, area.bottom - area.top);
    }
}

// ---------------------------------------------------------------- status bar

void WindowSkin::SetStatusBar(int n, int hs, const std::vector<StatusItem>* items) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    const RECT c = ClientOf(*r);
    const int b = FrameBorderOf(*r);
    r->statusHeight = hs;
    r->statusStrip = StatusStripRect(c.right, c.bottom, b, hs);
    if (items && !items->empty()) {
        r->statusItems = *items;
    } else {
        r->statusItems.assign(1, StatusItem{});
    }
    std::vector<int> widths;
    for (const StatusItem& it : r->statusItems) widths.push_back(it.width);
    r->statusItemRects = StatusItemRects(widths, c.right, c.bottom, b, hs);
}

void WindowSkin::LayoutStatusBar(int n) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    const RECT c = ClientOf(*r);
    const int b = FrameBorderOf(*r);
    r->statusStrip = StatusStripRect(c.right, c.bottom, b, r->statusHeight);
    std::vector<int> widths;
    for (const StatusItem& it : r->statusItems) widths.push_back(it.width);
    r->statusItemRects = StatusItemRects(widths, c.right, c.bottom, b, r->statusHeight);
}

void WindowSkin::PaintStatusItem(int n, GdipGraphics* given, int k) {
    SkinnedWindow* r = Record(n);
    if (!r || !r->backBuffer || k < 1 || k > static_cast<int>(r->statusItems.size()) ||
        k > static_cast<int>(r->statusItemRects.size()))
        return;
    const StatusItem& item = r->statusItems[k - 1];
    const IntRect q = r->statusItemRects[k - 1];
    std::unique_ptr<BackGraphics> own;
    GdipGraphics* g = given;
    if (!g) {
        // Without this the translucent white fill below would be laid over the previous one, and
        // the item would grow lighter with each repaint, with old text still showing.
        RestoreStatusArea(n, RECT{q.x, q.y, q.x + q.width, q.y + q.height});
        own = std::make_unique<BackGraphics>(*r);
        g = &own->g;
    }
    const float x = static_cast<float>(q.x), y = static_cast<float>(q.y), w = static_cast<float>(q.width),
                h = static_cast<float>(q.height);
    FillVertical(*g, nullptr, x, y, w, h, y, y + h, ToArgb(0xFFFFFF, 60), ToArgb(0xFFFFFF, 10));
    // Used only for text without a halo; the halo branch takes its colour from the record's status
    // text settings.
    const uint32_t colour = r->statusTextInverse ? InverseColour(Skin().backgroundColour) : item.textColour;
    FloatRect text{x + 3, y + (h - 12) / 2, w, h};
    if (!item.image.empty()) {
        GdipBitmap img;
        // The image is decoded again at each paint. If that fails, the item is drawn without it
        // and the text keeps its place at the left.
        if (img.LoadFromBytes(item.image)) {
            const float iw = static_cast<float>(img.GetImageWidth()), ih = static_cast<float>(img.GetImageHeight());
            g->DrawImageRect(img, x + 2, y + (h - ih) / 2, iw, ih);
            // The text moves right by the image's width and its rectangle shrinks by the same
            // amount: an image 16 wide puts it at x + 19 with a width of w - 19.
            text = {x + iw + 3, y + (h - 12) / 2, w - iw - 3, h};
        }
    }
    if (r->statusTextHalo) {
        TextStyle st;
        st.fontName = r->statusFontName;
        st.size = ScaleToDpiF(static_cast<float>(r->statusFontSize), r->dpi);
        GlowText(*g, item.text, text, r->statusTextColour, r->statusHaloColour, 4, st);
    } else {
        GdipFont font;
        MakeSkinFont(font, r->statusFontName, ScaleToDpiF(static_cast<float>(r->statusFontSize), r->dpi),
                     gdip::kFontStyleRegular,
                     gdip::kUnitPixel);
        GdipStringFormat format;
        format.CreateStringFormat(0, 0);
        format.SetStringFormatAlign(gdip::kStringAlignmentNear);
        GdipSolidBrush brush;
        brush.CreateSolidFill(ToArgb(colour, 255));
        g->DrawString(item.text, font, brush, {text.x, text.y, text.width, text.height}, &format);
    }
    if (!given) {
        own.reset();
        ShowArea(*r, q.x, q.y, q.width, q.height);
    }
}

// Changes one item and repaints it at once, leaving the rest of the bar alone. Returns false with
// nothing changed if the window has no record or k is out of range.
bool WindowSkin::SetStatusItem(HWND window, int k, const std::string& text, std::optional<Bytes> image,
                               std::optional<uint32_t> colour) {
    const int n = FindSkinnedWindow(window);
    SkinnedWindow* r = Record(n);
    if (!r || k < 1 || k > static_cast<int>(r->statusItems.size())) return false;
    StatusItem& it = r->statusItems[k - 1];
    it.text = text;
    // Leaving out image or colour keeps the present value, whereas passing an empty image removes
    // the picture.
    if (image) it.image = *image;
    if (colour) it.textColour = *colour;
    PaintStatusItem(n, nullptr, k);
    return true;
}

// Stores the style for the whole bar without painting; items take it up when they are next
// painted. The font size is stored unscaled, as PaintStatusItem adjusts it to the window's DPI.
bool WindowSkin::SetStatusTextStyle(HWND window, int inverse, int halo, uint32_t textColour, uint32_t haloColour,
                                    std::optional<std::string> fontName, std::optional<int> fontSize) {
    SkinnedWindow* r = RecordOf(window);
    if (!r) return false;
    r->statusTextInverse = inverse;
    r->statusTextHalo = halo;
    r->statusTextColour = textColour;
    r->statusHaloColour = haloColour;
    if (fontName) r->statusFontName = *fontName;
    if (fontSize) r->statusFontSize = *fontSize;
    return true;
}

}  // namespace jc
