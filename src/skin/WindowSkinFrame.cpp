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

namespace jc {

namespace {
int TaskbarHeight() {
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT r{};
    if (!tray || !GetWindowRect(tray, &r)) return 0;
    return r.bottom - r.top;
}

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

intptr_t WindowSkin::CallPrevious(SkinnedWindow* r, HWND w, unsigned msg, uintptr_t wp, intptr_t lp) {
    WNDPROC prev = r ? reinterpret_cast<WNDPROC>(r->previousProc)
                     : reinterpret_cast<WNDPROC>(GetPropW(w, L"Hw_hProc"));
    if (prev) return CallWindowProcW(prev, w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

intptr_t WindowSkin::WindowProc(void* hwnd, unsigned msg, uintptr_t wp, intptr_t lp) {
    HWND w = static_cast<HWND>(hwnd);
    const int n = FindSkinnedWindow(w);
    SkinnedWindow* r = Record(n);
    if (!r) return CallPrevious(nullptr, w, msg, wp, lp);
    SkinGlobals& s = Skin();

    switch (msg) {
        case WM_SIZE:
            r->fade.hot = 0;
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
            break;
        case WM_SETTEXT:
            if (r->showTitle && r->interactive && lp) {
                const std::string text = Gbk(std::wstring(reinterpret_cast<const wchar_t*>(lp)));
                PaintTitle(n, nullptr, &text);
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (r->minimised) {
                EndPaint(w, &ps);
                return DefWindowProcW(w, msg, wp, lp);
            }
            // The paint DC belongs to BeginPaint: it is presented on and given back by EndPaint.
            // A full render here repaints the skinned children as every other full render
            // does: after a maximise, restore or resize the skin under them has changed.
            // A frame the render had to skip leaves needs render set for the next paint.
            if (r->needsRender) {
                Render(n, nullptr, false);
                Present(n, dc);
                if (!r->needsRender) RepaintSkinnedChildren(n);
            } else {
                Present(n, dc);
            }
            EndPaint(w, &ps);
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_QUERYOPEN:
            r->minimised = 0;
            break;
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            return 1;
        case WM_SHOWWINDOW:
            if (wp == 1) {
                if (r->minimised) r->minimised = 0;
                else Render(n, nullptr, true);
            }
            break;
        case WM_ACTIVATEAPP:
            if (wp == 0) StartMemoryTrimmer();
            break;
        case WM_GETMINMAXINFO: {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
            mmi->ptMinTrackSize = {r->minTrackWidth, r->minTrackHeight};
            if (r->maximised)
                mmi->ptMaxTrackSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - TaskbarHeight()};
            else
                mmi->ptMaxTrackSize = {r->maxTrackWidth, r->maxTrackHeight};
            break;
        }
        case WM_WINDOWPOSCHANGED: {
            RECT c{};
            GetClientRect(w, &c);
            const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
            if (r->hasMaximizeBox == 1 && c.right == sw && c.bottom == sh) {
                r->maximised = 1;
                SetWindowPos(w, nullptr, 0, 0, sw, sh - TaskbarHeight(), SWP_NOZORDER | SWP_NOOWNERZORDER);
            }
            LayoutCaptionButtons(n);
            if (r->statusHeight > 0) LayoutStatusBar(n);
            break;
        }
        case WM_DRAWITEM:
            if (lp) {
                const DRAWITEMSTRUCT item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
                DrawPushButton(n, item);
            }
            break;
        case WM_NOTIFY: {
            const NMHDR* h = reinterpret_cast<const NMHDR*>(lp);
            if (h && (static_cast<int>(h->code) == -405 || static_cast<int>(h->code) == -406))
                InvalidateRect(h->hwndFrom, nullptr, TRUE);
            break;
        }
        case WM_NCDESTROY: {
            void* prev = r->previousProc;
            RemoveRecord(w);
            KillTimer(w, reinterpret_cast<UINT_PTR>(w));
            RemovePropW(w, L"Hw_lbID");
            RemovePropW(w, L"Hw_hProc");
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
            return prev ? CallWindowProcW(reinterpret_cast<WNDPROC>(prev), w, msg, wp, lp)
                        : DefWindowProcW(w, msg, wp, lp);
        }
        case WM_COMMAND:
            if (s.transparentChildren && s.skinChildControls && lp)
                InvalidateChangedChild(reinterpret_cast<HWND>(lp), HIWORD(wp));
            break;
        case WM_SYSCOMMAND:
            switch (wp & 0xFFF0) {
                case SC_MAXIMIZE: r->maximised = 1, r->needsRender = 1; break;
                case SC_RESTORE: r->needsRender = 1, r->minimised = 0; break;
                case SC_MINIMIZE: r->needsRender = 1, r->minimised = 1; break;
            }
            break;
        case WM_TIMER:
            if (wp == reinterpret_cast<uintptr_t>(w)) {
                OnTimer(n, w);
                return 0;
            }
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            // The edit of a combo box gets its brush from the combo's own procedure.
            if (s.skinChildControls && s.transparentChildren && lp &&
                (msg == WM_CTLCOLORSTATIC || ClassNameOf(GetParent(reinterpret_cast<HWND>(lp))) != "ComboBox"))
                return reinterpret_cast<intptr_t>(
                    HandOutPatternBrush(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
            break;
        case WM_CTLCOLORLISTBOX:
            if (s.skinChildControls && s.transparentChildren && lp &&
                ClassNameOf(reinterpret_cast<HWND>(lp)) == "ListBox" && !IsOwnerDrawnList(reinterpret_cast<HWND>(lp)))
                return reinterpret_cast<intptr_t>(
                    HandOutNullBrush(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
            break;
        case WM_CTLCOLORBTN:
            if (s.skinChildControls && s.transparentChildren && lp)
                return reinterpret_cast<intptr_t>(
                    HandOutNullBrush(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
            break;
        case WM_MOUSEMOVE:
            OnMouseMove(n, w, lp);
            if (r->interactive && !r->maximised) {
                RECT c{};
                GetClientRect(w, &c);
                UpdateResizeCursor(n, lp, c);
            }
            break;
        case WM_LBUTTONDOWN:
            r->fade.fadeIn.button = 0;
            if (r->interactive) {
                if (!r->maximised && !r->minimised) {
                    RECT c{};
                    GetClientRect(w, &c);
                    BeginDragOrResize(n, lp, c);
                }
                hotButton_ = HitTestCaptionButtons(n, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
                if (hotButton_ >= 1) PaintCaptionButton(n, hotButton_, nullptr, true);
            }
            break;
        case WM_LBUTTONUP:
            if (clickThunkAddress_ != 0 && hotButton_ >= 1 &&
                hotButton_ <= static_cast<int>(r->captionButtons.size()) && r->interactive) {
                ClickCaptionButton(n, hotButton_);
            }
            break;
        case WM_LBUTTONDBLCLK:
            if (GET_Y_LPARAM(lp) <= r->captionHeight && r->resizable) {
                const int m = FindMaximizeButton(n);
                if (m > 0) ClickCaptionButton(n, m);
            }
            break;
        case WM_MOUSEHOVER:
            r->pointerInside = 1;
            break;
        case WM_MOUSELEAVE:
            r->pointerInside = 0;
            if (r->interactive) DrawFades(n, HoverLeave(r->fade));
            break;
        default:
            break;
    }
    // A click may have closed the window, and a removal renumbers the records.
    if (!IsWindow(w)) return 0;
    return CallPrevious(RecordOf(w), w, msg, wp, lp);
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
        TRACKMOUSEEVENT t{sizeof(t), TME_HOVER | TME_LEAVE, w, 1};
        TrackMouseEvent(&t);
    }
    if (!r->interactive) return;
    if (x >= r->buttonsLeft - 2 && x <= r->buttonsLeft + r->buttonsWidth && y >= 0 && y <= r->buttonsHeight) {
        if (!r->animating) {
            SetTimer(w, reinterpret_cast<UINT_PTR>(w), 20, nullptr);
            r->animating = 1;
        }
    } else {
        r->animating = 0;
    }
    hotButton_ = HitTestCaptionButtons(n, x, y);
    DrawFades(n, HoverMove(r->fade, hotButton_));
}

void WindowSkin::OnTimer(int n, HWND w) {
    SkinnedWindow* r = Record(n);
    bool stop = false;
    const auto draws = HoverTick(r->fade, r->pointerInside && r->animating, &stop);
    DrawFades(n, draws);
    if (stop) {
        r->animating = 0;
        KillTimer(w, reinterpret_cast<UINT_PTR>(w));
    }
}

intptr_t WindowSkin::ClickCaptionButton(intptr_t n, intptr_t i) {
    SkinnedWindow* r = Record(static_cast<int>(n));
    if (!r || i < 1 || i > static_cast<intptr_t>(r->captionButtons.size())) return 0;
    HWND w = static_cast<HWND>(r->window);
    const CaptionButton& b = r->captionButtons[i - 1];
    switch (b.kind) {
        case kKindClose:
            SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case kKindMaximize: {
            r->needsRender = 1;
            WPARAM command;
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
    return jc::HitTestCaptionButtons(hits, r->buttonsLeft, r->buttonsTop, r->buttonsHeight, x, y);
}

void WindowSkin::LayoutCaptionButtons(int n) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    HWND w = static_cast<HWND>(r->window);
    if (w) {
        RECT c{};
        GetClientRect(w, &c);
        r->buttonsLeft = CaptionButtonsLeft(c.right, r->buttonsWidth);
        r->buttonsHeight = kCaptionButtonsHeight;
    }
    for (size_t i = 0; i < r->captionButtons.size(); ++i) {
        CaptionButton& b = r->captionButtons[i];
        const int number = static_cast<int>(i) + 1;
        b.hit = CaptionButtonHitRect(r->buttonsLeft, r->buttonsTop, number, b.kind);
        const int x = static_cast<int>(b.hit.x), y = static_cast<int>(b.hit.y);
        r->toolTips.SetToolRect(number, {x, y, x + static_cast<int>(b.hit.width), y + static_cast<int>(b.hit.height)});
        r->toolTips.SetToolText(number, b.tooltip);
    }
}

void WindowSkin::BeginDragOrResize(int n, LPARAM position, const RECT& client) {
    SkinnedWindow* r = Record(n);
    if (!r) return;
    HWND w = static_cast<HWND>(r->window);
    const PressDecision d = DecidePress(PressAt(*r, position, client, frameBorder_));
    if (d.action == PressAction::Resize) {
        r->needsRender = 1;
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(ResizeCursorId(d.zone))));
        SendMessageW(w, WM_SYSCOMMAND, ResizeCommand(d.zone), 0);
    } else if (d.action == PressAction::Drag) {
        SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    }
}

void WindowSkin::UpdateResizeCursor(int n, LPARAM position, const RECT& client) {
    SkinnedWindow* r = Record(n);
    if (!r || !r->resizable) return;
    const PressContext c = PressAt(*r, position, client, frameBorder_);
    const ResizeZone zone = FindResizeZone(c.x, c.y, c.width, c.height, c.border);
    if (zone != ResizeZone::None) SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(ResizeCursorId(zone))));
}

}  // namespace jc
