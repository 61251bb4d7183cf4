// Skinned edit boxes, combo boxes and list controls: their installers, window procedures and
// frame painters, and the brushes handed to children in transparent mode.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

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
#include "skin/TransparentChildren.h"
#include "skin/WindowSkin.h"
#include "win/Dpi.h"
#include "win/GdiScopes.h"

namespace jc {

namespace {

using namespace paint;

// Installs, subclasses and paints edit boxes, combo boxes and list controls so that they sit on
// the skin pixels behind them. An installer adds a record for the control to the SkinnedWindow and
// hooks its procedure; on a message the procedure finds that record again through the window's
// properties, updates its hot, focused or pressed flag and calls the painter. Painters draw into a
// DC from ChildBackground, copy it to the whole-window DC and release it. In transparent mode
// lists draw themselves over a veiled background, and background brushes are kept in window
// properties because the system goes on using them after the call.
constexpr uint32_t kMagenta = 0xFF00FF;
// The GDI+ form of the colour key, with full alpha. Magenta has equal red and blue bytes, so it is
// the same number in GDI+ and COLORREF byte order, and what is cleared with this value is what
// TransparentBlt skips for kMagenta.
constexpr uint32_t kOpaqueMagenta = 0xFFFF00FFu;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

bool Transparent() { return Skin().transparentChildren != 0; }

// Goes by the style bits alone, unlike VisibleBarSize, which also asks whether the bar is on
// screen.
bool HasScrollBars(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) != 0; }

// The size of a scroll bar when it is shown, 0 otherwise.
int VisibleBarSize(HWND w, LONG id, LONG_PTR styleBit) {
    if (!(GetWindowLongPtrW(w, GWL_STYLE) & styleBit)) return 0;
    SCROLLBARINFO info{};
    info.cbSize = sizeof(info);
    // The first rgstate entry describes the bar as a whole; the later ones belong to its arrows,
    // page areas and thumb. A failed query counts as no bar.
    if (!GetScrollBarInfo(w, id, &info) || (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)))
        return 0;
    // A vertical bar takes its width from the client area and a horizontal one its height, so the
    // other dimension is of no use to ClientBox.
    return id == OBJID_VSCROLL ? info.rcScrollBar.right - info.rcScrollBar.left
                               : info.rcScrollBar.bottom - info.rcScrollBar.top;
}

// The client area together with the visible scroll bars, centred in the W x H window: what the
// frame ring leaves alone.
RECT ClientBox(HWND w, int width, int height) {
    RECT c{};
    GetClientRect(w, &c);
    // A client rectangle starts at 0,0, so its right and bottom are its size.
    const int bw = c.right + VisibleBarSize(w, OBJID_VSCROLL, WS_VSCROLL);
    const int bh = c.bottom + VisibleBarSize(w, OBJID_HSCROLL, WS_HSCROLL);
    // Takes the border as equally thick on opposite sides. A 100 x 24 window with a 96 x 20 client
    // area and no bars gives the box 2,2 to 98,22; when the difference is odd, the spare pixel
    // goes to the right or bottom.
    const int x = (width - bw) / 2, y = (height - bh) / 2;
    return RECT{x, y, x + bw, y + bh};
}

// Copies S onto the window's whole-window DC with the client box left out of the clip.
void CopyFrame(HWND w, HDC s, const RECT& box, int width, int height, bool keyed) {
    const WindowDc frame(w, WindowDc::kWholeWindow);
    if (!frame) return;
    HDC dc = frame.Dc();
    // The clip keeps the copy off the client area and the scroll bars, which the control paints
    // itself; without it every frame repaint would wipe the text or items.
    ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
    if (keyed) TransparentBlt(dc, 0, 0, width, height, s, 0, 0, width, height, kMagenta);
    else BitBlt(dc, 0, 0, width, height, s, 0, 0, SRCCOPY);
}

// The white (or, in transparent mode, veiled) face of a frame ring.
void ClearFace(GdipGraphics& g, int width, int height) {
    if (Transparent()) {
        GdipSolidBrush veil;
        // The veil is blended over the skin pixels already in the DC, so they shine through,
        // whereas Clear in the other branch replaces them. Both respect the clip the caller has
        // set.
        veil.CreateSolidFill(White(Skin().overlayAlpha));
        g.FillRectangleI(veil, 0, 0, width, height);
    } else {
        g.Clear(kOpaqueWhite);
    }
}

void StrokeRect(GdipGraphics& g, uint32_t argb, float penWidth, int x, int y, int w, int h) {
    GdipPen pen;
    // The pen is centred on the outline, so a rectangle of width w reaches pixel x + w. For a
    // 100-pixel window a 1-pixel pen therefore gets 0 and 99, and a 2-pixel pen gets 1 and 98 to
    // stay inside the edge.
    pen.CreatePen1(argb, penWidth, gdip::kUnitWorld);
    g.DrawRectangleI(pen, x, y, w, h);
}

// Finds the edit's record from its two number properties. The stored window must be this very one,
// so a stale or missing number yields null instead of another control's record. When the result is
// not null, the SkinnedWindow handed back through record is not null either, which is why the
// procedures test the result alone.
EditBoxSkin* EditRecord(HWND w, SkinnedWindow** record = nullptr) {
    SkinnedWindow* r = Record(ControlRecordNumber(w));
    EditBoxSkin* e = r ? ControlEntry(r->editBoxes, ControlListNumber(w)) : nullptr;
    if (e && e->window != w) e = nullptr;
    if (record) *record = r;
    return e;
}

// The same lookup as EditRecord, in the record's list controls.
ListControlSkin* ListRecord(HWND w, SkinnedWindow** record = nullptr) {
    SkinnedWindow* r = Record(ControlRecordNumber(w));
    ListControlSkin* e = r ? ControlEntry(r->listControls, ControlListNumber(w)) : nullptr;
    if (e && e->window != w) e = nullptr;
    if (record) *record = r;
    return e;
}

// The same lookup as EditRecord, in the record's combo boxes.
ComboSkin* ComboRecord(HWND w, SkinnedWindow** record = nullptr) {
    SkinnedWindow* r = Record(ControlRecordNumber(w));
    ComboSkin* e = r ? ControlEntry(r->comboEdits, ControlListNumber(w)) : nullptr;
    if (e && e->window != w) e = nullptr;
    if (record) *record = r;
    return e;
}

void RegisterEdit(int n, SkinnedWindow& r, HWND edit) {
    // A second pass over the same parent must not subclass again: SetWindowLongPtrW would return
    // EditProc itself as the previous procedure, and CallOldProc would then call it without end.
    if (FindInControlList(r.editBoxes, edit)) return;
    EditBoxSkin e;
    e.window = edit;
    // The record joins the list before the subclassing because its number is one of the properties
    // SubclassControl sets, and EditProc looks the record up by it.
    const int l = AddToControlList(r.editBoxes, e);
    // A null property reads back as colour 0, so the text starts out black.
    SetPropW(edit, L"Kj_Ztys", nullptr);
    ControlEntry(r.editBoxes, l)->previousProc = SubclassControl(edit, EditProc, n, l);
}

void RegisterList(int n, SkinnedWindow& r, HWND list) {
    // Guards against subclassing twice, as in RegisterEdit.
    if (FindInControlList(r.listControls, list)) return;
    if (Transparent()) {
        const std::string cls = ClassNameOf(list);
        // With no text background colour, a list view draws its item text straight onto what lies
        // beneath. A tree view gets the colour key as its background instead, and
        // PaintListOverSkin takes that key out again when it combines the tree with the skin.
        if (cls == "SysListView32") SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(CLR_NONE));
        else if (cls == "SysTreeView32") SendMessageW(list, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(kMagenta));
    }
    ListControlSkin e;
    e.window = list;
    const int l = AddToControlList(r.listControls, e);
    ControlEntry(r.listControls, l)->previousProc = SubclassControl(list, ListProc, n, l);
}

// The veiled skin of the control's client area painted into dc at the client origin.
void PaintVeiledClient(HWND w, HDC dc) {
    HDC d = VeiledControlBackground(w);
    if (!d) return;
    // The background DC covers the whole window, so the client area begins inside it at c.left,
    // c.top. With a 2-pixel border, client pixel 0,0 is read from 2,2.
    const RECT c = ClientRectInWindow(w);
    BitBlt(dc, 0, 0, c.right - c.left, c.bottom - c.top, d, c.left, c.top, SRCCOPY);
    ReleaseChildBackground(d);
}

// Tells whether the list has no border the skin should replace. PaintListFrame then paints
// nothing, and WM_NCPAINT goes to the previous procedure.
bool KeepsOwnFrame(HWND list) {
    if (ClassNameOf(list) == "ComboLBox") return true;
    if ((GetWindowLongPtrW(list, GWL_STYLE) & WS_BORDER) == WS_BORDER) return false;
    const LONG_PTR ex = GetWindowLongPtrW(list, GWL_EXSTYLE);
    // A value matches when all its bits are set. An extended style of 0x200 fails 0x100 and 0x300,
    // matches 0x200 and so gives the list a skinned frame.
    for (LONG_PTR v : {0x100, 0x300, 0x200, 0x1, 0x188})
        if ((ex & v) == v) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- transparent-mode objects

void ReleaseHandedOutObjects(HWND control) {
    // RemovePropW returns the handle and drops the property in one step, so a second call finds
    // nothing and cannot delete an object twice.
    if (HANDLE brush = RemovePropW(control, L"Kj_dxjb")) DeleteObject(static_cast<HGDIOBJ>(brush));
    if (HANDLE bitmap = RemovePropW(control, L"Kj_wtjb")) DeleteObject(static_cast<HGDIOBJ>(bitmap));
}

// Makes a brush from the skin behind the control for the system to fill the control's background
// with. The control owns the brush and its bitmap through the two properties; they live until the
// next call for the same control or until ReleaseHandedOutObjects runs. The caller must not delete
// the result.
HBRUSH HandOutPatternBrush(HWND control, HDC dc) {
    SetTextColor(dc, ControlTextColour(control));
    SetBkMode(dc, TRANSPARENT);
    // The pair from the last call goes first, since SetPropW below overwrites the handles and the
    // old objects could then no longer be freed.
    ReleaseHandedOutObjects(control);
    HBITMAP bitmap = ControlBackgroundBitmap(control);
    HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
    if (!brush) {
        // On failure nothing has been stored in the properties, so a bitmap without a brush has to
        // be deleted here. The stock brush returned instead needs no owner.
        if (bitmap) DeleteObject(bitmap);
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    SetPropW(control, L"Kj_dxjb", brush);
    SetPropW(control, L"Kj_wtjb", bitmap);
    return brush;
}

// Gives the control a brush that paints nothing, so the pixels already there remain. Only the
// brush property is replaced; a bitmap kept in "Kj_wtjb" stays until ReleaseHandedOutObjects.
HBRUSH HandOutNullBrush(HWND control, HDC dc) {
    SetTextColor(dc, ControlTextColour(control));
    SetBkMode(dc, TRANSPARENT);
    // The stock brush is kept as the control's brush; deleting a stock object does nothing.
    if (HANDLE old = GetPropW(control, L"Kj_dxjb")) DeleteObject(static_cast<HGDIOBJ>(old));
    HGDIOBJ none = GetStockObject(NULL_BRUSH);
    SetPropW(control, L"Kj_dxjb", none);
    return static_cast<HBRUSH>(none);
}

// The class is tested first because the same number means different things to different controls:
// code 1 repaints a list box or combo box but leaves an edit alone. The repaint includes an erase,
// which renews the background under the text.
void InvalidateChangedChild(HWND child, unsigned code) {
    const std::string cls = ClassNameOf(child);
    bool changed = false;
    if (cls == "Edit") changed = code == 0x602 || code == 0x601 || code == 0x300 || code == 0x400;
    else if (cls == "ListBox") changed = code == 1 || code == 3;
    else if (cls == "ComboBox") changed = code == 1 || code == 4;
    if (changed) InvalidateRect(child, nullptr, TRUE);
}

bool IsOwnerDrawnList(HWND list) {
    return (GetWindowLongPtrW(list, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// The region passed as wParam limits the default non-client painting to the scroll bars. A full
// WM_NCPAINT would also draw the standard border over the skinned frame that was painted just
// before.
LRESULT PaintScrollBarsOnly(HWND window) {
    const OwnedGdiObject<HRGN> bars(ScrollBarRegion(window));
    if (!bars) return 0;
    return DefWindowProcW(window, WM_NCPAINT, reinterpret_cast<WPARAM>(bars.Get()), 0);
}

// ---------------------------------------------------------------- installers

void InstallEditAndComboBoxes(int n, HWND parent) {
    SkinnedWindow* r = Record(n);
    // A null parent has to stop here: FindWindowExW would take it as the desktop and walk the
    // top-level windows.
    if (!Skin().skinChildControls || !r || !parent) return;
    ForEachChildOfClass(parent, L"Edit", [&](HWND edit) { RegisterEdit(n, *r, edit); });
    ForEachChildOfClass(parent, L"ComboBox", [&](HWND combo) {
        if (FindInControlList(r->comboEdits, combo)) return;
        // The combo shows the text of its selected item from the start.
        const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // With nothing selected the combo answers -1, and its text is left as it is.
        if (selected >= 0) {
            const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
            if (length >= 0) {
                // The reported length leaves out the terminator, so a four-letter item needs five
                // characters. Setting the text before the subclassing also keeps ComboProc from
                // handling this WM_SETTEXT.
                std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
                SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
                SendMessageW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
            }
        }
        ComboSkin c;
        c.window = combo;
        const int l = AddToControlList(r->comboEdits, c);
        ControlEntry(r->comboEdits, l)->previousProc = SubclassControl(combo, ComboProc, n, l);
        // This edit is a child of the combo, not of parent, so the walk over the edits above does
        // not find it. It is subclassed in transparent mode, where its background and the brush
        // kept for it are handled by EditProc.
        if (Transparent())
            if (HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr)) RegisterEdit(n, *r, edit);
    });
}

void InstallListControls(int n, HWND parent) {
    SkinnedWindow* r = Record(n);
    // The same conditions as for edits and combos, including the null parent.
    if (!Skin().skinChildControls || !r || !parent) return;
    ForEachChildOfClass(parent, L"ListBox", [&](HWND list) { RegisterList(n, *r, list); });
    ForEachChildOfClass(parent, L"ComboBox", [&](HWND combo) {
        HWND list = FindWindowExW(combo, nullptr, L"ComboLBox", nullptr);
        // The search covers children of the combo itself, so a list that belongs to another window
        // is not found. A list with style bit 0x10 is left unskinned, and so is a list view below.
        if (list && !(GetWindowLongPtrW(list, GWL_STYLE) & 0x10)) RegisterList(n, *r, list);
    });
    ForEachChildOfClass(parent, L"SysListView32", [&](HWND list) {
        if (!(GetWindowLongPtrW(list, GWL_STYLE) & 0x10)) RegisterList(n, *r, list);
    });
    // These classes are registered whatever their style bits are.
    for (const wchar_t* cls : {L"SysTreeView32", L"SysIPAddress32", L"SysDateTimePick32"})
        ForEachChildOfClass(parent, cls, [&](HWND list) { RegisterList(n, *r, list); });
}

// ---------------------------------------------------------------- edit boxes

void PaintEditFrame(HWND edit, std::optional<int> highlight, std::optional<int> ring) {
    EditBoxSkin* e = EditRecord(edit);
    // An argument overrides the flag in the record. An edit without a record can still be painted
    // and then counts as neither focused nor hot.
    const bool lit = highlight.value_or(e ? e->focused : 0) != 0;
    const bool ringed = ring.value_or(e ? e->hot : 0) != 0;
    const SIZE size = WindowSize(edit);
    const int width = size.cx, height = size.cy;
    const RECT box = ClientBox(edit, width, height);
    HDC s = ChildBackground(edit, RECT{0, 0, width, height});
    if (!s) return;
    {
        // The block ends the GDI+ object before the frame is copied, so its drawing is complete
        // when GDI reads s.
        GdipGraphics g;
        if (g.CreateFromHDC(s)) {
            // Only the ring between the window edge and the client box is painted.
            g.SetClipRectI(0, 0, width, height);
            // The box lies inside the full rectangle, so exclusive-or leaves the full rectangle
            // minus the box.
            g.SetClipRectI(box.left, box.top, box.right - box.left, box.bottom - box.top, gdip::kCombineModeXor);
            ClearFace(g, width, height);
            if (FindOwningWindow(edit)) {
                // The hot ring wins over the focus line. An edit that lies in no skinned window
                // gets the face without any outline.
                if (ringed) StrokeRect(g, Accent(180), 2, 1, 1, width - 2, height - 2);
                else StrokeRect(g, lit ? Accent(180) : Black(80), 1, 0, 0, width - 1, height - 1);
            }
        }
    }
    CopyFrame(edit, s, box, width, height, false);
    ReleaseChildBackground(s);
}

static LRESULT EditMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK EditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(EditMessage, CallOldProc, w, msg, wp, lp);
}

// Runs ahead of the edit's own procedure. A case that breaks goes on to the previous procedure, so
// its repaint or flag change comes first; a case that returns keeps the message from it.
static LRESULT EditMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Comes before the record lookup, so that the brush and bitmap are freed even when the control
    // no longer has a record.
    if (msg == WM_DESTROY) {
        ReleaseHandedOutObjects(w);
        return CallOldProc(w, msg, wp, lp);
    }
    SkinnedWindow* r = nullptr;
    EditBoxSkin* e = EditRecord(w, &r);
    if (!e) return CallOldProc(w, msg, wp, lp);
    const int l = ControlListNumber(w);
    switch (msg) {
        case WM_MOUSEMOVE: {
            HWND parent = GetParent(w);
            if (HotTrackEnter(*r, w, l, kHotEdit, parent)) {
                e->hot = 1;
                PaintEditFrame(w, {}, 1);
                // From here on HotTrackEnter returns false for this edit, until the pointer leaves
                // or another control takes over the hot look.
                HotTrackPainted(*r, l, kHotEdit, parent);
            }
            // Selecting with the mouse scrolls the text of an edit without bars: repaint it all.
            if (e->pressed && !HasScrollBars(w)) InvalidateRect(w, nullptr, TRUE);
            break;
        }
        case WM_MOUSELEAVE:
            // Zero is no control's number, so the next move over any control counts as a fresh
            // entry.
            r->previousHotChild = 0;
            e->hot = 0;
            PaintEditFrame(w, e->focused, e->hot);
            break;
        case WM_SETFOCUS:
            // Sets the flag without painting; the frame shows the focus line the next time it is
            // painted.
            e->focused = 1;
            break;
        case WM_KILLFOCUS:
            e->focused = 0;
            // Inside a combo box the frame alone is redrawn, without the ring. Elsewhere the whole
            // edit is invalidated, and the WM_PAINT that follows draws the frame from the cleared
            // flag.
            if (ClassNameOf(GetParent(w)) == "ComboBox") PaintEditFrame(w, {}, 0);
            else InvalidateRect(w, nullptr, TRUE);
            break;
        case WM_PAINT:
            // The frame leaves out the client box, so the previous procedure can paint the text
            // afterwards without either disturbing the other.
            PaintEditFrame(w);
            break;
        case WM_NCPAINT:
            PaintEditFrame(w);
            // Not passed on, or the edit would draw its standard border over the frame.
            return PaintScrollBarsOnly(w);
        case WM_LBUTTONDOWN:
            e->pressed = 1;
            if (Transparent() && !HasScrollBars(w)) InvalidateRect(w, nullptr, TRUE);
            break;
        case WM_LBUTTONUP:
            e->pressed = 0;
            break;
        case WM_MOVE:
        case WM_HSCROLL:
        case WM_VSCROLL:
            // The skin behind the text belongs to a fixed place in the window, so after a move or
            // scroll the old pixels no longer fit. Invalidating with an erase sends WM_ERASEBKGND,
            // which lays a fresh background down before the text is drawn.
            if (Transparent()) InvalidateRect(w, nullptr, TRUE);
            break;
        case WM_KEYDOWN:
            // Typing and caret movement can change or scroll the text, so it is redrawn on a fresh
            // background as after a click.
            if (Transparent() && !HasScrollBars(w)) InvalidateRect(w, nullptr, TRUE);
            break;
        case WM_ERASEBKGND:
            if (Transparent()) {
                HDC dc = reinterpret_cast<HDC>(wp);
                SetBkMode(dc, TRANSPARENT);
                PaintVeiledClient(w, dc);
                // Nonzero tells Windows that the background is done; passing the message on would
                // let the control's own brush cover the skin.
                return 1;
            }
            break;
        default:
            break;
    }
    return CallOldProc(w, msg, wp, lp);
}

// ---------------------------------------------------------------- combo boxes

void PaintComboBox(int n, int l, std::optional<int> hotArg, std::optional<int> focusedArg) {
    SkinnedWindow* r = Record(n);
    ComboSkin* c = r ? ControlEntry(r->comboEdits, l) : nullptr;
    if (!c || !c->window) return;
    HWND combo = c->window;
    const bool hot = hotArg.value_or(c->hot) != 0;
    const bool focused = focusedArg.value_or(c->focused) != 0;
    const LONG_PTR style = GetWindowLongPtrW(combo, GWL_STYLE);
    const SIZE size = WindowSize(combo);
    const int W = size.cx, H = size.cy;
    // Both low style bits must be set for the narrower button: style 3 gives 17 pixels, style 2
    // gives 18.
    const int bw = (style & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST ? 17 : 18;
    HDC s = ChildBackground(combo, RECT{0, 0, W, H});
    if (!s) return;
    {
        GdipGraphics g;
        if (g.CreateFromHDC(s)) {
            ClearFace(g, W, H);
            // Every child but the list (the edit of a drop-down too) is keyed out so that it shows
            // through: a combo does not clip its children, and a white face over the edit would
            // wipe its text until the edit repaints.
            RECT wr{};
            // Child rectangles come in screen coordinates, and subtracting the combo's corner
            // makes them relative to s. A combo at 100,200 with a child at 103,203 gets the keyed
            // area at 3,3.
            GetWindowRect(combo, &wr);
            for (HWND child = GetWindow(combo, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                if (ClassNameOf(child) == "ComboLBox") continue;
                RECT cr{};
                GetWindowRect(child, &cr);
                g.SetClipRectI(cr.left - wr.left, cr.top - wr.top, cr.right - cr.left, cr.bottom - cr.top);
                g.Clear(kOpaqueMagenta);
                g.ResetClip();
            }
            StrokeRect(g, hot || focused ? Accent(200) : Black(80), 1, 0, 0, W - 1, H - 1);
            // The bit is set for both drop-down styles (2 and 3) and clear for a simple combo (1),
            // which has no button to draw.
            if (style & 0x2) {
                // With W = 120 and a 17-pixel button, bx is 101 and the outline runs to 117, which
                // keeps the button clear of the frame line at 119.
                const float bx = static_cast<float>(W - bw - 2);
                GdipGraphicsPath outline;
                outline.CreatePath();
                RoundRectPath(outline, bx, 2, static_cast<float>(bw - 1), static_cast<float>(H - 5), 4);
                GdipPen pen;
                pen.CreatePen1(hot ? Accent(200) : Black(80), 1, gdip::kUnitWorld);
                g.DrawPath(pen, outline);
                GdipGraphicsPath face;
                face.CreatePath();
                // The face starts one pixel inside the outline at the left and top and ends on the
                // same right and bottom edge.
                RoundRectPath(face, bx + 1, 3, static_cast<float>(bw - 2), static_cast<float>(H - 6), 1);
                GdipLinearGradientBrush gradient;
                gradient.CreateLineBrush({bx + 1, 2}, {bx + 1, static_cast<float>(H - 4)},
                                         hot ? White(100) : Accent(30), hot ? Accent(150) : Accent(100));
                g.FillPath(gradient, face);
                GdipBitmap arrow;
                const int dpi = DpiOfWindow(combo);
                const embedded::Blob& form = PictureForDpi(embedded::kArrowDown, dpi);
                if (arrow.LoadFromBytes(form.data, form.size)) {
                    // The picture's size in design pixels, scaled to the DPI.
                    const int k = PixelsPerDesignPixel(embedded::kArrowDown, dpi);
                    // The picture may hold k pixels for each design pixel, so 16 pixels at k = 2
                    // count as 8 before they are scaled to the window's DPI.
                    const int aw = ScaleToDpi(static_cast<int>(arrow.GetImageWidth()) / k, dpi);
                    const int ah = ScaleToDpi(static_cast<int>(arrow.GetImageHeight()) / k, dpi);
                    if (dpi > kDesignDpi) g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
                    // Centres the arrow in the button's outline. With a 17-pixel button and an
                    // arrow 8 wide, it starts (16 - 8) / 2 = 4 pixels inside the outline.
                    g.DrawImageRectI(arrow, W - bw - 2 + (bw - 1 - aw) / 2, 2 + (H - 5 - ah) / 2, aw, ah);
                }
            }
            // Style 3 has no edit child, so its text must be drawn here over the new face. Style 2
            // lacks this bit, because its edit was keyed out above and shows the text itself.
            if (style & 0x1) {
                wchar_t buffer[512] = {};
                // At most 511 characters and the terminator fit; a longer text is cut.
                GetWindowTextW(combo, buffer, 512);
                GdipFont font;
                GdipSolidBrush brush;
                brush.CreateSolidFill(ToArgb(ControlTextColour(combo), 255));
                // The rectangle starts at (H - 12) / 2 to centre the 12-pixel font, so at 6 for a
                // combo 24 high. If the font cannot be made, the combo is painted without text.
                if (MakeSkinFont(font, "宋体", 12, 0, gdip::kUnitWorld))
                    g.DrawStringW(buffer, font, brush,
                                  GdipRectF{2, static_cast<float>(H - 12) / 2, static_cast<float>(W - 17),
                                            static_cast<float>(H - 4)});
            }
        }
    }
    // The copy covers the client area too, since the combo's face is drawn here in full; the
    // magenta left over the children is skipped.
    if (const WindowDc frame(combo, WindowDc::kWholeWindow); frame)
        TransparentBlt(frame.Dc(), 0, 0, W, H, s, 0, 0, W, H, kMagenta);
    ReleaseChildBackground(s);
}

static LRESULT ComboMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK ComboProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(ComboMessage, CallOldProc, w, msg, wp, lp);
}

// Keeps the combo's flags and paints its face in place of the system's. As with edits, a case that
// breaks goes on to the previous procedure.
static LRESULT ComboMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    SkinnedWindow* r = nullptr;
    ComboSkin* c = ComboRecord(w, &r);
    if (!c) return CallOldProc(w, msg, wp, lp);
    const int n = ControlRecordNumber(w), l = ControlListNumber(w);
    switch (msg) {
        case WM_MOUSEMOVE:
            if (HotTrackEnter(*r, w, l, kHotCombo)) {
                c->hot = 1;
                PaintComboBox(n, l, 1);
                HotTrackPainted(*r, l, kHotCombo);
            }
            break;
        case WM_MOUSELEAVE:
            r->previousHotChild = 0;
            c->hot = 0;
            PaintComboBox(n, l, 0);
            break;
        case WM_SETFOCUS:
            c->focused = 1;
            PaintComboBox(n, l, {}, 1);
            break;
        case WM_KILLFOCUS:
            // The flag is cleared without a repaint and takes effect when the combo is next
            // painted.
            c->focused = 0;
            break;
        case WM_PAINT: {
            {
                // Opening and closing the paint DC marks the window as painted, even though the
                // face goes out through the whole-window DC. The inner block closes it before the
                // message goes to DefWindowProcW, which replaces the combo's own procedure so that
                // the standard face is not drawn on top.
                const PaintDc paint(w);
                PaintComboBox(n, l);
            }
            return DefWindowProcW(w, msg, wp, lp);
        }
        case WM_MOVE:
            PaintComboBox(n, l);
            break;
        case WM_NCPAINT:
            PaintComboBox(n, l);
            return PaintScrollBarsOnly(w);
        case WM_ERASEBKGND:
            SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
            // Claims the erase without drawing, because PaintComboBox covers the whole window; a
            // separate erase would only flicker.
            return 1;
        case WM_SETTEXT:
            // Invalidating only marks the window, so the painting happens after the previous
            // procedure has stored the new text.
            if (FindWindowExW(w, nullptr, L"Edit", nullptr)) InvalidateRect(w, nullptr, TRUE);
            break;
        case WM_CTLCOLOREDIT:
            // lp is the edit and wp its DC. The brush belongs to the edit, whose procedure frees
            // it on WM_DESTROY, and returning here keeps the combo from answering with a brush of
            // its own.
            if (Transparent()) return reinterpret_cast<LRESULT>(
                HandOutPatternBrush(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
            break;
        case WM_COMMAND:
            // lp is zero when the command comes from a menu or accelerator, and then there is no
            // child to repaint. The high word of wp carries the notification code.
            if (Transparent() && Skin().skinChildControls && lp) {
                HWND child = reinterpret_cast<HWND>(lp);
                if (ClassNameOf(child) == "Edit") InvalidateChangedChild(child, HIWORD(wp));
            }
            break;
        default:
            break;
    }
    return CallOldProc(w, msg, wp, lp);
}

// ---------------------------------------------------------------- list controls

void PaintListFrame(int n, int l, std::optional<int> focusedArg, std::optional<int> ringArg) {
    SkinnedWindow* r = Record(n);
    ListControlSkin* e = r ? ControlEntry(r->listControls, l) : nullptr;
    if (!e || !e->window) return;
    HWND list = e->window;
    const bool focused = focusedArg.value_or(e->focused) != 0;
    const bool ringed = ringArg.value_or(e->hot) != 0;
    // A drop-down list or a list without a border keeps its own look.
    if (KeepsOwnFrame(list)) return;
    const SIZE size = WindowSize(list);
    const int W = size.cx, H = size.cy;
    const RECT box = ClientBox(list, W, H);
    HDC s = ChildBackground(list, RECT{0, 0, W, H});
    if (!s) return;
    {
        GdipGraphics g;
        if (g.CreateFromHDC(s)) {
            g.SetClipRectI(0, 0, W, H);
            g.SetClipRectI(box.left, box.top, box.right - box.left, box.bottom - box.top, gdip::kCombineModeXor);
            ClearFace(g, W, H);
            // Fills the box with the key colour, which the keyed copy below skips, so the list's
            // content stays untouched.
            g.SetClipRectI(box.left, box.top, box.right - box.left, box.bottom - box.top);
            g.Clear(kOpaqueMagenta);
            g.ResetClip();
            // The hot ring comes before the focus line, and the thin dark line is what remains for
            // an idle list.
            if (ringed) StrokeRect(g, Accent(200), 2, 1, 1, W - 2, H - 2);
            else if (focused) StrokeRect(g, Accent(200), 1, 0, 0, W - 1, H - 1);
            else StrokeRect(g, Black(90), 1, 0, 0, W - 1, H - 1);
        }
    }
    CopyFrame(list, s, box, W, H, true);
    ReleaseChildBackground(s);
}

namespace {

// Transparent mode: the list paints itself over its veiled skin background.
LRESULT PaintListOverSkin(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    const std::string cls = ClassNameOf(w);
    const RECT c = ClientRectInWindow(w);
    const int cw = c.right - c.left, ch = c.bottom - c.top;
    if (cls == "SysTreeView32") {
        // The paint DC is opened before the backgrounds are fetched, so the window is marked as
        // painted even if one of them is missing; otherwise WM_PAINT would keep coming back.
        const PaintDc paint(w);
        HDC s = ChildBackground(w, c);
        HDC d = VeiledControlBackground(w);
        LRESULT result = 0;
        if (s && d) {
            // The tree fills its background with magenta (its background colour in this mode).
            result = CallOldProc(w, msg, reinterpret_cast<WPARAM>(s), 0);
            TransparentBlt(d, c.left, c.top, cw, ch, s, 0, 0, cw, ch, kMagenta);
            BitBlt(paint.Dc(), 0, 0, cw, ch, d, c.left, c.top, SRCCOPY);
        }
        ReleaseChildBackground(s);
        ReleaseChildBackground(d);
        return result;
    }
    // Owner-drawn list boxes and the other registered classes paint in the normal way; their
    // veiled background comes from WM_ERASEBKGND instead.
    const bool ownPainted = cls == "SysListView32" || ((cls == "ListBox" || cls == "ComboLBox") && !IsOwnerDrawnList(w));
    if (!ownPainted) return CallOldProc(w, msg, wp, lp);
    LRESULT result = 0;
    {
        const PaintDc paint(w);
        if (HDC d = VeiledControlBackground(w)) {
            POINT old{};
            // The list draws from 0,0 as if in its client area, and the moved origin puts that at
            // the client's place in the whole-window picture: with a 2-pixel border, 0,0 lands on
            // 2,2.
            SetViewportOrgEx(d, c.left, c.top, &old);
            result = CallOldProc(w, msg, reinterpret_cast<WPARAM>(d), 0);
            // The origin must go back before the copy, because BitBlt reads its source in the same
            // shifted coordinates and would start at 4,4 instead of 2,2.
            SetViewportOrgEx(d, old.x, old.y, nullptr);
            BitBlt(paint.Dc(), 0, 0, cw, ch, d, c.left, c.top, SRCCOPY);
            ReleaseChildBackground(d);
        }
    }
    // Runs after the paint DC is closed, so that child windows of the list are drawn again on top
    // of the new picture.
    InvalidateVisibleChildren(w);
    return result;
}

}  // namespace

static LRESULT ListMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

LRESULT CALLBACK ListProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(ListMessage, CallOldProc, w, msg, wp, lp);
}

// Keeps the list's flags and its frame, and in transparent mode takes over erasing and painting. A
// case that breaks lets the previous procedure run after it.
static LRESULT ListMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    SkinnedWindow* r = nullptr;
    ListControlSkin* e = ListRecord(w, &r);
    if (!e) return CallOldProc(w, msg, wp, lp);
    const int n = ControlRecordNumber(w), l = ControlListNumber(w);
    switch (msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            e->focused = msg == WM_SETFOCUS;
            PaintListFrame(n, l);
            break;
        case WM_MOUSEMOVE:
            if (HotTrackEnter(*r, w, l, kHotList)) {
                e->hot = 1;
                // The ring argument is nonzero, and the ring takes precedence, so the focus
                // argument has no effect on this paint.
                PaintListFrame(n, l, 1, e->hot);
                HotTrackPainted(*r, l, kHotList);
            }
            break;
        case WM_MOUSELEAVE:
            r->previousHotChild = 0;
            e->hot = 0;
            // The frame goes back to the look it has while the list keeps or lacks the focus.
            PaintListFrame(n, l, e->focused, e->hot);
            break;
        case WM_NCPAINT:
            // A list that keeps its own frame lets its previous procedure draw the whole
            // non-client area.
            if (KeepsOwnFrame(w)) break;
            PaintListFrame(n, l);
            return PaintScrollBarsOnly(w);
        case WM_KEYDOWN:
            // The four arrow keys have consecutive codes, left, up, right, down, so one range
            // covers them. The flag stays set until a key is released.
            if (wp >= VK_LEFT && wp <= VK_DOWN) e->arrowKey = 1;
            break;
        case WM_KEYUP:
            ReleaseCapture();
            e->arrowKey = 0;
            break;
        case WM_MOVE:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            // A scroll shifts the skin pixels along with the items. The invalidation is marked
            // now, and the repaint follows once the previous procedure has moved the content.
            if (Transparent()) InvalidateRect(w, nullptr, TRUE);
            break;
        case 0x8002:
            // Acts while an arrow key is held, and without an erase, so the list is redrawn in
            // place.
            if (Transparent() && e->arrowKey) InvalidateRect(w, nullptr, FALSE);
            break;
        case WM_PAINT:
            if (Transparent()) return PaintListOverSkin(w, msg, wp, lp);
            break;
        case WM_ERASEBKGND:
            if (Transparent()) {
                HDC dc = reinterpret_cast<HDC>(wp);
                const std::string cls = ClassNameOf(w);
                // PaintListOverSkin covers the whole client area for these classes, so erasing
                // first would only flicker. The rest, such as owner-drawn list boxes, get the
                // veiled skin here, before their items are painted.
                if (cls == "SysTreeView32" || cls == "SysListView32" || (cls == "ListBox" && !IsOwnerDrawnList(w))) {
                    SetBkMode(dc, TRANSPARENT);
                    return 1;
                }
                PaintVeiledClient(w, dc);
                SetTextColor(dc, ControlTextColour(w));
                return 1;
            }
            break;
        default:
            break;
    }
    return CallOldProc(w, msg, wp, lp);
}

}  // namespace jc
