/*
 * Takes over a host window's messages and draws a panel in it, composing shadow, picture, rules,
 * gradient, items and border in a back buffer that is then copied to the window. RepaintAll
 * rebuilds the whole buffer, while RepaintRect and ItemEnd redo one item's rectangle. Animation
 * frames stay out of the buffer: a worker thread draws them straight on the window and wipes the
 * previous one with buffer pixels. Both threads share lock_, which is not recursive, so code
 * holding it must take the paths that do not lock again. Attach comes first, and StopAnimation
 * must run while host_ is still set.
 */
#include "skin/GifAnimator.h"

#include "skin/ControlSkins.h"

#include <algorithm>

#include "base/SkinGeometry.h"
#include "gdip/Gdip.h"
#include "skin/ControlSkins.h"
#include "skin/DecodedPicture.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "win/GdiScopes.h"

namespace jc {

// Static entry for the window procedure, with self as an extra first argument. An exception
// leaving a noexcept function ends the process, so a message whose handling throws is passed to
// the previous procedure instead.
intptr_t __stdcall GifAnimator::WindowProcEntry(GifAnimator* self, HWND hwnd, unsigned msg, uintptr_t wp,
                                                intptr_t lp) noexcept {
    try {
        return self->WindowProc(hwnd, msg, wp, lp);
    } catch (...) {
        return self->CallPrevious(hwnd, msg, wp, lp);
    }
}

// Thread entry for the animation. An exception here just ends the thread; thread_ and animationDc_
// stay set until StopAnimation clears them.
uint32_t __stdcall GifAnimator::PlayFramesEntry(GifAnimator* self) noexcept {
    try {
        return self->PlayFrames();
    } catch (...) {
        return 0;
    }
}

GifAnimator::GifAnimator() : needsRepaint_(1) {
    // The thunks bind this to plain callback addresses. The last argument matches the number of
    // parameters each entry takes after self: four for the window procedure, none for the thread.
    windowProcThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&WindowProcEntry), 4);
    windowProcAddress_ = windowProcThunk_.Address();
    playFramesThunk_ = MakeMethodThunk(this, reinterpret_cast<const void*>(&PlayFramesEntry), 0);
    playFramesAddress_ = playFramesThunk_.Address();
    // Manual reset, initially unsignalled: once StopAnimation sets it, it stays set until
    // StartAnimation resets it.
    stopEvent_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The callback captures this, so the entry is keyed by this and the destructor must take it
    // out again.
    Skin().pictureHolders.emplace_back(this, [this] { ReleaseDecodedPictures(); });
}

GifAnimator::~GifAnimator() {
    // The worker runs on this object's members, so it has to be finished before anything else is
    // torn down.
    StopAnimation();
    // The window procedure entry goes with the object: give the host its own procedure back.
    if (host_ && previousProc_ && IsWindow(host_) &&
        GetWindowLongPtrW(host_, GWLP_WNDPROC) == static_cast<LONG_PTR>(windowProcAddress_))
        SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    ClearContent();
    auto& holders = Skin().pictureHolders;
    holders.erase(std::remove_if(holders.begin(), holders.end(), [this](const auto& h) { return h.first == this; }),
                  holders.end());
    stopEvent_.Reset();
}

// Drops the decoded images but keeps the encoded bytes in picture_ and imageItems_, from which
// DecodeOnce can supply them again at the next draw. The slots of decodedItems_ remain, so its
// indexes still match imageItems_.
void GifAnimator::ReleaseDecodedPictures() {
    decodedPicture_.reset();
    for (auto& d : decodedItems_) d.reset();
}

// ---------------------------------------------------------------- host

void GifAnimator::Attach(HWND host, const AttachOptions& o) {
    // The old host's procedure is put back only while ours is the one installed; writing over a
    // procedure that was set later would cut that one out of the chain.
    if (host_ && host_ != host && previousProc_ && IsWindow(host_) &&
        GetWindowLongPtrW(host_, GWLP_WNDPROC) == static_cast<LONG_PTR>(windowProcAddress_)) {
        // Moving to another host: the old one gets its own procedure back.
        StopAnimation();
        SetWindowLongPtrW(host_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
        previousProc_ = nullptr;
    }
    // From here the options come from the caller and the remaining looks go back to defaults, so
    // settings made through SetShadow, SetBorder or SetGradient must be repeated after Attach.
    // Image and text items added earlier are kept.
    host_ = host;
    shape_ = o.shape;
    shadowSide_ = o.shadowSide;
    border_ = o.border;
    ruleColour_ = o.ruleColour;
    picture_ = o.picture;
    decodedPicture_.reset();
    pictureMode_ = o.pictureMode;
    shadowColour_ = 0;
    shadowAlpha_ = 255;
    shadowSize_ = 6;
    borderColour_ = 0;
    borderAlpha_ = 150;
    gradientMode_ = 0;
    gradientColour1_ = gradientColour2_ = 0xFFFFFF;
    gradientAlpha1_ = gradientAlpha2_ = 120;
    hoverHandler_ = leaveHandler_ = 0;
    hovering_ = pressed_ = 0;
    // Nothing is invalidated for the new host here; the flag makes its next WM_PAINT compose the
    // panel from scratch.
    needsRepaint_ = 1;
    if (!host) return;

    // A host with child windows is registered as a panel of the nearest skinned window, searched
    // from the host itself up through its parents.
    if (GetWindow(host, GW_CHILD) && Skin().skinChildControls) {
        int n = FindSkinnedWindow(host);
        for (HWND p = GetParent(host); p && !n; p = GetParent(p)) n = FindSkinnedWindow(p);
        if (Record(n)) RegisterPanel(n, host, 0, 0, 255, 0);
        // Finds the closest ancestor already carrying the mark and stores it on the host, which
        // then carries the mark too. The search starts at the parent, so the host never finds
        // itself; without a marked ancestor the stored value is null.
        HWND marked = nullptr;
        for (HWND p = GetParent(host); p; p = GetParent(p))
            if (reinterpret_cast<intptr_t>(GetPropW(p, L"Wxk_Zpf")) == 1) {
                marked = p;
                break;
            }
        SetPropW(host, L"Wxk_Zpf", reinterpret_cast<HANDLE>(1));
        SetPropW(host, L"Mb_zpf", marked);
        skinnedChildren_ = 1;
    }
    // Attaching the same host again must not save our own thunk as previousProc_, or CallPrevious
    // would call back into WindowProc without end.
    if (GetWindowLongPtrW(host, GWLP_WNDPROC) != static_cast<LONG_PTR>(windowProcAddress_))
        previousProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(host, GWLP_WNDPROC, static_cast<LONG_PTR>(windowProcAddress_)));
}

intptr_t GifAnimator::CallPrevious(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) {
    // A saved procedure must go through CallWindowProcW, because the value Windows returned may be
    // a handle for ANSI/Unicode conversion and not a callable address.
    if (previousProc_) return CallWindowProcW(previousProc_, w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

intptr_t GifAnimator::WindowProc(HWND w, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case WM_MOVE: {
        // The host handles the move first. The panel is then rebuilt because its background is
        // taken from the skin beneath the host, which differs at the new position.
        const intptr_t result = CallPrevious(w, msg, wparam, lparam);
        const WindowDc own(w);
        RepaintAll(own ? ClippedWindowDC(w, own.Dc()) : nullptr);
        return result;
    }
    case WM_SIZE:
        needsRepaint_ = 1;
        break;
    case WM_PAINT: {
        {
            // The inner scope ends the paint before DefWindowProcW runs. The message does not go
            // to CallPrevious, so the host's own painting cannot cover the panel.
            const PaintDc paint(w);
            // A full composition is needed only after a change; otherwise, as when the window is
            // uncovered, copying the buffer is enough.
            if (needsRepaint_) {
                RepaintAll(paint.Dc());
                needsRepaint_ = 0;
            } else {
                BlitBackBuffer(paint.Dc());
            }
        }
        return DefWindowProcW(w, msg, wparam, lparam);
    }
    case WM_ERASEBKGND:
        SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
        // Claims the background as erased. WM_PAINT copies the complete panel, so erasing first
        // would only cause flicker.
        return 1;
    case WM_NCDESTROY: {
        // Has to come before host_ is cleared, since StopAnimation releases the window's DC
        // through host_ and ClearContent removes the property from it.
        StopAnimation();
        ClearContent();
        // Kept in a local because the member is cleared first; with host_ and previousProc_ null,
        // the destructor will not touch the dead window.
        WNDPROC previous = previousProc_;
        previousProc_ = nullptr;
        host_ = nullptr;
        if (previous) {
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            return CallWindowProcW(previous, w, msg, wparam, lparam);
        }
        return DefWindowProcW(w, msg, wparam, lparam);
    }
    case WM_MOUSEMOVE:
        // Tracking requests are one-shot. Until WM_MOUSEHOVER sets hovering_, each move asks again
        // with a hover time of 1 ms; after that, moves ask for nothing until WM_MOUSELEAVE clears
        // the flag.
        if (!hovering_) {
            TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, w, 1};
            TrackMouseEvent(&t);
        }
        break;
    case WM_LBUTTONDOWN:
        pressed_ = 1;
        break;
    case WM_LBUTTONUP:
        pressed_ = 0;
        break;
    case WM_MOUSEHOVER:
        hovering_ = 1;
        if (hoverHandler_) InvokeHandler(hoverHandler_);
        break;
    case WM_MOUSELEAVE:
        // The button may be released outside the host, where no WM_LBUTTONUP arrives, so leaving
        // also ends the pressed state.
        pressed_ = 0;
        hovering_ = 0;
        if (leaveHandler_) InvokeHandler(leaveHandler_);
        break;
    default:
        break;
    }
    return CallPrevious(w, msg, wparam, lparam);
}

// ---------------------------------------------------------------- options

void GifAnimator::SetGradient(std::optional<int> mode, std::optional<uint32_t> colour1,
                              std::optional<uint32_t> colour2, std::optional<int> alpha1,
                              std::optional<int> alpha2) {
    // Options left empty keep their current value. Alphas wrap instead of being clamped: 300 &
    // 0xFF gives 44. Nothing is redrawn here, so the caller needs Refresh to show the change.
    if (mode) gradientMode_ = *mode;
    if (colour1) gradientColour1_ = *colour1;
    if (colour2) gradientColour2_ = *colour2;
    if (alpha1) gradientAlpha1_ = *alpha1 & 0xFF;
    if (alpha2) gradientAlpha2_ = *alpha2 & 0xFF;
}

// Replaces all four shadow settings and repaints. The size also sets the inset in DrawingArea and
// the corner rounding in ShapePath, so changing it alters the panel's shape as well.
void GifAnimator::SetShadow(int side, int size, uint32_t colour, int alpha) {
    shadowSide_ = side;
    shadowSize_ = size;
    shadowColour_ = colour;
    shadowAlpha_ = alpha;
    Refresh();
}

// Sets the look of the border, not whether it shows: that depends on border_, which Attach sets.
// Like SetGradient, it does not repaint.
void GifAnimator::SetBorder(uint32_t colour, std::optional<int> alpha) {
    borderColour_ = colour;
    if (alpha) borderAlpha_ = *alpha;
}

void GifAnimator::SetPicture(const std::vector<uint8_t>& bytes, int mode) {
    picture_ = bytes;
    // Must go together with the new bytes, or the picture decoded from the old ones could still be
    // drawn. Empty bytes remove the picture, as ComposeBase then skips it.
    decodedPicture_.reset();
    pictureMode_ = mode;
    Refresh();
}

void GifAnimator::Refresh() {
    // Invalidating alone would only copy the old buffer again; the flag makes WM_PAINT recompose
    // it.
    needsRepaint_ = 1;
    if (host_) InvalidateRect(host_, nullptr, FALSE);
}

void GifAnimator::ClearContent() {
    {
        // The worker copies from the buffer under this lock. The property holds the buffer's DC,
        // so it has to go when the buffer does.
        std::lock_guard<std::mutex> l(lock_);
        if (backBuffer_) {
            backBuffer_.Reset();
            if (host_ && IsWindow(host_)) RemovePropW(host_, L"Wxk_Cj");
        }
    }
    picture_.clear();
    decodedPicture_.reset();
    imageItems_.clear();
    // Cleared together with imageItems_, since the two vectors are indexed in parallel. Item
    // indexes handed out before are invalid from here on.
    decodedItems_.clear();
    textItems_.clear();
}

// ---------------------------------------------------------------- painting

void GifAnimator::DrawingArea(int& x, int& y, int& w, int& h) const {
    RECT rc{};
    GetClientRect(host_, &rc);
    const int cw = rc.right, ch = rc.bottom, s = shadowSize_;
    x = 0, y = 0, w = cw, h = ch;
    switch (shadowSide_) {
    case 0: x = s, y = s, w = cw - 2 * s, h = ch - 2 * s; break;
    case 1: y = s, h = ch - s; break;
    case 2: h = ch - s; break;
    case 3: x = s, w = cw - s; break;
    case 4: w = cw - s; break;
    default: break;
    }
}

// Builds the panel outline: rounded for shape 1, an ellipse for 4, and a rectangle for the rest.
// DrawShadow, StrokeBorder and ComposeBase share it, so shadow cut-out, border and picture clip
// follow the same form.
void GifAnimator::ShapePath(GdipGraphicsPath& path, float x, float y, float w, float h) const {
    path.CreatePath();
    if (shape_ == 1)
        RoundRectPath(path, x, y, w, h, static_cast<float>(shadowSize_));
    else if (shape_ == 4)
        path.AddPathEllipse(x, y, w, h);
    else
        path.AddPathRectangle(x, y, w, h);
}

// Paints the shadow as a path gradient that runs from the shadow colour to fully transparent at
// the client edge. It narrows the clip of g and leaves it so; ComposeBase saves and restores the
// state around the call.
void GifAnimator::DrawShadow(GdipGraphics& g, int side) {
    RECT rc{};
    GetClientRect(host_, &rc);
    const float w = static_cast<float>(rc.right), h = static_cast<float>(rc.bottom);
    const float s = static_cast<float>(shadowSize_);
    if (w <= 0 || h <= 0) return;
    g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
    GdipGraphicsPath client;
    client.CreatePath();
    if (shape_ == 4)
        client.AddPathEllipse(0, 0, w, h);
    else
        RoundRectPath(client, 0, 0, w, h, 2 * s);
    GdipPathGradientBrush brush;
    if (!brush.CreatePathGradientFromPath(client)) return;
    // The focus scales keep a solid core and fade outside it. For a 200 x 100 client they are 0.9
    // and 0.8: 10 pixels fade at left and right, but with the centre at y = 60 it is 12 at the top
    // and 8 at the bottom.
    brush.SetPathGradientCenterPoint({w / 2, h * 0.6f});
    brush.SetPathGradientFocusScales((w - 20) / w, (h - 20) / h);
    brush.SetPathGradientCenterColor(ToArgb(shadowColour_, shadowAlpha_));
    std::vector<uint32_t> surround{0};
    int count = 1;
    brush.SetPathGradientSurroundColorsWithCount(surround, count);
    if (side == 0) {
        int ax, ay, aw, ah;
        DrawingArea(ax, ay, aw, ah);
        GdipGraphicsPath area;
        ShapePath(area, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(aw),
                  static_cast<float>(ah));
        // Filling the client outline minus the drawing area leaves just the ring around the panel,
        // so a translucent panel does not show shadow through it.
        g.SetClipPath(client, gdip::kCombineModeIntersect);
        g.SetClipPath(area, gdip::kCombineModeExclude);
        g.FillPath(brush, client);
    } else if (side >= 1 && side <= 4) {
        // One-sided shadows use the same brush but fill only a strip of the shadow's thickness:
        // top for 1, bottom, left and right for 2, 3 and 4.
        GdipRectF band{0, 0, w, s};
        if (side == 2) band = {0, h - s, w, s};
        if (side == 3) band = {0, 0, s, h};
        if (side == 4) band = {w - s, 0, s, h};
        g.SetClipRect(band.x, band.y, band.width, band.height, gdip::kCombineModeIntersect);
        g.FillRectangleRect(brush, band);
    }
}

// Places the picture by pictureMode_, with the caller's clip cutting off whatever sticks out of
// the shape. Mode 3 stretches, mode 4 tiles, and unlisted modes draw at natural size in the top
// left corner.
void GifAnimator::DrawPicture(GdipGraphics& g, int ax, int ay, int aw, int ah) {
    GdipImage* decoded = DecodeOnce(decodedPicture_, picture_);
    if (!decoded) return;  // undecodable: no picture
    GdipImage& picture = *decoded;
    const int pw = static_cast<int>(picture.GetImageWidth()), ph = static_cast<int>(picture.GetImageHeight());
    switch (pictureMode_) {
    case 1:
        // Right-aligned while it fits: a 50 pixel picture in an area at 6 with width 188 starts at
        // 144. A wider one starts at the left edge, so its right part is what gets cut.
        if (pw < aw)
            g.DrawImageRectI(picture, ax + aw - pw, ay, pw, ph);
        else
            g.DrawImageRectI(picture, ax, ay, pw, ph);
        break;
    case 2:
        g.DrawImageRectI(picture, (aw - pw) / 2, (ah - ph) / 2, pw, ph);
        break;
    case 3:
        g.DrawImageRectI(picture, ax, ay, aw, ah);
        break;
    case 4: {
        GdipTextureBrush tile;
        if (tile.CreateTexture(picture)) g.FillRectangleI(tile, ax, ay, aw, ah);
        break;
    }
    default:
        g.DrawImageRectI(picture, ax, ay, pw, ph);
        break;
    }
}

// Draws a separator with a white line beside the coloured one for an engraved look. For shape 2
// and height 25, the integer half is 12, so the lines lie at y = 12 and 11 within a clip from 10
// to 14. Shape 3 does the same vertically.
void GifAnimator::DrawRules(GdipGraphics& g, int w, int h) {
    GdipPen rule, white;
    if (shape_ == 2) {
        rule.CreatePen1(ToArgb(ruleColour_, 120), 1);
        white.CreatePen1(ToArgb(0xFFFFFF, 100), 1);
        const float mid = static_cast<float>(h / 2);
        g.SetClipRect(0, mid - 2, static_cast<float>(w), 4, gdip::kCombineModeIntersect);
        g.DrawLine(rule, 0, mid, static_cast<float>(w), mid);
        g.DrawLine(white, 0, mid - 1, static_cast<float>(w), mid - 1);
    } else if (shape_ == 3) {
        rule.CreatePen1(ToArgb(ruleColour_, 120), 1);
        white.CreatePen1(ToArgb(0xFFFFFF, 120), 1);
        const float mid = static_cast<float>(w / 2);
        g.SetClipRect(mid - 2, 0, 4, static_cast<float>(h), gdip::kCombineModeIntersect);
        g.DrawLine(rule, mid, 0, mid, static_cast<float>(h));
        g.DrawLine(white, mid - 1, 0, mid - 1, static_cast<float>(h));
    }
}

void GifAnimator::DrawGradient(GdipGraphics& g, const GdipGraphicsPath& shape) {
    if (gradientMode_ < 1 || gradientMode_ > 6) return;
    GdipGraphicsPath& path = const_cast<GdipGraphicsPath&>(shape);
    const GdipRectF bounds = path.GetPathWorldBounds();
    if (bounds.width <= 0 || bounds.height <= 0) return;
    uint32_t c1 = ToArgb(gradientColour1_, gradientAlpha1_), c2 = ToArgb(gradientColour2_, gradientAlpha2_);
    // Modes 1 and 2 run vertically and 3 and 4 horizontally, the even one of each pair with the
    // colours reversed. Modes 5 (horizontal) and 6 (vertical) are symmetric.
    if (gradientMode_ == 2 || gradientMode_ == 4) std::swap(c1, c2);
    const bool vertical = gradientMode_ == 1 || gradientMode_ == 2 || gradientMode_ == 6;
    GdipLinearGradientBrush brush;
    if (!brush.CreateLineBrushFromRect(
            bounds, c1, c2,
            vertical ? gdip::kLinearGradientModeVertical : gdip::kLinearGradientModeHorizontal))
        return;
    // Puts the first colour at both ends, with the middle reaching halfway to the second colour.
    if (gradientMode_ >= 5) brush.SetLineLinearBlend(0.5f, 0.5f);
    g.FillPath(brush, shape);
}

void GifAnimator::StrokeBorder(GdipGraphics& g, int ax, int ay, int aw, int ah) {
    GdipPen outer, inner;
    outer.CreatePen1(ToArgb(borderColour_, borderAlpha_), 1);
    inner.CreatePen1(ToArgb(0xFFFFFF, 120), 1);
    GdipGraphicsPath a, b;
    // A one pixel pen also covers the end coordinate, hence the reduced sizes. For an area at 6
    // with width 188, the outer line runs from 6 to 193, the last pixel inside, and the white one
    // from 7 to 192.
    ShapePath(a, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(aw - 1),
              static_cast<float>(ah - 1));
    ShapePath(b, static_cast<float>(ax + 1), static_cast<float>(ay + 1), static_cast<float>(aw - 3),
              static_cast<float>(ah - 3));
    g.DrawPath(outer, a);
    g.DrawPath(inner, b);
}

// Everything of the panel except its items, over the skin pixels already in the back buffer;
// the graphics' clip limits the work (the whole client area, or one item's rectangle).
void GifAnimator::ComposeBase(GdipGraphics& g) {
    RECT rc{};
    GetClientRect(host_, &rc);
    int ax, ay, aw, ah;
    DrawingArea(ax, ay, aw, ah);
    // The outer save undoes the smoothing mode, and the inner ones undo the clips set by the
    // single steps. Those clips intersect with the caller's, so work for one item's rectangle
    // stays inside it.
    const unsigned state = g.SaveGraphics();
    g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
    if (shadowSide_ != 5) {
        const unsigned s = g.SaveGraphics();
        DrawShadow(g, shadowSide_);
        g.RestoreGraphics(s);
    }
    GdipGraphicsPath shape;
    ShapePath(shape, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(aw),
              static_cast<float>(ah));
    if (!picture_.empty() && (shape_ == 0 || shape_ == 1 || shape_ == 4)) {
        const unsigned s = g.SaveGraphics();
        g.SetClipPath(shape, gdip::kCombineModeIntersect);
        DrawPicture(g, ax, ay, aw, ah);
        g.RestoreGraphics(s);
    }
    if (shape_ == 2 || shape_ == 3) {
        const unsigned s = g.SaveGraphics();
        DrawRules(g, rc.right, rc.bottom);
        g.RestoreGraphics(s);
    }
    if (gradientMode_) DrawGradient(g, shape);
    g.RestoreGraphics(state);
}

// Rebuilds the buffer from fresh skin pixels: base first, then image items, text items and the
// border on top. A null dc updates the buffer without showing it.
void GifAnimator::RepaintAll(HDC dc) {
    if (!host_) return;
    RECT rc{};
    GetClientRect(host_, &rc);
    std::lock_guard<std::mutex> l(lock_);
    backBuffer_.Reset();
    backBuffer_ = OwnedChildBackground(host_, rc);
    SetPropW(host_, L"Wxk_Cj", backBuffer_.Dc());
    if (!backBuffer_) return;  // the host lies in no skinned window: nothing to draw on
    {
        GdipGraphics g;
        if (g.CreateFromHDC(backBuffer_.Dc())) {
            ComposeBase(g);
            // Passing true makes the items draw into g. With false they would call RepaintRect,
            // which takes lock_ again and would deadlock here.
            for (int i = 1; i <= ImageItemCount(); ++i) DrawImageItem(i, &g, true);
            for (int i = 1; i <= TextItemCount(); ++i) DrawTextItem(i, &g, true);
            if (border_ == 1) {
                int ax, ay, aw, ah;
                DrawingArea(ax, ay, aw, ah);
                g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
                StrokeBorder(g, ax, ay, aw, ah);
            }
            // GDI+ may batch its drawing, so it is flushed and its graphics closed before GDI
            // reads the buffer below.
            g.Flush();
        }
    }
    if (dc) BitBlt(dc, 0, 0, rc.right, rc.bottom, backBuffer_.Dc(), 0, 0, SRCCOPY);
}

void GifAnimator::BlitBackBuffer(HDC dc) {
    if (!host_ || !dc) return;
    RECT rc{};
    GetClientRect(host_, &rc);
    std::lock_guard<std::mutex> l(lock_);
    if (backBuffer_) BitBlt(dc, 0, 0, rc.right, rc.bottom, backBuffer_.Dc(), 0, 0, SRCCOPY);
}

// Resets a rectangle of the buffer to skin plus panel base, without items, so that the caller can
// draw its item on a fresh background. The window itself does not change until ItemEnd. It takes
// lock_, so it must not be called with the lock held.
void GifAnimator::RepaintRect(int x, int y, int width, int height) {
    if (!host_ || width <= 0 || height <= 0) return;
    std::lock_guard<std::mutex> l(lock_);
    if (!backBuffer_) return;
    RECT r{x, y, x + width, y + height};
    if (const MemorySurface under = OwnedChildBackground(host_, r))
        BitBlt(backBuffer_.Dc(), x, y, width, height, under.Dc(), 0, 0, SRCCOPY);
    GdipGraphics g;
    if (!g.CreateFromHDC(backBuffer_.Dc())) return;
    g.SetClipRectI(x, y, width, height);
    ComposeBase(g);
    g.Flush();
}

void GifAnimator::RestoreRect(HDC dc, int x, int y, int width, int height) {
    std::lock_guard<std::mutex> l(lock_);
    RestoreRectLocked(dc, x, y, width, height);
}

// For callers that already hold lock_, such as PlayFrames and MoveAnimation; others use
// RestoreRect.
void GifAnimator::RestoreRectLocked(HDC dc, int x, int y, int width, int height) {
    if (dc && backBuffer_) BitBlt(dc, x, y, width, height, backBuffer_.Dc(), x, y, SRCCOPY);
}

// ---------------------------------------------------------------- items

void GifAnimator::ItemEnd(int x, int y, int w, int h) {
    if (!host_ || !backBuffer_) return;
    BitBlt(WindowDc(host_).Dc(), x, y, w, h, backBuffer_.Dc(), x, y, SRCCOPY);
}

// Returns a 1-based index, or 0 for empty bytes. A missing dimension comes from the image without
// keeping proportions: a 32 x 32 image given only width 16 becomes 16 x 32. If decoding fails, the
// item is still added and a missing dimension stays 0.
int GifAnimator::AddImageItem(const std::vector<uint8_t>& bytes, int x, int y, std::optional<int> width,
                              std::optional<int> height, bool drawNow) {
    if (bytes.empty()) return 0;
    ImageItem item{bytes, x, y, 0, 0};
    std::shared_ptr<GdipImage> decoded;
    if (!width || !height) {
        if (GdipImage* image = DecodeOnce(decoded, bytes)) {
            item.width = static_cast<int>(image->GetImageWidth());
            item.height = static_cast<int>(image->GetImageHeight());
        }
    }
    if (width) item.width = *width;
    if (height) item.height = *height;
    imageItems_.push_back(item);
    // Pushed even when null, so that decodedItems_ keeps one slot per image item.
    decodedItems_.push_back(std::move(decoded));
    const int index = ImageItemCount();
    if (drawNow) DrawImageItem(index, nullptr, false);
    return index;
}

bool GifAnimator::UpdateImageItem(int index, const ImageItem& item, bool redraw) {
    if (index < 1 || index > ImageItemCount()) return false;
    // A copy, because the slot is overwritten next while the old bytes and rectangle are still
    // needed below.
    const ImageItem old = imageItems_[static_cast<size_t>(index - 1)];
    imageItems_[static_cast<size_t>(index - 1)] = item;
    // A moved item keeps its decoded picture.
    if (item.bytes != old.bytes) decodedItems_[static_cast<size_t>(index - 1)].reset();
    if (redraw) {
        // A moved or shrunk item leaves the panel behind at its old place.
        RepaintRect(old.x, old.y, old.width, old.height);
        ItemEnd(old.x, old.y, old.width, old.height);
        DrawImageItem(index, nullptr, false);
    }
    return true;
}

bool GifAnimator::RedrawImageItem(int index) {
    if (index < 1 || index > ImageItemCount()) return false;
    DrawImageItem(index, nullptr, false);
    return true;
}

// Works in two ways. With intoExisting it only draws into the given graphics, as RepaintAll needs.
// Otherwise it renews the background in the buffer, draws there and copies the result to the
// window.
void GifAnimator::DrawImageItem(int index, GdipGraphics* g, bool intoExisting) {
    if (index < 1 || index > ImageItemCount()) return;
    const ImageItem& it = imageItems_[static_cast<size_t>(index - 1)];
    GdipGraphics own;
    if (!intoExisting) {
        // Without a buffer nothing is drawn now; the item appears when RepaintAll next composes
        // the panel.
        if (!backBuffer_) return;
        // Drawing over the item's earlier pixels would make translucent parts denser with every
        // redraw.
        RepaintRect(it.x, it.y, it.width, it.height);
        if (!own.CreateFromHDC(backBuffer_.Dc())) return;
        g = &own;
    }
    if (!g) return;
    if (GdipImage* image = DecodeOnce(decodedItems_[static_cast<size_t>(index - 1)], it.bytes))
        g->DrawImageRectI(*image, it.x, it.y, it.width, it.height);
    if (!intoExisting) {
        own.DeleteGraphics();
        ItemEnd(it.x, it.y, it.width, it.height);
    }
}

int GifAnimator::AddTextItem(const TextItem& item, std::optional<int> width, std::optional<int> height,
                             bool drawNow) {
    TextItem t = item;
    if (width) {
        t.width = *width;
    } else {
        // Measures the text in a very large layout box, so that it does not wrap, and rounds up:
        // 50.2 becomes 51, while 50.0 stays 50. If a step fails, the width already in the item
        // stands.
        GdipFont font;
        const WindowDc screen(nullptr);
        GdipGraphics g;
        GdipRectF bounds;
        if (g.CreateFromHDC(screen.Dc()) &&
            MakeSkinFont(font, t.fontName, static_cast<float>(t.fontSize), t.fontStyle, gdip::kUnitWorld) &&
            g.MeasureString(t.text, font, GdipRectF{0, 0, 10000, 10000}, nullptr, bounds))
            t.width = static_cast<int>(bounds.width + 0.999f);
        g.DeleteGraphics();
    }
    // The height in the item itself is ignored: without an explicit one, font size 12 gives 17.
    t.height = height ? *height : t.fontSize + 5;
    textItems_.push_back(t);
    const int index = TextItemCount();
    if (drawNow) DrawTextItem(index, nullptr, false);
    return index;
}

// Takes the item as it is, without measuring again, so a caller that changes text or font must
// supply a fitting width and height.
bool GifAnimator::UpdateTextItem(int index, const TextItem& item, bool redraw) {
    if (index < 1 || index > TextItemCount()) return false;
    const TextItem old = textItems_[static_cast<size_t>(index - 1)];
    textItems_[static_cast<size_t>(index - 1)] = item;
    if (redraw) {
        RepaintRect(old.x, old.y, old.width, old.height);
        ItemEnd(old.x, old.y, old.width, old.height);
        DrawTextItem(index, nullptr, false);
    }
    return true;
}

bool GifAnimator::RedrawTextItem(int index) {
    if (index < 1 || index > TextItemCount()) return false;
    DrawTextItem(index, nullptr, false);
    return true;
}

// An invalid index gives an empty string, the same result as for an item with empty text.
std::string GifAnimator::GetItemText(int index) const {
    if (index < 1 || index > TextItemCount()) return "";
    return textItems_[static_cast<size_t>(index - 1)].text;
}

void GifAnimator::DrawTextItem(int index, GdipGraphics* g, bool intoExisting) {
    if (index < 1 || index > TextItemCount()) return;
    const TextItem& it = textItems_[static_cast<size_t>(index - 1)];
    GdipGraphics own;
    if (!intoExisting) {
        if (!backBuffer_) return;
        RepaintRect(it.x, it.y, it.width, it.height);
        if (!own.CreateFromHDC(backBuffer_.Dc())) return;
        g = &own;
    }
    if (!g) return;
    const FloatRect r{static_cast<float>(it.x), static_cast<float>(it.y), static_cast<float>(it.width),
                      static_cast<float>(it.height)};
    const TextStyle style{it.fontName, it.fontStyle, static_cast<float>(it.fontSize), it.hAlign, it.vAlign};
    // Outline takes precedence when glow is set too. The plain branch below draws fully opaque
    // text, aligned within the item's rectangle.
    if (it.outline) {
        OutlinedText(*g, it.text, r, it.textColour, it.effectColour, 1, style);
    } else if (it.glow) {
        GlowText(*g, it.text, r, it.textColour, it.effectColour, 4, style);
    } else {
        GdipFont font;
        GdipStringFormat format;
        GdipSolidBrush brush;
        if (MakeSkinFont(font, it.fontName, static_cast<float>(it.fontSize), it.fontStyle, gdip::kUnitWorld) &&
            format.CreateStringFormat(0, 0) && brush.CreateSolidFill(ToArgb(it.textColour, 255))) {
            format.SetStringFormatAlign(it.hAlign);
            format.SetStringFormatLineAlign(it.vAlign);
            g->DrawString(it.text, font, brush, GdipRectF{r.x, r.y, r.width, r.height}, &format);
        }
    }
    if (!intoExisting) {
        own.DeleteGraphics();
        ItemEnd(it.x, it.y, it.width, it.height);
    }
}

// ---------------------------------------------------------------- animation

bool GifAnimator::StartAnimation(const std::vector<uint8_t>& bytes, int x, int y, std::optional<int> width,
                                 std::optional<int> height) {
    // A thread that has ended by itself still leaves its handle in thread_, so StopAnimation is
    // required before another start.
    if (animationDc_ || thread_ || !host_ || !playFramesAddress_) return false;
    if (!frame_.LoadFromBytes(bytes)) {  // undecodable: nothing to play
        frame_.DisposeImage();
        return false;
    }
    HDC dc = GetDC(host_);
    if (!dc) {
        frame_.DisposeImage();
        return false;
    }
    {
        // The DC and the rectangle must be set before the thread exists, because PlayFrames quits
        // at once when animationDc_ is null.
        std::lock_guard<std::mutex> l(lock_);
        frameX_ = x;
        frameY_ = y;
        frameWidth_ = width ? *width : static_cast<int>(frame_.GetImageWidth());
        frameHeight_ = height ? *height : static_cast<int>(frame_.GetImageHeight());
        animationDc_ = dc;
    }
    // The event is still set from the last stop; left so, the pauses between frames would return
    // immediately.
    ResetEvent(stopEvent_.Get());
    thread_.Reset(CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(playFramesAddress_), nullptr,
                               0, nullptr));
    if (!thread_) {
        animationDc_ = nullptr;
        ReleaseDC(host_, dc);
        frame_.DisposeImage();
        return false;
    }
    return true;
}

// Worker loop: wipes the frame area with buffer pixels, draws the current frame and waits out its
// delay, until StopAnimation clears animationDc_.
uint32_t GifAnimator::PlayFrames() {
    uint32_t count = 0;
    std::vector<int32_t> delays;
    {
        std::lock_guard<std::mutex> l(lock_);
        HDC dc = animationDc_;
        if (!dc || !animationGraphics_.CreateFromHDC(dc)) return 0;
        count = frame_.GetFrameCount(kGdipFrameDimensionTime);
        frame_.GetFrameDelays(delays);
    }
    uint32_t next = 0;
    while (animationDc_) {
        DWORD pause = 0;
        {
            std::lock_guard<std::mutex> l(lock_);
            // Read again under the lock, since StopAnimation may have cleared it after the loop
            // test.
            HDC dc = animationDc_;
            if (!dc) break;
            const uint32_t shown = next;
            if (count > 1) frame_.SelectActiveFrame(kGdipFrameDimensionTime, shown);
            // Wraps around: with three frames the order is 0, 1, 2, 0. shown keeps the index just
            // drawn, whose delay applies below.
            next = count ? (next + 1) % count : 0;
            // Without this, the previous frame would show through transparent pixels of the new
            // one.
            RestoreRectLocked(dc, frameX_, frameY_, frameWidth_, frameHeight_);
            animationGraphics_.DrawImageRectI(frame_, frameX_, frameY_, frameWidth_, frameHeight_);
            animationGraphics_.Flush();
            ++framesDrawn_;
            // Delays count hundredths of a second, so 8 becomes 80 ms.
            if (shown < delays.size() && delays[shown] > 0) pause = static_cast<DWORD>(delays[shown]) * 10;
        }
        // The pause happens outside the lock, so painting and moving are not held up. Waiting on
        // the event instead of sleeping lets StopAnimation cut a long delay short.
        if (pause)
            WaitForSingleObject(stopEvent_.Get(), pause);
        else
            SwitchToThread();
    }
    return 0;
}

void GifAnimator::MoveAnimation(std::optional<int> x, std::optional<int> y, std::optional<int> width,
                                std::optional<int> height) {
    std::lock_guard<std::mutex> l(lock_);
    const int ox = frameX_, oy = frameY_, ow = frameWidth_, oh = frameHeight_;
    if (x) frameX_ = *x;
    if (y) frameY_ = *y;
    if (width) frameWidth_ = *width;
    if (height) frameHeight_ = *height;
    // Wipes the frame at its old place; the loop draws the next one in the new rectangle. When
    // nothing plays, just the numbers change.
    if (HDC dc = animationDc_) {
        CancelDC(dc);
        RestoreRectLocked(dc, ox, oy, ow, oh);
    }
}

// Can be called with nothing playing, in which case it still refreshes the host. It must not run
// on the worker, which would then wait for itself.
void GifAnimator::StopAnimation() {
    HDC dc = nullptr;
    {
        std::lock_guard<std::mutex> l(lock_);
        dc = animationDc_;
        animationDc_ = nullptr;  // the loop ends after the frame it is drawing
    }
    if (stopEvent_) SetEvent(stopEvent_.Get());
    if (thread_) {
        // Waits without holding lock_, which the worker needs to finish its frame. The frame image
        // and DC are released only afterwards, when the worker can no longer use them.
        WaitForSingleObject(thread_.Get(), INFINITE);
        thread_.Reset();
    }
    if (dc) ReleaseDC(host_, dc);
    frame_.DisposeImage();
    animationGraphics_.DeleteGraphics();
    // The last frame is still on the window, so the panel is repainted over it.
    Refresh();
}

}  // namespace jc
