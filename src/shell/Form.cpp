#include "shell/Form.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <utility>

#include "shell/BrowserPane.h"
#include "shell/FormInternals.h"
#include "win/Dpi.h"
#include "win/Gbk.h"
#include "win/OwnCounts.h"

namespace jc {

namespace {

constexpr wchar_t kFormClass[] = L"JcForm";
constexpr UINT_PTR kFirstTimerId = 0x4A00;
constexpr int kFirstControlId = 1000;

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

void RegisterClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(129));
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    RegisterControlClasses();
}

}  // namespace

// The stacking of sibling controls, decided once here for every form.
//
// Win32 puts each new child window below the siblings made before it, so windows made in table
// order stack with the earliest row on top. That order stands wherever the three rules below
// say nothing; they give the stacking the designer of a form laid out:
//  1. A control lying wholly inside a sibling's rectangle was placed on that sibling: it lies
//     above it (the announcement's title and text on the body strip, the "×" mark on the
//     heading strip, the logo on the label behind it). Of two siblings with the same rectangle
//     the later row was placed on the earlier one.
//  2. A control hidden in the layout is a cover shown on demand over what lies under it: it lies
//     above every visible sibling it overlaps, and nothing counts as placed on it (the strip
//     that covers the category bars in cinema mode, the masks over the live page).
//  3. A transparent label shows what it is laid on: it lies above every visible sibling it
//     overlaps (the link label that reaches over the announcement's background picture). Two
//     transparent labels keep table order; a control lying inside one was placed on it (rule 1).
// Two siblings that no rule orders keep table order: the main window's loading cover, made before
// the tab control, lies over the tab control and so over the browser panes while a page loads.
// Siblings share a parent window; the rectangles are the layout's (a combo box's closed height).
void ControlAccess::StackSiblings(Form& f) {
    struct Sibling {
        Control* c;
        RECT r;
    };
    std::map<HWND, std::vector<Sibling>> byParent;  // each list in table order
    for (auto& c : f.impl_->controls) {
        HWND h = c->hwnd_;
        if (!h) continue;
        const ControlRow& row = c->row_;
        byParent[GetParent(h)].push_back({c.get(), RECT{row.left, row.top, row.left + row.width, row.top + row.height}});
    }
    auto inside = [](const RECT& a, const RECT& b) {
        return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
    };
    auto overlap = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    for (auto& entry : byParent) {
        std::vector<Sibling>& list = entry.second;
        const size_t n = list.size();
        if (n < 2) continue;
        // above(i, j): sibling i lies above sibling j by one of the rules.
        auto above = [&](size_t i, size_t j) {
            const Sibling& a = list[i];
            const Sibling& b = list[j];
            const bool aVisible = a.c->row_.visible, bVisible = b.c->row_.visible;
            if (bVisible && inside(a.r, b.r) && (!inside(b.r, a.r) || i > j)) return true;
            if (!bVisible || !overlap(a.r, b.r)) return false;
            if (!aVisible) return true;
            return TraitsOf(a.c->Kind()).Has(kSeeThrough) && !TraitsOf(b.c->Kind()).Has(kSeeThrough) &&
                   !inside(b.r, a.r);
        };
        // From the top down: the earliest row that nothing left must lie above. The rules can
        // in principle go round in a circle; then the earliest row left is taken.
        std::vector<bool> placed(n, false);
        std::vector<size_t> order;
        while (order.size() < n) {
            size_t pick = n;
            for (size_t i = 0; i < n && pick == n; ++i) {
                if (placed[i]) continue;
                bool uncovered = true;
                for (size_t j = 0; j < n && uncovered; ++j)
                    if (j != i && !placed[j] && above(j, i)) uncovered = false;
                if (uncovered) pick = i;
            }
            for (size_t i = 0; i < n && pick == n; ++i)
                if (!placed[i]) pick = i;
            placed[pick] = true;
            order.push_back(pick);
        }
        HWND previous = HWND_TOP;
        for (size_t i : order) {
            HWND h = list[i].c->hwnd_;
            SetWindowPos(h, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            previous = h;
        }
    }
}

void ControlAccess::OnTimer(Form& f, UINT_PTR id) {
    for (auto& c : f.impl_->controls) {
        if (c->state_->timerId == id && c->state_->timerRunning) {
            Raise(c->onTick);
            return;
        }
    }
}

LRESULT ControlAccess::FormMessage(Form& f, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT routed = 0;
    if (RouteChildMessage(msg, wp, lp, &routed)) return routed;
    if (AnswerCountQuery(msg, wp, &routed)) return routed;
    switch (msg) {
        case WM_TIMER:
            OnTimer(f, wp);
            return 0;
        case WM_SIZE:
            // The first showing repeats the size the window already has: only changes count.
            if (f.impl_->ready && lp != f.impl_->clientSize) {
                f.impl_->clientSize = lp;
                f.OnSizeChanged();
            }
            break;
        case WM_CLOSE:
            if (f.OnCanClose()) f.Destroy();
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor of another scale: the system suggests the new place and size;
            // the controls follow at their design places scaled anew.
            f.impl_->dpi = LOWORD(wp);
            const RECT* r = reinterpret_cast<const RECT*>(lp);
            SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            for (auto& c : f.impl_->controls) ChangeDpi(*c);
            f.OnDpiChanged();
            return 0;
        }
        case WM_NEXTDLGCTL: {
            // A form is no dialog, so the dialog manager's own handling of this (a multi-line
            // edit asks for it at Tab, see ControlMessage) is done here.
            HWND next = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(hwnd, GetFocus(), wp != 0);
            if (next) {
                if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
                SetFocus(next);
            }
            return 0;
        }
        case WM_DESTROY:
            if (!f.impl_->destroyNotified) {
                f.impl_->destroyNotified = true;
                f.OnWillDestroy();
            }
            // Before the child windows go: the browser panes are shut down while their
            // host windows still exist.
            for (auto& c : f.impl_->controls) {
                if (c->state_->timerRunning) KillTimer(hwnd, c->state_->timerId);
                c->state_->timerRunning = false;
                if (c->state_->pane) {
                    c->state_->pane->Destroy();
                    c->state_->pane.reset();
                }
            }
            break;
        case WM_NCDESTROY:
            for (auto& c : f.impl_->controls) Release(*c);
            f.impl_->hwnd = nullptr;
            f.impl_->tip = nullptr;
            f.impl_->ready = false;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

namespace {

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
    return ControlAccess::FormMessage(*form, hwnd, msg, wp, lp);
}

}  // namespace

bool ControlAccess::TranslateKey(MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd) return false;
    for (HWND h = msg.hwnd; h && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD); h = GetParent(h)) {
        Control* c = ControlOf(h);
        if (c && c->Kind() == ControlKind::Browser) {
            // What the page does not take goes on as usual; the dialog keys are the page's own.
            return c->state_->pane && c->state_->pane->TranslateKey(msg);
        }
    }
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    wchar_t cls[16] = {};
    if (!root || !GetClassNameW(root, cls, 16) || wcscmp(cls, kFormClass) != 0) return false;
    return IsDialogMessageW(root, &msg) != FALSE;
}

bool PreTranslateFormMessage(MSG& msg) { return ControlAccess::TranslateKey(msg); }

// ------------------------------------------------------------------------------------ Form

Form::Form(FormLayout layout) : layout_(std::move(layout)), impl_(std::make_unique<Impl>()) {
    int n = 0;
    for (const auto& row : layout_.controls) {
        std::unique_ptr<Control> c(new Control(this, row));
        c->state_->id = kFirstControlId + n;
        c->state_->timerId = kFirstTimerId + static_cast<UINT_PTR>(n);
        ++n;
        impl_->controls.push_back(std::move(c));
    }
}

Form::~Form() {
    if (impl_->hwnd) {
        // The window must not call back into a half-destroyed object.
        impl_->destroyNotified = true;
        Toolkit::RunOnUi([&] {
            if (impl_->hwnd) DestroyWindow(impl_->hwnd);
        });
    }
}

bool Form::IsCreated() const { return impl_->hwnd != nullptr; }
int Form::Dpi() const { return impl_->dpi; }
HWND Form::Handle() const { return impl_->hwnd; }

Control* Form::Find(const std::string& name) const {
    for (auto& c : impl_->controls)
        if (c->Name() == name) return c.get();
    return nullptr;
}

Control& Form::operator[](const std::string& name) const {
    Control* c = Find(name);
    if (!c) std::abort();  // a layout and its code disagree: a programming error
    return *c;
}

bool Form::Create() {
    return Toolkit::RunOnUi([&] {
        if (impl_->hwnd) return true;
        RegisterClasses();
        DWORD style = WS_CLIPCHILDREN;
        if (layout_.bordered)
            style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        else
            style |= WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
        impl_->destroyNotified = false;
        impl_->ready = false;
        OnCreating();
        const int dpi = SystemDpi();
        impl_->dpi = dpi;
        HWND h = CreateWindowExW(0, kFormClass, Wide(layout_.caption).c_str(), style, ScaleToDpi(layout_.left, dpi),
                                 ScaleToDpi(layout_.top, dpi), ScaleToDpi(layout_.width, dpi),
                                 ScaleToDpi(layout_.height, dpi), nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (!h) return false;
        impl_->hwnd = h;
        // A window that opened on a monitor of another DPI than the primary one is laid out at its own.
        if (const int own = DpiOfWindow(h); own != dpi) {
            impl_->dpi = own;
            SetWindowPos(h, nullptr, ScaleToDpi(layout_.left, own), ScaleToDpi(layout_.top, own),
                         ScaleToDpi(layout_.width, own), ScaleToDpi(layout_.height, own),
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Parents first: a row may name a parent that stands later in the table.
        std::vector<Control*> pending;
        for (auto& c : impl_->controls) pending.push_back(c.get());
        bool progress = true;
        while (!pending.empty() && progress) {
            progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                Control* c = *it;
                HWND parent = h;
                if (!c->props_.parent.empty()) {
                    Control* p = Find(c->props_.parent);
                    if (p && p != c && TraitsOf(p->Kind()).HasWindow()) {
                        if (std::find(pending.begin(), pending.end(), p) != pending.end()) {
                            ++it;
                            continue;
                        }
                        if (p->hwnd_) parent = p->hwnd_;
                    }
                }
                // A control that groups runs starts a group unless the sibling made last is
                // of its kind.
                bool firstOfRun = true;
                if (TraitsOf(c->Kind()).Has(kGroupsRuns)) {
                    HWND prev = GetWindow(parent, GW_CHILD);
                    HWND last = nullptr;
                    while (prev) {
                        last = prev;
                        prev = GetWindow(prev, GW_HWNDNEXT);
                    }
                    Control* lc = ControlOf(last);
                    firstOfRun = !(lc && lc->Kind() == c->Kind());
                }
                ControlAccess::CreateWindowOf(*c, parent, firstOfRun);
                it = pending.erase(it);
                progress = true;
            }
        }
        ControlAccess::StackSiblings(*this);
        for (auto& c : impl_->controls) {
            if (c->Kind() == ControlKind::Timer) c->SetPeriod(std::atoi(c->props_.text.c_str()));
        }
        RECT client{};
        GetClientRect(h, &client);
        impl_->clientSize = MAKELPARAM(client.right, client.bottom);
        impl_->ready = true;
        OnCreated();
        if (impl_->hwnd && layout_.visible) ShowWindow(impl_->hwnd, SW_SHOWNORMAL);
        return impl_->hwnd != nullptr;
    });
}

void Form::Destroy() {
    Toolkit::RunOnUi([&] {
        if (!impl_->hwnd) return;
        if (!impl_->destroyNotified) {
            impl_->destroyNotified = true;
            OnWillDestroy();
        }
        if (impl_->hwnd) DestroyWindow(impl_->hwnd);
    });
}

namespace {
RECT WindowRectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}
}  // namespace

int Form::Left() const {
    return Toolkit::RunOnUi([&] { return impl_->hwnd ? static_cast<int>(WindowRectOf(impl_->hwnd).left) : layout_.left; });
}
int Form::Top() const {
    return Toolkit::RunOnUi([&] { return impl_->hwnd ? static_cast<int>(WindowRectOf(impl_->hwnd).top) : layout_.top; });
}
int Form::Width() const {
    return Toolkit::RunOnUi([&] {
        if (!impl_->hwnd) return layout_.width;
        RECT r = WindowRectOf(impl_->hwnd);
        return static_cast<int>(r.right - r.left);
    });
}
int Form::Height() const {
    return Toolkit::RunOnUi([&] {
        if (!impl_->hwnd) return layout_.height;
        RECT r = WindowRectOf(impl_->hwnd);
        return static_cast<int>(r.bottom - r.top);
    });
}
int Form::ClientWidth() const {
    return Toolkit::RunOnUi([&] {
        if (!impl_->hwnd) return layout_.width;
        RECT r{};
        GetClientRect(impl_->hwnd, &r);
        return static_cast<int>(r.right);
    });
}
int Form::ClientHeight() const {
    return Toolkit::RunOnUi([&] {
        if (!impl_->hwnd) return layout_.height;
        RECT r{};
        GetClientRect(impl_->hwnd, &r);
        return static_cast<int>(r.bottom);
    });
}

bool Form::Visible() const {
    return Toolkit::RunOnUi([&] {
        if (!impl_->hwnd) return false;
        return (GetWindowLongW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    });
}

namespace {
void PlaceForm(HWND h, FormLayout& layout, int left, int top, int width, int height) {
    if (h) {
        MoveWindow(h, left, top, width, height, TRUE);
    } else {
        layout.left = left;
        layout.top = top;
        layout.width = width;
        layout.height = height;
    }
}
}  // namespace

void Form::SetLeft(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, v, Top(), Width(), Height()); });
}
void Form::SetTop(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, Left(), v, Width(), Height()); });
}
void Form::SetWidth(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, Left(), Top(), v, Height()); });
}
void Form::SetHeight(int v) {
    Toolkit::RunOnUi([&] { PlaceForm(impl_->hwnd, layout_, Left(), Top(), Width(), v); });
}

void Form::SetVisible(bool v) {
    Toolkit::RunOnUi([&] {
        if (impl_->hwnd)
            ShowWindow(impl_->hwnd, v ? SW_SHOW : SW_HIDE);
        else
            layout_.visible = v;
    });
}

std::string Form::Caption() const {
    return Toolkit::RunOnUi([&] { return impl_->hwnd ? Gbk(WindowTextOf(impl_->hwnd)) : layout_.caption; });
}

void Form::SetCaption(const std::string& caption) {
    Toolkit::RunOnUi([&] {
        if (impl_->hwnd)
            SetWindowTextW(impl_->hwnd, Wide(caption).c_str());
        else
            layout_.caption = caption;
    });
}

bool Form::AlwaysOnTop() const {
    return Toolkit::RunOnUi([&] {
        return impl_->hwnd && (GetWindowLongW(impl_->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    });
}

namespace {
constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

bool IsTopMost(HWND h) { return (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

BOOL CALLBACK CollectOwned(HWND w, LPARAM lp) {
    auto* owned = reinterpret_cast<std::vector<HWND>*>(lp);
    if (GetWindow(w, GW_OWNER) == owned->front()) owned->push_back(w);
    return TRUE;
}
}  // namespace

void Form::SetAlwaysOnTop(bool v) {
    Toolkit::RunOnUi([&] {
        HWND h = impl_->hwnd;
        if (!h) return;
        SetWindowPos(h, v ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
        if (!v || IsTopMost(h)) return;
        // Wine puts a window that owns top-most popups (its balloon tips, the bars' tooltips)
        // just below them, and then makes it top-most only when another top-most window follows
        // them: with none, the window stays as it was. Without owned popups it goes to the top;
        // they are owned again afterwards and put back above it.
        std::vector<HWND> owned{h};
        EnumWindows(CollectOwned, reinterpret_cast<LPARAM>(&owned));
        owned.erase(owned.begin());
        for (HWND w : owned) SetWindowLongPtrW(w, GWLP_HWNDPARENT, 0);
        SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
        for (HWND w : owned) {
            SetWindowLongPtrW(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(h));
            if (IsTopMost(w)) SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
        }
    });
}

bool Form::AttachTip(const std::string& controlName, const std::string& text) {
    Control* c = Find(controlName);
    return c && AttachTip(c->Handle(), text);
}

bool Form::AttachTip(HWND target, const std::string& text) {
    return Toolkit::RunOnUi([&] {
        if (!impl_->hwnd || !target || !IsWindow(target)) return false;
        if (!impl_->tip) {
            impl_->tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                         WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, impl_->hwnd, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
            if (!impl_->tip) return false;
            // A width limit lets "\r\n" break the text into lines.
            SendMessageW(impl_->tip, TTM_SETMAXTIPWIDTH, 0, 400);
        }
        std::wstring w = Wide(text);
        TOOLINFOW ti{};
        // The version-2 size is understood by every comctl32, with or without a manifest.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
        HWND owner = GetParent(target);
        ti.hwnd = owner ? owner : impl_->hwnd;
        ti.uId = reinterpret_cast<UINT_PTR>(target);
        ti.lpszText = &w[0];
        TOOLINFOW probe = ti;
        probe.lpszText = nullptr;
        if (SendMessageW(impl_->tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&probe))) {
            SendMessageW(impl_->tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
            return true;
        }
        return SendMessageW(impl_->tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
    });
}

HWND Form::TipWindow() const { return impl_->tip; }

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace jc
