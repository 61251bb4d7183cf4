#include "app/CinemaMode.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <cstdio>
#include <string>

#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "shell/SystemOps.h"
#include "shell/Toolkit.h"
#include "skin/ControlSkins.h"
#include "win/Dpi.h"
#include "win/GdiScopes.h"
#include "win/Guarded.h"

namespace jc {

namespace {

// One id for every subclass here: each is installed on a window of its own.
constexpr UINT_PTR kSubclassId = 0x4A43;
constexpr UINT kRaiseMainWindow = WM_APP + 0x43;

CinemaScreen RealScreen() { return {ScreenWidth(), ScreenHeight()}; }
CinemaScreenSource g_screen = nullptr;
CinemaScreen Screen() { return g_screen ? g_screen() : RealScreen(); }


// Under Wine without a window manager a window of the backdrop taking the focus or the
// activation brings the backdrop over the top-most main window on the screen, though not in the
// system's order of windows. So the backdrop is neither activated nor focused by the pointer,
// and should it get the focus all the same (from the keyboard, or when it is first shown), the
// main window is put on top once more, which puts the screen right again. Only the backdrop
// asks for this, and only while it exists.
void RaiseMainWindowAgain() {
    Form* main = MainWindow::Find();
    if (!main) return;
    SetWindowPos(main->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    main->SetAlwaysOnTop(true);
}

// The backdrop: every erase fills the window with the dark colour; its buttons are owner-drawn
// with the skin's push-button face over that colour (they lie in no skinned window, so the
// skin has no pixels of its own behind them).
LRESULT BackdropMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id);

LRESULT CALLBACK BackdropProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) noexcept {
    return CallGuarded([&] { return BackdropMessage(w, msg, wp, lp, id); }, [&] { return DefSubclassProc(w, msg, wp, lp); });
}

LRESULT BackdropMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id) {
    switch (msg) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || item->CtlType != ODT_BUTTON) break;
            PaintPlainButtonOver(item->hwndItem, item->hDC, item->itemState, item->rcItem, kCinemaBackdropColour);
            return TRUE;
        }
        case WM_ERASEBKGND: {
            RECT r{};
            GetClientRect(w, &r);
            FillWithColour(reinterpret_cast<HDC>(wp), r, kCinemaBackdropColour);
            return 1;
        }
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE) PostMessageW(w, kRaiseMainWindow, 0, 0);
            break;
        case kRaiseMainWindow:
            RaiseMainWindowAgain();
            return 0;
        case WM_NCDESTROY:
            RemoveWindowSubclass(w, BackdropProc, id);
            break;
        default:
            break;
    }
    return DefSubclassProc(w, msg, wp, lp);
}

bool PointerInside(HWND w, LPARAM position) {
    RECT r{};
    GetClientRect(w, &r);
    const POINT p{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    return PtInRect(&r, p) != FALSE;
}

// The backdrop's buttons, pressed without taking the focus: the pushed look while the pointer
// stays on the button and the click on release are the button's own.
LRESULT BackdropButtonMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id);

LRESULT CALLBACK BackdropButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) noexcept {
    return CallGuarded([&] { return BackdropButtonMessage(w, msg, wp, lp, id); }, [&] { return DefSubclassProc(w, msg, wp, lp); });
}

LRESULT BackdropButtonMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetCapture(w);
            SendMessageW(w, BM_SETSTATE, TRUE, 0);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == w) SendMessageW(w, BM_SETSTATE, PointerInside(w, lp), 0);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == w) {
                const bool inside = PointerInside(w, lp);
                ReleaseCapture();
                if (inside)
                    SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(w));
            }
            return 0;
        case WM_CAPTURECHANGED:
            SendMessageW(w, BM_SETSTATE, FALSE, 0);
            break;
        case WM_SETFOCUS:
            PostMessageW(GetParent(w), kRaiseMainWindow, 0, 0);
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(w, BackdropButtonProc, id);
            break;
        default:
            break;
    }
    return DefSubclassProc(w, msg, wp, lp);
}

// The cover: a plain dark face, no text. The skinned main window hands its labels a brush of
// the skin under them, which would let the bars show through; painting the whole face here
// keeps the cover opaque whatever the skin does.
LRESULT CoverMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id);

LRESULT CALLBACK CoverProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) noexcept {
    return CallGuarded([&] { return CoverMessage(w, msg, wp, lp, id); }, [&] { return DefSubclassProc(w, msg, wp, lp); });
}

LRESULT CoverMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            const PaintDc paint(w);
            RECT r{};
            GetClientRect(w, &r);
            FillWithColour(paint.Dc(), r, kCinemaCoverColour);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT r{};
            GetClientRect(w, &r);
            FillWithColour(reinterpret_cast<HDC>(wp), r, kCinemaCoverColour);
            return 0;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(w, CoverProc, id);
            break;
        default:
            break;
    }
    return DefSubclassProc(w, msg, wp, lp);
}

// Esc leaves cinema mode wherever the keyboard is in the main window or on the backdrop (the
// browser pane included, which swallows keys of its own), as in every player. A keyboard hook
// of the UI thread sees the key before any of those windows does; it is there only while the
// backdrop exists.
HHOOK g_escapeHook = nullptr;

bool KeyboardOnCinemaWindows() {
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target) return false;
    const HWND root = GetAncestor(target, GA_ROOT);
    const Form* main = MainWindow::Find();
    const Form* bar = FindForm(CinemaBar::kFormName);
    return (main && root == main->Handle()) || (bar && root == bar->Handle());
}

LRESULT EscapeHookMessage(int code, WPARAM wp, LPARAM lp);

LRESULT CALLBACK EscapeHookProc(int code, WPARAM wp, LPARAM lp) noexcept {
    return CallGuarded([&] { return EscapeHookMessage(code, wp, lp); },
                       [&] { return CallNextHookEx(g_escapeHook, code, wp, lp); });
}

LRESULT EscapeHookMessage(int code, WPARAM wp, LPARAM lp) {
    if (code == HC_ACTION && wp == VK_ESCAPE && KeyboardOnCinemaWindows()) {
        // Bit 31: released; bit 30: held down already (auto-repeat). Only the first press acts,
        // and neither press nor release reaches the window, so nothing else acts on this Esc.
        const bool firstPress = (lp & 0xC0000000) == 0;
        if (firstPress)
            Toolkit::PostToUi([] {
                if (auto* bar = dynamic_cast<CinemaBar*>(FindForm(CinemaBar::kFormName))) bar->OnExitCinemaMode();
            });
        return 1;
    }
    return CallNextHookEx(g_escapeHook, code, wp, lp);
}

void HookEscape() {
    if (!g_escapeHook) g_escapeHook = SetWindowsHookExW(WH_KEYBOARD, EscapeHookProc, nullptr, GetCurrentThreadId());
}

void UnhookEscape() {
    if (g_escapeHook) UnhookWindowsHookEx(g_escapeHook);
    g_escapeHook = nullptr;
}

}  // namespace

void SetCinemaScreenSource(CinemaScreenSource source) { g_screen = source; }

namespace {
CinemaScreen g_environmentScreen;
CinemaScreen EnvironmentScreen() { return g_environmentScreen; }
}  // namespace

bool UseCinemaScreenFromEnvironment() {
    const std::string text = EnvironmentVariable("JC_TEST_SCREEN");
    if (text.empty()) return false;
    int w = 0, h = 0;
    char rest = 0;
    // At least the backdrop's button row, at most what a window can be.
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < CinemaBar::kButtonRowWidth ||
        h < CinemaBar::kButtonHeight || w > 32767 || h > 32767) {
        OutputDebugStringA(("JC_TEST_SCREEN ignored, not <width>x<height>: " + text + "\n").c_str());
        return false;
    }
    g_environmentScreen = {w, h};
    SetCinemaScreenSource(EnvironmentScreen);
    return true;
}

void ShowCinemaCover(Form& mainWindow, bool show) {
    Toolkit::RunOnUi([&] {
        Control* cover = mainWindow.Find(MainWindow::kCinemaCover);
        if (!cover) return;
        if (HWND h = cover->Handle()) {
            SetWindowSubclass(h, CoverProc, kSubclassId, 0);
            // Above every sibling, whatever was raised since the window was made: the bars'
            // hosts and the logo then get neither paint over it nor the pointer.
            if (show) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        cover->SetVisible(show);
        if (show && cover->Handle()) InvalidateRect(cover->Handle(), nullptr, TRUE);
    });
}

// ------------------------------------------------------------------------------ CinemaBar

FormLayout CinemaBar::Layout() {
    return FormLayout::Borderless(
        kFormName, "影院模式", 0, 0, 380, 250, true,
        {
            {kExitButton, ControlKind::Button, "", 0, 0, kButtonWidth, kButtonHeight, "退出影院模式", true},
            {kMenuButton, ControlKind::Button, "", kButtonWidth, 0, kButtonWidth, kButtonHeight, kMenuCovered, true},
        });
}

CinemaBar::CinemaBar() : Form(Layout()) {}

void CinemaBar::OnCreated() {
    SetWindowSubclass(Handle(), BackdropProc, kSubclassId, 0);
    for (const char* button : {kExitButton, kMenuButton}) {
        const HWND h = (*this)[button].Handle();
        SetWindowSubclass(h, BackdropButtonProc, kSubclassId, 0);
        SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | BS_OWNERDRAW);
        InvalidateRect(h, nullptr, TRUE);
    }
    HookEscape();
    (*this)[kExitButton].onClick = [this] { OnExitCinemaMode(); };
    (*this)[kMenuButton].onClick = [this] { OnToggleMenu(); };
    OnCinemaBarCreated();
}

void CinemaBar::OnCinemaBarCreated() {
    const CinemaScreen screen = Screen();
    SetTop(0);
    SetLeft(0);
    Form* main = MainWindow::Find();
    // Integer halving: a screen narrower than the window gives a negative left edge.
    if (main) main->SetLeft((screen.width - main->Width()) / 2);
    SetWidth(screen.width);
    SetHeight(screen.height);
    // The buttons' row is in design units; the screen and the window are in pixels.
    const int dpi = Dpi();
    const CinemaScreen designScreen{UnscaleFromDpi(screen.width, dpi), UnscaleFromDpi(screen.height, dpi)};
    const CinemaPlaces places =
        main ? PlaceCinema(designScreen, UnscaleFromDpi(main->Left(), dpi), UnscaleFromDpi(main->Height(), dpi))
             : CinemaPlaces{};
    if (main) main->SetTop(ScaleToDpi(places.mainTop, dpi));
    (*this)[kExitButton].Move(0, places.buttonsTop, kButtonWidth, kButtonHeight);
    (*this)[kMenuButton].Move(kButtonWidth, places.buttonsTop, kButtonWidth, kButtonHeight);
}

// The buttons sit at the screen's top-left corner. Where the centred main window, kept on top,
// reaches over that corner (a screen narrower than the window and the buttons' row beside it),
// they would be hidden and cinema mode could not be left: they go below the main window then,
// at the left edge. Where the screen has no row of room below it either (a screen as low as
// the window and a row, or lower: 1366 x 768, 1024 x 600), the main window goes down by one
// row instead and the buttons keep the corner; the window is cut at the screen's bottom then,
// as it is at the top edge on such a screen anyway.
CinemaPlaces PlaceCinema(const CinemaScreen& screen, int mainLeft, int mainHeight) {
    if (mainLeft >= CinemaBar::kButtonRowWidth) return {0, 0};
    if (screen.height >= mainHeight + CinemaBar::kButtonHeight) return {0, mainHeight};
    return {CinemaBar::kButtonHeight, 0};
}

void CinemaBar::OnToggleMenu() {
    Control& button = (*this)[kMenuButton];
    const bool covered = button.Text() == kMenuCovered;
    if (Form* main = MainWindow::Find()) ShowCinemaCover(*main, !covered);
    button.SetText(covered ? kMenuUncovered : kMenuCovered);
    InvalidateRect(button.Handle(), nullptr, TRUE);
}

void CinemaBar::OnExitCinemaMode() {
    if (Form* main = MainWindow::Find()) ShowCinemaCover(*main, false);
    // This runs inside the button's own click: the window goes once that message is done.
    Toolkit::PostToUi([] { DestroyForm(kFormName); });
}

void CinemaBar::OnCinemaBarDestroying() {
    UnhookEscape();
    Form* main = MainWindow::Find();
    if (!main) return;
    main->SetAlwaysOnTop(SettingsWindow::OnTopWanted());
    ShowCinemaCover(*main, false);
}

// ------------------------------------------------------------------------------ entering

void EnterCinemaMode() {
    Toolkit::RunOnUi([] {
        Form* main = MainWindow::Find();
        if (!main) return;
        const bool barThere = FindForm(CinemaBar::kFormName) != nullptr;
        auto* bar = dynamic_cast<CinemaBar*>(LoadForm(CinemaBar::kFormName));
        if (!bar) return;
        if (barThere) {
            // Loading an existing window does not create it again: place it and cover the
            // strip as a fresh entry does, so the caption matches the cover.
            bar->OnCinemaBarCreated();
            (*bar)[CinemaBar::kMenuButton].SetText(CinemaBar::kMenuCovered);
            InvalidateRect((*bar)[CinemaBar::kMenuButton].Handle(), nullptr, TRUE);
        }
        // Created hidden when it does not exist yet, so that "窗口顶置" holds the saved setting
        // when cinema mode ends.
        LoadForm(SettingsWindow::kFormName);
        main->SetAlwaysOnTop(true);
        ShowCinemaCover(*main, true);
    });
}

}  // namespace jc
