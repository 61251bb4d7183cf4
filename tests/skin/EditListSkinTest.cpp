// Skinned edit boxes, combo boxes and list boxes on real windows under Wine: registration, the
// frames they paint (read back from the screen), hot tracking, the scroll bars left to the
// system, and the brushes handed out in transparent mode.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ControlSkinFixture.h"
#include "SkinTestSupport.h"
#include "skin/ControlSkins.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/WindowSkin.h"

namespace jc::test {
namespace {

// Puts real controls in a test window, lets Skinned install the skin on them, then drives them
// with messages and compares screen pixels with colours worked out by Over. State is checked
// beside the pixels: the window's record holds the control lists and the hot child, while window
// properties hold saved procedures, brushes and bitmaps. Painting is proved with marker colours,
// since a marker that survives means nothing painted there. Children have to exist before Skinned
// runs, because the installers search the window's children at that moment. The transparent mode
// tests stand in for the controls and send the WM_CTLCOLOR messages themselves.
constexpr uint32_t kBase = kControlTestBase;
constexpr uint32_t kAccent = 0xDDCA22;

// The colour (0x00RRGGBB) of a Windows colour drawn with alpha over an 0x00RRGGBB pixel.
uint32_t Over(uint32_t under, uint32_t colour, int alpha) {
    // The Windows colour is 0x00BBGGRR, so it is turned round first and both values then share the
    // same shifts. kAccent 0xDDCA22 becomes 0x22CADD.
    const uint32_t c = Rgb(colour);
    auto mix = [&](int shift) {
        // Adding 127 before dividing by 255 rounds to the nearest value. Black at alpha 80 over
        // white gives (0 + 255 * 175 + 127) / 255 = 175 for a channel, so the pixel is 0xAFAFAF.
        const int u = (under >> shift) & 0xFF, v = (c >> shift) & 0xFF;
        return static_cast<uint32_t>((v * alpha + u * (255 - alpha) + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kMagentaRgb = 0xFF00FF;

// A pixel of the window's whole-window area as the screen shows it (0x00RRGGBB).
uint32_t WindowPixel(HWND w, int x, int y) {
    // A window DC has its origin at the window's outer corner, so (0, y) is the frame. A client DC
    // would start inside the frame and could not reach it.
    HDC dc = GetWindowDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return Rgb(c);
}

// Plants a marker straight on the screen without invalidating anything. It stays until something
// paints over it, which is how the tests tell a repaint from none.
void SetWindowPixel(HWND w, int x, int y, COLORREF c) {
    HDC dc = GetWindowDC(w);
    SetPixel(dc, x, y, c);
    ReleaseDC(w, dc);
}

class EditListSkinTest : public ControlSkinFixture {
protected:
    // Hides the base function to give these tests a default size. The qualified call is needed, as
    // an unqualified one would call this function again without end.
    HWND Top(int w = 420, int h = 300) { return ControlSkinFixture::Top(w, h); }
    static bool HasMagenta(const Pixels& p) {
        for (uint32_t c : p.px)
            if (c == kMagentaRgb) return true;
        return false;
    }
};

// ---------------------------------------------------------------- registration

TEST_F(EditListSkinTest, InstallersRegisterEditsCombosAndListsOfSkinnedWindowsOnly) {
    HWND plain = Top(200, 120);
    HWND loneEdit = Child(plain, L"Edit", WS_BORDER, 10, 10, 100, 22);
    // Read before any skinning takes place, so that the check near the end can show the procedure
    // was not touched.
    const LONG_PTR loneProc = GetWindowLongPtrW(loneEdit, GWLP_WNDPROC);

    HWND top = Top();
    HWND edit = Child(top, L"Edit", WS_BORDER, 20, 40, 120, 22, L"abc");
    // A leftover text colour is planted before installing, so the null expected later proves the
    // installer removes it and not merely that it was never set.
    SetPropW(edit, L"Kj_Ztys", reinterpret_cast<HANDLE>(0x123456));
    HWND second = Child(top, L"Edit", WS_BORDER, 20, 70, 120, 22);
    HWND combo = Child(top, L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 160, 40, 120, 200);
    HWND list = Child(top, L"ListBox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 160, 80, 120, 80);
    // Record numbers start at 1 and the new record goes to the end, so with two windows already
    // skinned this one is expected to be number 3.
    const int n = static_cast<int>(Skin().skinnedWindows.size()) + 1;
    SkinnedWindow& r = Skinned(top);

    // Stops the test on a wrong size, because the lines below index both entries.
    ASSERT_EQ(r.editBoxes.size(), 2u);
    EXPECT_EQ(r.editBoxes[0].window, edit);
    EXPECT_EQ(r.editBoxes[1].window, second);
    EXPECT_NE(r.editBoxes[0].previousProc, nullptr);
    // The replaced procedure is kept in the record and in a window property, and the two have to
    // agree.
    EXPECT_EQ(GetPropW(edit, L"Hw_hProc"), r.editBoxes[0].previousProc);
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&EditProc));
    EXPECT_EQ(ControlRecordNumber(edit), n);
    // List numbers start at 1 while vector indexes start at 0: the edit at editBoxes[1] has list
    // number 2.
    EXPECT_EQ(ControlListNumber(second), 2);
    EXPECT_EQ(GetPropW(edit, L"Kj_Ztys"), nullptr);  // edit boxes start with black text
    ASSERT_EQ(r.comboEdits.size(), 1u);
    EXPECT_EQ(r.comboEdits[0].window, combo);
    EXPECT_EQ(GetWindowLongPtrW(combo, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ComboProc));
    ASSERT_EQ(r.listControls.size(), 1u);
    EXPECT_EQ(r.listControls[0].window, list);
    EXPECT_EQ(GetWindowLongPtrW(list, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ListProc));

    // Searching the same children again registers nothing twice.
    RunControlInstallers(n, top);
    EXPECT_EQ(r.editBoxes.size(), 2u);
    EXPECT_EQ(r.comboEdits.size(), 1u);
    EXPECT_EQ(r.listControls.size(), 1u);
    // The saved procedure has to survive the second search. Had the combo been subclassed again,
    // ComboProc could be saved as its own predecessor and would then forward messages to itself.
    EXPECT_EQ(GetPropW(combo, L"Hw_hProc"), r.comboEdits[0].previousProc);

    // The edit of a window that is not skinned is left alone.
    EXPECT_EQ(GetPropW(loneEdit, L"Hw_FuID"), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(loneEdit, GWLP_WNDPROC), loneProc);
    // With child skinning switched off nothing is registered.
    HWND off = Top(200, 120);
    HWND offEdit = Child(off, L"Edit", WS_BORDER, 10, 10, 100, 22);
    // Has to come before Skinned, which is where the installers would otherwise pick up the edit.
    g_skin->SetChildOptions(0);
    Skinned(off);
    EXPECT_EQ(GetPropW(offEdit, L"Hw_FuID"), nullptr);
    // A list without controls still has a blank entry at index 0, so the absence of controls shows
    // in the null window and not in the size.
    EXPECT_EQ(RecordOf(off)->editBoxes[0].window, nullptr);
}

// ---------------------------------------------------------------- edit frames

TEST_F(EditListSkinTest, EditFrameUnfocusedFocusedAndHotRing) {
    HWND top = Top();
    // Edits with WS_BORDER draw their line inside the client area; the skin's frame is the ring
    // of a client edge.
    HWND edit = Child(top, L"Edit", 0, 20, 40, 140, 24, L"text", WS_EX_CLIENTEDGE);
    // The second edit is there to take the focus away, which makes the first one lose it through
    // the normal window messages.
    HWND other = Child(top, L"Edit", 0, 20, 80, 140, 24, L"", WS_EX_CLIENTEDGE);
    SkinnedWindow& r = Skinned(top);
    // Half the height keeps the probes on the straight part of the side, away from the top and
    // bottom lines.
    const int y = WindowSize(edit).cy / 2;
    // Over white these come to 0xAFAFAF for the grey line and 0x63DAE7 for the accent, far enough
    // apart for a tolerance of 3 to tell them from each other.
    const uint32_t grey80 = Over(kWhite, 0, 80), skin180 = Over(kWhite, kAccent, 180);

    // Unfocused: a 1-pixel black line at alpha 80 on the white ring.
    EXPECT_TRUE(Near(WindowPixel(edit, 0, y), grey80, 3)) << std::hex << WindowPixel(edit, 0, y);
    EXPECT_TRUE(Near(WindowPixel(edit, 1, y), kWhite, 1)) << std::hex << WindowPixel(edit, 1, y);

    // Focused: the line takes the accent colour (the frame is painted on the next frame paint).
    SetFocus(edit);
    EXPECT_EQ(r.editBoxes[0].focused, 1);
    // RDW_FRAME takes effect only together with RDW_INVALIDATE, and RDW_UPDATENOW has the painting
    // done before the call returns, so the pixel can be read on the next line.
    RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(Near(WindowPixel(edit, 0, y), skin180, 3)) << std::hex << WindowPixel(edit, 0, y);
    EXPECT_TRUE(Near(WindowPixel(edit, 1, y), kWhite, 1));
    SetFocus(other);
    EXPECT_EQ(r.editBoxes[0].focused, 0);
    RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(Near(WindowPixel(edit, 0, y), grey80, 3));

    // Hot: a 2-pixel accent ring, painted at once on the first move.
    SendMessageW(edit, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(r.editBoxes[0].hot, 1);
    // This is the edit's list number, counted from 1, and not its index. Zero is kept for "no
    // child is hot", as the check after WM_MOUSELEAVE shows.
    EXPECT_EQ(r.previousHotChild, 1);
    EXPECT_EQ(r.hotKind, kHotEdit);
    EXPECT_EQ(r.hotEditParent, top);
    // Column 1 tells the hot ring from the focused line: both have the accent colour in column 0,
    // but the focused look leaves column 1 white.
    for (int x : {0, 1}) EXPECT_TRUE(Near(WindowPixel(edit, x, y), skin180, 3)) << x << std::hex << " " << WindowPixel(edit, x, y);
    const int w = WindowSize(edit).cx;
    EXPECT_TRUE(Near(WindowPixel(edit, w - 1, y), skin180, 3));
    EXPECT_TRUE(Near(WindowPixel(edit, w / 2, 0), skin180, 3));
    // Further moves inside do not paint again.
    SetWindowPixel(edit, 0, y, RGB(255, 0, 0));
    SendMessageW(edit, WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
    // The red marker is compared exactly, since any repaint of the ring would have replaced it
    // with the accent colour.
    EXPECT_EQ(WindowPixel(edit, 0, y), 0xFF0000u);

    // Leaving paints the normal look again.
    SendMessageW(edit, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(r.previousHotChild, 0);
    EXPECT_EQ(r.editBoxes[0].hot, 0);
    EXPECT_TRUE(Near(WindowPixel(edit, 0, y), grey80, 3));
    EXPECT_TRUE(Near(WindowPixel(edit, 1, y), kWhite, 1));
}

// A list number alone does not identify the hot edit; the parent has to match too. The test writes
// the remembered hot state by hand, then sends one move and looks at whether the marker was
// painted over.
TEST_F(EditListSkinTest, HotEditWithTheSameListNumberInAnotherParentIsRepainted) {
    HWND top = Top();
    HWND edit = Child(top, L"Edit", 0, 20, 40, 140, 24, L"", WS_EX_CLIENTEDGE);
    SkinnedWindow& r = Skinned(top);
    const int y = WindowSize(edit).cy / 2;
    const uint32_t skin180 = Over(kWhite, kAccent, 180);
    // Serves merely as a window handle that differs from the edit's real parent.
    HWND elsewhere = Child(top, L"STATIC", 0, 200, 40, 100, 60);

    struct Case {
        const char* name;
        HWND lastParent;
        bool repaints;
    } cases[] = {
        {"same list number and parent: already hot", top, false},
        {"same list number, another parent", elsewhere, true},
    };
    for (const Case& c : cases) {
        // Set afresh for both cases, because the move in the first case may change the remembered
        // state. The value 1 is the list number of the edit, the window's sole edit box.
        r.previousHotChild = 1;
        r.hotKind = kHotEdit;
        r.hotEditParent = c.lastParent;
        SetWindowPixel(edit, 0, y, RGB(255, 0, 0));
        SendMessageW(edit, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        if (c.repaints) EXPECT_TRUE(Near(WindowPixel(edit, 0, y), skin180, 3)) << c.name;
        else EXPECT_EQ(WindowPixel(edit, 0, y), 0xFF0000u) << c.name;
        // Holds in both cases: the matching parent is kept and the wrong one is replaced, so that
        // a following move would count as already hot.
        EXPECT_EQ(r.hotEditParent, top) << c.name;
    }
}

TEST_F(EditListSkinTest, EditWithBothScrollBarsKeepsItsBarsAndCorner) {
    HWND top = Top();
    HWND edit = Child(top, L"Edit", ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 20, 40, 160, 110,
                      L"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\nnine", WS_EX_CLIENTEDGE);
    Skinned(top);
    const SIZE s = WindowSize(edit);
    // Whatever was on screen is painted over, so that only the frame paint can bring it back.
    {
        // The window DC covers frame, bars and corner as well as the client area, so the fill
        // hides them all.
        HDC dc = GetWindowDC(edit);
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        RECT all{0, 0, s.cx, s.cy};
        FillRect(dc, &all, magenta);
        // The brush can go while the DC is still held, since FillRect takes it as an argument and
        // does not leave it selected.
        DeleteObject(magenta);
        ReleaseDC(edit, dc);
    }
    RedrawWindow(edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
    // The probes use this width for the height of the horizontal bar as well, which works as long
    // as the two system metrics are close.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);

    // The frame is the skin's (not the system's black line).
    EXPECT_TRUE(Near(WindowPixel(edit, 0, 10), Over(kWhite, 0, 80), 3)) << std::hex << WindowPixel(edit, 0, 10);
    // Vertical bar, horizontal bar and the corner between them are drawn by the system.
    struct Probe {
        const char* name;
        int x, y;
    } probes[] = {
        {"vertical bar", s.cx - 1 - bar / 2, s.cy / 2},
        {"horizontal bar", s.cx / 2, s.cy - 1 - bar / 2},
        {"corner", s.cx - 1 - bar / 2, s.cy - 1 - bar / 2},
    };
    // Half a bar in from the outer edge lands inside the bar. With a 17-pixel bar the 160-pixel
    // wide edit is probed at x = 160 - 1 - 8 = 151. The checks exclude one painter after another:
    // magenta means that nobody painted, white and grey are the colours of the skin's frame.
    for (const Probe& p : probes) {
        const uint32_t c = WindowPixel(edit, p.x, p.y);
        EXPECT_NE(c, kMagentaRgb) << p.name;
        EXPECT_FALSE(Near(c, kWhite, 2)) << p.name << std::hex << " " << c;
        EXPECT_FALSE(Near(c, Over(kWhite, 0, 80), 2)) << p.name;
        EXPECT_FALSE(Near(c, Rgb(kBase), 6)) << p.name;  // not the skin shining through
    }
    // The corner is the one place with a known plain colour, the button face. The bars carry
    // arrows and thumbs, so for them the test can only say what they are not.
    EXPECT_TRUE(Near(WindowPixel(edit, s.cx - 1 - bar / 2, s.cy - 1 - bar / 2), face, 8))
        << std::hex << WindowPixel(edit, s.cx - 1 - bar / 2, s.cy - 1 - bar / 2);
    // Covers the client area too, which RDW_INVALIDATE had repainted along with the frame.
    EXPECT_FALSE(HasMagenta(Grab(top)));
}

// ---------------------------------------------------------------- combo boxes

TEST_F(EditListSkinTest, ComboButtonsAndText) {
    HWND top = Top();
    HWND dropList = Child(top, L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 20, 40, 150, 200);
    HWND dropDown = Child(top, L"ComboBox", CBS_DROPDOWN | WS_VSCROLL, 200, 40, 150, 200);
    for (HWND c : {dropList, dropDown}) {
        for (const wchar_t* item : {L"first", L"second item", L"third"})
            SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // The index counts from 0, so this selects "second item".
        SendMessageW(c, CB_SETCURSEL, 1, 0);
    }
    // The drop-down's edit shows another text than its selected item until it is installed.
    HWND dropDownEdit = FindWindowExW(dropDown, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(dropDownEdit);
    // Changing the edit's text leaves the combo's selection alone. The two now differ, which makes
    // it visible that installing writes the selected item's text back into the edit.
    SetWindowTextW(dropDownEdit, L"typed");
    SkinnedWindow& r = Skinned(top);
    ASSERT_EQ(r.comboEdits.size(), 2u);
    wchar_t text[64] = {};
    GetWindowTextW(dropDownEdit, text, 64);
    EXPECT_EQ(std::wstring(text), L"second item");
    GetWindowTextW(dropList, text, 64);
    EXPECT_EQ(std::wstring(text), L"second item");

    InvalidateRect(dropList, nullptr, TRUE);
    InvalidateRect(dropDown, nullptr, TRUE);
    UpdateWindow(top);
    Pump(30);
    const uint32_t grey80 = Over(kWhite, 0, 80);
    struct Case {
        const char* name;
        HWND combo;
        int buttonWidth;
    } cases[] = {{"drop-down list", dropList, 17}, {"drop-down", dropDown, 18}};
    // The two styles have buttons of different width. At 150 pixels the outline starts at 150 - 17
    // - 2 = 131 for the list and at 150 - 18 - 2 = 130 for the drop-down.
    for (const Case& c : cases) {
        const SIZE s = WindowSize(c.combo);
        const int left = s.cx - c.buttonWidth - 2, y = s.cy / 2;
        // The button's outline starts at W - bw - 2; left of it is the white face.
        EXPECT_TRUE(Near(WindowPixel(c.combo, left, y), grey80, 4))
            << c.name << std::hex << " " << WindowPixel(c.combo, left, y);
        // Border of the whole box.
        EXPECT_TRUE(Near(WindowPixel(c.combo, 0, y), grey80, 4)) << c.name;
        EXPECT_TRUE(Near(WindowPixel(c.combo, s.cx - 1, y), grey80, 4)) << c.name;
        // The down arrow sits in the middle of the button.
        const int ax = left + (c.buttonWidth - 1 - 7) / 2 + 3, ay = 2 + (s.cy - 5 - 4) / 2;
        // The arrow is centred as a box 7 wide and 4 high, and the added 3 picks its middle
        // column. In a 150-pixel combo both styles give x = 138: 131 + 4 + 3 and 130 + 5 + 3, with
        // the halves rounded down. Black is expected exactly, as the arrow is not blended.
        EXPECT_EQ(WindowPixel(c.combo, ax, ay), 0u) << c.name;
    }
    // One pixel to the left of the outline, x = 130 in a 150-pixel box, where the white face has
    // to be untouched by the button.
    EXPECT_TRUE(Near(WindowPixel(dropList, WindowSize(dropList).cx - 17 - 3, WindowSize(dropList).cy / 2), kWhite, 2));

    // The drop-down list draws its selected text itself: dark pixels in the text area.
    const SIZE s = WindowSize(dropList);
    // The counted area stops 22 pixels before the right edge and 2 before the others, so that
    // neither border nor button adds dark pixels. The limit of 90 for each channel also leaves out
    // the grey line, which is about 175.
    int dark = 0;
    for (int y = 2; y < s.cy - 2; ++y)
        for (int x = 2; x < s.cx - 22; ++x) {
            const uint32_t p = WindowPixel(dropList, x, y);
            if (Red(p) < 90 && Green(p) < 90 && Blue(p) < 90) ++dark;
        }
    EXPECT_GT(dark, 20);

    // Hot: the border and the button outline take the accent colour.
    SendMessageW(dropList, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(r.comboEdits[0].hot, 1);
    EXPECT_EQ(r.hotKind, kHotCombo);
    // Hot combos blend the accent at 200, not the 180 used for edits: over white that is 0x52D5E4.
    const uint32_t skin200 = Over(kWhite, kAccent, 200);
    EXPECT_TRUE(Near(WindowPixel(dropList, 0, s.cy / 2), skin200, 4)) << std::hex << WindowPixel(dropList, 0, s.cy / 2);
    SendMessageW(dropList, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(r.comboEdits[0].hot, 0);
    EXPECT_TRUE(Near(WindowPixel(dropList, 0, s.cy / 2), grey80, 4));

    // The drop-down's face is painted around its edit, whose text stays on screen (the combo
    // does not clip its children).
    auto editInk = [&] {
        // Grabs the edit alone, so the arrow and the border of the combo do not count as ink.
        const Pixels p = Grab(dropDownEdit);
        int ink = 0;
        for (uint32_t c : p.px)
            if (Red(c) < 90 && Green(c) < 90 && Blue(c) < 90) ++ink;
        return ink;
    };
    const int ink = editInk();
    EXPECT_GT(ink, 20);
    // Both messages go to the combo and not to its edit. If handling them painted the face over
    // the edit, the ink count would drop, hence the exact comparison with the count taken before.
    SendMessageW(dropDown, WM_MOUSEMOVE, 0, MAKELPARAM(WindowSize(dropDown).cx - 5, 5));
    SendMessageW(dropDown, WM_MOVE, 0, 0);
    EXPECT_EQ(editInk(), ink);
    EXPECT_FALSE(HasMagenta(Grab(top)));
}

// ---------------------------------------------------------------- list boxes

TEST_F(EditListSkinTest, ListBoxFrameUnfocusedFocusedHotAndLeave) {
    HWND top = Top();
    HWND list = Child(top, L"ListBox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 20, 40, 150, 90);
    HWND edit = Child(top, L"Edit", WS_BORDER, 200, 40, 100, 22);
    // Twelve rows do not fit into 90 pixels. A list box without LBS_DISABLENOSCROLL hides its bar
    // while the rows fit, and the bar check at the end would then have nothing to look at.
    for (int i = 0; i < 12; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"row"));
    SkinnedWindow& r = Skinned(top);
    RedrawWindow(list, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    const int y = WindowSize(list).cy / 2;
    // Lists use their own alphas: grey at 90 gives 0xA5A5A5 over white, the accent at 200 gives
    // 0x52D5E4.
    const uint32_t grey90 = Over(kWhite, 0, 90), skin200 = Over(kWhite, kAccent, 200);
    EXPECT_TRUE(Near(WindowPixel(list, 0, y), grey90, 3)) << std::hex << WindowPixel(list, 0, y);

    SetFocus(list);
    EXPECT_EQ(r.listControls[0].focused, 1);
    // No redraw is asked for here, unlike in the edit test: a list has to repaint its frame by
    // itself when the focus changes.
    EXPECT_TRUE(Near(WindowPixel(list, 0, y), skin200, 3)) << std::hex << WindowPixel(list, 0, y);

    SendMessageW(list, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(r.listControls[0].hot, 1);
    EXPECT_EQ(r.hotKind, kHotList);
    // Focused and hot look the same in this column, so the hot flag and hotKind above are what
    // tells the two states apart.
    EXPECT_TRUE(Near(WindowPixel(list, 0, y), skin200, 3));
    // Leaving while focused keeps the focused look.
    SendMessageW(list, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(r.listControls[0].hot, 0);
    EXPECT_EQ(r.previousHotChild, 0);
    EXPECT_TRUE(Near(WindowPixel(list, 0, y), skin200, 3));

    SetFocus(edit);
    EXPECT_EQ(r.listControls[0].focused, 0);
    EXPECT_TRUE(Near(WindowPixel(list, 0, y), grey90, 3));

    // Arrow keys are remembered until the key goes up.
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    // The key message is sent directly, so it reaches the list although the edit has the focus by
    // now.
    EXPECT_EQ(r.listControls[0].arrowKey, 1);
    SendMessageW(list, WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(r.listControls[0].arrowKey, 0);

    // The scroll bar is the system's.
    const SIZE s = WindowSize(list);
    const uint32_t bar = WindowPixel(list, s.cx - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, s.cy / 2);
    EXPECT_FALSE(Near(bar, kWhite, 2)) << std::hex << bar;
    EXPECT_NE(bar, kMagentaRgb);
    EXPECT_FALSE(HasMagenta(Grab(top)));
}

// The list of a CBS_SIMPLE combo is a child window that stays visible. It gets into the record
// like other lists, but its frame has to remain its own. The test covers the list in magenta and
// looks for who brings the frame back.
TEST_F(EditListSkinTest, ListOfASimpleComboKeepsItsOwnFrame) {
    HWND top = Top();
    HWND combo = Child(top, L"ComboBox", CBS_SIMPLE, 20, 40, 150, 120);
    for (const wchar_t* item : {L"first", L"second"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    HWND list = FindWindowExW(combo, nullptr, L"ComboLBox", nullptr);
    ASSERT_TRUE(list);
    SkinnedWindow& r = Skinned(top);
    // FindInControlList answers with a list number from 1 up, so 1 or more means found.
    EXPECT_GE(FindInControlList(r.listControls, list), 1);
    const SIZE s = WindowSize(list);
    RECT client{};
    GetClientRect(list, &client);
    // Without a frame the probes at the edges would land in the client area and prove nothing, so
    // the test stops here in that case.
    ASSERT_LT(client.right, s.cx) << "the list has a frame of its own";
    HDC dc = GetWindowDC(list);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    RECT all{0, 0, s.cx, s.cy};
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    ReleaseDC(list, dc);
    RedrawWindow(list, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    // Its frame is drawn again by the list itself, not left to the skin (which leaves it alone).
    EXPECT_NE(WindowPixel(list, 0, s.cy / 2), kMagentaRgb);
    EXPECT_NE(WindowPixel(list, s.cx / 2, 0), kMagentaRgb);
}

// ---------------------------------------------------------------- shared routines

TEST_F(EditListSkinTest, ScrollBarRegionMeasureTextAndControlBackground) {
    HWND top = Top();
    HWND plain = Child(top, L"Edit", WS_BORDER, 20, 40, 120, 24);
    HWND vertical = Child(top, L"Edit", WS_BORDER | ES_MULTILINE | WS_VSCROLL, 20, 80, 120, 80);
    HWND both = Child(top, L"Edit", WS_BORDER | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 160, 80, 120, 80);
    Skinned(top);

    // A control without scroll bars yields no region at all, not an empty one, so callers have to
    // allow for null.
    EXPECT_EQ(ScrollBarRegion(plain), nullptr);
    struct Case {
        const char* name;
        HWND w;
        bool horizontal;
    } cases[] = {{"vertical", vertical, false}, {"both", both, true}};
    for (const Case& c : cases) {
        HRGN rgn = ScrollBarRegion(c.w);
        ASSERT_NE(rgn, nullptr) << c.name;
        SCROLLBARINFO v{};
        // GetScrollBarInfo fails unless the size is filled in first.
        v.cbSize = sizeof(v);
        GetScrollBarInfo(c.w, OBJID_VSCROLL, &v);
        RECT box{};
        GetRgnBox(rgn, &box);
        // The bar rectangles are in screen coordinates, so matching edges also show that the
        // region is in screen coordinates.
        EXPECT_EQ(box.right, v.rcScrollBar.right) << c.name;
        EXPECT_EQ(box.top, v.rcScrollBar.top) << c.name;
        // With both bars the vertical one reaches down over the corner.
        const int corner = c.horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0;
        EXPECT_EQ(box.bottom, v.rcScrollBar.bottom + corner) << c.name;
        // A bounding box alone could be right with the corner missing, since the horizontal bar
        // reaches just as low. This point near the bottom left of the extended vertical bar tests
        // the region itself.
        EXPECT_TRUE(PtInRegion(rgn, v.rcScrollBar.left + 2, v.rcScrollBar.bottom + corner - 2)) << c.name;
        if (c.horizontal) {
            SCROLLBARINFO h{};
            h.cbSize = sizeof(h);
            GetScrollBarInfo(c.w, OBJID_HSCROLL, &h);
            EXPECT_EQ(box.left, h.rcScrollBar.left);
            EXPECT_TRUE(PtInRegion(rgn, h.rcScrollBar.left + 2, h.rcScrollBar.top + 2));
        }
        // The client area is not in it.
        RECT client{};
        GetClientRect(c.w, &client);
        // Turns the client rectangle into screen coordinates to match the region. The count of 2
        // treats the RECT as its two corner points.
        MapWindowPoints(c.w, nullptr, reinterpret_cast<POINT*>(&client), 2);
        EXPECT_FALSE(PtInRegion(rgn, client.left + 2, client.top + 2)) << c.name;
        // The region belongs to the caller, who has to delete it.
        DeleteObject(rgn);
    }

    // Exact widths depend on the fonts installed, so the checks compare widths with one another:
    // more letters, wide characters and a larger size each have to measure wider.
    const int one = MeasureTextWidth("a", "宋体", 12, 0);
    const int three = MeasureTextWidth("aaa", "宋体", 12, 0);
    const int chinese = MeasureTextWidth("中文字", "宋体", 12, 0);
    EXPECT_GT(one, 1);
    EXPECT_GT(three, one);
    EXPECT_GT(chinese, three);
    EXPECT_GT(MeasureTextWidth("aaa", "宋体", 24, 0), three);

    // The control's background bitmap: its client size, the skin under a white veil.
    HBITMAP b = ControlBackgroundBitmap(plain);
    ASSERT_NE(b, nullptr);
    BITMAP info{};
    GetObjectW(b, sizeof(info), &info);
    RECT client{};
    GetClientRect(plain, &client);
    EXPECT_EQ(info.bmWidth, client.right);
    EXPECT_EQ(info.bmHeight, client.bottom);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, b);
    // The bitmap starts at the client origin while SkinUnder takes window coordinates, so the
    // inset of the client area is added to find the same point.
    const RECT inset = ClientRectInWindow(plain);
    EXPECT_TRUE(Near(Rgb(GetPixel(mem, 3, 3)), Over(SkinUnder(top, plain, inset.left + 3, inset.top + 3), kWhite, 160), 3))
        << std::hex << Rgb(GetPixel(mem, 3, 3));
    // The old bitmap goes back first, because a bitmap cannot be deleted properly while it is
    // selected into a DC.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(b);

    HWND lone = Top(100, 60);
    HWND loneEdit = Child(lone, L"Edit", WS_BORDER, 5, 5, 60, 22);
    // The parent has no skin, so there is nothing to copy and the caller gets null.
    EXPECT_EQ(ControlBackgroundBitmap(loneEdit), nullptr);
}

// ---------------------------------------------------------------- transparent mode

TEST_F(EditListSkinTest, TransparentModeHandsOutPatternBrushesAndDeletesTheOldOnes) {
    HWND top = Top();
    HWND edit = Child(top, L"Edit", WS_BORDER, 20, 40, 120, 24, L"see-through");
    HWND label = Child(top, L"STATIC", 0, 20, 80, 120, 20, L"label");
    HWND list = Child(top, L"ListBox", WS_BORDER, 160, 40, 120, 80);
    Skinned(top);
    // The second argument turns the mode on and is the alpha of the white veil; leaving it out, as
    // further down, turns the mode off while child skinning stays on.
    g_skin->SetChildOptions(1, 160);
    ASSERT_EQ(Skin().transparentChildren, 1);
    g_skin->SetControlTextColour(edit, 0x0000FF);

    // The edit's own DC is passed along, as the system would do, so that the text colour and
    // background mode set by the handler can be read back from it.
    HDC dc = GetDC(edit);
    const LRESULT first = SendMessageW(top, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    ASSERT_NE(first, 0);
    // The brush is remembered on the control in one property and its bitmap in another. That
    // record is what lets the next request or the control's end delete them, so the receiver must
    // not do so.
    EXPECT_EQ(reinterpret_cast<HANDLE>(first), GetPropW(edit, L"Kj_dxjb"));
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(first)), static_cast<DWORD>(OBJ_BRUSH));
    HANDLE firstBitmap = GetPropW(edit, L"Kj_wtjb");
    EXPECT_EQ(GetObjectType(firstBitmap), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_EQ(GetTextColor(dc), 0x0000FFu);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    const LRESULT second = SendMessageW(top, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    EXPECT_EQ(reinterpret_cast<HANDLE>(second), GetPropW(edit, L"Kj_dxjb"));
    // GetObjectType answers 0 for a handle that is no longer valid, so this and the next line show
    // that the second request deleted both earlier objects.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(first)), 0u);
    EXPECT_EQ(GetObjectType(firstBitmap), 0u);
    ReleaseDC(edit, dc);

    dc = GetDC(label);
    const LRESULT labelBrush = SendMessageW(top, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(labelBrush)), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_EQ(reinterpret_cast<HANDLE>(labelBrush), GetPropW(label, L"Kj_dxjb"));
    ReleaseDC(label, dc);

    dc = GetDC(list);
    const LRESULT listBrush = SendMessageW(top, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(list));
    // A list box gets a stock brush, which needs no deleting, instead of a pattern brush.
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(listBrush), GetStockObject(NULL_BRUSH));
    ReleaseDC(list, dc);

    // Destroying the edit deletes what it was handed.
    HANDLE lastBrush = GetPropW(edit, L"Kj_dxjb"), lastBitmap = GetPropW(edit, L"Kj_wtjb");
    // The handles were read beforehand because the properties disappear with the window.
    DestroyWindow(edit);
    EXPECT_EQ(GetObjectType(lastBrush), 0u);
    EXPECT_EQ(GetObjectType(lastBitmap), 0u);

    // With the mode off the frame procedure hands out nothing of its own.
    g_skin->SetChildOptions(1);
    dc = GetDC(label);
    const LRESULT plain = SendMessageW(top, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    // The answer has to be something other than the brush remembered on the label.
    EXPECT_NE(reinterpret_cast<HANDLE>(plain), GetPropW(label, L"Kj_dxjb"));
    ReleaseDC(label, dc);
}

// Follows brush requests to the window that really receives them, which is the direct parent: a
// combo for its edit and a skinned panel for its label. The erasing of an edit's background is
// checked at the end on a bitmap in memory.
TEST_F(EditListSkinTest, TransparentModeCombosPanelsAndEditBackgrounds) {
    HWND top = Top();
    HWND combo = Child(top, L"ComboBox", CBS_DROPDOWN | WS_VSCROLL, 20, 40, 150, 200);
    HWND edit = Child(top, L"Edit", 0, 200, 40, 120, 24, L"", WS_EX_CLIENTEDGE);
    HWND panel = Child(top, L"STATIC", 0, 20, 120, 200, 100);
    HWND label = Child(panel, L"STATIC", 0, 10, 10, 80, 20, L"label");
    HWND comboEdit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(comboEdit);
    // Set before Skinned here, since the installers look at the mode when they decide whether a
    // combo's inner edit is registered.
    g_skin->SetChildOptions(1, 160);
    SkinnedWindow& r = Skinned(top);
    g_skin->SkinPanel(panel);
    // In this mode the combo's own edit is skinned as an edit box too.
    EXPECT_GE(FindInControlList(r.editBoxes, comboEdit), 1);

    HDC dc = GetDC(comboEdit);
    const LRESULT brush = SendMessageW(combo, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(comboEdit));
    EXPECT_EQ(reinterpret_cast<HANDLE>(brush), GetPropW(comboEdit, L"Kj_dxjb"));
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(brush)), static_cast<DWORD>(OBJ_BRUSH));
    ReleaseDC(comboEdit, dc);
    // The window leaves a combo's edit to its combo.
    dc = GetDC(comboEdit);
    const LRESULT fromWindow = SendMessageW(top, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(comboEdit));
    EXPECT_NE(reinterpret_cast<HANDLE>(fromWindow), GetPropW(comboEdit, L"Kj_dxjb"));
    // The combo's brush has to be alive after the window was asked as well; a window that answered
    // for this edit would have replaced and deleted it.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(brush)), static_cast<DWORD>(OBJ_BRUSH));
    ReleaseDC(comboEdit, dc);

    dc = GetDC(label);
    const LRESULT labelBrush = SendMessageW(panel, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(reinterpret_cast<HANDLE>(labelBrush), GetPropW(label, L"Kj_dxjb"));
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(labelBrush)), static_cast<DWORD>(OBJ_BRUSH));
    // Asking for the same label again as a button shows that the old pattern brush is released
    // even when the new answer is a stock brush.
    const LRESULT buttonBrush = SendMessageW(panel, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(buttonBrush), GetStockObject(NULL_BRUSH));
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(labelBrush)), 0u);  // the pattern brush is gone
    ReleaseDC(label, dc);

    // An edit erases its background with the skin under the white veil.
    RECT client{};
    GetClientRect(edit, &client);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    // The message carries the DC to paint on, so the background lands in the bitmap and not on the
    // screen. The answer 1 tells the system that erasing is done.
    EXPECT_EQ(SendMessageW(edit, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0), 1);
    const RECT inset = ClientRectInWindow(edit);
    EXPECT_TRUE(Near(Rgb(GetPixel(mem, 5, 5)), Over(SkinUnder(top, edit, inset.left + 5, inset.top + 5), kWhite, 160), 3))
        << std::hex << Rgb(GetPixel(mem, 5, 5));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}

}  // namespace
}  // namespace jc::test
