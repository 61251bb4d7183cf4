// The frame window procedure of skinned windows, caption-button mouse handling, clicks,
// dragging and resizing from the client area.
#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>

#include "skin/ControlSkins.h"
#include "skin/MemoryTrimmer.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/TransparentChildren.h"
#include "skin/WindowSkin.h"
#include "win/Gbk.h"
#include "win/GdiScopes.h"

namespace jc {

namespace {
// Runs the window procedure of skinned windows and turns mouse input on the client area into
// caption clicks, hover fades, moves and resizes. WindowProc finds the window's record, lets one
// handler act on it, then usually passes the message to the procedure the window had before. The
// handlers cooperate through flags in the record: size, DPI and system-command handlers set
// needsRender, and painting or showing acts on it. hotButton_ carries the button under the pointer
// from a move or press to the release. Record numbers can shift when a window is destroyed, so
// code that continues after sending a message must look its record up again.
int TaskbarHeight() {
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT r{};
    if (!tray || !GetWindowRect(tray, &r)) return 0;
    return r.bottom - r.top;
}

// Gathers what the press decision and the resize cursor both need, so that the two agree on where
// the resize zones lie. The coordinates are read as signed client coordinates, and border must
// already be in the window's own pixels.
PressContext PressAt(const SkinnedWindow& r, LPARAM position, const RECT& client, int border) {
    PressContext c;
    c.x = GET_X_LPARAM(position);
    c.y = GET_Y_LPARAM(position);
    c.width = client.right - client.left;
    c.height = client.bottom - client.top;
    c.border = border;
    c.buttonsLeft = r.buttonsLeft;
    c.buttonsWidth = r.buttonsWidth;
    c.buttonsHeight = r.buttonsHeight;
    c.captionHeight = r.captionHeight;
    c.interactive = r.interactive != 0;
    c.resizable = r.resizable != 0;
    return c;
}
}  // namespace

// Without a record the previous procedure is taken from the window's Hw_hProc property, and with
// neither the message gets the system's default handling. CallWindowProcW is needed because a
// stored procedure may be a handle rather than a plain address.
intptr_t WindowSkin::CallPrevious(SkinnedWindow* r, HWND w, unsigned msg, uintptr_t wp, intptr_t lp) {
    WNDPROC prev = r ? r->previousProc : reinterpret_cast<WNDPROC>(GetPropW(w, L"Hw_hProc"));
    if (prev) return CallWindowProcW(prev, w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

// A case that breaks lets the previous procedure see the message after the skin has acted on it; a
// case that returns keeps the message from it or has already passed it on. A new handler has to
// choose between the two deliberately.
intptr_t WindowSkin::WindowProc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) {
    const int n = FindSkinnedWindow(w);
    SkinnedWindow* r = Record(n);
    if (!r) return CallPrevious(nullptr, w, msg, wp, lp);

    switch (msg) {
        case WM_SIZE:
            OnSize(n, w);
            break;
        case WM_DPICHANGED: {
            // Before the form moves to the suggested rectangle: its size change then lays out
            // the buttons. The full render follows at once, as the size change may be taken for
            // the run's first layout, which renders nothing; then every child repaints over the
            // new frame (those that show the skin through take their pixels from it).
            OnDpiChanged(n, LOWORD(wp));
            const intptr_t result = CallPrevious(r, w, msg, wp, lp);
            // The previous procedure has just run and may have destroyed the window or changed the
            // numbering, so n and r are not used again; 0 means there is nothing left to render.
            if (const int moved = FindSkinnedWindow(w)) {
                Render(moved, nullptr, true);
                RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            }
            return result;
        }
        case WM_SETTEXT:
            if (lp) OnSetText(n, reinterpret_cast<const wchar_t*>(lp));
            break;
        case WM_PAINT: {
            // The paint DC belongs to BeginPaint: it is presented on and given back by EndPaint.
            {
                const PaintDc paint(w);
                OnPaint(n, paint.Dc());
            }
            // EndPaint has already validated the window, so the default procedure normally finds
            // nothing left to draw. The previous procedure is bypassed, as its own painting would
            // cover the frame.
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_QUERYOPEN:
            OnQueryOpen(n);
            break;
        case WM_ERASEBKGND:
            return OnEraseBackground(reinterpret_cast<HDC>(wp));
        case WM_SHOWWINDOW:
            OnShowWindow(n, wp == 1);
            break;
        case WM_ACTIVATEAPP:
            OnActivateApp(wp != 0);
            break;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(n, *reinterpret_cast<MINMAXINFO*>(lp));
            break;
        case WM_WINDOWPOSCHANGED:
            OnWindowPosChanged(n, w);
            break;
        case WM_DRAWITEM:
            if (lp) OnDrawItem(n, *reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
            break;
        case WM_NOTIFY:
            if (lp) OnNotify(*reinterpret_cast<const NMHDR*>(lp));
            break;
        case WM_NCDESTROY:
            // The handler removes the record and forwards the message itself, so r must not be
            // touched after this call.
            return OnNcDestroy(r, w, wp, lp);
        case WM_COMMAND:
            if (lp) OnCommand(reinterpret_cast<HWND>(lp), HIWORD(wp));
            break;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of the command internally, so they are masked off:
            // 0xF032, sent by a double click on a caption, becomes 0xF030, SC_MAXIMIZE.
            OnSysCommand(n, wp & 0xFFF0);
            break;
        case WM_TIMER:
            // The fade timer's id is the window handle itself; timers with other ids belong to the
            // window's own code and go on to it.
            if (wp == reinterpret_cast<uintptr_t>(w)) {
                OnTimer(n, w);
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            if (lp) {
                const std::optional<HBRUSH> brush =
                    OnCtlColor(msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
                // A brush given here ends the message, so the previous procedure cannot replace
                // it; without one the choice stays with that procedure.
                if (brush) return reinterpret_cast<intptr_t>(*brush);
            }
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(n, w, lp);
            break;
        case WM_LBUTTONDOWN:
            OnLButtonDown(n, w, lp);
            break;
        case WM_LBUTTONUP:
            OnLButtonUp(n);
            break;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(n, GET_Y_LPARAM(lp));
            break;
        case WM_MOUSEHOVER:
            OnMouseHover(n);
            break;
        case WM_MOUSELEAVE:
            OnMouseLeave(n);
            break;
        default:
            break;
    }
    // A click may have closed the window, and a removal renumbers the records.
    if (!IsWindow(w)) return 0;
    // Looked up afresh instead of using r, which may now point to another window's record or to
    // none.
    return CallPrevious(RecordOf(w), w, msg, wp, lp);
}

// ---------------------------------------------------------------- message handlers

void WindowSkin::OnSize(int n, HWND w) {
    SkinnedWindow* r = Record(n);
    SkinGlobals& s = Skin();
    r->fade.hot = 0;
    // The flag is shared by the whole program, so the first size message of whichever skinned
    // window gets one uses it up; later ones ask for a render.
    if (s.firstLayoutPending) {
        s.firstLayoutPending = 0;
        r->needsRender = 0;
    } else {
        r->needsRender = 1;
        // The full render runs at the next paint. A window that shrinks (a restore from
        // maximised) exposes nothing and would get no paint at all.
        InvalidateRect(w, nullptr, FALSE);
    }
    LayoutDockedChildren(n);
}

// The message has not reached the previous procedure yet, so the window still holds its old title;
// the new one is therefore handed to PaintTitle directly.
void WindowSkin::OnSetText(int n, const wchar_t* text) {
    SkinnedWindow* r = Record(n);
    if (!r->showTitle || !r->interactive) return;
    const std::string title = Gbk(std::wstring(text));
    PaintTitle(n, nullptr, &title);
}

void WindowSkin::OnPaint(int n, HDC dc) {
    SkinnedWindow* r = Record(n);
    if (r->minimised) return;
    // A full render here repaints the skinned children as every other full render does: after
    // a maximise, restore or resize the skin under them has changed. A frame the render had to
    // skip leaves needs render set for the next paint.
    if (r->needsRender) {
        // Composed without presenting, because the copy to the screen must go through the DC that
        // BeginPaint gave.
        Render(n, nullptr, false);
        Present(n, dc);
        if (!r->needsRender) RepaintSkinnedChildren(n);
    } else {
        Present(n, dc);
    }
}

// Cleared before the icon opens, since OnPaint draws nothing while the flag is set.
void WindowSkin::OnQueryOpen(int n) { Record(n)->minimised = 0; }

// Returning 1 tells the system that the background is done, so the class brush is not painted over
// the frame.
LRESULT WindowSkin::OnEraseBackground(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    return 1;
}

void WindowSkin::OnShowWindow(int n, bool shown) {
    if (!shown) return;
    SkinnedWindow* r = Record(n);
    if (r->minimised) {
        r->minimised = 0;
    } else if (r->renderedAhead && !r->needsRender) {
        // Composed while hidden and not changed since: the frame is copied out as it is.
        r->renderedAhead = false;
        Present(n, nullptr);
        RepaintSkinnedChildren(n);
    } else {
        Render(n, nullptr, true);
    }
}

// Does nothing for a visible or minimised window. OnShowWindow later uses the result.
void WindowSkin::RenderAhead(HWND window, bool render) {
    const int n = FindSkinnedWindow(window);
    SkinnedWindow* r = Record(n);
    if (!r || r->minimised || IsWindowVisible(window)) return;
    Shape(n);
    if (!render || !r->needsRender) return;
    Render(n, nullptr, false);
    // A render that had to be skipped leaves needsRender set; renderedAhead then stays false and
    // OnShowWindow renders in full.
    r->renderedAhead = !r->needsRender;
}

void WindowSkin::OnActivateApp(bool active) {
    if (!active) StartMemoryTrimmer();
}

// Fills in the limits before the previous procedure sees them, so that procedure can still change
// them. A maximised window is limited to the primary screen less the taskbar: 1920 x 1080 with a
// 40-pixel taskbar gives 1920 x 1040.
void WindowSkin::OnGetMinMaxInfo(int n, MINMAXINFO& info) {
    const SkinnedWindow* r = Record(n);
    info.ptMinTrackSize = {r->minTrackWidth, r->minTrackHeight};
    if (r->maximised)
        info.ptMaxTrackSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - TaskbarHeight()};
    else
        info.ptMaxTrackSize = {r->maxTrackWidth, r->maxTrackHeight};
}

void WindowSkin::OnWindowPosChanged(int n, HWND w) {
    SkinnedWindow* r = Record(n);
    RECT c{};
    GetClientRect(w, &c);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // A client area that covers the whole primary screen counts as maximised and is shortened to
    // leave the taskbar visible. SetWindowPos sends this message again from inside the call; with
    // a 40-pixel taskbar on a 1080-pixel screen the height is then at most 1040, so the test fails
    // and the nesting ends.
    if (r->hasMaximizeBox == 1 && c.right == sw && c.bottom == sh) {
        r->maximised = 1;
        SetWindowPos(w, nullptr, 0, 0, sw, sh - TaskbarHeight(), SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    // The buttons are placed from the client width, so they are laid out again after each change.
    LayoutCaptionButtons(n);
    if (r->statusHeight > 0) LayoutStatusBar(n);
}

void WindowSkin::OnDrawItem(int n, DRAWITEMSTRUCT item) { DrawPushButton(n, item); }

// Converts pixel sizes already in the record through their design size: 36 pixels at 144 DPI are
// 24 in the design and become 48 at 192. A DPI of zero or below, or the present one, changes
// nothing. The hit rectangles are left to LayoutCaptionButtons.
void WindowSkin::OnDpiChanged(int n, int dpi) {
    SkinnedWindow* r = Record(n);
    if (dpi <= 0 || dpi == r->dpi) return;
    const int old = r->dpi;
    const auto rescale = [old, dpi](int pixels) { return ScaleToDpi(UnscaleFromDpi(pixels, old), dpi); };
    r->dpi = dpi;
    r->captionFaces.Clear();
    r->captionHeight = rescale(r->captionHeight);
    for (CaptionButton& b : r->captionButtons) {
        b.drawWidth = rescale(b.drawWidth);
        b.drawHeight = rescale(b.drawHeight);
        PickBuiltInImages(b, dpi);
    }
    // Has to follow the loop and the new r->dpi, because the row width is computed from the
    // rescaled draw widths at the record's DPI.
    UpdateCaptionButtonsWidth(*r);
    // Taken from the design constant rather than the old pixel height, so repeated changes of
    // monitor add no rounding error.
    r->buttonsHeight = ScaleToDpi(kCaptionButtonsHeight, dpi);
    if (r->statusHeight > 0) {
        r->statusHeight = rescale(r->statusHeight);
        // Only positive widths are pixel sizes to rescale; zero and negative ones stay as they
        // are.
        for (StatusItem& item : r->statusItems)
            if (item.width > 0) item.width = rescale(item.width);
    }
    r->needsRender = 1;
}

void WindowSkin::OnNotify(const NMHDR& header) {
    // The code field is unsigned, hence the cast before comparing with negative numbers. The
    // control that sent either code is repainted with its background erased.
    if (static_cast<int>(header.code) == -405 || static_cast<int>(header.code) == -406)
        InvalidateRect(header.hwndFrom, nullptr, TRUE);
}

LRESULT WindowSkin::OnNcDestroy(SkinnedWindow* r, HWND w, WPARAM wp, LPARAM lp) {
    // Copied first, because removing the record leaves r invalid.
    const WNDPROC prev = r->previousProc;
    RemoveRecord(w);
    KillTimer(w, reinterpret_cast<UINT_PTR>(w));
    RemovePropW(w, L"Hw_lbID");
    RemovePropW(w, L"Hw_hProc");
    // The earlier procedure is put back before it receives the window's last message, so nothing
    // reaches the skin through this window afterwards.
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
    return prev ? CallWindowProcW(prev, w, WM_NCDESTROY, wp, lp) : DefWindowProcW(w, WM_NCDESTROY, wp, lp);
}

void WindowSkin::OnCommand(HWND control, unsigned notification) {
    const SkinGlobals& s = Skin();
    if (s.transparentChildren && s.skinChildControls) InvalidateChangedChild(control, notification);
}

// Runs before the previous procedure carries out the command, so the size and paint messages the
// command causes already find the new flags.
void WindowSkin::OnSysCommand(int n, WPARAM command) {
    SkinnedWindow* r = Record(n);
    switch (command) {
        case SC_MAXIMIZE: r->maximised = 1, r->needsRender = 1; break;
        case SC_RESTORE: r->needsRender = 1, r->minimised = 0; break;
        case SC_MINIMIZE: r->needsRender = 1, r->minimised = 1; break;
    }
}

std::optional<HBRUSH> WindowSkin::OnCtlColor(unsigned msg, HDC dc, HWND control) {
    const SkinGlobals& s = Skin();
    if (!s.skinChildControls || !s.transparentChildren) return std::nullopt;
    switch (msg) {
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            // The edit of a combo box gets its brush from the combo's own procedure.
            if (msg == WM_CTLCOLORSTATIC || ClassNameOf(GetParent(control)) != "ComboBox")
                return HandOutPatternBrush(control, dc);
            break;
        case WM_CTLCOLORLISTBOX:
            // The class test leaves out the drop-down list of a combo box, whose class is
            // ComboLBox; owner-drawn lists also keep their own brush.
            if (ClassNameOf(control) == "ListBox" && !IsOwnerDrawnList(control))
                return HandOutNullBrush(control, dc);
            break;
        case WM_CTLCOLORBTN:
            return HandOutNullBrush(control, dc);
    }
    return std::nullopt;
}

void WindowSkin::OnLButtonDown(int n, HWND w, LPARAM position) {
    SkinnedWindow* r = Record(n);
    // Drops a running fade-in, so that a timer tick does not draw the hover state over the pressed
    // button.
    r->fade.fadeIn.button = 0;
    if (!r->interactive) return;
    if (!r->maximised && !r->minimised) {
        RECT c{};
        GetClientRect(w, &c);
        // May send a message that runs the system's move or size loop and returns only when that
        // ends; r is not used after it.
        BeginDragOrResize(n, position, c);
    }
    hotButton_ = HitTestCaptionButtons(n, GET_X_LPARAM(position), GET_Y_LPARAM(position));
    if (hotButton_ >= 1) PaintCaptionButton(n, hotButton_, nullptr, true);
}

// Clicks the button last found under the pointer, not necessarily the one pressed: a pointer that
// slid off the buttons within the window clicks nothing. The range is checked because hotButton_
// belongs to the skin object and may come from a window with more buttons.
void WindowSkin::OnLButtonUp(int n) {
    SkinnedWindow* r = Record(n);
    if (clickThunkAddress_ != 0 && hotButton_ >= 1 && hotButton_ <= static_cast<int>(r->captionButtons.size()) &&
        r->interactive)
        ClickCaptionButton(n, hotButton_);
}

// A double click on the caption acts as a click on the maximise button, so it also restores. A
// window without that button ignores it.
void WindowSkin::OnLButtonDblClk(int n, int y) {
    SkinnedWindow* r = Record(n);
    if (y > r->captionHeight || !r->resizable) return;
    const int m = FindMaximizeButton(n);
    if (m > 0) ClickCaptionButton(n, m);
}

void WindowSkin::OnMouseHover(int n) { Record(n)->pointerInside = 1; }

void WindowSkin::OnMouseLeave(int n) {
    SkinnedWindow* r = Record(n);
    // The system ends the tracking request when it sends this message; the cleared flag makes the
    // next move ask for a new one.
    r->pointerInside = 0;
    if (r->interactive) DrawFades(n, HoverLeave(r->fade));
}

void WindowSkin::DrawFades(int n, const std::vector<FadeDraw>& draws) {
    for (const FadeDraw& d : draws) PaintCaptionButton(n, d.button, nullptr, false, d.alpha);
}

void WindowSkin::OnMouseMove(int n, HWND w, LPARAM lp) {
    SkinnedWindow* r = Record(n);
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    // Wine can drop a tracking request without a WM_MOUSELEAVE: ask whether it still stands
    // and re-arm it rather than trusting the pointer-inside flag alone.
    TRACKMOUSEEVENT q{sizeof(q), TME_QUERY, nullptr, 0};
    TrackMouseEvent(&q);
    const bool tracked = (q.dwFlags & TME_LEAVE) && q.hwndTrack == w;
    if (!r->pointerInside || !tracked) {
        // The hover time of 1 millisecond brings WM_MOUSEHOVER almost at once, and that message is
        // what sets pointerInside.
        TRACKMOUSEEVENT t{sizeof(t), TME_HOVER | TME_LEAVE, w, 1};
        TrackMouseEvent(&t);
    }
    if (!r->interactive) return;
    // The hover zone starts two pixels left of the row: with the row at 700 and 90 wide, x from
    // 698 to 790 counts.
    if (x >= r->buttonsLeft - 2 && x <= r->buttonsLeft + r->buttonsWidth && y >= 0 && y <= r->buttonsHeight) {
        // Starting the timer only once matters, as setting it again on each move would restart its
        // 20 milliseconds and hold back the ticks.
        if (!r->animating) {
            SetTimer(w, reinterpret_cast<UINT_PTR>(w), 20, nullptr);
            r->animating = 1;
        }
    } else {
        // The timer is left running so that OnTimer can finish the fade-out; it is stopped there.
        r->animating = 0;
    }
    hotButton_ = HitTestCaptionButtons(n, x, y);
    DrawFades(n, HoverMove(r->fade, hotButton_));
    if (!r->maximised) {
        RECT c{};
        GetClientRect(w, &c);
        UpdateResizeCursor(n, lp, c);
    }
}

void WindowSkin::OnTimer(int n, HWND w) {
    SkinnedWindow* r = Record(n);
    bool stop = false;
    // HoverTick advances the fades by one step and reports through stop when the timer is no
    // longer needed.
    const auto draws = HoverTick(r->fade, r->pointerInside && r->animating, &stop);
    DrawFades(n, draws);
    if (stop) {
        r->animating = 0;
        KillTimer(w, reinterpret_cast<UINT_PTR>(w));
    }
}

// Buttons count from 1, and a number out of range or an unknown record does nothing. The messages
// and handlers called here may close the window and remove the record, so neither r nor b is read
// after them.
intptr_t WindowSkin::ClickCaptionButton(intptr_t n, intptr_t i) {
    SkinnedWindow* r = Record(static_cast<int>(n));
    if (!r || i < 1 || i > static_cast<intptr_t>(r->captionButtons.size())) return 0;
    HWND w = r->window;
    const CaptionButton& b = r->captionButtons[i - 1];
    switch (b.kind) {
        case kKindClose:
            SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case kKindMaximize: {
            r->needsRender = 1;
            WPARAM command;
            // The flags change before the command is sent, because OnGetMinMaxInfo is asked during
            // it and picks the screen limits or the window's own maximum size by maximised.
            if (r->maximised) {
                r->minimised = 0;
                r->maximised = 0;
                command = SC_RESTORE;
            } else {
                r->maximised = 1;
                r->minimised = 0;
                command = SC_MAXIMIZE;
            }
            SendMessageW(w, WM_SYSCOMMAND, command, 0);
            break;
        }
        case kKindMinimize:
            // Set first, so that OnPaint already skips drawing while the window is being
            // minimised.
            r->minimised = 1;
            SendMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case kKindMenu:
            InvokeHandler(r->menuHandler);
            break;
        case kKindHelp:
            InvokeHandler(r->helpHandler);
            break;
        case kKindCustom:
            InvokeHandler(b.handler);
            break;
    }
    return 0;
}

// Gives the number of the first maximise button, counted from 1 as ClickCaptionButton expects, or
// 0 when there is none.
int WindowSkin::FindMaximizeButton(int n) {
    SkinnedWindow* r = Record(n);
    if (!r) return 0;
    for (size_t i = 0; i < r->captionButtons.size(); ++i)
        if (r->captionButtons[i].kind == kKindMaximize) return static_cast<int>(i) + 1;
    return 0;
}

int WindowSkin::HitTestCaptionButtons(int n, int x, int y) {
    SkinnedWindow* r = Record(n);
    if (!r) return 0;
    std::vector<FloatRect> hits;
    for (const CaptionButton& b : r->captionButtons) hits.push_back(b.hit);
    // The jc:: prefix is required: inside the class the plain name would find this method instead
    // of the free function.
    return jc::HitTestCaptionButtons(hits, r->buttonsLeft, r->buttonsTop, r->buttonsHeight, x, y);
}

void WindowSkin::LayoutCaptionButtons(int n) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    HWND w = r->window;
    if (w) {
        RECT c{};
        GetClientRect(w, &c);
        // Depends on buttonsWidth, so UpdateCaptionButtonsWidth must have run after any change to
        // the buttons' widths.
        r->buttonsLeft = CaptionButtonsLeft(c.right, r->buttonsWidth);
        r->buttonsHeight = ScaleToDpi(kCaptionButtonsHeight, r->dpi);
    }
    r->captionFaces.Clear();
    for (size_t i = 0; i < r->captionButtons.size(); ++i) {
        CaptionButton& b = r->captionButtons[i];
        const int number = static_cast<int>(i) + 1;
        b.hit = CaptionButtonHitRect(r->buttonsLeft, r->buttonsTop, number, b.kind, r->dpi);
        // Tooltip rectangles need whole pixels, so fractions are cut off: a button at 700.5 that
        // is 30 wide gets 700 to 730. Each tooltip uses its button's number as its id.
        const int x = static_cast<int>(b.hit.x), y = static_cast<int>(b.hit.y);
        r->toolTips.SetToolRect(number, {x, y, x + static_cast<int>(b.hit.width), y + static_cast<int>(b.hit.height)});
        r->toolTips.SetToolText(number, b.tooltip);
    }
}

void WindowSkin::BeginDragOrResize(int n, LPARAM position, const RECT& client) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    HWND w = r->window;
    const PressDecision d = DecidePress(PressAt(*r, position, client, FrameBorderOf(*r)));
    if (d.action == PressAction::Resize) {
        // Set before the command, because the system's sizing loop sends its size and paint
        // messages before SendMessageW returns.
        r->needsRender = 1;
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(ResizeCursorId(d.zone))));
        SendMessageW(w, WM_SYSCOMMAND, ResizeCommand(d.zone), 0);
    } else if (d.action == PressAction::Drag) {
        // Reporting the press as one on a title bar makes the system run its own window move.
        SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
}

void WindowSkin::UpdateResizeCursor(int n, LPARAM position, const RECT& client) {
    SkinnedWindow* r = Record(n);
    if (!r || !r->resizable) return;
    const PressContext c = PressAt(*r, position, client, FrameBorderOf(*r));
    const ResizeZone zone = FindResizeZone(c.x, c.y, c.width, c.height, c.border);
    // Outside the resize zones the cursor is left alone, so the window's normal cursor handling
    // stands.
    if (zone != ResizeZone::None) SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(ResizeCursorId(zone))));
}

}  // namespace jc
