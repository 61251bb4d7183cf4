/*
 * Turns a host window into a bar of picture buttons by subclassing it, keeping the finished bar in
 * a back buffer and answering the host's mouse, timer and paint messages. Mouse moves pick the lit
 * button and set up fades, timer ticks draw their steps, and a release runs the click, tab or
 * toggle logic and calls a handler. Public calls go through OnHostThread to a twin ending in Here,
 * which works on the host's thread. buttons_ and rects_ run in parallel, numbered from 1. Attach
 * must come before buttons, fonts and the click handler, because it resets them.
 */
#include "skin/ImageButtonBar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <type_traits>

#include "assets/Embedded.h"
#include "skin/BuiltInPicture.h"
#include "gdip/Gdip.h"
#include "skin/ControlSkins.h"
#include "skin/DecodedPicture.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinPaint.h"
#include "skin/SkinRoutines.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "win/Dpi.h"
#include "win/GdiScopes.h"
#include "win/WindowThread.h"

#include <objbase.h>

namespace jc {

namespace {

// A fade whose step has reached this count is finished. At one step per timer tick of 20 ms a fade
// lasts about 160 ms.
constexpr int kFadeSteps = 8;
constexpr int kFadeAlphaStep = 20;  // the highlight's alpha grows by this a step, up to 160
constexpr UINT kFadeInterval = 20;  // milliseconds
// In design pixels; DrawChrome scales it to the bar's DPI.
constexpr float kCorner = 5;

// Shared by all bars, and atomic because the setters store them on the caller's thread while draws
// read them on the host's.
std::atomic<ImageButtonBar::DrawTrace> g_drawTrace{nullptr};
std::atomic<BarDrawing> g_drawing{BarDrawing::kComposedLayers};

using paint::Black;
using paint::White;

// A vertical line from y1 to y2 whose colour runs from top to bottom.
void GradientLine(GdipGraphics& g, float x, float y1, float y2, uint32_t top, uint32_t bottom, float width) {
    // If the brush or the pen cannot be made, the line is left out and the rest of the button is
    // still drawn.
    GdipLinearGradientBrush brush;
    if (!brush.CreateLineBrush({x, y1}, {x, y2}, top, bottom)) return;
    GdipPen pen;
    if (pen.CreatePen2(brush, width)) g.DrawLine(pen, x, y1, x, y2);
}

}  // namespace

// ---------------------------------------------------------------- object

struct ImageButtonBar::Router {
    // A window that carries the bar's procedure, with the procedure its messages go on to. The
    // entry stays until the window is destroyed or gets that procedure back.
    struct Subclassed {
        HWND window = nullptr;
        WNDPROC previous = nullptr;
    };
    // Null once the bar is destroyed. RouteEntry then just passes messages on, which is why the
    // router is a separate object that can outlive its bar.
    std::atomic<ImageButtonBar*> bar{nullptr};
    MethodThunk stub;
    // Written by the thread that attaches, read by every message of every window.
    std::mutex lock;
    // More than the current host can be listed: a window the bar has left stays here while a
    // subclasser above the bar's procedure may still call it.
    std::vector<Subclassed> windows;

    // Null for a window that is not listed; PassOn then falls back to DefWindowProcW.
    WNDPROC PreviousOf(HWND window) {
        std::lock_guard<std::mutex> l(lock);
        for (const Subclassed& s : windows)
            if (s.window == window) return s.previous;
        return nullptr;
    }
    // Called when the window gets WM_NCDESTROY, its last message. The handle value may be reused
    // later, and a stale entry would make Subclass take the new window for one already done.
    void Forget(HWND window) {
        std::lock_guard<std::mutex> l(lock);
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [window](const Subclassed& s) { return s.window == window; }),
                      windows.end());
    }
    // The lock is free again when the previous procedure runs. That procedure may send messages
    // that come straight back here, and one thread cannot take a std::mutex twice.
    intptr_t PassOn(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) {
        if (WNDPROC previous = PreviousOf(w)) return CallWindowProcW(previous, w, msg, wp, lp);
        return DefWindowProcW(w, msg, wp, lp);
    }
};

// The procedure Windows calls through the thunk, which puts the router in front of the four
// window-procedure arguments. It chooses between the living bar and plain passing on.
intptr_t __stdcall ImageButtonBar::RouteEntry(Router* router, HWND hwnd, unsigned msg, uintptr_t wp,
                                              intptr_t lp) noexcept {
    if (ImageButtonBar* bar = router->bar) return WindowProcEntry(bar, hwnd, msg, wp, lp);
    // The bar is gone; the window still calls its callback.
    try {
        // Passed on before Forget: the entry removed there holds the very procedure this last
        // message has to reach.
        const intptr_t result = router->PassOn(hwnd, msg, wp, lp);
        if (msg == WM_NCDESTROY) router->Forget(hwnd);
        return result;
    } catch (...) {
        return 0;
    }
}

// A message whose handling throws still goes to the previous procedure, so a failure in the bar
// does not swallow the host's messages.
intptr_t __stdcall ImageButtonBar::WindowProcEntry(ImageButtonBar* self, HWND hwnd, unsigned msg,
                                                   uintptr_t wp, intptr_t lp) noexcept {
    try {
        return self->WindowProc(hwnd, msg, wp, lp);
    } catch (...) {
        // The fallback has a try of its own because an exception leaving a noexcept function ends
        // the process.
        try {
            return self->CallPrevious(hwnd, msg, wp, lp);
        } catch (...) {
            return 0;
        }
    }
}

ImageButtonBar::ImageButtonBar() : router_(new Router) {
    router_->bar = this;
    // The thunk is bound to the router and not to the bar, so an address some window still holds
    // stays valid after the bar is gone. The 4 is the number of window-procedure arguments.
    router_->stub = MakeMethodThunk(router_, reinterpret_cast<const void*>(&RouteEntry), 4);
    // Decoded pictures are GDI+ objects: they go before GDI+ does.
    Skin().pictureHolders.emplace_back(this, [this] {
        // The layers in b.content and chrome_ may stay: MakeLayer has copied their pixels out of
        // GDI+ into memory surfaces.
        for (ImageButton& b : buttons_) b.decoded.reset();
        arrow_.reset();
    });
}

// The order matters: the tooltip control goes first because it sits above the bar's procedure on
// the host, then the windows get their own procedures back, and only then is the router cut off
// from the bar.
ImageButtonBar::~ImageButtonBar() {
    const HWND host = host_;
    if (host && IsWindow(host) && OnThreadOf(host)) KillTimer(host, reinterpret_cast<UINT_PTR>(host));
    DestroyToolTip();
    std::vector<Router::Subclassed> windows;
    {
        std::lock_guard<std::mutex> l(router_->lock);
        // A copy, because Unsubclass takes the same lock and erases entries from the list while
        // this loop runs.
        windows = router_->windows;
    }
    for (const Router::Subclassed& s : windows) Unsubclass(s.window);
    router_->bar = nullptr;
    bool stillCalled = false;
    {
        std::lock_guard<std::mutex> l(router_->lock);
        // What is left now are windows with another procedure above the bar's, which Unsubclass
        // does not touch.
        stillCalled = !router_->windows.empty();
    }
    // A router whose callback some window still calls stays for the rest of the run.
    if (!stillCalled) delete router_;
    // The holder's callback captures this, so it has to be gone before the object is.
    auto& holders = Skin().pictureHolders;
    holders.erase(
        std::remove_if(holders.begin(), holders.end(), [this](const auto& h) { return h.first == this; }),
        holders.end());
}

const MethodThunk& ImageButtonBar::WindowProcThunk() const { return router_->stub; }

void ImageButtonBar::SetDrawTrace(DrawTrace trace) { g_drawTrace = trace; }
void ImageButtonBar::SetDrawing(BarDrawing drawing) { g_drawing = drawing; }

// ---------------------------------------------------------------- threads and subclassing

template <class F>
auto ImageButtonBar::OnHostThread(F&& call) -> decltype(call()) {
    // Runs call on the thread that owns the host and returns its result. With no host, or when
    // already on that thread, it runs in place. The Here methods call one another directly and
    // need no further hop.
    const HWND host = host_;
    if (!host || hostThread_ == GetCurrentThreadId()) return call();
    return CallOnThreadOf(host, std::forward<F>(call));
}

// Runs on the caller's thread, which need not be the window's, so the list and the procedure
// change together under the lock.
void ImageButtonBar::Subclass(HWND window) {
    const LONG_PTR own = static_cast<LONG_PTR>(router_->stub.Address());
    std::lock_guard<std::mutex> l(router_->lock);
    auto& windows = router_->windows;
    // Once per window: attached again, the bar may lie under other subclassers (the tooltip
    // control's), and its own procedure must never become its previous one.
    for (const Router::Subclassed& s : windows)
        if (s.window == window) return;
    // The previous procedure is known before the bar's is installed: the host's thread may call
    // the bar's procedure as soon as it is.
    const auto before = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // No entry is made when the window's procedure cannot be read or is already the bar's: passing
    // on to itself would never end.
    if (!before || reinterpret_cast<LONG_PTR>(before) == own) return;
    windows.push_back({window, before});
    // The lock is still held, so a message the window's thread receives right now waits in
    // PreviousOf until the entry below is settled.
    const auto was = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, own));
    // The two values differ when somebody else subclassed the window between the read and the
    // write. The procedure really replaced is the one to call from now on.
    if (!was)
        windows.pop_back();  // the window went meanwhile
    else if (was != before)
        windows.back().previous = was;
}

// Gives the window its previous procedure back where the bar's is on top. A window that no longer
// exists just loses its entry.
void ImageButtonBar::Unsubclass(HWND window) {
    const LONG_PTR own = static_cast<LONG_PTR>(router_->stub.Address());
    std::lock_guard<std::mutex> l(router_->lock);
    auto& windows = router_->windows;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->window != window) continue;
        if (!IsWindow(window)) {
            windows.erase(it);
        } else if (GetWindowLongPtrW(window, GWLP_WNDPROC) == own) {
            // Restored before the entry is erased and under the lock, so a message already on its
            // way through the bar's procedure does not find the entry missing while that procedure
            // is still installed.
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->previous));
            windows.erase(it);
        }
        // Otherwise another procedure lies above the bar's and still calls it: the bar keeps
        // passing the window's messages on.
        return;
    }
}

intptr_t ImageButtonBar::CallPrevious(HWND hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    return router_->PassOn(hwnd, msg, wparam, lparam);
}

// ---------------------------------------------------------------- window procedure

intptr_t ImageButtonBar::WindowProc(HWND w, unsigned msg, uintptr_t wparam, intptr_t lparam) {
    // Work sent over from another thread arrives as a message. It is taken first, for whichever
    // subclassed window carries it, and goes no further down the chain.
    if (RunThreadCall(msg, wparam, lparam)) return 1;
    if (w != host_) {
        // A window the bar subclassed and is no longer attached to (or not yet).
        if (msg != WM_NCDESTROY) return CallPrevious(w, msg, wparam, lparam);
        const intptr_t result = CallPrevious(w, msg, wparam, lparam);
        router_->Forget(w);
        return result;
    }
    switch (msg) {
        // At its new place the host lies over other skin pixels, so the kept background and the
        // back buffer are both rebuilt.
        case WM_MOVE:
            RepaintAllHere(nullptr);
            break;
        // Release comes before ResetHere because it needs host_ to stop the timer; ResetHere then
        // clears host_, the buttons and the selection.
        case WM_NCDESTROY: {
            Release();
            DestroyToolTip();
            ResetHere();
            const intptr_t result = CallPrevious(w, msg, wparam, lparam);
            router_->Forget(w);
            return result;
        }
        case WM_PAINT: {
            {
                const PaintDc paint(w);
                if (needsRepaint_)
                    RepaintAllHere(paint.Dc());
                else
                    BlitBackBufferHere(paint.Dc());
            }
            // The default procedure and not the previous one, whose own painting would go over the
            // buttons. The paint scope above has closed by now, so the update region is already
            // valid.
            return DefWindowProcW(w, msg, wparam, lparam);
        }
        // Claims the background as erased: WM_PAINT copies the whole client area from the back
        // buffer, and an erase before it would flicker.
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
            return 1;
        // Only marked here; the next WM_PAINT makes both surfaces again at the new size.
        case WM_SIZE:
            needsRepaint_ = 1;
            break;
        case WM_MOUSEMOVE: {
            OnMouseMoveHere(lparam);
            // Hover and leave are asked for once per visit; Wine may drop a leave request without
            // reporting the leave, so an armed request is checked and made again when it is gone.
            DWORD wanted = hovering_ ? 0 : TME_HOVER | TME_LEAVE;
            // Asks Windows which request is really pending. A different window, or one without the
            // leave flag, means the leave would not be reported and the button would stay lit.
            if (!wanted) {
                TRACKMOUSEEVENT q{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
                if (TrackMouseEvent(&q) && (q.hwndTrack != w || !(q.dwFlags & TME_LEAVE))) wanted = TME_LEAVE;
            }
            // The hover time of 1 ms makes WM_MOUSEHOVER follow almost at once, and that message
            // starts the fade timer.
            if (wanted) {
                TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), wanted, w, 1};
                TrackMouseEvent(&t);
            }
            break;
        }
        // The timer's id is the window handle, so setting it again replaces the running timer and
        // adds no second one. FadeStep stops it after the pointer has left and the fade-out is
        // done.
        case WM_MOUSEHOVER:
            hovering_ = 1;
            SetTimer(w, reinterpret_cast<UINT_PTR>(w), kFadeInterval, nullptr);
            break;
        case WM_MOUSELEAVE:
            hovering_ = 0;
            fadeIn_ = {};
            hot_ = 0;
            // The lit button takes over the single fade-out slot, after the one still in it is
            // drawn at rest. The timer keeps running to play the steps.
            if (lit_ > 0) {
                if (fadeOut_.step < kFadeSteps) RedrawButtonHere(fadeOut_.button);
                fadeOut_ = {lit_, 0};
                lit_ = 0;
            }
            break;
        // The host's class takes double-clicks, so a second press soon after the first comes as
        // a double-click: it presses the button like any other.
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONDOWN:
            // Without this the next timer tick would draw a fade-in step over the pressed look.
            fadeIn_ = {};
            if (hot_ > 0) DrawButtonHere(hot_, ButtonLook::Pressed());
            pressed_ = 1;
            break;
        case WM_LBUTTONUP:
            // A release counts only after a press on this host. The button clicked is the one
            // under the release point, which OnClickHere looks up afresh.
            if (pressed_) {
                OnClickHere(lparam);
                pressed_ = 0;
            }
            break;
        case WM_TIMER:
            // The host may have timers of its own; a WM_TIMER with another id is left to the
            // previous procedure.
            if (wparam == reinterpret_cast<uintptr_t>(w)) FadeStep(w);
            break;
        default:
            break;
    }
    // Messages that leave the switch by a break also reach the host's previous procedure, so the
    // host goes on seeing its mouse, size and timer messages.
    return CallPrevious(w, msg, wparam, lparam);
}

// Advances both fades by one step per tick. A fade-in goes through alpha 20, 40 and so on to 160
// at step 8; a fade-out starts at 160 - 20 = 140 and ends at 0, which leaves the button in its
// resting look.
void ImageButtonBar::FadeStep(HWND w) {
    if (fadeIn_.button > 0 && fadeIn_.step < kFadeSteps) {
        ++fadeIn_.step;
        DrawButtonHere(fadeIn_.button, ButtonLook::Lit(fadeIn_.step * kFadeAlphaStep).WithSplit());
    }
    if (fadeOut_.button > 0 && fadeOut_.step < kFadeSteps) {
        ++fadeOut_.step;
        DrawButtonHere(fadeOut_.button, ButtonLook::Lit(kFadeSteps * kFadeAlphaStep - fadeOut_.step * kFadeAlphaStep));
    }
    // While the pointer stays over the host the timer keeps ticking, ready for the next button;
    // with both fades finished a tick draws nothing.
    if (fadeOut_.step >= kFadeSteps && !hovering_) {
        fadeIn_ = {};
        fadeOut_ = {};
        KillTimer(w, reinterpret_cast<UINT_PTR>(w));
    }
}

// ---------------------------------------------------------------- operations

void ImageButtonBar::SetClickHandler(uintptr_t handler) {
    // ResetHere clears this handler, and Attach runs ResetHere, so it has to be set after
    // attaching.
    OnHostThread([&] { clickHandler_ = handler; });
}

void ImageButtonBar::SetDropDownHandler(uintptr_t handler) {
    OnHostThread([&] { dropDownHandler_ = handler; });
}

void ImageButtonBar::Refresh() {
    OnHostThread([&] { RefreshHere(); });
}

// Leaves the work to the next WM_PAINT, so several changes in a row cost one rebuild.
void ImageButtonBar::RefreshHere() {
    const HWND host = host_;
    if (!host) return;
    needsRepaint_ = 1;
    InvalidateRect(host, nullptr, FALSE);
}

// An invalid host empties the bar. Moving to another host first takes the bar off the old one, on
// the old one's thread. Attaching to the same host again keeps the subclassing and starts with no
// buttons.
void ImageButtonBar::Attach(HWND host, int defaultWidth, int defaultHeight, const BarAttachOptions& options) {
    if (!host || !IsWindow(host)) {
        Reset();
        return;
    }
    const HWND old = host_;
    if (old && old != host && IsWindow(old)) {
        // The old host stops being a bar: its timer and back buffer go, and it gets its own
        // procedure back where nothing was installed above the bar's.
        RunOnThreadOf(old, [&] {
            // host_ still names the old window here, which Release relies on. The tooltip goes
            // before Unsubclass, or its procedure above the bar's would keep the old one from
            // being restored.
            Release();
            DestroyToolTip();
            Unsubclass(old);
        });
    }
    // Messages that arrive before AttachHere has set host_ are passed on by WindowProc as those of
    // a window not yet attached.
    Subclass(host);
    RunOnThreadOf(host, [&] { AttachHere(host, defaultWidth, defaultHeight, options); });
}

// Runs on the host's thread and sets up an empty bar. Buttons of an earlier attachment are gone
// after ResetHere and have to be added again.
void ImageButtonBar::AttachHere(HWND host, int defaultWidth, int defaultHeight, const BarAttachOptions& o) {
    ResetHere();
    // OnHostThread compares against this to decide whether a call has to change threads.
    hostThread_ = GetCurrentThreadId();
    host_ = host;
    // One tooltip window per attachment, made by the host's thread so that it lives as long as
    // the host does; the one of an earlier attachment goes with its tools.
    DestroyToolTip();
    toolTips_.Create(host, false);
    RECT rc{};
    GetClientRect(host, &rc);
    hostLeft_ = rc.left;
    hostTop_ = rc.top;
    hostWidth_ = rc.right - rc.left;
    hostHeight_ = rc.bottom - rc.top;
    fontName_ = "宋体";
    fontSize_ = 12;
    // Sizes given in design units; the buttons, their gaps and hit rectangles are the host's pixels.
    dpi_ = DpiOfWindow(host);
    // Needs dpi_ from the line above. At 144 DPI a default width of 60 becomes 90 pixels.
    defaultWidth_ = ScaleToDpi(defaultWidth, dpi_);
    defaultHeight_ = ScaleToDpi(defaultHeight, dpi_);
    captionColour_ = o.captionColour;
    backgroundColour_ = o.backgroundColour;
    tabMode_ = o.tabMode;
    orientation_ = o.orientation;
    dropDownWidth_ = ScaleToDpi(13, dpi_);
    // The stamp is part of every ContentKey, so raising it makes ContentLayer draw each button's
    // icon and caption again at its next use.
    ++lookStamp_;
}

// Places button n after button n - 1, so positions must be worked out in ascending order. In a row
// at 96 DPI, a button at x 0 with width 60 puts the next one at 65. An orientation other than 0
// and 1 puts every button at the origin.
void ImageButtonBar::PositionOf(int n, ButtonRect& r) const {
    // n counts from 1, so n - 2 is the zero-based slot of the button before.
    const ButtonRect* before = n > 1 ? &rects_[static_cast<size_t>(n - 2)] : nullptr;
    const float gap = static_cast<float>(ScaleToDpi(5, dpi_));
    if (orientation_ == 0) {
        r.x = before ? before->x + before->width + gap : 0;
        r.y = 0;
    } else if (orientation_ == 1) {
        r.y = before ? before->y + before->height + gap : 0;
        r.x = 0;
    } else {
        r.x = r.y = 0;
    }
}

void ImageButtonBar::AddButton(const std::vector<uint8_t>& image, const std::string& caption, int style,
                               const std::string& tooltip, const ButtonOptions& options) {
    OnHostThread([&] { AddButtonHere(image, caption, style, tooltip, options); });
}

// The dpi_ and default sizes set by AttachHere must be in place. The button goes to the end of the
// bar and shows at the next full repaint.
void ImageButtonBar::AddButtonHere(const std::vector<uint8_t>& image, const std::string& caption, int style,
                                   const std::string& tooltip, const ButtonOptions& o) {
    ImageButton b;
    b.image = image;
    b.caption = caption;
    b.tooltip = tooltip;
    b.style = style;
    b.hasDropDown = o.hasDropDown;
    // A tab bar ignores the toggle option, since its buttons select one another off. Elsewhere a
    // button can start selected only if it is a toggle.
    if (!tabMode_) b.toggle = o.toggle;
    if (tabMode_ || o.toggle) b.selected = o.selected ? 1 : 0;
    // Page windows belong to horizontal tab bars; in other bars the option is ignored.
    if (o.pageWindow && tabMode_ && orientation_ == 0) {
        b.pageWindow = o.pageWindow;
        AdoptPageWindow(o.pageWindow, b.selected == 1);
    }
    ButtonRect r;
    // A width or height given by the caller is in design units and is scaled here; the defaults
    // were scaled when the bar was attached.
    r.width = static_cast<float>(o.width ? ScaleToDpi(*o.width, dpi_) : defaultWidth_);
    r.height = static_cast<float>(o.height ? ScaleToDpi(*o.height, dpi_) : defaultHeight_);
    buttons_.push_back(std::move(b));
    rects_.push_back(r);
    const int n = ButtonCount();
    // Called after the push, so that ButtonCount and the slot before this one match the button's
    // number.
    PositionOf(n, rects_.back());
    // At most one tab is selected, so a new selected tab clears the others before it becomes the
    // active one.
    if (tabMode_ && o.selected) {
        for (ImageButton& other : buttons_) other.selected = 0;
        buttons_.back().selected = 1;
        activeTab_ = n;
    }
    if (o.hasDropDown) {
        // The drop-down part lies at the right end, 2 design pixels in. At 96 DPI a button 60 wide
        // gets 60 - 13 - 2 = 45 as its offset from the button's left edge.
        buttons_.back().dropDownX = static_cast<int>(rects_.back().width) - dropDownWidth_ - ScaleToDpi(2, dpi_);
        buttons_.back().dropDownWidth = dropDownWidth_;
    }
    if (!tooltip.empty()) {
        const RECT g = ButtonRectHere(n);
        // The tool's id is the button's number, which RelayoutHere and RemoveButtonHere rely on to
        // find it.
        toolTips_.AddTool({g.left, g.top, g.right, g.bottom}, tooltip, n);
    }
}

// Makes page a child of the host's parent, with its top at the bar's lower edge, and records it as
// docked where the parent has a skin record or is a skinned panel.
void ImageButtonBar::AdoptPageWindow(HWND page, bool show) {
    const HWND host = host_;
    HWND parent = host ? GetParent(host) : nullptr;
    if (!parent || !IsWindow(page)) return;
    LONG_PTR style = GetWindowLongPtrW(page, GWL_STYLE);
    // WS_POPUP and WS_CHILD must not be combined, so the first goes before the second is set.
    if (style & WS_POPUP) style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CLIPCHILDREN);
    // Set before SetParent, which leaves these style bits as they are.
    SetWindowLongPtrW(page, GWL_STYLE, style | WS_CHILD);
    SetParent(page, parent);
    RECT hr{};
    GetWindowRect(host, &hr);
    // The host's rectangle is in screen coordinates; both its corners are converted to the
    // parent's client coordinates, in which the page is placed.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&hr), 2);
    const int edge = hr.bottom;
    if (SkinnedWindow* r = RecordOf(parent)) {
        r->dockedChildren.push_back({page, edge});
    } else if (const int n = FindOwningWindow(parent)) {
        if (SkinnedWindow* owner = Record(n))
            if (PanelSkin* panel = ControlEntry(owner->panels, FindPanel(n, parent)))
                panel->dockedChildren.push_back({page, edge});
        // The page fills the parent below the bar, 2 pixels in from the left, right and bottom. In
        // a client area of 400 x 300 with the edge at 40 it gets 396 x 258 at (2, 40).
        RECT c{};
        GetClientRect(parent, &c);
        MoveWindow(page, 2, edge, c.right - 4, c.bottom - edge - 2, TRUE);
    }
    if (show) ShowWindow(page, SW_SHOWNOACTIVATE);
}

void ImageButtonBar::AddSeparator(int index) {
    // index is the button the line follows. DrawSeparatorsHere skips numbers that have no button,
    // so a separator may be added before its button is.
    OnHostThread([&] { separators_.push_back(index); });
}

int ImageButtonBar::RemoveButton(int index) {
    return OnHostThread([&] { return RemoveButtonHere(index); });
}

// Returns 0 for a number out of range, 1 when the button went. The buttons behind it move down by
// one number.
int ImageButtonBar::RemoveButtonHere(int index) {
    const int count = ButtonCount();
    if (index < 1 || index > count) return 0;
    if (index == hot_) hot_ = lit_ = 0;
    if (index == selectedIndex_) selectedIndex_ = 0;
    // The last tool goes; Relayout gives the others the rectangles and texts of the buttons
    // now carrying their numbers.
    toolTips_.DeleteTool(count);
    buttons_.erase(buttons_.begin() + (index - 1));
    rects_.erase(rects_.begin() + (index - 1));
    const int left = count - 1;
    // A separator after the new last button would have nothing behind it. Going from 5 buttons to
    // 4, those numbered 4 and above are dropped.
    separators_.erase(
        std::remove_if(separators_.begin(), separators_.end(), [left](int k) { return k >= left; }),
        separators_.end());
    RelayoutHere();
    RefreshHere();
    return 1;
}

void ImageButtonBar::Relayout() {
    OnHostThread([&] { RelayoutHere(); });
}

// Goes upward from 1 because PositionOf reads the finished position of the button before. Widths
// and heights stay; the tooltip tools follow the new rectangles.
void ImageButtonBar::RelayoutHere() {
    for (int n = 1; n <= ButtonCount(); ++n) {
        PositionOf(n, rects_[static_cast<size_t>(n - 1)]);
        const RECT g = ButtonRectHere(n);
        toolTips_.SetToolRect(n, {g.left, g.top, g.right, g.bottom});
        toolTips_.SetToolText(n, buttons_[static_cast<size_t>(n - 1)].tooltip);
    }
}

void ImageButtonBar::SetDpi(int dpi) {
    OnHostThread([&] { SetDpiHere(dpi); });
}

// Rescales sizes already in pixels. A DPI of 0 or below, or the current one, changes nothing.
void ImageButtonBar::SetDpiHere(int dpi) {
    if (dpi <= 0 || dpi == dpi_) return;
    const int old = dpi_;
    // Back to design units first, then to the new DPI: 90 pixels at 144 DPI are 60 units and
    // become 120 pixels at 192.
    const auto rescale = [old, dpi](int pixels) { return ScaleToDpi(UnscaleFromDpi(pixels, old), dpi); };
    dpi_ = dpi;
    defaultWidth_ = rescale(defaultWidth_);
    defaultHeight_ = rescale(defaultHeight_);
    dropDownWidth_ = ScaleToDpi(13, dpi);
    for (size_t i = 0; i < rects_.size(); ++i) {
        ButtonRect& r = rects_[i];
        r.width = static_cast<float>(rescale(static_cast<int>(r.width)));
        r.height = static_cast<float>(rescale(static_cast<int>(r.height)));
        ImageButton& b = buttons_[i];
        // The offset is worked out again from the new width, so the drop-down part stays flush
        // with the right end.
        if (b.dropDownWidth > 0) {
            b.dropDownX = static_cast<int>(r.width) - dropDownWidth_ - ScaleToDpi(2, dpi);
            b.dropDownWidth = dropDownWidth_;
        }
    }
    // After the loop above, since a position depends on the sizes of the buttons before it.
    RelayoutHere();
    // A ChromeKey holds sizes but no DPI, while DrawChrome takes its line width and corners from
    // dpi_. Kept layers could match a key and still have the old line width.
    chrome_.clear();
    ++lookStamp_;
    needsRepaint_ = 1;
    if (const HWND host = host_) InvalidateRect(host, nullptr, TRUE);
}

// From this call on captions are drawn with an effect: an outline when outlined is not 0, a glow
// otherwise. Nothing is redrawn here; the new look shows at the next draw.
void ImageButtonBar::SetCaptionFont(int outlined, const std::string& fontName, int size, uint32_t textColour,
                                    uint32_t haloColour) {
    OnHostThread([&] {
        fontName_ = fontName;
        fontSize_ = size;
        captionTextColour_ = textColour;
        captionHaloColour_ = haloColour;
        outlinedCaption_ = outlined;
        captionEffect_ = 1;
        ++lookStamp_;
    });
}

// Matters to plain captions only: a mode other than 0 draws them in the inverse of the skin's
// background colour.
void ImageButtonBar::SetCaptionColourMode(int mode) {
    OnHostThread([&] {
        captionColourMode_ = mode;
        ++lookStamp_;
    });
}

// ---------------------------------------------------------------- pictures decoded ahead

namespace {
using DecodedPictures = std::vector<std::shared_ptr<GdipImage>>;
// One picture waiting to be taken. It is found by comparing its bytes, and index is its place in
// the result its batch shares.
struct PictureAhead {
    std::vector<uint8_t> bytes;
    std::shared_future<DecodedPictures> batch;  // decoded by one worker, in order
    size_t index = 0;
};
// Guards the list; each batch is decoded by its worker and each picture taken once.
std::mutex g_aheadLock;
std::vector<PictureAhead> g_ahead;

// The result has one entry per input, null where a picture is empty or cannot be decoded, so that
// the indexes kept in g_ahead stay right.
DecodedPictures DecodeAll(const std::vector<std::vector<uint8_t>>& pictures) {
    // The picture codecs may need COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    DecodedPictures decoded;
    for (const auto& bytes : pictures) {
        auto picture = std::make_shared<GdipImage>();
        decoded.push_back(!bytes.empty() && picture->LoadFromBytes(bytes) ? std::move(picture) : nullptr);
    }
    // Only a successful CoInitializeEx, S_FALSE included, has to be balanced.
    if (SUCCEEDED(com)) CoUninitialize();
    return decoded;
}

// The picture decoded ahead from these bytes, taken out of the list; null when there is none.
std::shared_ptr<GdipImage> TakePictureDecodedAhead(const std::vector<uint8_t>& bytes) {
    std::shared_future<DecodedPictures> batch;
    size_t index = 0;
    {
        // Held for the search alone. Waiting for the worker happens further down, without the
        // lock, so other threads can use the list meanwhile.
        std::lock_guard<std::mutex> lock(g_aheadLock);
        if (g_ahead.empty()) return nullptr;
        for (auto it = g_ahead.begin(); it != g_ahead.end(); ++it) {
            // Two buttons with the same picture have two entries; each take removes one, and the
            // second button still finds its own.
            if (it->bytes != bytes) continue;
            batch = it->batch;
            index = it->index;
            g_ahead.erase(it);
            break;
        }
    }
    if (!batch.valid()) return nullptr;
    try {
        // get waits until the whole batch is decoded and throws again what the worker threw. batch
        // keeps the result alive until the picture's pointer has been copied out.
        const DecodedPictures& decoded = batch.get();
        return index < decoded.size() ? decoded[index] : nullptr;
    } catch (const std::exception&) {
        return nullptr;  // the worker gave up (no memory): decoded on the spot instead
    }
}
}  // namespace

// Starts one worker for the whole list and returns without waiting; Picture collects the results
// at the first draw of each button.
void DecodeBarPicturesAhead(std::vector<std::vector<uint8_t>> pictures) {
    if (pictures.empty()) return;
    std::shared_future<DecodedPictures> batch;
    try {
        // The worker gets its own copy of pictures, so moving the bytes into g_ahead below does
        // not disturb it.
        batch = std::async(std::launch::async, DecodeAll, pictures).share();
    } catch (const std::system_error&) {
        return;  // no worker: each picture is decoded at its first draw
    }
    std::lock_guard<std::mutex> lock(g_aheadLock);
    for (size_t i = 0; i < pictures.size(); ++i) g_ahead.push_back({std::move(pictures[i]), batch, i});
}

// Takes the list out under the lock and waits outside it. No worker of a batch still listed is
// left decoding when this returns.
void DropBarPicturesDecodedAhead() {
    std::vector<PictureAhead> ahead;
    {
        std::lock_guard<std::mutex> lock(g_aheadLock);
        ahead.swap(g_ahead);
    }
    for (PictureAhead& p : ahead)
        if (p.batch.valid()) p.batch.wait();
    // The last references to the batches' pictures go here, before GDI+ does.
}

// ---------------------------------------------------------------- drawing

GdipImage* ImageButtonBar::Picture(ImageButton& b, std::shared_ptr<GdipImage>& scratch) {
    // In this mode the button owns its decoded picture between draws. DecodeOnce decodes it here
    // only when none was ready ahead.
    if (g_drawing == BarDrawing::kKeepDecoded) {
        if (!b.decoded && !b.image.empty()) b.decoded = TakePictureDecodedAhead(b.image);
        return DecodeOnce(b.decoded, b.image);
    }
    // Decoded for this draw only: on every draw, or once for a composed layer that is kept.
    b.decoded.reset();
    if (b.image.empty()) return nullptr;
    // scratch belongs to the caller and keeps the picture alive; the pointer returned is good for
    // as long as scratch is.
    if ((scratch = TakePictureDecodedAhead(b.image))) return scratch.get();
    scratch = std::make_shared<GdipImage>();
    return scratch->LoadFromBytes(b.image) ? scratch.get() : nullptr;
}

ImageButtonBar::ChromeKey ImageButtonBar::ChromeOf(const ImageButton& b, const ButtonRect& r, bool showSplit,
                                                   bool pressed, int alpha) const {
    // Reduces a button to what its frame and highlight depend on, so that buttons with the same
    // look share one layer.
    ChromeKey k;
    k.width = static_cast<int>(r.width);
    k.height = static_cast<int>(r.height);
    // Styles other than 1 share the look of style 0.
    k.style = b.style == 1 ? 1 : 0;
    k.dropDownX = b.dropDownX;
    k.selected = b.selected == 1;
    k.pressed = pressed;
    // The split line shows on buttons with a drop-down part, while they are lit, pressed or
    // selected.
    k.split = b.dropDownWidth >= 1 && (showSplit || pressed || k.selected);
    // DrawChrome does not use alpha for the pressed and selected looks; setting it to 0 keeps one
    // layer for them and not one per alpha.
    k.alpha = k.selected || pressed ? 0 : alpha;
    return k;
}

// The split line and the highlight, pressed or selected look of a button at (x, y). Its lines
// are one design pixel wide and the inner ones lie one design pixel in, both scaled to the DPI;
// a line's path runs down its middle, so that a line of whole pixels covers whole pixels.
void ImageButtonBar::DrawChrome(GdipGraphics& g, float fx, float fy, const ChromeKey& k) {
    const float fw = static_cast<float>(k.width), fh = static_cast<float>(k.height);
    const int h = k.height, alpha = k.alpha;
    // At 96 DPI d is 1 and mid 0; at 192 DPI they are 2 and 0.5.
    const float d = static_cast<float>(ScaleToDpi(1, dpi_)), mid = (d - 1) / 2;
    const float corner = ScaleToDpiF(kCorner, dpi_);
    // The path of a frame line that lies inset from the button's edge on all sides. The extra 1
    // off the size makes it end on the last pixel: 60 wide with no inset and d = 1 runs from 0 to
    // 59.
    const auto outline = [&](float inset) {
        return paint::RoundedPath(fx + inset + mid, fy + inset + mid, fw - 1 - 2 * (inset + mid),
                                  fh - 1 - 2 * (inset + mid), corner);
    };
    // Each button sets its own smoothing: a bar repainted as a whole draws the same pixels as its
    // buttons drawn one by one.
    g.SetSmoothingMode(k.style == 1 ? gdip::kSmoothingModeAntiAlias : gdip::kSmoothingModeDefault);
    // A dark line with a light one beside it, which reads as a groove. It spans the middle 80
    // percent: from 5 to 45 in a button 50 high.
    if (k.split) {
        const float sx = fx + static_cast<float>(k.dropDownX);
        const float y1 = fy + 0.1f * fh, y2 = fy + 0.9f * fh;
        GradientLine(g, sx + mid, y1, y2, Black(100), Black(10), d);
        GradientLine(g, sx + d + mid, y1, y2, White(100), White(10), d);
    }
    if (!k.selected && !k.pressed) {
        // At alpha 0 (a button at rest) every colour here is transparent: nothing to draw.
        if (alpha <= 0) return;
        // Style 1 has one gradient over the whole face. The other look has a gloss on the upper
        // half and a glow rising from the bottom edge.
        if (k.style == 1) {
            paint::RoundedPath fill(fx + d, fy + d, fw - 1 - 2 * d, fh - 1 - 2 * d, corner);
            paint::FillGradient(g, fill, {fx + d, fy + d}, {fx + d, fy + fh - 2 * d}, White(alpha),
                                White(alpha / 10));
        } else {
            GdipGraphicsPath top;
            top.CreatePath();
            TopRoundPath(top, fx + d, fy + d, fw - 1 - 2 * d, (fh - 2 * d) / 2, corner);
            paint::FillGradient(g, top, {fx + d, fy + d}, {fx + d, fy + d + fh / 2}, White(alpha),
                                White(alpha / 20));
            GdipGraphicsPath glow;
            glow.CreatePath();
            // The upper half of an ellipse that starts at 65 percent of the height. In a button 40
            // high its box runs from 26 to 52, so the half drawn ends at 39, about at the button's
            // bottom.
            glow.AddPathArc(fx + d, fy + 0.65f * fh, fw - 1 - 2 * d, 0.65f * fh, 180, 180);
            glow.ClosePathFigure();
            GdipPathGradientBrush brush;
            if (brush.CreatePathGradientFromPath(glow)) {
                // Brightest at the middle of the bottom edge and fading to nothing at the curve.
                brush.SetPathGradientCenterPoint({fx + fw / 2, fy + fh});
                brush.SetPathGradientCenterColor(White(alpha));
                int count = 1;
                brush.SetPathGradientSurroundColorsWithCount({White(0)}, count);
                g.FillPath(brush, glow);
            }
        }
        paint::StrokePath(g, outline(0), Black(alpha), d);
        paint::StrokePath(g, outline(d), White(alpha), d);
        return;
    }
    // Pressed and selected share this frame. Pressed then brightens towards the bottom over the
    // full height, selected from the top down over the upper half.
    paint::StrokePath(g, outline(0), Black(120), d);
    paint::StrokePath(g, outline(d), White(150), d);
    GdipGraphicsPath gloss;
    gloss.CreatePath();
    if (k.pressed) {
        TopRoundPath(gloss, fx + d, fy + d, fw - 1 - 2 * d, fh - 2 * d, corner);
        paint::FillGradient(g, gloss, {fx + d, fy + d}, {fx + d, fy + fh - d}, White(0), White(100));
    } else {
        // A whole-number division: a height of 41 gives 20.
        const float half = static_cast<float>(h / 2);
        TopRoundPath(gloss, fx + d, fy + d, fw - 1 - 2 * d, half, corner);
        paint::FillGradient(g, gloss, {fx + d, fy + d}, {fx + d, fy + 2 * d + half}, White(100), White(0));
    }
}

// The icon, the caption and the drop-down arrow of a button at (x, y).
void ImageButtonBar::DrawContent(GdipGraphics& g, ImageButton& b, int x, int y, int w, int h) {
    DrawIconAndCaption(g, b, x, y, w, h, b.dropDownWidth);
    if (b.dropDownWidth > 0) {
        // The arrow, 7 x 5 design pixels, in its picture for the DPI.
        const embedded::Blob& form = PictureForDpi(embedded::kSplitArrow, dpi_);
        // The address of the embedded picture tells which one is loaded. When the DPI asks for
        // another, its bytes are copied and the decoded arrow is dropped, so that DecodeOnce
        // decodes the new one.
        if (&form != arrowForm_) {
            arrowBytes_.assign(form.data, form.data + form.size);
            arrow_.reset();
            arrowForm_ = &form;
        }
        const int aw = ScaleToDpi(7, dpi_), ah = ScaleToDpi(5, dpi_);
        if (GdipImage* arrow = DecodeOnce(arrow_, arrowBytes_))
            g.DrawImageRect(*arrow, static_cast<float>(x + b.dropDownX + ScaleToDpi(2, dpi_)),
                            static_cast<float>(y) + static_cast<float>(h - ah) / 2, static_cast<float>(aw),
                            static_cast<float>(ah));
    }
}

namespace {
// A layer of width x height: what draw draws over transparency, premultiplied, ready for
// AlphaBlend. Drawn on a GDI+ bitmap of its own and copied, so that it holds exactly the pixels
// the same drawing leaves over anything else once blended.
MemorySurface MakeLayer(int width, int height, const std::function<void(GdipGraphics&)>& draw) {
    // An empty surface is returned for an empty size and for any step that fails; callers test for
    // it and leave the layer out.
    if (width <= 0 || height <= 0) return {};
    GdipBitmap picture;
    if (!picture.CreateBlank(width, height, gdip::kPixelFormat32bppARGB)) return {};
    {
        // The graphics ends with this scope, so the drawing is complete before the bitmap's bits
        // are locked.
        GdipGraphics g;
        if (!g.CreateFromImage(picture)) return {};
        draw(g);
        g.Flush();
    }
    MemorySurface layer = MemorySurface::Dib(WindowDc(nullptr).Dc(), width, height);
    if (!layer) return {};
    // Laid out like the BitmapData structure GDI+ fills in; the order and types of the fields must
    // not change.
    struct {
        UINT width, height;
        INT stride, format;
        void* scan0;
        UINT_PTR reserved;
    } data{};
    // The bitmap is not premultiplied. Locking it in the PARGB format makes GDI+ convert the
    // pixels to the premultiplied form AlphaBlend expects.
    if (!picture.LockBits({0, 0, width, height}, gdip::kImageLockModeRead, gdip::kPixelFormat32bppPARGB,
                          &data))
        return {};
    // Row by row, because the stride GDI+ reports need not equal width * 4.
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<uint8_t*>(layer.Bits()) + static_cast<size_t>(y) * width * 4,
                    static_cast<const uint8_t*>(data.scan0) + static_cast<ptrdiff_t>(y) * data.stride,
                    static_cast<size_t>(width) * 4);
    picture.UnlockBits(&data);
    return layer;
}

// The constant alpha of 255 leaves the weighting to each pixel's own alpha.
void Blend(HDC target, int x, int y, const MemorySurface& layer) {
    const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(target, x, y, layer.Width(), layer.Height(), layer.Dc(), 0, 0, layer.Width(), layer.Height(),
               over);
}
}  // namespace

// Returns a layer owned by chrome_, to be used before the next call, which may clear the cache.
// Null means nothing to draw, or that the layer could not be made.
const MemorySurface* ImageButtonBar::ChromeLayer(const ChromeKey& k) {
    if (!k.split && !k.selected && !k.pressed && k.alpha <= 0) return nullptr;  // nothing to draw
    for (const auto& c : chrome_)
        if (c.first == k) return &c.second;
    // Few looks exist (eight alphas, pressed, selected, with and without the split line, for each
    // button size): the cache stays small, and starts again should sizes keep changing.
    if (chrome_.size() >= 64) chrome_.clear();
    MemorySurface layer = MakeLayer(k.width, k.height, [&](GdipGraphics& g) { DrawChrome(g, 0, 0, k); });
    if (!layer) return nullptr;
    chrome_.emplace_back(k, std::move(layer));
    return &chrome_.back().second;
}

const MemorySurface* ImageButtonBar::ContentLayer(ImageButton& b, int w, int h) {
    // The skin's background colour is part of the key because captions may be drawn in its
    // inverse; a new skin colour then makes the layer again.
    const ImageButton::ContentKey key{lookStamp_, Skin().backgroundColour, w, h};
    if (!b.content || !(b.contentKey == key)) {
        // If this fails, b.content is empty and the next draw tries again, whatever the key says.
        b.content = MakeLayer(w, h, [&](GdipGraphics& g) { DrawContent(g, b, 0, 0, w, h); });
        b.contentKey = key;
    }
    return b.content ? &b.content : nullptr;
}

void ImageButtonBar::DrawButton(int index, const ButtonLook& look, GdipGraphics* into, HDC dc) {
    OnHostThread([&] { DrawButtonHere(index, look, into, dc); });
}

// Draws one button in one of two ways. With into, it adds the button to a full repaint that has
// already laid down the background. Without, it restores the background, draws the button in the
// back buffer and copies it to the window.
void ImageButtonBar::DrawButtonHere(int index, const ButtonLook& look, GdipGraphics* into, HDC dc) {
    // Callers count on this: a fade slot or the active tab may hold 0 for no button.
    if (index <= 0 || index > ButtonCount()) return;
    const HWND host = host_;
    ImageButton& b = buttons_[static_cast<size_t>(index - 1)];
    const ButtonRect& br = rects_[static_cast<size_t>(index - 1)];
    const int x = static_cast<int>(br.x), y = static_cast<int>(br.y);
    const int w = static_cast<int>(br.width), h = static_cast<int>(br.height);
    const ChromeKey chrome = ChromeOf(b, br, look.showSplit, look.pressed, look.alpha);
    const bool composed = g_drawing == BarDrawing::kComposedLayers;
    GdipGraphics* const g = into;
    const bool intoExisting = into != nullptr;

    if (!intoExisting) {
        if (!host || !backBuffer_ || !under_) return;  // nothing painted yet: the next paint draws it
        // Puts the bare background back first. The looks are translucent, and each fade step would
        // otherwise pile up on the one before.
        BitBlt(backBuffer_.Dc(), x, y, w, h, under_.Dc(), x, y, SRCCOPY);
    }
    if (composed) {
        // The button's two layers over what lies under it in the back buffer: the same
        // pixels as the drawing below, made once per look and per button.
        if (intoExisting) g->Flush();
        // The frame and highlight go first, so that the icon and caption lie over them.
        if (const MemorySurface* layer = ChromeLayer(chrome)) Blend(backBuffer_.Dc(), x, y, *layer);
        if (const MemorySurface* layer = ContentLayer(b, w, h)) Blend(backBuffer_.Dc(), x, y, *layer);
    } else {
        GdipGraphics own;
        GdipGraphics* target = g;
        if (!intoExisting) {
            if (!own.CreateFromHDC(backBuffer_.Dc())) return;
            // Only this rectangle was restored and is copied to the window, so nothing may be
            // drawn beyond it.
            own.SetClipRectI(x, y, w, h);
            target = &own;
        }
        DrawChrome(*target, static_cast<float>(x), static_cast<float>(y), chrome);
        DrawContent(*target, b, x, y, w, h);
        // Ends the GDI+ drawing before BitBlt reads the same device context.
        if (!intoExisting) own.DeleteGraphics();
    }
    // In a full repaint the caller copies the whole back buffer at the end, so nothing goes to the
    // window here and the trace is not called.
    if (!intoExisting) {
        const DcOrOwn out(dc, host);
        BitBlt(out.Dc(), x, y, w, h, backBuffer_.Dc(), x, y, SRCCOPY);
        if (DrawTrace trace = g_drawTrace) trace(this, index, look.pressed, look.showSplit, look.alpha);
    }
}

// d is the width kept free at the right for the drop-down arrow, 0 without one.
void ImageButtonBar::DrawIconAndCaption(GdipGraphics& g, ImageButton& b, int x, int y, int w, int h, int d) {
    // Above 96 DPI the pictures are drawn larger than they were made: with the high-quality
    // filter, so that they stay smooth (at 96 DPI the drawing stays as it always was).
    if (dpi_ != kDesignDpi) g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
    std::shared_ptr<GdipImage> scratch;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), fd = static_cast<float>(d);
    if (b.caption.empty()) {
        // Without a caption the icon is a centred square of 70 percent of the free width, whatever
        // the style. With w = 60 and d = 13 it is 32.9 wide and starts 7.05 from the left.
        const float s = (fw - fd) * 0.7f;
        if (GdipImage* picture = Picture(b, scratch))
            g.DrawImageRect(*picture, fx + (fw - fd - s) / 2, fy + (fh - s) / 2, s, s);
        return;
    }
    if (b.style != 0 && b.style != 1) return;  // with a caption, other styles show nothing
    const float fontSize = ScaleToDpiF(static_cast<float>(fontSize_), dpi_);
    const auto px = [this](int design) { return static_cast<float>(ScaleToDpi(design, dpi_)); };
    FloatRect text;
    if (b.style == 0) {
        // Icon above the caption, as large as both directions allow. With w and h = 60, d = 0 and
        // font size 12 at 96 DPI it is the smaller of 38.4 and 56; it starts at 3 and the text at
        // 44.4.
        const float s = std::min((fh - fontSize) * 0.8f, fw - fd - px(4));
        const float top = fy + std::floor(0.05f * fh);
        if (GdipImage* picture = Picture(b, scratch))
            g.DrawImageRect(*picture, fx + (fw - s - fd) / 2, top, s, s);
        text = {fx, top + s + px(3), fw - fd, fh - s};
    } else {
        // Icon left of the caption. At 96 DPI and h = 30 it is 24 square, 3 pixels in from the
        // left and top, and the text starts at 29.
        const float s = 0.8f * fh;
        if (GdipImage* picture = Picture(b, scratch))
            g.DrawImageRect(*picture, fx + px(3), fy + (fh - s) / 2, s, s);
        text = {fx + s + px(5), fy + px(2), fw - fd - s - px(7), fh - px(2)};
    }
    const TextStyle effect{fontName_, gdip::kFontStyleRegular, fontSize, gdip::kStringAlignmentCenter,
                           gdip::kStringAlignmentNear};
    // The outline wins over the glow. Plain text is drawn only as long as SetCaptionFont has not
    // been called since the last reset.
    if (outlinedCaption_) {
        OutlinedText(g, b.caption, text, captionTextColour_, captionHaloColour_, 1, effect);
    } else if (captionEffect_) {
        GlowText(g, b.caption, text, captionTextColour_, captionHaloColour_, 4, effect);
    } else {
        const uint32_t colour = captionColourMode_ ? InverseColour(Skin().backgroundColour) : captionColour_;
        GdipSolidBrush brush;
        GdipFont font;
        GdipStringFormat format;
        // If any of the three cannot be made, the caption is left out and the icon stays.
        if (!brush.CreateSolidFill(ToArgb(colour, 255)) ||
            !MakeSkinFont(font, fontName_, fontSize, gdip::kFontStyleRegular, gdip::kUnitWorld) ||
            !format.CreateStringFormat(0, 0))
            return;
        if (b.style == 0) {
            format.SetStringFormatAlign(gdip::kStringAlignmentCenter);
        } else {
            format.SetStringFormatAlign(gdip::kStringAlignmentNear);
            format.SetStringFormatLineAlign(gdip::kStringAlignmentCenter);
        }
        g.DrawString(b.caption, font, brush, {text.x, text.y, text.width, text.height}, &format);
    }
}

void ImageButtonBar::DrawSeparators(GdipGraphics& g) {
    OnHostThread([&] { DrawSeparatorsHere(g); });
}

// Draws a dark line with a light one beside it in the gap after a button. At 96 DPI, behind a
// button that ends at 60, they lie at 62 and 63, inside the gap up to 65.
void ImageButtonBar::DrawSeparatorsHere(GdipGraphics& g) {
    GdipPen dark, light;
    dark.CreatePen1(Black(60), 1);
    light.CreatePen1(White(150), 1);
    const float low = 4;
    for (int k : separators_) {
        if (k < 1 || k > ButtonCount()) continue;
        const ButtonRect& r = rects_[static_cast<size_t>(k - 1)];
        // A vertical bar gets horizontal lines across its default width, other bars vertical ones
        // over the default height, both 4 pixels short at the ends.
        if (orientation_ == 1) {
            const float at = std::floor(r.y + r.height + 2);
            const float high = static_cast<float>(defaultWidth_) - 4;
            g.DrawLine(dark, low, at, high, at);
            g.DrawLine(light, low, at + 1, high, at + 1);
        } else {
            const float at = std::floor(r.x + r.width + 2);
            const float high = static_cast<float>(defaultHeight_) - 4;
            g.DrawLine(dark, at, low, at, high);
            g.DrawLine(light, at + 1, low, at + 1, high);
        }
    }
}

int ImageButtonBar::HitTest(intptr_t point) {
    return OnHostThread([&] { return HitTestHere(point); });
}

// The number of the button at a mouse message's point, 0 for none. Should rectangles overlap, the
// lowest number wins.
int ImageButtonBar::HitTestHere(intptr_t point) const {
    // The two halves are signed: 0xFFFF is -1, a point just left of or above the host, and not
    // 65535.
    const double x = static_cast<int16_t>(point & 0xFFFF),
                 y = static_cast<int16_t>((point >> 16) & 0xFFFF);
    constexpr double e = 1e-7;
    for (int i = 0; i < ButtonCount(); ++i) {
        const ButtonRect& r = rects_[static_cast<size_t>(i)];
        // The left and right edges do not count, the top and bottom ones do. A button at x 0 and
        // 60 wide is hit from 1 to 59.
        if (x - r.x > e && x - (r.x + r.width) < -e && y - r.y >= -e && y - (r.y + r.height) <= e)
            return i + 1;
    }
    return 0;
}

// Moves the lit button into the single fade-out slot. lit_ must still name the button the pointer
// has left, so callers change it afterwards.
void ImageButtonBar::HandOverToFadeOut() {
    // The button still fading out is cut short: drawn at rest at once.
    if (fadeOut_.step < kFadeSteps) RedrawButtonHere(fadeOut_.button);
    fadeOut_ = {lit_, 0};
}

void ImageButtonBar::OnMouseMove(intptr_t point) {
    OnHostThread([&] { OnMouseMoveHere(point); });
}

// Only sets up the fades; their steps are drawn by the timer. hot_ is the button under the
// pointer, lit_ the one that has, or is getting, the highlight.
void ImageButtonBar::OnMouseMoveHere(intptr_t point) {
    hot_ = HitTestHere(point);
    if (hot_ > 0) {
        // Still on the same button: starting again would make its highlight flicker at every move.
        if (hot_ == lit_) return;
        if (lit_ > 0) {
            fadeIn_ = {};
            HandOverToFadeOut();
        }
        lit_ = hot_;
        fadeIn_ = {hot_, 0};
    } else if (lit_ > 0) {
        fadeIn_ = {};
        HandOverToFadeOut();
        lit_ = 0;
    }
}

void ImageButtonBar::Invoke(uintptr_t handler, int index) {
    if (handler) InvokeHandler(handler, {index});
}

void ImageButtonBar::OnClick(intptr_t point) {
    OnHostThread([&] { OnClickHere(point); });
}

// b is the button hit, s the button whose drop-down part was hit, 0 for a click on the main part.
// A drop-down click leaves the selected marks alone and calls the drop-down handler.
void ImageButtonBar::OnClickHere(intptr_t point) {
    const int b = HitTestHere(point);
    const int count = ButtonCount();
    int s = 0;
    if (b >= 1 && b <= count && buttons_[static_cast<size_t>(b - 1)].hasDropDown) {
        const double x = static_cast<int16_t>(point & 0xFFFF),
                     y = static_cast<int16_t>((point >> 16) & 0xFFFF);
        constexpr double e = 1e-7;
        for (int i = 0; i < count && !s; ++i) {
            const ImageButton& k = buttons_[static_cast<size_t>(i)];
            const ButtonRect& r = rects_[static_cast<size_t>(i)];
            if (k.dropDownWidth <= 0) continue;
            // With an offset of 45 and a width of 60, x from 46 to 59 belongs to the drop-down
            // part.
            if (x - (r.x + k.dropDownX) > e && x - (r.x + r.width) < -e && y - r.y > e &&
                y - (r.y + r.height) <= e)
                s = i + 1;
        }
    }
    if (b < 1 || b > count) return;
    ImageButton& button = buttons_[static_cast<size_t>(b - 1)];
    bool wasSelected = false;
    if (tabMode_) {
        // Read before the marks change below, because a tab that was already selected must not
        // call the click handler again.
        wasSelected = button.selected == 1;
        selectedIndex_ = b;
        if (s == 0) {
            for (ImageButton& other : buttons_) other.selected = 0;
            button.selected = 1;
        }
        // The old tab is redrawn after its mark is cleared, since the redraw takes its look from
        // the mark; its page is hidden before the new one is shown.
        if (activeTab_ >= 1 && activeTab_ <= count && activeTab_ != b && s == 0) {
            RedrawButtonHere(activeTab_);
            if (HWND page = buttons_[static_cast<size_t>(activeTab_ - 1)].pageWindow)
                ShowWindow(page, SW_HIDE);
        }
    } else if (button.toggle && s == 0) {
        button.selected = button.selected == 1 ? 0 : 1;
    }
    if (s == 0) {
        // A tab or a toggle switched on shows its selected look at once. Other buttons fade in
        // again from 0, which replaces the pressed look at the next tick.
        lit_ = b;
        if (tabMode_ || (button.toggle && button.selected == 1))
            RedrawButtonHere(b, true);
        else
            fadeIn_ = {b, 0};
        if (tabMode_ && b != activeTab_ && button.pageWindow)
            ShowWindow(button.pageWindow, SW_SHOWNOACTIVATE);
        // Ordinary buttons and toggles call the handler at each click, a tab only when it becomes
        // the active one.
        if (!tabMode_ || (b != activeTab_ && !wasSelected)) Invoke(clickHandler_, b);
    } else {
        Invoke(dropDownHandler_, s);
    }
    activeTab_ = b;
}

void ImageButtonBar::RedrawButton(int index, bool showSplit) {
    OnHostThread([&] { RedrawButtonHere(index, showSplit); });
}

// Returns 0 for a number out of range and 1 otherwise, also when the caption was already the same
// and nothing is drawn.
int ImageButtonBar::SetButtonCaption(int index, const std::string& caption) {
    return OnHostThread([&] {
        if (index < 1 || index > ButtonCount()) return 0;
        ImageButton& b = buttons_[static_cast<size_t>(index - 1)];
        if (b.caption == caption) return 1;
        b.caption = caption;
        // Its picture and caption layer is made again; the others and every chrome stay.
        b.content.Reset();
        b.contentKey = {};
        // When a full repaint is due anyway, it will draw the new caption.
        if (!needsRepaint_) RedrawButtonHere(index);
        return 1;
    });
}

// At rest means without highlight or pressed look; a selected button keeps its selected look,
// because ChromeOf reads that from the button.
void ImageButtonBar::RedrawButtonHere(int index, bool showSplit) {
    DrawButtonHere(index, ButtonLook::AtRest().WithSplit(showSplit));
}

void ImageButtonBar::BlitBackBuffer(HDC dc) {
    OnHostThread([&] { BlitBackBufferHere(dc); });
}

// Copies what is ready and draws nothing; before the first full repaint there is nothing to copy.
void ImageButtonBar::BlitBackBufferHere(HDC dc) {
    const HWND host = host_;
    if (!host || !backBuffer_) return;
    RECT rc{};
    GetClientRect(host, &rc);
    BitBlt(DcOrOwn(dc, host).Dc(), 0, 0, rc.right, rc.bottom, backBuffer_.Dc(), 0, 0, SRCCOPY);
}

int ImageButtonBar::SetSelected(int index, int value) {
    return OnHostThread([&] { return SetSelectedHere(index, value); });
}

// Returns 0 when the number is out of range or the button can hold no selection, being neither a
// tab nor a toggle. With v = 0 a tab bar is left with no tab selected.
int ImageButtonBar::SetSelectedHere(int i, int v) {
    if (i < 1 || i > ButtonCount()) return 0;
    ImageButton& b = buttons_[static_cast<size_t>(i - 1)];
    if (!tabMode_ && !b.toggle) return 0;
    selectedIndex_ = v ? i : 0;
    if (tabMode_) {
        for (ImageButton& other : buttons_) other.selected = 0;
        b.selected = v ? 1 : 0;
        // The former tab is redrawn after the loop above has cleared its mark. With no active tab
        // this redraw gets 0 and does nothing.
        if (i != activeTab_ && v) {
            RedrawButtonHere(activeTab_);
            activeTab_ = i;
        }
        RedrawButtonHere(i);
        // Selecting a tab from code calls the click handler, also when it was the active one
        // already; switching a toggle from code does not.
        if (v) Invoke(clickHandler_, i);
    } else {
        b.selected = v ? 1 : 0;
        RedrawButtonHere(i);
    }
    return 1;
}

int ImageButtonBar::IsSelected(int index) {
    return OnHostThread([&] { return IsSelectedHere(index); });
}

int ImageButtonBar::IsSelectedHere(int index) const {
    return index >= 1 && index <= ButtonCount() && buttons_[static_cast<size_t>(index - 1)].selected == 1
               ? 1
               : 0;
}

void ImageButtonBar::RepaintAll(HDC dc) {
    OnHostThread([&] { RepaintAllHere(dc); });
}

// Rebuilds the kept background and the back buffer, draws the separators and every button at rest,
// and copies the result out. A highlight in progress comes back with the next fade step.
void ImageButtonBar::RepaintAllHere(HDC dc) {
    const HWND host = host_;
    if (!host) return;
    RECT rc{};
    GetClientRect(host, &rc);
    // What lies under the buttons, kept for the single-button draws until the next full
    // rebuild: the skin pixels under the host (the system's button face for a host in no
    // skinned window), or the bar's own background colour.
    under_.Reset();
    under_ = OwnedChildBackground(host, rc);
    {
        const WindowDc screen(nullptr);
        if (!under_ && rc.right > 0 && rc.bottom > 0) {
            under_ = MemorySurface::Dib(screen.Dc(), rc.right, rc.bottom);
            if (under_) FillRect(under_.Dc(), &rc, GetSysColorBrush(COLOR_BTNFACE));
        }
        // 0 stands for no background of the bar's own; the skin pixels then show through.
        if (under_ && backgroundColour_) FillWithColour(under_.Dc(), rc, backgroundColour_ & 0xFFFFFF);
        backBuffer_.Reset();
        if (under_) backBuffer_ = MemorySurface::Dib(screen.Dc(), rc.right, rc.bottom);
    }
    // Without surfaces nothing is shown, and needsRepaint_ is not cleared.
    if (!backBuffer_) return;
    BitBlt(backBuffer_.Dc(), 0, 0, rc.right, rc.bottom, under_.Dc(), 0, 0, SRCCOPY);
    {
        GdipGraphics g;
        if (g.CreateFromHDC(backBuffer_.Dc())) {
            DrawSeparatorsHere(g);
            for (int i = 1; i <= ButtonCount(); ++i) DrawButtonHere(i, ButtonLook::AtRest(), &g);
            // The graphics is closed before BitBlt reads the back buffer below.
            g.DeleteGraphics();
        }
    }
    BitBlt(DcOrOwn(dc, host).Dc(), 0, 0, rc.right, rc.bottom, backBuffer_.Dc(), 0, 0, SRCCOPY);
    needsRepaint_ = 0;
}

void ImageButtonBar::PlacePageWindows() {
    OnHostThread([&] { PlacePageWindowsHere(); });
}

// Moves the hidden pages too, so that switching tabs needs no more than showing and hiding.
void ImageButtonBar::PlacePageWindowsHere() {
    const HWND host = host_;
    HWND parent = host ? GetParent(host) : nullptr;
    if (!parent) return;
    RECT hr{}, c{};
    GetWindowRect(host, &hr);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&hr), 2);
    GetClientRect(parent, &c);
    const int edge = hr.bottom;
    // As AdoptPageWindow places a page. With a client height of 300, the edge at 40 and a status
    // bar of 24, this gives 258, and the step below takes off 25 to leave 233.
    int height = c.bottom - edge - 2;
    // A skinned top-level parent keeps its status bar and bottom frame line below the pages, as
    // the skin's own layout of docked children does.
    if (const SkinnedWindow* r = RecordOf(parent); r && !(GetWindowLongPtrW(parent, GWL_STYLE) & WS_CHILD))
        height -= r->statusHeight + 1;
    for (const ImageButton& b : buttons_)
        if (b.pageWindow) MoveWindow(b.pageWindow, 2, edge, c.right - 4, height, TRUE);
}

RECT ImageButtonBar::GetButtonRect(int index) {
    return OnHostThread([&] { return ButtonRectHere(index); });
}

// Cuts the floating-point rectangle to whole pixels the way DrawButtonHere does, so tooltips cover
// what is drawn. A number out of range gives an empty rectangle.
RECT ImageButtonBar::ButtonRectHere(int index) const {
    if (index < 1 || index > ButtonCount()) return RECT{0, 0, 0, 0};
    const ButtonRect& r = rects_[static_cast<size_t>(index - 1)];
    const int x = static_cast<int>(r.x), y = static_cast<int>(r.y);
    return RECT{x, y, x + static_cast<int>(r.width), y + static_cast<int>(r.height)};
}

void ImageButtonBar::Reset() {
    OnHostThread([&] { ResetHere(); });
}

// Clears the bar's state but does not stop the timer, free the surfaces or undo the subclassing.
// With host_ null, WindowProc passes the window's messages on.
void ImageButtonBar::ResetHere() {
    needsRepaint_ = 1;
    host_ = nullptr;
    defaultWidth_ = defaultHeight_ = 0;
    hostWidth_ = hostHeight_ = 0;
    captionColour_ = 0;
    captionColourMode_ = 0;
    backgroundColour_ = 0;
    hot_ = lit_ = selectedIndex_ = activeTab_ = 0;
    clickHandler_ = 0;
    hostLeft_ = hostTop_ = 0;
    outlinedCaption_ = captionEffect_ = 0;
    captionTextColour_ = captionHaloColour_ = 0;
    fontSize_ = 0;
    orientation_ = 0;
    buttons_.clear();
    rects_.clear();
    separators_.clear();
    fontName_.clear();
    fadeIn_ = {};
    fadeOut_ = {};
    hovering_ = 0;
    chrome_.clear();
    ++lookStamp_;
}

// Must run before ResetHere, which clears the host_ the timer belongs to.
void ImageButtonBar::Release() {
    const HWND host = host_;
    if (host) KillTimer(host, reinterpret_cast<UINT_PTR>(host));
    backBuffer_.Reset();
    under_.Reset();
}

// Called from a thread other than the tooltip's, it leaves the window alone.
void ImageButtonBar::DestroyToolTip() {
    // The tooltip control subclasses the host for its tools, above the bar: with it gone, the
    // bar's procedure is the host's again and can give the host its own back. A window can only
    // be destroyed by the thread that made it, which is the host's.
    if (HWND tip = static_cast<HWND>(toolTips_.WindowHandle()); tip && IsWindow(tip) && OnThreadOf(tip))
        DestroyWindow(tip);
}

}  // namespace jc
