#include "app/CinemaMode.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "app/MainWindow.h"
#include "shell/Toolkit.h"

namespace jc {

namespace {

constexpr char kSettingsForm[] = "SettingsWindow";
constexpr char kCoverName[] = "标签3";
// One id for every subclass here: each is installed on a window of its own.
constexpr UINT_PTR kSubclassId = 0x4A43;
constexpr UINT kRaiseMainWindow = WM_APP + 0x43;

CinemaScreen RealScreen() { return {ScreenWidth(), ScreenHeight()}; }
CinemaScreenSource g_screen = nullptr;
CinemaScreen Screen() { return g_screen ? g_screen() : RealScreen(); }

Form* MainForm() { return FindForm(MainWindow::kFormName); }

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Under Wine without a window manager a window of the backdrop taking the focus or the
// activation brings the backdrop over the top-most main window on the screen, though not in the
// system's order of windows. So the backdrop is neither activated nor focused by the pointer,
// and should it get the focus all the same (from the keyboard, or when it is first shown), the
// main window is put on top once more, which puts the screen right again. Only the backdrop
// asks for this, and only while it exists.
void RaiseMainWindowAgain() {
    Form* main = MainForm();
    if (!main) return;
    SetWindowPos(main->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    main->SetAlwaysOnTop(true);
}

// The backdrop: every erase fills the window with the dark colour; the buttons paint themselves.
LRESULT CALLBACK BackdropProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
    switch (msg) {
        case WM_ERASEBKGND: {
            RECT r{};
            GetClientRect(w, &r);
            Fill(reinterpret_cast<HDC>(wp), r, kCinemaBackdropColour);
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
LRESULT CALLBACK BackdropButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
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
LRESULT CALLBACK CoverProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT r{};
            GetClientRect(w, &r);
            Fill(dc, r, kCinemaCoverColour);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT r{};
            GetClientRect(w, &r);
            Fill(reinterpret_cast<HDC>(wp), r, kCinemaCoverColour);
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

// Not on top unless a settings window exists and its "窗口顶置" box is checked.
bool OnTopFromSettings() {
    Form* settings = FindForm(kSettingsForm);
    if (!settings) return false;
    Control* box = settings->Find("选择框3");
    return box && box->Checked();
}

}  // namespace

void SetCinemaScreenSource(CinemaScreenSource source) { g_screen = source; }

void ShowCinemaCover(Form& mainWindow, bool show) {
    Toolkit::RunOnUi([&] {
        Control* cover = mainWindow.Find(kCoverName);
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
    FormLayout f;
    f.name = kFormName;
    f.caption = "影院模式";
    f.left = 0, f.top = 0, f.width = 380, f.height = 250;
    f.visible = true;
    f.bordered = false;
    f.controls = {
        {"按钮1", ControlKind::Button, "", 0, 0, kButtonWidth, kButtonHeight, "退出影院模式", true},
        {"按钮2", ControlKind::Button, "", kButtonWidth, 0, kButtonWidth, kButtonHeight, kMenuCovered, true},
    };
    return f;
}

CinemaBar::CinemaBar() : Form(Layout()) {}

void CinemaBar::OnCreated() {
    SetWindowSubclass(Handle(), BackdropProc, kSubclassId, 0);
    for (const char* button : {"按钮1", "按钮2"})
        SetWindowSubclass((*this)[button].Handle(), BackdropButtonProc, kSubclassId, 0);
    (*this)["按钮1"].onClick = [this] { OnExitCinemaMode(); };
    (*this)["按钮2"].onClick = [this] { OnToggleMenu(); };
    OnCinemaBarCreated();
}

void CinemaBar::OnCinemaBarCreated() {
    const CinemaScreen screen = Screen();
    SetTop(0);
    SetLeft(0);
    Form* main = MainForm();
    // Integer halving: a screen narrower than the window gives a negative left edge.
    if (main) main->SetLeft((screen.width - main->Width()) / 2);
    SetWidth(screen.width);
    SetHeight(screen.height);
    if (main) main->SetTop(0);
    PlaceButtons(screen, main);
}

// The buttons sit at the screen's top-left corner. Where the centred main window, kept on top,
// reaches over that corner (a screen narrower than the window and the buttons' row beside it),
// they would be hidden and cinema mode could not be left: they go below the main window then,
// at the left edge, or as far down as the screen allows.
void CinemaBar::PlaceButtons(const CinemaScreen& screen, Form* main) {
    int top = 0;
    if (main && main->Left() < kButtonRowWidth) top = std::min(main->Top() + main->Height(), screen.height - kButtonHeight);
    if (top < 0) top = 0;
    (*this)["按钮1"].Move(0, top, kButtonWidth, kButtonHeight);
    (*this)["按钮2"].Move(kButtonWidth, top, kButtonWidth, kButtonHeight);
}

void CinemaBar::OnToggleMenu() {
    Control& button = (*this)["按钮2"];
    const bool covered = button.Text() == kMenuCovered;
    if (Form* main = MainForm()) ShowCinemaCover(*main, !covered);
    button.SetText(covered ? kMenuUncovered : kMenuCovered);
}

void CinemaBar::OnExitCinemaMode() {
    if (Form* main = MainForm()) ShowCinemaCover(*main, false);
    // This runs inside the button's own click: the window goes once that message is done.
    Toolkit::PostToUi([] { DestroyForm(kFormName); });
}

void CinemaBar::OnCinemaBarDestroying() {
    Form* main = MainForm();
    if (!main) return;
    main->SetAlwaysOnTop(OnTopFromSettings());
    ShowCinemaCover(*main, false);
}

// ------------------------------------------------------------------------------ entering

void EnterCinemaMode() {
    Toolkit::RunOnUi([] {
        Form* main = MainForm();
        if (!main) return;
        const bool barThere = FindForm(CinemaBar::kFormName) != nullptr;
        auto* bar = dynamic_cast<CinemaBar*>(LoadForm(CinemaBar::kFormName));
        if (!bar) return;
        if (barThere) {
            // Loading an existing window does not create it again: place it and cover the
            // strip as a fresh entry does, so the caption matches the cover.
            bar->OnCinemaBarCreated();
            (*bar)["按钮2"].SetText(CinemaBar::kMenuCovered);
        }
        // Created hidden when it does not exist yet, so that "窗口顶置" holds the saved setting
        // when cinema mode ends.
        LoadForm(kSettingsForm);
        main->SetAlwaysOnTop(true);
        ShowCinemaCover(*main, true);
    });
}

}  // namespace jc
