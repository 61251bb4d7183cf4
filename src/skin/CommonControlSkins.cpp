// Skinned track bars, progress bars, up-down controls and header controls. Each painter draws
// the whole control over the skin pixels behind it (ChildBackground) and copies the result to
// the screen in one BitBlt.
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <string>

#include "assets/Embedded.h"
#include "skin/BuiltInPicture.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipFont.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "gdip/GdipStringFormat.h"
#include "skin/ControlSkins.h"
#include "skin/SkinPaint.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "win/Dpi.h"
#include "win/Gbk.h"
#include "win/GdiScopes.h"

namespace jc {
namespace {

using namespace paint;

// Signed pointer coordinates of a mouse message (windowsx.h's macros clash with the drawing layer).
int PointerX(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
// The cast to short keeps the sign: with the mouse captured the pointer can lie above the control,
// and a high word of 0xFFFF must read as -1, not as 65535.
int PointerY(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }


// A control's procedure keeps working when a container is skinned twice (a panel registered
// again runs the installers over the same children): subclassing a control that already runs
// our procedure would make it its own previous procedure and recurse without end.
bool AlreadySkinned(HWND control, WNDPROC proc) {
    return GetWindowLongPtrW(control, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(proc);
}

// Source and target both start at 0,0, so s has to hold the picture of the whole control. When no
// window DC can be had the copy is skipped and the screen keeps what it showed.
void CopyToWindow(HWND w, HDC s, int width, int height) {
    if (const WindowDc frame(w, WindowDc::kWholeWindow); frame) BitBlt(frame.Dc(), 0, 0, width, height, s, 0, 0, SRCCOPY);
}

// The member pointer chooses which list of the record is searched, so one lookup serves every
// painter here. A wrong record number, a list number out of range and the empty first entry
// (window null) all give nullptr, which makes the painters return without drawing. The result
// points into a vector, so it must not be held across an addition to that list.
template <class T>
T* EntryOf(std::vector<T> SkinnedWindow::*list, int n, int l) {
    SkinnedWindow* r = Record(n);
    if (!r) return nullptr;
    T* e = ControlEntry(r->*list, l);
    return e && e->window ? e : nullptr;
}

// The entry is added before the control is subclassed because SubclassControl needs the list
// number. The previous procedure is only known after that call, so it is written straight into the
// stored entry; h has been moved from by then.
void RegisterHeader(int n, HWND header, HWND listView) {
    SkinnedWindow* r = Record(n);
    if (!r || AlreadySkinned(header, HeaderProc)) return;
    HeaderSkin h;
    h.window = header;
    h.buttons = (GetWindowLongPtrW(header, GWL_STYLE) & HDS_BUTTONS) ? 1 : 0;
    // Only a header inside a list view takes over a font, that of the list view. A header
    // registered on its own passes null here and keeps the defaults of HeaderSkin.
    if (listView) ReadControlFont(listView, h.fontName, h.fontSize, h.fontStyle);
    h.imageList = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, 0, 0));
    const int l = AddToControlList(r->headers, std::move(h));
    r->headers[static_cast<size_t>(l) - 1].previousProc = SubclassControl(header, HeaderProc, n, l);
}

}  // namespace

// ---------------------------------------------------------------- installers

void InstallTrackBars(int n, HWND parent) {
    if (!Skin().skinChildControls) return;
    ForEachChildOfClass(parent, TRACKBAR_CLASSW, [n](HWND c) {
        SkinnedWindow* r = Record(n);
        if (!r || AlreadySkinned(c, TrackBarProc)) return;
        const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
        TrackBarSkin t;
        t.window = c;
        t.vertical = (style & TBS_VERT) ? 1 : 0;
        // The order of the tests matters. TBS_NOTICKS wins over any placement bit, and TBS_BOTTOM
        // is zero and cannot be tested for, so a bar with none of the three bits ends at 1.
        // TBS_TOP and TBS_LEFT share one value, so a vertical bar with its ticks on the left also
        // gets 0.
        t.tickMode = (style & TBS_NOTICKS) ? 3 : (style & TBS_TOP) ? 0 : (style & TBS_BOTH) ? 2 : 1;
        t.selectionRange = (style & TBS_ENABLESELRANGE) ? 1 : 0;
        const int l = AddToControlList(r->trackBars, std::move(t));
        // List numbers count from 1 and vector indexes from 0, hence the minus one. The control is
        // given l itself, and TrackBarMessage later reads it back through ControlListNumber.
        r->trackBars[static_cast<size_t>(l) - 1].previousProc = SubclassControl(c, TrackBarProc, n, l);
    });
}

void InstallProgressBars(int n, HWND parent) {
    if (!Skin().skinChildControls) return;
    ForEachChildOfClass(parent, PROGRESS_CLASSW, [n](HWND c) {
        SkinnedWindow* r = Record(n);
        if (!r || AlreadySkinned(c, ProgressProc)) return;
        ProgressSkin p;
        p.window = c;
        p.vertical = (GetWindowLongPtrW(c, GWL_STYLE) & PBS_VERTICAL) ? 1 : 0;
        const int l = AddToControlList(r->progressBars, std::move(p));
        r->progressBars[static_cast<size_t>(l) - 1].previousProc = SubclassControl(c, ProgressProc, n, l);
    });
}

void InstallUpDowns(int n, HWND parent) {
    if (!Skin().skinChildControls) return;
    ForEachChildOfClass(parent, UPDOWN_CLASSW, [n](HWND c) {
        SkinnedWindow* r = Record(n);
        if (!r || AlreadySkinned(c, UpDownProc)) return;
        UpDownSkin u;
        u.window = c;
        u.horizontal = (GetWindowLongPtrW(c, GWL_STYLE) & UDS_HORZ) ? 1 : 0;
        const int l = AddToControlList(r->upDowns, std::move(u));
        r->upDowns[static_cast<size_t>(l) - 1].previousProc = SubclassControl(c, UpDownProc, n, l);
    });
}

void InstallHeaders(int n, HWND parent) {
    if (!Skin().skinChildControls) return;
    ForEachChildOfClass(parent, WC_HEADERW, [n](HWND c) { RegisterHeader(n, c, nullptr); });
    // The second pass reaches headers through their list view, so that the list view's font can be
    // read. A list view without a header gives null and is passed over. A header that both passes
    // come upon is registered once, since RegisterHeader turns away one that already runs
    // HeaderProc.
    ForEachChildOfClass(parent, WC_LISTVIEWW, [n](HWND lv) {
        if (HWND header = FindWindowExW(lv, nullptr, WC_HEADERW, nullptr)) RegisterHeader(n, header, lv);
    });
}

// ---------------------------------------------------------------- track bars

static LRESULT TrackBarMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK TrackBarProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // Windows calls this procedure directly and noexcept would end the process if an exception got
    // this far, so the real work is done one level down, in a function that may throw.
    return GuardedMessage(TrackBarMessage, CallOldProc, w, msg, wp, lp);
}

// Cases that break still hand the message to the control's own procedure, so dragging and keyboard
// use go on working. Cases that return keep it away from that procedure, which would otherwise
// draw the standard look over the skin.
static LRESULT TrackBarMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = ControlRecordNumber(w), l = ControlListNumber(w);
    SkinnedWindow* r = Record(n);
    TrackBarSkin* t = r ? ControlEntry(r->trackBars, l) : nullptr;
    if (!t) return CallOldProc(w, msg, wp, lp);
    switch (msg) {
    case WM_MOUSEMOVE:
        if (HotTrackEnter(*r, w, l, kHotTrackBar)) {
            // The hot flag is set before painting because PaintTrackBar takes the look of the
            // thumb from the record, not from a parameter.
            t->hot = 1;
            PaintTrackBar(n, l);
            HotTrackPainted(*r, l, kHotTrackBar);
        }
        break;
    case WM_MOUSELEAVE:
        // Zero is no valid list number, so after this no control of the window counts as the hot
        // one.
        r->previousHotChild = 0;
        t->hot = 0;
        PaintTrackBar(n, l);
        break;
    case WM_MOVE:
        PaintTrackBar(n, l);
        break;
    case WM_NCPAINT:
        PaintTrackBar(n, l);
        return 1;
    case WM_PAINT: {
        {
            // The inner block ends the paint cycle before DefWindowProcW is called. That function
            // then finds nothing left to paint, and the track bar's own procedure never sees
            // WM_PAINT.
            const PaintDc paint(w);
            PaintTrackBar(n, l);
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
    case WM_ERASEBKGND:
        // Returning 1 reports the background as erased. The painter copies a complete picture,
        // background included, so a separate erase would only show as flicker.
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return 1;
    default:
        break;
    }
    return CallOldProc(w, msg, wp, lp);
}

void PaintTrackBar(int n, int l) {
    TrackBarSkin* t = EntryOf(&SkinnedWindow::trackBars, n, l);
    if (!t) return;
    HWND w = t->window;
    const SIZE size = WindowSize(w);
    const float W = static_cast<float>(size.cx), H = static_cast<float>(size.cy);
    // From here on s has to reach ReleaseChildBackground, so an early return added further down
    // must release it too.
    HDC s = ChildBackground(w, RECT{0, 0, size.cx, size.cy});
    if (!s) return;

    RECT channel{}, thumb{};
    SendMessageW(w, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageW(w, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const LRESULT p = SendMessageW(w, TBM_GETPOS, 0, 0);
    const LRESULT m = SendMessageW(w, TBM_GETRANGEMAX, 0, 0);
    const bool vertical = t->vertical != 0;
    // Windows reports the channel of a vertical bar as a horizontal one; where the platform
    // reports it upright (Wine's control), it is turned into that form first.
    if (vertical && channel.bottom - channel.top > channel.right - channel.left)
        channel = RECT{channel.top, channel.left, channel.bottom, channel.right};
    // In both orientations left and right give the position along the bar, and top and bottom the
    // position across it. The box helper below swaps the axes for a vertical bar, so the rest of
    // the arithmetic is written once.
    const float a0 = static_cast<float>(channel.left);
    const float len = static_cast<float>(channel.right - channel.left);
    float c, k;
    if (t->selectionRange) {
        // A bar with a selection range has a tall channel, so a groove 4 pixels thick is centred
        // in it. With top 10 and bottom 22 this gives 10 + (12 - 4) / 2 = 14, and the groove
        // covers 14 to 18. Other bars use the full channel thickness.
        c = channel.top + (channel.bottom - channel.top - 4) / 2.0f;
        k = 4;
    } else {
        c = static_cast<float>(channel.top);
        k = static_cast<float>(channel.bottom - channel.top);
    }
    // (along start, across start, along length, across length) as a rectangle of this bar.
    auto box = [vertical](float along, float across, float alongLen, float acrossLen) {
        return vertical ? GdipRectF{across, along, acrossLen, alongLen} : GdipRectF{along, across, alongLen, acrossLen};
    };
    const float thumbStart = static_cast<float>(vertical ? thumb.top : thumb.left);
    const bool atMax = p == m;
    {
        // The graphics object lives in its own block so that it is gone, and its drawing finished,
        // before plain GDI reads the same DC in CopyToWindow.
        GdipGraphics g;
        g.CreateFromHDC(s);
        if (Skin().childStyleOption) {
            GdipGraphicsPath frame, glass;
            frame.CreatePath();
            RoundRectPath(frame, 0, 0, W - 1, H - 1, 5);
            StrokePath(g, frame, Black(30));
            glass.CreatePath();
            RoundRectPath(glass, 1, 1, W - 2, H - 2, 3);
            FillGradient(g, glass, {0, 0}, vertical ? GdipPointF{W - 1, 0} : GdipPointF{0, H - 1}, White(160),
                         Black(30));
        }
        {
            const GdipRectF b = box(a0, c, len, k);
            GdipGraphicsPath path;
            path.CreatePath();
            RoundRectPath(path, b.x, b.y, b.width, b.height, 1);
            FillGradient(g, path, {b.x, b.y}, vertical ? GdipPointF{b.x + k, b.y} : GdipPointF{b.x, b.y + k},
                         Black(50), Black(30));
        }
        {
            const float d = t->hot ? 11.0f : 4.0f;
            // Subtracting (d - 3) / 2 keeps both knob sizes on one centre line, 1.5 pixels past c.
            // With c = 14 the small knob spans 13.5 to 17.5 and the hot one 10 to 21, both centred
            // on 15.5. The next line then shifts the hot knob by 2 or 1 pixels for tick modes 0
            // and 2.
            float across = c - (d - 3) / 2;
            if (t->hot) across += t->tickMode == 0 ? 2.0f : t->tickMode == 2 ? 1.0f : 0.0f;
            // At the maximum the small knob moves 8 pixels further along, so that it does not stop
            // short of the end of the channel. The hot knob is large enough to stay at the start
            // of the thumb.
            const float along = thumbStart + (!t->hot && atMax ? 8.0f : 0.0f);
            const GdipRectF e = box(along, across, d, d);
            GdipSolidBrush white;
            white.CreateSolidFill(White(255));
            g.FillEllipse(white, e.x, e.y, e.width, e.height);
            GdipLinearGradientBrush shade;
            const float tl = static_cast<float>(thumb.left);
            shade.CreateLineBrush({tl, e.y}, {tl, e.y + len}, White(0), Black(90));
            g.FillEllipse(shade, e.x, e.y, e.width, e.height);
            GdipPen pen;
            pen.CreatePen1(Black(50), 1);
            g.DrawEllipse(pen, e.x, e.y, e.width, e.height);
        }
        // The maximum is the divisor below, so a bar whose maximum is 0 draws no selection. With a
        // range of 0 to 100, a selection of 25 to 75 and a channel 200 long that starts at 10, the
        // mark starts at 10 + 50 - 1 = 59 and is 100 long.
        if (t->selectionRange && m != 0) {
            const float selStart = static_cast<float>(SendMessageW(w, TBM_GETSELSTART, 0, 0));
            const float selEnd = static_cast<float>(SendMessageW(w, TBM_GETSELEND, 0, 0));
            const float mf = static_cast<float>(m);
            const GdipRectF b = box(a0 + selStart * len / mf - 1, c + 1, (selEnd - selStart) * len / mf, 1);
            GdipPen pen;
            pen.CreatePen1(White(160), 1);
            g.DrawRectangle(pen, b.x, b.y, b.width, b.height);
        }
        {
            // The accent line marks the distance covered, from the channel start to just before
            // the thumb. A thumb at 110 on a channel starting at 10 gives a length of 99. At the
            // maximum 10 more are added, in step with the knob's own shift.
            const GdipRectF b = box(a0, c + 1, thumbStart - a0 - 1 + (atMax ? 10.0f : 0.0f), 1);
            GdipPen pen;
            pen.CreatePen1(Accent(200), 1);
            g.DrawRectangle(pen, b.x, b.y, b.width, b.height);
        }
    }
    CopyToWindow(w, s, size.cx, size.cy);
    ReleaseChildBackground(s);
}

// ---------------------------------------------------------------- progress bars

static LRESULT ProgressMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK ProgressProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(ProgressMessage, CallOldProc, w, msg, wp, lp);
}

static LRESULT ProgressMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = ControlRecordNumber(w), l = ControlListNumber(w);
    switch (msg) {
    case WM_MOVE:
        PaintProgressBar(n, l);
        break;
    case WM_NCPAINT:
        PaintProgressBar(n, l);
        return 1;
    case WM_PAINT: {
        {
            const PaintDc paint(w);
            PaintProgressBar(n, l);
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
    case WM_ERASEBKGND:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return 1;
    default:
        break;
    }
    return CallOldProc(w, msg, wp, lp);
}

// With a dc the finished picture goes to that DC at 0,0 and the screen is left alone; without one
// it goes to the control's window. The position and range are asked of the control on each call,
// so the record holds no copy that could go stale.
void PaintProgressBar(int n, int l, HDC dc) {
    ProgressSkin* pr = EntryOf(&SkinnedWindow::progressBars, n, l);
    if (!pr) return;
    HWND w = pr->window;
    const SIZE size = WindowSize(w);
    const float W = static_cast<float>(size.cx), H = static_cast<float>(size.cy);
    HDC s = ChildBackground(w, RECT{0, 0, size.cx, size.cy});
    if (!s) return;
    const bool vertical = pr->vertical != 0;
    {
        GdipGraphics g;
        g.CreateFromHDC(s);
        GdipGraphicsPath frame, glass;
        frame.CreatePath();
        RoundRectPath(frame, 0, 0, W - 1, H - 1, 5);
        StrokePath(g, frame, Black(50));
        glass.CreatePath();
        RoundRectPath(glass, 1, 1, W - 2, H - 2, 1);
        FillGradient(g, glass, {0, 0}, vertical ? GdipPointF{W - 1, 0} : GdipPointF{0, H - 1}, White(160),
                     Black(30));

        const double pos = static_cast<double>(SendMessageW(w, PBM_GETPOS, 0, 0));
        PBRANGE range{};
        SendMessageW(w, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        // An empty range would make the span zero and the division below undefined, so only the
        // empty frame is drawn then.
        if (range.iHigh != range.iLow) {
            const double span = static_cast<double>(range.iHigh) - range.iLow;
            // The fill is measured from the low end of the range: with a range of 100 to 200,
            // position 150 and a width of 300, f is 50 * 300 / 100 = 150. The span is computed in
            // double because the difference of two far apart int limits can overflow.
            const int f = static_cast<int>((pos - range.iLow) * (vertical ? H : W) / span);
            if (f > 0) {
                // A vertical bar grows from the bottom: at height 200 and f = 50 the fill starts
                // at y = 150. A horizontal one grows from the left edge.
                const float bx = 0, by = vertical ? H - f : 0;
                const float bw = vertical ? W : static_cast<float>(f), bh = vertical ? static_cast<float>(f) : H;
                GdipGraphicsPath bar;
                bar.CreatePath();
                RoundRectPath(bar, bx + 1, by + 1, bw - 3, bh - 3, 3);
                FillGradient(g, bar, {bx, by}, vertical ? GdipPointF{bx + bw, by} : GdipPointF{bx, by + bh},
                             White(90), Accent(255));
                StrokePath(g, bar, Accent(150));
            }
        }
    }
    if (dc) {
        BitBlt(dc, 0, 0, size.cx, size.cy, s, 0, 0, SRCCOPY);
    } else {
        CopyToWindow(w, s, size.cx, size.cy);
    }
    ReleaseChildBackground(s);
}

// ---------------------------------------------------------------- up-down controls

namespace {
// 1 when the point lies in the second button (beyond half the height, or the width).
int UpDownPart(HWND w, bool horizontal, LPARAM position) {
    const SIZE size = WindowSize(w);
    // The comparison is strict and the half is not rounded. At height 21 the limit is 10.5, so y =
    // 10 is the first button and y = 11 the second; at height 20, y = 10 still belongs to the
    // first. Negative coordinates also give the first.
    return horizontal ? (PointerX(position) > size.cx / 2.0 ? 1 : 0)
                      : (PointerY(position) > size.cy / 2.0 ? 1 : 0);
}
}  // namespace

static LRESULT UpDownMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK UpDownProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(UpDownMessage, CallOldProc, w, msg, wp, lp);
}

static LRESULT UpDownMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = ControlRecordNumber(w), l = ControlListNumber(w);
    SkinnedWindow* r = Record(n);
    UpDownSkin* u = r ? ControlEntry(r->upDowns, l) : nullptr;
    if (!u) return CallOldProc(w, msg, wp, lp);
    switch (msg) {
    case WM_MOUSEMOVE: {
        // A leave request is used up once WM_MOUSELEAVE has been sent, so it is made again on
        // every move. Without it the hot look would stay after the pointer has gone.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, w, 0};
        TrackMouseEvent(&tme);
        r->hotChild = l;
        const int part = UpDownPart(w, u->horizontal != 0, lp);
        // Repaints only when the pointer comes from another control or crosses to the other
        // button, not on every move. The kind is compared as well because list numbers are counted
        // per kind: up-down 1 and header 1 share the number 1.
        if (r->previousHotChild != l || r->hotKind != kHotUpDown || part != u->hotPart) {
            u->hotPart = part;
            // The hot state is passed in because the record is updated only after this call. The
            // empty pressed argument leaves that state to the record.
            PaintUpDown(n, l, 1, {}, lp);
            u->hot = 1;
            r->previousHotChild = l;
            r->hotKind = kHotUpDown;
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // The pressed state is stored before the control's own procedure handles the click, so a
        // repaint that this brings about already finds the new state.
        u->pressed = msg == WM_LBUTTONDOWN ? 1 : 0;
        u->lastPosition = lp;
        break;
    case WM_MOUSELEAVE:
        r->previousHotChild = 0;
        u->hot = 0;
        PaintUpDown(n, l, 0);
        break;
    case WM_MOVE:
        PaintUpDown(n, l);
        break;
    case WM_PAINT:
        PaintUpDown(n, l);
        // No paint DC is opened in this case. DefWindowProcW begins and ends the paint cycle
        // itself, which clears the update region; without that WM_PAINT would keep coming.
        return DefWindowProcW(w, msg, wp, lp);
    case WM_ERASEBKGND:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return 1;
    case WM_NCPAINT:
        return 1;
    default:
        break;
    }
    return CallOldProc(w, msg, wp, lp);
}

// The optional arguments override the record for this one drawing and are not stored. An argument
// left out falls back to the value that UpDownMessage keeps.
void PaintUpDown(int n, int l, std::optional<int> hot, std::optional<int> pressed, std::optional<LPARAM> position) {
    UpDownSkin* u = EntryOf(&SkinnedWindow::upDowns, n, l);
    if (!u) return;
    HWND w = u->window;
    const bool horizontal = u->horizontal != 0;
    const bool isHot = hot.value_or(u->hot) != 0, isPressed = pressed.value_or(u->pressed) != 0;
    // Without a pointer position the part is the one the pointer was last seen over.
    const int part = position ? UpDownPart(w, horizontal, *position) : u->hotPart;
    const SIZE size = WindowSize(w);
    const float W = static_cast<float>(size.cx), H = static_cast<float>(size.cy);
    HDC s = ChildBackground(w, RECT{0, 0, size.cx, size.cy});
    if (!s) return;
    {
        GdipGraphics g;
        g.CreateFromHDC(s);
        g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        g.SetCompositingQuality(gdip::kCompositingQualityHighQuality);
        {
            GdipGraphicsPath face;
            face.CreatePath();
            RoundRectPath(face, 0, 0, W - 1, H - 1, 3);
            GdipSolidBrush veil;
            veil.CreateSolidFill(White(160));
            g.FillPath(veil, face);
        }
        // Rounding down gives the odd pixel to the second button. At width 17 halfW is 8: the
        // first button starts at 0 and is 7 wide, the second starts at 8 and is 8 wide. The ones
        // taken off keep the outlines inside the control.
        const float halfW = std::floor(W / 2), halfH = std::floor(H / 2);
        const GdipRectF buttons[2] = {
            horizontal ? GdipRectF{0, 0, halfW - 1, H - 1} : GdipRectF{0, 0, W - 1, halfH - 1},
            horizontal ? GdipRectF{halfW, 0, W - halfW - 1, H - 1} : GdipRectF{0, halfH, W - 1, H - halfH - 1},
        };
        const embedded::Blob* arrows[2] = {horizontal ? &embedded::kArrowLeft : &embedded::kArrowUp,
                                           horizontal ? &embedded::kArrowRight : &embedded::kArrowDown};
        const int dpi = DpiOfWindow(w);
        if (dpi > kDesignDpi) g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
        for (int i = 0; i < 2; ++i) {
            const GdipRectF& b = buttons[i];
            GdipGraphicsPath path;
            path.CreatePath();
            RoundRectPath(path, b.x, b.y, b.width, b.height, 3);
            // At most one button is lit, the one given by part. A pressed button stays lit even
            // when the hot flag is off, and pressing swaps the light and the accent end of the
            // gradient.
            const bool lit = (isHot || isPressed) && part == i;
            uint32_t from, to, outline;
            if (lit) {
                from = isPressed ? Accent(100) : White(100);
                to = isPressed ? White(150) : Accent(150);
                outline = Accent(200);
            } else {
                from = White(i == 0 ? 60 : 20);
                to = Accent(100);
                outline = Black(100);
            }
            FillGradient(g, path, {b.x, b.y}, {b.x, b.y + b.height}, from, to);
            StrokePath(g, path, outline);
            GdipBitmap arrow;
            const embedded::Blob& form = PictureForDpi(*arrows[i], dpi);
            // If the picture cannot be loaded the button is still drawn, only without its arrow.
            if (arrow.LoadFromBytes(form.data, form.size)) {
                // The picture's size in design pixels, scaled to the DPI.
                const int k = PixelsPerDesignPixel(*arrows[i], dpi);
                const float aw = static_cast<float>(ScaleToDpi(static_cast<int>(arrow.GetImageWidth()) / k, dpi));
                const float ah = static_cast<float>(ScaleToDpi(static_cast<int>(arrow.GetImageHeight()) / k, dpi));
                g.DrawImageRect(arrow, std::floor(b.x + (b.width - aw) / 2), std::floor(b.y + (b.height - ah) / 2),
                                aw, ah);
            }
        }
    }
    CopyToWindow(w, s, size.cx, size.cy);
    ReleaseChildBackground(s);
}

// ---------------------------------------------------------------- headers

static LRESULT HeaderMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK HeaderProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(HeaderMessage, CallOldProc, w, msg, wp, lp);
}

static LRESULT HeaderMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = ControlRecordNumber(w), l = ControlListNumber(w);
    SkinnedWindow* r = Record(n);
    HeaderSkin* h = r ? ControlEntry(r->headers, l) : nullptr;
    if (!h) return CallOldProc(w, msg, wp, lp);
    switch (msg) {
    case WM_MOUSEMOVE: {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, w, 0};
        TrackMouseEvent(&tme);
        r->hotChild = l;
        h->hot = 1;
        const int x = PointerX(lp);
        const int count = static_cast<int>(SendMessageW(w, HDM_GETITEMCOUNT, 0, 0));
        h->hotItem = 0;
        for (int i = 0; i < count; ++i) {
            RECT ir{};
            SendMessageW(w, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ir));
            // Five pixels on either side of a divider belong to no item, since that is where
            // columns are resized. For an item from 0 to 100 the positions 5 to 95 count as hot,
            // and x = 97 leaves hotItem at 0. Item numbers start at 1 here so that 0 can mean
            // none.
            if (x - ir.left >= 5 && ir.right - x >= 5) {
                h->hotItem = i + 1;
                break;
            }
        }
        r->hotKind = kHotHeader;
        // lastPaintedHot keeps moves within one item from repainting the header. While the button
        // is down a newly entered item is not lit, but leaving all items still clears the old
        // highlight in the branch below.
        if (h->hotItem >= 1 && h->hotItem != h->lastPaintedHot && !h->pressed) {
            PaintHeader(n, l);
            h->lastPaintedHot = h->hotItem;
        } else if (h->hotItem == 0 && h->lastPaintedHot != 0) {
            h->lastPaintedHot = 0;
            PaintHeader(n, l);
        }
        break;
    }
    case WM_LBUTTONDOWN:
        h->pressed = 1;
        // A press in the margin of a divider has no hot item, so a column resize does not show any
        // item as pressed.
        if (h->hotItem) h->pressedItem = h->hotItem;
        break;
    case WM_LBUTTONUP:
        h->pressed = 0;
        h->pressedItem = 0;
        break;
    case WM_MOUSELEAVE:
        r->previousHotChild = 0;
        h->hot = 0;
        h->hotItem = 0;
        h->lastPaintedHot = 0;
        PaintHeader(n, l);
        break;
    case WM_MOVE:
        PaintHeader(n, l);
        break;
    case WM_PAINT: {
        {
            const PaintDc paint(w);
            // The paint DC is handed on so that the drawing is limited to the area that needs it.
            // The other calls pass none and let DcOrOwn supply one for the window.
            PaintHeader(n, l, {}, {}, paint.Dc());
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
    case WM_ERASEBKGND:
        SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
        return 1;
    case WM_NCDESTROY:
        // A list view's header shows the list view's own small-icon list, which the list view
        // destroys itself (or the application owns when it is shared): only a header's own list
        // is destroyed here.
        if (h->imageList && ClassNameOf(GetParent(w)) != "SysListView32")
            ImageList_Destroy(h->imageList);
        h->imageList = nullptr;
        break;
    default:
        break;
    }
    return CallOldProc(w, msg, wp, lp);
}

// Each item is composed and copied on its own, so an item whose background cannot be had is
// skipped while the others still appear. As in PaintUpDown, the optional values replace those of
// the record for this call only.
void PaintHeader(int n, int l, std::optional<int> hotItem, std::optional<int> pressedItem, HDC dc) {
    HeaderSkin* h = EntryOf(&SkinnedWindow::headers, n, l);
    if (!h) return;
    HWND w = h->window;
    const int hot = hotItem.value_or(h->hotItem), pressed = pressedItem.value_or(h->pressedItem);
    HWND parent = GetParent(w);
    const bool inListView = ClassNameOf(parent) == "SysListView32";
    const int count = static_cast<int>(SendMessageW(w, HDM_GETITEMCOUNT, 0, 0));
    const float g = static_cast<float>(SendMessageW(w, HDM_GETBITMAPMARGIN, 0, 0));
    const DcOrOwn out(dc, w);
    HDC target = out.Dc();
    for (int i = 1; i <= count; ++i) {
        RECT r{};
        SendMessageW(w, HDM_GETITEMRECT, static_cast<WPARAM>(i - 1), reinterpret_cast<LPARAM>(&r));
        wchar_t text[260] = {};
        HDITEMW item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_BITMAP | HDI_IMAGE;
        item.pszText = text;
        item.cchTextMax = 260;
        SendMessageW(w, HDM_GETITEMW, static_cast<WPARAM>(i - 1), reinterpret_cast<LPARAM>(&item));
        // Guarantees an end for wcslen below even when a long caption fills the buffer. If the
        // request fails, the zeroed buffer counts as empty text.
        text[259] = 0;
        // The last column is stretched to the right edge of the list view, so that no unskinned
        // strip remains beside it. If it ends at 300 and the client area at 420, it is painted up
        // to 420.
        if (inListView && i == count) {
            RECT lc{};
            GetClientRect(parent, &lc);
            if (r.right < lc.right) r.right = lc.right;
        }
        const int wi = r.right - r.left, hi = r.bottom - r.top;
        HDC s = ChildBackground(w, r);
        if (!s) continue;
        {
            const float W = static_cast<float>(wi), H = static_cast<float>(hi), top = static_cast<float>(r.top);
            GdipGraphics gr;
            gr.CreateFromHDC(s);
            GdipSolidBrush white;
            white.CreateSolidFill(Skin().transparentChildren ? White(Skin().overlayAlpha) : White(255));
            gr.FillRectangle(white, 0, top, W, H);
            auto fillVertical = [&](uint32_t a, uint32_t b) {
                GdipLinearGradientBrush brush;
                brush.CreateLineBrush({0, top}, {0, top + H}, a, b);
                gr.FillRectangle(brush, 0, top, W, H);
            };
            if (h->buttons) {
                fillVertical(White(80), Accent(120));
                // These fills are translucent and add up: an item that is both hot and pressed
                // gets the base gradient, the hot tint and the pressed tint in this order.
                if (h->hot && i == hot) fillVertical(Accent(60), Black(30));
                if (i == pressed) fillVertical(Black(30), White(120));
            } else {
                fillVertical(Accent(60), Accent(10));
            }
            {
                GdipLinearGradientBrush along;
                along.CreateLineBrush({W - 1, top}, {W - 1, top + H}, Black(60), White(50));
                GdipPen divider;
                divider.CreatePen2(along, 1);
                gr.DrawLine(divider, W - 1, top, W - 1, top + H);
            }
            float iw = 0, ih = 0;
            GdipBitmap icon;
            HICON hicon = nullptr;
            if ((item.fmt & HDF_IMAGE) && h->imageList) {
                // ImageList_GetIcon creates a new icon that the caller owns. It is destroyed below
                // for each item, even if no bitmap could be made from it; otherwise every repaint
                // would leak handles.
                hicon = ImageList_GetIcon(h->imageList, item.iImage, ILD_TRANSPARENT);
                if (hicon && icon.CreateFromHICON(hicon)) {
                    iw = static_cast<float>(icon.GetImageWidth());
                    ih = static_cast<float>(icon.GetImageHeight());
                }
            }
            const std::string gbk = Gbk(text, wcslen(text));
            const float m = static_cast<float>(
                MeasureTextWidth(gbk, h->fontName, static_cast<float>(h->fontSize), h->fontStyle));
            float a = g;
            // Alignment is applied only if icon, margin and text fit; otherwise the content starts
            // at the left margin and the end of the text is trimmed. With W = 100, an icon of 16,
            // a margin of 6 and text of 40, right alignment gives a = 44, so the text ends at 100,
            // and centring gives (100 - 62) / 2 = 19.
            if ((item.fmt & HDF_RIGHT) && iw + g + m < W)
                a = std::trunc(W - iw - m);
            else if ((item.fmt & HDF_CENTER) && iw + g + m < W)
                a = std::trunc((W - iw - g - m) / 2);
            if (iw > 0) gr.DrawImageRect(icon, a, (H - ih) / 2, iw, ih);
            if (hicon) DestroyIcon(hicon);
            icon.DisposeImage();

            GdipFont font;
            GdipStringFormat format;
            GdipSolidBrush black;
            black.CreateSolidFill(Black(255));
            if (MakeSkinFont(font, h->fontName, static_cast<float>(h->fontSize), h->fontStyle, gdip::kUnitWorld) &&
                format.CreateStringFormat(0, 0)) {
                format.SetStringFormatTrimming(gdip::kStringTrimmingEllipsisCharacter);
                gr.DrawString(gbk, font, black, GdipRectF{a + iw, 0, W - iw - 2 * g, H}, &format);
            }
        }
        // Horizontally the item was drawn from 0 in its own bitmap, so r.left comes in only here,
        // where the piece is put in its place in the header.
        BitBlt(target, r.left, r.top, wi, hi, s, 0, 0, SRCCOPY);
        ReleaseChildBackground(s);
    }
}

}  // namespace jc
