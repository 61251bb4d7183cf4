// Panels and colour panels of skinned windows: registration, their window procedures and the
// painting of panel frames and group-box frames over the skin.
#include <windows.h>

#include <string>

#include "gdip/GdipBrush.h"
#include "gdip/GdipFont.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "gdip/GdipStringFormat.h"
#include "skin/ControlSkins.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/SkinnedWindow.h"
#include "skin/TransparentChildren.h"
#include "skin/WindowSkin.h"
#include "win/Gbk.h"
#include "win/GdiScopes.h"

namespace jc {

namespace {

// Looks both numbers up again at each call. The result is null when the window has no record, so
// callers test it before use.
PanelSkin* PanelEntry(int n, int p) {
    SkinnedWindow* r = Record(n);
    return r ? ControlEntry(r->panels, p) : nullptr;
}

// The search begins at the parent, so a window that carries the property itself is not its own
// answer. The stored value must be exactly 1; another value is passed over and the walk goes on
// upwards.
HWND NearestHostAncestor(HWND window) {
    for (HWND a = GetParent(window); a; a = GetParent(a))
        if (reinterpret_cast<intptr_t>(GetPropW(a, L"Wxk_Zpf")) == 1) return a;
    return nullptr;
}

// The panel's face in a fresh surface of its client area: skin, veil and frame. 0 when the
// panel lies in no skinned window.
HDC ComposePanel(int n, int p) {
    PanelSkin* e = PanelEntry(n, p);
    if (!e || !e->window) return nullptr;
    HWND w = e->window;
    RECT c{};
    GetClientRect(w, &c);
    // The surface belongs to the caller, who must hand it to ReleaseChildBackground after copying
    // from it. RenderPanel and PresentPanel both do so.
    HDC s = ChildBackground(w, ClientRectInWindow(w));
    if (!s) return nullptr;
    if (e->groupBox) {
        PaintGroupBoxFrame(n, p, s);
    } else {
        GdipGraphics g;
        if (g.CreateFromHDC(s)) {
            GdipPen dark, light;
            dark.CreatePen1(ToArgb(0, 40), 1, gdip::kUnitWorld);
            light.CreatePen1(ToArgb(0xFFFFFF, 100), 1, gdip::kUnitWorld);
            GdipGraphicsPath outer, inner;
            outer.CreatePath();
            inner.CreatePath();
            // The light line runs one pixel inside the dark one on all four sides. For a client
            // area of 100 x 50 the dark path spans 0 to 99 and 0 to 49, the light one 1 to 98 and
            // 1 to 48.
            RoundRectPath(outer, 0, 0, static_cast<float>(c.right - 1), static_cast<float>(c.bottom - 1), 5);
            RoundRectPath(inner, 1, 1, static_cast<float>(c.right - 3), static_cast<float>(c.bottom - 3), 3);
            g.DrawPath(dark, outer);
            g.DrawPath(light, inner);
        }
    }
    return s;
}

// Copies the composed face onto dc, the panel's visible children left out of the clip.
void ShowPanel(HWND panel, HDC s, HDC dc) {
    RECT c{};
    GetClientRect(panel, &c);
    ClippedWindowDC(panel, dc);
    BitBlt(dc, 0, 0, c.right, c.bottom, s, 0, 0, SRCCOPY);
}

// Style 0 means that the panel is registered but keeps its own painting: WM_PAINT and
// WM_ERASEBKGND then go to the previous procedure. SkinColourPanel registers windows with children
// in this way.
bool Drawn(const PanelSkin& e) { return e.style != 0; }

// Both switches must be on before the panel answers colour messages for its children; otherwise
// the previous procedure chooses the brush.
bool TransparentSkinning() { return Skin().transparentChildren && Skin().skinChildControls; }

}  // namespace

// ---------------------------------------------------------------- registration

int RegisterPanel(int n, HWND panel, int style, uint32_t veilColour, int veilAlpha, int option) {
    SkinnedWindow* r = Record(n);
    if (!r || !panel) return 0;
    // A window registered again (a GIF animator attached to it a second time) keeps its one
    // record and one level of subclassing: subclassing twice would make the panel procedure its
    // own previous procedure.
    if (const int existing = FindInControlList(r->panels, panel)) return existing;
    PanelSkin p;
    p.window = panel;
    p.style = style;
    p.veilColour = veilColour;
    p.veilAlpha = veilAlpha;
    p.option = option;
    // BS_GROUPBOX is 7, so a group box has bit 0x4 set. The font is read here because
    // PaintGroupBoxFrame draws the caption with it.
    if (ClassNameOf(panel) == "Button" && (GetWindowLongPtrW(panel, GWL_STYLE) & 0x4)) {
        p.groupBox = 1;
        ReadControlFont(panel, p.fontName, p.fontSize, p.fontStyle);
    }
    // The entry has to be in the list before the subclassing, which passes its number on to the
    // window. As p is moved from here, the previous procedure is stored through the list and not
    // in p.
    const int number = AddToControlList(r->panels, std::move(p));
    RunControlInstallers(n, panel);
    ControlEntry(r->panels, number)->previousProc = SubclassControl(panel, PanelProc, n, number);
    SetPropW(panel, L"Mb_zpf", NearestHostAncestor(panel));
    return number;
}

int FindPanel(int n, HWND window) {
    SkinnedWindow* r = Record(n);
    return r ? FindInControlList(r->panels, window) : 0;
}

void WindowSkin::SkinPanel(HWND panel, int style, uint32_t veilColour, int veilAlpha, int option) {
    const int n = FindOwningWindow(panel);
    // A panel that is registered already keeps its first style, veil and option; calling again
    // does not change them.
    if (!n || FindPanel(n, panel)) return;
    RegisterPanel(n, panel, style, veilColour, veilAlpha, option);
}

void WindowSkin::SetPanelOpacity(HWND panel, int alpha) {
    const int n = FindOwningWindow(panel);
    PanelSkin* e = PanelEntry(n, FindPanel(n, panel));
    // A veil colour of 0 counts as no veil, so there is no opacity to change. Otherwise the next
    // WM_PAINT composes the face again with the new alpha.
    if (!e || !e->veilColour) return;
    e->veilAlpha = alpha;
    InvalidateRect(panel, nullptr, FALSE);
}

void WindowSkin::SkinColourPanel(HWND window, std::optional<uint32_t> colour, uint32_t veilColour, int veilAlpha) {
    const int n = FindOwningWindow(window);
    SkinnedWindow* r = Record(n);
    // Listed once: a second subclassing would make the colour-panel procedure call itself.
    if (!r || FindInControlList(r->colourPanels, window)) return;
    ColourPanelSkin c;
    c.window = window;
    // This is the colour the window fills its own background with. ColourPanelMessage keys it out
    // so that the skin shows in its place; without a given colour the skin's default is taken.
    c.colour = colour.value_or(Skin().defaultBackColour);
    const int l = AddToControlList(r->colourPanels, c);
    const auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ColourPanelProc)));
    ControlEntry(r->colourPanels, l)->previousProc = old;
    // The two numbers are the procedure's way back to its entry. The old procedure is also kept as
    // a property, so CallColourPanelOld can reach it when no entry is found.
    SetPropW(window, L"Kj_lbID", reinterpret_cast<HANDLE>(static_cast<intptr_t>(l)));
    SetPropW(window, L"Kj_FuID", reinterpret_cast<HANDLE>(static_cast<intptr_t>(n)));
    SetPropW(window, L"Kj_hProc", reinterpret_cast<HANDLE>(old));
    // Done last, so that the panel procedure lies over the colour-panel one and sees messages
    // first. With style 0 it hands WM_PAINT down, and the keyed painting below still takes place.
    if (GetWindow(window, GW_CHILD)) SkinPanel(window, 0, veilColour, veilAlpha, 0);
}

// ---------------------------------------------------------------- painting

void RenderPanel(int n, int p, HDC dc, bool present) {
    PanelSkin* e = PanelEntry(n, p);
    if (!e || !e->window) return;
    HWND w = e->window;
    HDC s = ComposePanel(n, p);
    if (!s) return;
    // Cleared only after composing has succeeded. If no surface could be had, the flag stays set
    // and the next WM_PAINT comes back to this function.
    e->needsRender = 0;
    if (present) {
        // A device context handed in stays the caller's (it may come from BeginPaint).
        if (const DcOrOwn target(dc, w); target.Dc()) ShowPanel(w, s, target.Dc());
    }
    ReleaseChildBackground(s);
}

void PresentPanel(int n, int p, HWND panel, HDC dc, bool release) {
    if (!dc) return;
    // Composes anew at each call, so the copy shows the current veil and skin; no face is kept
    // between paints.
    if (HDC s = ComposePanel(n, p)) {
        ShowPanel(panel, s, dc);
        ReleaseChildBackground(s);
    }
    // Stands outside the block above so that a DC handed over for release is given back even when
    // composing failed. WM_PAINT passes false, since a DC from BeginPaint must end with EndPaint.
    if (release) ReleaseDC(panel, dc);
    // Children that let the panel show through paint again over the new face.
    for (HWND c = GetWindow(panel, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_TRANSPARENT))
            InvalidateRect(c, nullptr, FALSE);
}

void PaintGroupBoxFrame(int n, int p, HDC dc) {
    PanelSkin* e = PanelEntry(n, p);
    if (!e || !e->window || !dc) return;
    HWND w = e->window;
    RECT c{};
    GetClientRect(w, &c);
    const int width = c.right, height = c.bottom;
    GdipGraphics g;
    if (!g.CreateFromHDC(dc)) return;
    {
        GdipPen dark, light;
        dark.CreatePen1(ToArgb(0, 40), 1, gdip::kUnitWorld);
        light.CreatePen1(ToArgb(0xFFFFFF, 90), 1, gdip::kUnitWorld);
        GdipGraphicsPath outer, inner;
        outer.CreatePath();
        inner.CreatePath();
        // The frame starts at y 5 so that its top line runs through the caption's height. At
        // height 100 the dark path spans 5 to 99 and the light one 6 to 98.
        RoundRectPath(outer, 0, 5, static_cast<float>(width - 1), static_cast<float>(height - 6), 5);
        RoundRectPath(inner, 1, 6, static_cast<float>(width - 3), static_cast<float>(height - 8), 3);
        g.DrawPath(dark, outer);
        g.DrawPath(light, inner);
    }
    wchar_t buffer[512] = {};
    const int length = GetWindowTextW(w, buffer, 512);
    // Without a caption the frame stays closed and the painting is complete here.
    if (length <= 0) return;
    const std::string text = Gbk(std::wstring(buffer, static_cast<size_t>(length)));
    const int m = MeasureTextWidth(text, e->fontName, static_cast<float>(e->fontSize), e->fontStyle);
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    int x;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so both bits must be tested before BS_LEFT
    // alone. With width 200 and a text of 40, x is 80 when centred, 10 at the left and 150 at the
    // right.
    if ((style & BS_CENTER) == BS_CENTER) x = (width - m) / 2;
    else if (style & BS_LEFT) x = 10;
    else x = width - m - 10;  // BS_RIGHT, and a group box without alignment bits
    const int captionHeight = e->fontSize + 3;
    // The frame lines do not cross the caption: its rectangle shows the skin again first.
    g.Flush();
    PaintChildBackground(w, dc, RECT{x, 1, x + m, 1 + captionHeight});
    GdipFont font;
    if (!MakeSkinFont(font, e->fontName, static_cast<float>(e->fontSize), e->fontStyle, gdip::kUnitWorld)) return;
    GdipStringFormat format;
    format.CreateStringFormat(0, 0);
    // Alignment 1 is centre, here across and below in the line direction. The rectangle is as wide
    // as the measured text, so the caption fills the gap just cleared in the frame.
    format.SetStringFormatAlign(1);
    format.SetStringFormatLineAlign(1);
    GdipSolidBrush brush;
    brush.CreateSolidFill(
        ToArgb(ControlTextColour(w), 255));
    g.DrawString(text, font, brush,
                 GdipRectF{static_cast<float>(x), 1, static_cast<float>(m), static_cast<float>(captionHeight)},
                 &format);
}

// ---------------------------------------------------------------- procedures

static LRESULT PanelMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK PanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    // An exception that left a noexcept function would end the process, so the real work runs
    // inside GuardedMessage, which is also given the way to the previous procedure.
    return GuardedMessage(PanelMessage, CallOldProc, w, msg, wp, lp);
}

static LRESULT PanelMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const int n = ControlRecordNumber(w), p = ControlListNumber(w);
    PanelSkin* e = PanelEntry(n, p);
    // The numbers come from the window and the entry from the list. Comparing the handles keeps
    // the panel from working on an entry that belongs to another window.
    if (!e || e->window != w) return CallOldProc(w, msg, wp, lp);
    switch (msg) {
        case WM_SIZE: {
            // Makes the next WM_PAINT go through RenderPanel, which clears the flag again.
            e->needsRender = 1;
            RECT c{};
            GetClientRect(w, &c);
            // Docked children keep their top and fill the rest, two pixels in from either side. In
            // a client area of 300 x 200 a child with top 30 goes to (2, 30) and becomes 296 x
            // 170.
            for (const DockedChild& d : e->dockedChildren)
                if (d.window)
                    MoveWindow(d.window, 2, d.top, c.right - 4, c.bottom - d.top, TRUE);
            break;
        }
        case WM_PAINT:
            if (Drawn(*e)) {
                {
                    // The inner block ends the paint before DefWindowProcW runs. The update region
                    // is empty by then, so the default handling has nothing left to draw over the
                    // face.
                    const PaintDc paint(w);
                    if (e->needsRender) RenderPanel(n, p, paint.Dc(), true);
                    else PresentPanel(n, p, w, paint.Dc(), false);
                }
                // The previous procedure is left out for drawn panels, as its own painting would
                // cover the skin.
                return DefWindowProcW(w, msg, wp, lp);
            }
            break;
        case WM_ERASEBKGND:
            if (Drawn(*e)) {
                SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
                // Reports the background as erased. The composed face covers the whole client
                // area, and a fill before it would only flicker.
                return 1;
            }
            break;
        case WM_SHOWWINDOW:
            if (wp == 1) {
                const LRESULT result = CallOldProc(w, msg, wp, lp);
                // With present false nothing reaches the screen, but needsRender is cleared. The
                // next WM_PAINT therefore goes through PresentPanel, which also repaints the
                // transparent children.
                if (Drawn(*e)) RenderPanel(n, p, nullptr, false);
                return result;
            }
            break;
        case WM_MOVE:
            // A see-through veil shows different skin pixels at the new place.
            if (Drawn(*e) && e->veilAlpha != 255) InvalidateRect(w, nullptr, FALSE);
            break;
        case WM_DRAWITEM:
            if (lp) {
                // Buttons send this message to their parent, which may be the panel and not the
                // skinned window. DrawPushButton ignores items that are not registered buttons,
                // and the message still goes on to the previous procedure.
                const DRAWITEMSTRUCT item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
                DrawPushButton(n, item);
            }
            break;
        case WM_NOTIFY: {
            const NMHDR* h = reinterpret_cast<const NMHDR*>(lp);
            // The code field is unsigned, so it is cast before being compared with negative
            // numbers. For either code the sender repaints completely, background included.
            if (h && (static_cast<int>(h->code) == -405 || static_cast<int>(h->code) == -406))
                InvalidateRect(h->hwndFrom, nullptr, TRUE);
            break;
        }
        case WM_COMMAND:
            // lp is 0 when the command comes from a menu or an accelerator, and then there is no
            // child to repaint.
            if (TransparentSkinning() && lp) InvalidateChangedChild(reinterpret_cast<HWND>(lp), HIWORD(wp));
            break;
        case WM_CTLCOLORSTATIC:
            if (TransparentSkinning())
                return reinterpret_cast<LRESULT>(HandOutPatternBrush(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
            break;
        case WM_CTLCOLOREDIT:
            // As in the window's own procedure: the edit of a combo box gets its brush from the combo.
            if (TransparentSkinning() && ClassNameOf(GetParent(reinterpret_cast<HWND>(lp))) != "ComboBox")
                return reinterpret_cast<LRESULT>(HandOutPatternBrush(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
            break;
        case WM_CTLCOLORBTN:
            if (TransparentSkinning())
                return reinterpret_cast<LRESULT>(HandOutNullBrush(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
            break;
        case WM_CTLCOLORLISTBOX: {
            HWND list = reinterpret_cast<HWND>(lp);
            // The class test leaves out the drop-down list of a combo box, whose class is
            // ComboLBox. That list and owner-drawn ones get their brush from the previous
            // procedure.
            if (TransparentSkinning() && ClassNameOf(list) == "ListBox" && !IsOwnerDrawnList(list))
                return reinterpret_cast<LRESULT>(HandOutNullBrush(list, reinterpret_cast<HDC>(wp)));
            break;
        }
        default:
            break;
    }
    return CallOldProc(w, msg, wp, lp);
}

namespace {

LRESULT CallColourPanelOld(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // The property is missing for a moment during SkinColourPanel, between the subclassing and the
    // storing of the old procedure. Messages arriving then get the default handling.
    if (auto old = reinterpret_cast<WNDPROC>(GetPropW(w, L"Kj_hProc"))) return CallWindowProcW(old, w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

// Lists the classes whose WM_PAINT takes a device context in wParam and draws there. The
// comparison is exact and case-sensitive; other classes go the longer way over the screen.
bool PaintsIntoGivenDc(const std::string& cls) {
    for (const char* c : {"SysMonthCal32", "SysTabControl32", "ToolbarWindow32", "msctls_statusbar32", "Button",
                          "msctls_trackbar32"})
        if (cls == c) return true;
    return false;
}

}  // namespace

static LRESULT ColourPanelMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK ColourPanelProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(ColourPanelMessage, CallColourPanelOld, w, msg, wp, lp);
}

static LRESULT ColourPanelMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    SkinnedWindow* r = Record(static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(w, L"Kj_FuID"))));
    ColourPanelSkin* e =
        r ? ControlEntry(r->colourPanels, static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(w, L"Kj_lbID"))))
          : nullptr;
    if (!e || e->window != w) return CallColourPanelOld(w, msg, wp, lp);
    // TransparentBlt compares plain 24-bit colours, so a set top byte has to go: 0xFF00FF00
    // becomes 0x00FF00.
    const COLORREF key = e->colour & 0xFFFFFF;
    switch (msg) {
        case WM_PAINT: {
            if (!Skin().skinChildControls) break;
            const std::string cls = ClassNameOf(w);
            if (PaintsIntoGivenDc(cls)) {
                // The control paints itself into its skin pixels; where it used its own back
                // colour the veiled skin shows instead.
                const PaintDc paint(w);
                const RECT c = ClientRectInWindow(w);
                const int cw = c.right - c.left, ch = c.bottom - c.top;
                HDC s = ChildBackground(w, c);
                LRESULT result = 0;
                if (s) {
                    // The surface s starts at the control's client origin while d is addressed in
                    // window coordinates. With c at (2, 2), pixel (0, 0) of s goes to (2, 2) of d
                    // and from there back to (0, 0) on the screen.
                    result = CallColourPanelOld(w, msg, reinterpret_cast<WPARAM>(s), 0);
                    if (HDC d = VeiledControlBackground(w)) {
                        TransparentBlt(d, c.left, c.top, cw, ch, s, 0, 0, cw, ch, key);
                        BitBlt(paint.Dc(), 0, 0, cw, ch, d, c.left, c.top, SRCCOPY);
                        ReleaseChildBackground(d);
                    }
                    ReleaseChildBackground(s);
                }
                return result;
            }
            // Any other window paints itself on the screen; its pixels are then laid over the skin
            // with its back colour keyed out, and the result goes back onto the window.
            RECT u{};
            // Must be read before the old procedure paints, since its BeginPaint empties the
            // update region. With nothing to update the message simply goes on.
            if (!GetUpdateRect(w, &u, FALSE) || u.right <= u.left || u.bottom <= u.top) break;
            const RECT c = ClientRectInWindow(w);
            const int uw = u.right - u.left, uh = u.bottom - u.top;
            // Shifts the update rectangle from client to window coordinates. With u from (10, 5)
            // to (30, 25) and c at (2, 2), the skin piece runs from (12, 7) to (32, 27), and its
            // own origin matches u's corner.
            HDC s = ChildBackground(w, RECT{u.left + c.left, u.top + c.top, u.right + c.left, u.bottom + c.top});
            const LRESULT result = CallColourPanelOld(w, msg, wp, lp);
            if (s) {
                if (const WindowDc own(w); own) {
                    TransparentBlt(s, 0, 0, uw, uh, own.Dc(), u.left, u.top, uw, uh, key);
                    BitBlt(own.Dc(), u.left, u.top, uw, uh, s, 0, 0, SRCCOPY);
                }
                ReleaseChildBackground(s);
                // The copy may have gone over child windows, so they paint again.
                InvalidateVisibleChildren(w);
            }
            return result;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Scrolling moves the pixels already on the screen, skin included, so the skin would
            // slide with the text. A full repaint lays it in place again.
            if (ClassNameOf(w) == "RichEdit20A") InvalidateRect(w, nullptr, FALSE);
            break;
        case WM_MOVE:
            // The skin behind the window differs at the new position, so pixels carried along from
            // the old one no longer fit.
            if (Skin().transparentChildren) InvalidateRect(w, nullptr, FALSE);
            break;
        case WM_ERASEBKGND:
            if (Skin().transparentChildren) {
                SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
                return 1;
            }
            break;
        default:
            break;
    }
    return CallColourPanelOld(w, msg, wp, lp);
}

}  // namespace jc
