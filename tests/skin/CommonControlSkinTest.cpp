// Skinned track bars, progress bars, up-down controls and headers on real common controls
// inside a skinned window under Wine: what the installers record, how the procedures track the
// pointer, and the pixels the painters put on the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "skin/ControlSkins.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "support/GdiCounts.h"

namespace jc::test {
namespace {

// Runs the skin on live common controls and checks it twice over: in the records and window
// properties the installers leave behind, and in pixels grabbed from the painted controls. A
// typical test makes a host window, adds its controls, and then calls Skinned, which applies the
// skin to children that must already exist and paints them. Pointer input is sent straight to the
// controls as messages, so the recorded state can be read as soon as each call returns. The skin's
// options are global, so the fixture sets the background before each test and puts the altered
// options back afterwards. Small colour predicates sort the pixels into accent, neutral and dark
// against the grey background.
constexpr uint32_t kBackColour = 0x808080;  // neutral grey: accent pixels stand out

// The accent colour (RGB 34, 202, 221) dominates the pixel: blue and green well above red.
bool Accent(uint32_t rgb, int strength = 40) {
    // The green limit is three quarters of the blue one: strength 40 asks for blue more than 40
    // and green more than 30 above red. The full accent colour leads by 187 and 168, so it still
    // passes at strength 100, while faint tints drop out. Grey has no lead at all and fails.
    return Blue(rgb) - Red(rgb) > strength && Green(rgb) - Red(rgb) > strength * 3 / 4;
}
// Brightness plays no part here, just the distance of green and blue from red. White-to-black
// shading over the grey background passes, and accent pixels do not.
bool Neutral(uint32_t rgb) { return std::abs(Blue(rgb) - Red(rgb)) < 15 && std::abs(Green(rgb) - Red(rgb)) < 15; }
// The grey background sums to 384 and the accent colour to 457, so neither counts as dark. Pure
// red does, with a sum of 255, which matters wherever a red icon sits beside text.
bool Dark(uint32_t rgb) { return Red(rgb) + Green(rgb) + Blue(rgb) < 300; }

// Packs a client position the way mouse messages carry it, with x in the low word and y in the
// high word.
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// Owns the host windows of a test and the setup shared by all of them. Controls are not tracked,
// because destroying a host destroys its children too.
class CommonControlTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Window classes must be registered before the first control is created. The header class
        // has no flag of its own here: it comes with ICC_LISTVIEW_CLASSES.
        INITCOMMONCONTROLSEX icc{sizeof(icc),
                                 ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
    }
    // Runs before each test, since the skin state is global and would otherwise carry over from
    // the test before. The background has to be in place before a window is skinned and rendered.
    void SetUp() override {
        Skin().firstLayoutPending = 0;
        BackgroundOptions b;
        b.backgroundColour = kBackColour;
        g_skin->SetBackground(b);
    }
    // Restores the two options that tests here change. Doing it in TearDown covers a test that an
    // ASSERT ends early. The final pump handles messages still queued after the windows are gone.
    void TearDown() override {
        Skin().childStyleOption = 1;
        Skin().skinChildControls = 1;
        for (HWND w : windows_) DestroyWindow(w);
        Pump();
    }
    // The window is recorded at once, so it is destroyed even if the test stops half way.
    HWND Host(int w = 560, int h = 400) {
        HWND win = MakeWindow(w, h);
        windows_.push_back(win);
        return win;
    }
    static HWND Child(HWND host, const wchar_t* cls, DWORD style, int x, int y, int w, int h) {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, host, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    // Skins the host (its children exist already), renders it and lets every child paint.
    SkinnedWindow& Skinned(HWND host) {
        // Apply comes first because Render takes the number that FindSkinnedWindow looks up for
        // the host. Controls added to the host after this call were not there when the skin was
        // applied.
        g_skin->Apply(host);
        g_skin->Render(FindSkinnedWindow(host), nullptr, true);
        Pump();
        Repaint(host);
        // This is a reference to the live record, so tests can keep it and read new state after
        // each message without another lookup.
        return *RecordOf(host);
    }
    static void Repaint(HWND w) {
        // RDW_UPDATENOW paints before the call returns and RDW_ALLCHILDREN carries the repaint
        // into nested controls, such as the header inside a list view. A test can therefore grab
        // pixels right afterwards.
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
    }
    // Hosts that TearDown still has to destroy. A test that destroys its host itself must clear
    // this list, or the dead handle would be destroyed a second time.
    std::vector<HWND> windows_;
};

// Returns the new item's index, or -1 if the header refuses it. HDF_STRING is added to the
// caller's alignment flag so that the item shows its text.
int InsertHeaderItem(HWND header, int index, int width, const wchar_t* text, int format) {
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = width;
    // The structure wants a writable pointer because it also serves for reading items back. An
    // insertion only reads the text, so the cast is harmless.
    item.pszText = const_cast<wchar_t*>(text);
    item.fmt = format | HDF_STRING;
    return static_cast<int>(SendMessageW(header, HDM_INSERTITEMW, static_cast<WPARAM>(index),
                                         reinterpret_cast<LPARAM>(&item)));
}

// The rectangle is in the header's client coordinates, the same ones the grabbed pixels use. It
// stays all zero if the index does not exist.
RECT HeaderItemRect(HWND header, int index) {
    RECT r{};
    SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// A 16 x 16 icon of one opaque colour (0x00BBGGRR).
HICON SolidIcon(COLORREF colour) {
    HDC screen = GetDC(nullptr);
    // The bitmap is made from the screen DC, not from the memory DC: a fresh memory DC holds a
    // monochrome bitmap, and one compatible with it would lose the colour.
    HBITMAP colourBits = CreateCompatibleBitmap(screen, 16, 16);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, colourBits);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, 16, 16};
    FillRect(mem, &all, brush);
    // The bitmap has to leave the DC before the icon is built from it and before it is deleted.
    SelectObject(mem, old);
    DeleteObject(brush);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);  // all 0: opaque everywhere
    ICONINFO info{TRUE, 0, 0, mask, colourBits};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are released here. The icon itself belongs
    // to the caller, who must destroy it.
    DeleteObject(mask);
    DeleteObject(colourBits);
    return icon;
}

// Leftmost and rightmost x of dark (text) pixels within [x0, x1) over the whole height; -1 if none.
std::pair<int, int> DarkSpan(const Pixels& p, int x0, int x1) {
    // Both ends are inclusive, so second minus first is one less than the number of columns
    // covered.
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x)
        for (int y = 0; y < p.height; ++y)
            if (Dark(p.at(x, y))) {
                // Columns are visited from left to right, so the first hit fixes the left end and
                // each later one moves the right end. One dark pixel settles a column, hence the
                // break.
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// ---------------------------------------------------------------- registration

TEST_F(CommonControlTest, InstallersRecordEachControlWithItsStyleFlags) {
    HWND host = Host();
    // One style combination and the values the installer should derive from it.
    struct TrackCase {
        DWORD style;
        int vertical, tickMode, selection;
    };
    // The cases pin down which style wins when several are set. TBS_NOTICKS gives 3 whatever else
    // is present, then TBS_TOP gives 0 even together with TBS_BOTH, then TBS_BOTH alone gives 2,
    // and no tick style at all gives 1.
    const TrackCase tracks[] = {
        {TBS_NOTICKS, 0, 3, 0},
        {TBS_NOTICKS | TBS_TOP | TBS_BOTH, 0, 3, 0},
        {TBS_TOP, 0, 0, 0},
        {TBS_TOP | TBS_BOTH, 0, 0, 0},
        {TBS_BOTH, 0, 2, 0},
        {0, 0, 1, 0},
        {TBS_VERT | TBS_BOTH, 1, 2, 0},
        {TBS_ENABLESELRANGE, 0, 1, 1},
    };
    std::vector<HWND> trackWindows;
    // Bars are 50 wide at steps of 60, so the eighth ends at 10 + 420 + 50 = 480 and still fits
    // the 560 wide host without overlap.
    for (size_t i = 0; i < std::size(tracks); ++i)
        trackWindows.push_back(Child(host, TRACKBAR_CLASSW, tracks[i].style, 10 + 60 * static_cast<int>(i), 40, 50, 50));
    HWND progress = Child(host, PROGRESS_CLASSW, 0, 10, 100, 100, 16);
    HWND verticalProgress = Child(host, PROGRESS_CLASSW, PBS_VERTICAL, 120, 100, 16, 60);
    HWND upDown = Child(host, UPDOWN_CLASSW, 0, 150, 100, 20, 40);
    HWND sideways = Child(host, UPDOWN_CLASSW, UDS_HORZ, 180, 100, 40, 20);
    HWND plainHeader = Child(host, WC_HEADERW, 0, 10, 170, 200, 24);
    HWND buttonHeader = Child(host, WC_HEADERW, HDS_BUTTONS, 10, 200, 200, 24);
    HWND list = Child(host, WC_LISTVIEWW, LVS_REPORT, 230, 170, 300, 150);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 120;
    col.pszText = const_cast<wchar_t*>(L"Name");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    // A negative height asks for the em height, here 16 pixels. The font is set before skinning,
    // so the installer finds it on the list view when it records the header.
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"DejaVu Serif");
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    HWND listHeader = FindWindowExW(list, nullptr, WC_HEADERW, nullptr);
    ASSERT_NE(listHeader, nullptr);

    SkinnedWindow& r = Skinned(host);
    const int n = FindSkinnedWindow(host);
    // Shared check of the link between a control and the skin: its number in the list of its kind,
    // the number of its host's record, a saved earlier procedure, and the skin's procedure now in
    // charge.
    auto checkProps = [n](HWND w, int l, WNDPROC proc) {
        EXPECT_EQ(ControlListNumber(w), l);
        EXPECT_EQ(ControlRecordNumber(w), n);
        EXPECT_NE(GetPropW(w, L"Hw_hProc"), nullptr);
        EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(proc));
    };

    ASSERT_EQ(r.trackBars.size(), std::size(tracks));
    for (size_t i = 0; i < std::size(tracks); ++i) {
        SCOPED_TRACE(i);
        // Controls are looked up by handle, so the test does not depend on the order in which the
        // installers meet them. The result counts from 1, so it must be at least 1 before 1 is
        // taken off to index the vector.
        const int l = FindInControlList(r.trackBars, trackWindows[i]);
        ASSERT_GE(l, 1);
        const TrackBarSkin& t = r.trackBars[static_cast<size_t>(l) - 1];
        EXPECT_EQ(t.vertical, tracks[i].vertical);
        EXPECT_EQ(t.tickMode, tracks[i].tickMode);
        EXPECT_EQ(t.selectionRange, tracks[i].selection);
        EXPECT_EQ(t.previousProc, GetPropW(trackWindows[i], L"Hw_hProc"));
        checkProps(trackWindows[i], l, TrackBarProc);
    }

    ASSERT_EQ(r.progressBars.size(), 2u);
    const int lp = FindInControlList(r.progressBars, progress), lv = FindInControlList(r.progressBars, verticalProgress);
    ASSERT_GE(lp, 1);
    ASSERT_GE(lv, 1);
    EXPECT_EQ(r.progressBars[lp - 1].vertical, 0);
    EXPECT_EQ(r.progressBars[lv - 1].vertical, 1);
    checkProps(progress, lp, ProgressProc);

    ASSERT_EQ(r.upDowns.size(), 2u);
    const int lu = FindInControlList(r.upDowns, upDown), ls = FindInControlList(r.upDowns, sideways);
    ASSERT_GE(lu, 1);
    ASSERT_GE(ls, 1);
    EXPECT_EQ(r.upDowns[lu - 1].horizontal, 0);
    EXPECT_EQ(r.upDowns[ls - 1].horizontal, 1);
    checkProps(sideways, ls, UpDownProc);

    // Three headers are expected, although the host has just two of its own as direct children.
    // The third lies inside the list view, so the search has to reach that deep.
    ASSERT_EQ(r.headers.size(), 3u);
    const int lh = FindInControlList(r.headers, plainHeader), lb = FindInControlList(r.headers, buttonHeader);
    const int ll = FindInControlList(r.headers, listHeader);
    ASSERT_GE(lh, 1);
    ASSERT_GE(lb, 1);
    ASSERT_GE(ll, 1);
    EXPECT_EQ(r.headers[lh - 1].buttons, 0);
    EXPECT_EQ(r.headers[lb - 1].buttons, 1);
    checkProps(listHeader, ll, HeaderProc);
    // A header of its own keeps the skin's font; the list view's header takes the list view's.
    EXPECT_EQ(r.headers[lh - 1].fontName, "宋体");
    EXPECT_EQ(r.headers[lh - 1].fontSize, 12);
    EXPECT_EQ(r.headers[ll - 1].fontName, "DejaVu Serif");
    EXPECT_NEAR(r.headers[ll - 1].fontSize, 16, 1);  // GDI+ rounds the em height
    // FW_BOLD at creation arrives as 1, the GDI+ flag for bold.
    EXPECT_EQ(r.headers[ll - 1].fontStyle, 1);

    // The host goes before the font, because the list view was given the font and does not own it.
    // Clearing the list keeps TearDown from destroying the same window again.
    DestroyWindow(host);
    windows_.clear();
    DeleteObject(font);
}

TEST_F(CommonControlTest, InstallersAreIdleWithoutChildSkinningAndRegisterAControlOnce) {
    HWND host = Host();
    HWND track = Child(host, TRACKBAR_CLASSW, 0, 20, 40, 200, 30);
    HWND progress = Child(host, PROGRESS_CLASSW, 0, 20, 80, 200, 20);
    // Taken before any skinning, so it is the control's own procedure and can be compared with
    // what is installed and saved later.
    const LONG_PTR ownProc = GetWindowLongPtrW(track, GWLP_WNDPROC);
    Skin().skinChildControls = 0;
    SkinnedWindow& r = Skinned(host);
    // A list with nothing registered still has one entry, with a null window. The first real
    // control fills that entry, which is why the size is still 1 after installation below.
    EXPECT_EQ(r.trackBars.size(), 1u);
    EXPECT_EQ(r.trackBars[0].window, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(track, GWLP_WNDPROC), ownProc);

    Skin().skinChildControls = 1;
    const int n = FindSkinnedWindow(host);
    InstallTrackBars(n, host);
    InstallProgressBars(n, host);
    // A container searched again (a panel registered twice) must not subclass its controls twice.
    InstallTrackBars(n, host);
    InstallProgressBars(n, host);
    ASSERT_EQ(r.trackBars.size(), 1u);
    EXPECT_EQ(r.trackBars[0].window, track);
    EXPECT_EQ(r.progressBars.size(), 1u);
    // A second subclassing would have saved the skin's procedure here in place of the control's
    // own.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(GetPropW(track, L"Hw_hProc")), ownProc);
    // The control still answers through its own procedure.
    SendMessageW(track, TBM_SETRANGEMAX, TRUE, 40);
    // The position lies inside the new range of 0 to 40, so the control keeps it unclamped and
    // returns the same 25.
    SendMessageW(track, TBM_SETPOS, TRUE, 25);
    EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 25);
    SendMessageW(progress, PBM_SETPOS, 30, 0);
    EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 30);
}

// ---------------------------------------------------------------- progress bars

TEST_F(CommonControlTest, ProgressBarFillsItsShareOfTheWidth) {
    HWND host = Host();
    HWND half = Child(host, PROGRESS_CLASSW, 0, 20, 60, 200, 20);
    HWND empty = Child(host, PROGRESS_CLASSW, 0, 20, 100, 200, 20);
    SendMessageW(half, PBM_SETRANGE32, 0, 100);
    SendMessageW(half, PBM_SETPOS, 50, 0);
    // Low and high are equal, so there is no span to take a share of. The bar must still paint its
    // frame, with no fill.
    SendMessageW(empty, PBM_SETRANGE32, 5, 5);
    Skinned(host);

    const Pixels p = Grab(half);
    ASSERT_EQ(p.width, 200);
    const int y = 14;  // lower part of the bar, where the accent end of its gradient shows
    // Position 50 of 100 on a 200 wide bar fills 100 pixels. This strict scan stops at 94 and
    // leaves the exact end of the fill to the looser check below.
    for (int x = 4; x <= 94; ++x) EXPECT_TRUE(Accent(p.at(x, y))) << "x " << x;
    int lastAccent = -1;
    // The whole row is scanned, so a stray accent pixel beyond the fill would also show up as a
    // late last position.
    for (int x = 0; x < p.width; ++x)
        if (Accent(p.at(x, y))) lastAccent = x;
    EXPECT_GE(lastAccent, 96);
    EXPECT_LE(lastAccent, 100);
    // Beyond the bar: the frame's white-to-black glass over the grey background.
    for (int x = 102; x <= 195; ++x) EXPECT_TRUE(Neutral(p.at(x, y))) << "x " << x;
    // Column 150 lies outside the fill, so the brightness falling from row 2 to row 17 comes from
    // the glass of the frame.
    EXPECT_GT(Red(p.at(150, 2)), Red(p.at(150, 17)));

    // An empty range draws the frame only.
    const Pixels e = Grab(empty);
    int accents = 0;
    // Every pixel counts here, not one row, so a sliver of fill anywhere fails the test.
    for (uint32_t c : e.px) accents += Accent(c) ? 1 : 0;
    EXPECT_EQ(accents, 0);
    EXPECT_GT(Red(e.at(100, 2)), Red(e.at(100, 17)));
}

// ---------------------------------------------------------------- up-down controls

TEST_F(CommonControlTest, UpDownLightsOnlyTheButtonUnderThePointer) {
    HWND host = Host();
    HWND vertical = Child(host, UPDOWN_CLASSW, 0, 40, 60, 20, 40);
    HWND horizontal = Child(host, UPDOWN_CLASSW, UDS_HORZ, 100, 60, 40, 20);
    SkinnedWindow& r = Skinned(host);

    // Strong accent pixels (the lit button's outline and fill) in the first and second halves.
    auto litHalves = [](HWND w, bool sideways) {
        const Pixels p = Grab(w);
        int first = 0, second = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // The high strength asks for blue more than 100 and green more than 75 above red,
                // which leaves weak tints out of the count.
                if (!Accent(p.at(x, y), 100)) continue;
                ((sideways ? x < p.width / 2 : y < p.height / 2) ? first : second)++;
            }
        return std::pair<int, int>{first, second};
    };
    // A pointer position and the button it should light: part 0 is the upper or left one, part 1
    // the lower or right one.
    struct Case {
        HWND w;
        bool sideways;
        int x, y;
        int part;
    };
    // The vertical control is 40 high and the horizontal one 40 wide, so both split at 20. For
    // instance y 30 falls in part 1 and y 8 in part 0.
    const Case cases[] = {
        {vertical, false, 10, 30, 1},
        {vertical, false, 10, 8, 0},
        {horizontal, true, 30, 10, 1},
        {horizontal, true, 6, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sideways ? "horizontal " : "vertical ") << c.x << "," << c.y);
        SendMessageW(c.w, WM_MOUSEMOVE, 0, Point(c.x, c.y));
        // Kept as a reference, so the checks after WM_MOUSELEAVE see the updated record.
        const UpDownSkin& u = r.upDowns[FindInControlList(r.upDowns, c.w) - 1];
        EXPECT_EQ(u.hot, 1);
        EXPECT_EQ(u.hotPart, c.part);
        EXPECT_EQ(r.hotKind, kHotUpDown);
        const auto [first, second] = litHalves(c.w, c.sideways);
        if (c.part == 1) {
            EXPECT_EQ(first, 0);
            EXPECT_GT(second, 10);
        } else {
            EXPECT_GT(first, 10);
            EXPECT_EQ(second, 0);
        }
        // A repaint without a pointer position keeps the same button lit.
        Repaint(c.w);
        const auto again = litHalves(c.w, c.sideways);
        // Just lit or unlit is compared, not the pixel counts.
        EXPECT_EQ(again.first > 0, first > 0);
        EXPECT_EQ(again.second > 0, second > 0);

        // The leave message is sent by hand, which ends the hot state without moving the real
        // pointer. It must clear the control's own flag as well as the host's note of the hot
        // child.
        SendMessageW(c.w, WM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(u.hot, 0);
        EXPECT_EQ(r.previousHotChild, 0);
        const auto left = litHalves(c.w, c.sideways);
        EXPECT_EQ(left.first + left.second, 0);
    }
}

// ---------------------------------------------------------------- headers

TEST_F(CommonControlTest, HeaderItemIsHotOnlyAwayFromItsDividers) {
    HWND host = Host();
    HWND header = Child(host, WC_HEADERW, HDS_BUTTONS, 20, 60, 300, 24);
    for (int i = 0; i < 3; ++i) InsertHeaderItem(header, i, 100, L"Col", HDF_LEFT);
    SkinnedWindow& r = Skinned(host);
    // Items here are numbered from 1, and 0 means no item.
    const HeaderSkin& h = r.headers[FindInControlList(r.headers, header) - 1];

    // Items are 100 wide, and one is hot from 5 to 95 pixels past its left edge. So x 104 is 4
    // into the second item and gives 0, x 105 gives 2, and x 296 is 96 into the third and gives 0
    // again.
    const struct {
        int x, item;
    } cases[] = {{50, 1}, {4, 0}, {5, 1}, {95, 1}, {96, 0}, {98, 0}, {100, 0}, {102, 0}, {104, 0}, {105, 2},
                 {150, 2}, {197, 0}, {250, 3}, {296, 0}};
    for (const auto& c : cases) {
        SendMessageW(header, WM_MOUSEMOVE, 0, Point(c.x, 12));
        EXPECT_EQ(h.hotItem, c.item) << "x " << c.x;
        // The header as a whole stays hot over a divider, even though no item is.
        EXPECT_EQ(h.hot, 1);
        EXPECT_EQ(r.hotKind, kHotHeader);
    }

    // The hot item of a button header is painted darker than its neighbours.
    SendMessageW(header, WM_MOUSEMOVE, 0, Point(150, 12));
    // No messages are pumped between the move and this check, so the repaint has to happen while
    // the move is being handled.
    EXPECT_EQ(h.lastPaintedHot, 2);
    Pixels p = Grab(header);
    // Columns 50 and 150 lie at the same offset in items of equal width and text, so a difference
    // between them comes from the hot state.
    EXPECT_LT(Red(p.at(150, 20)) + 20, Red(p.at(50, 20)));
    SendMessageW(header, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(h.hotItem, 0);
    EXPECT_EQ(h.lastPaintedHot, 0);
    p = Grab(header);
    EXPECT_TRUE(Near(p.at(150, 20), p.at(50, 20), 3));

    // Press and release.
    SendMessageW(header, WM_MOUSEMOVE, 0, Point(250, 12));
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, Point(250, 12));
    EXPECT_EQ(h.pressed, 1);
    EXPECT_EQ(h.pressedItem, 3);
    // The key state is 0 because the left button is no longer down when its release is reported.
    SendMessageW(header, WM_LBUTTONUP, 0, Point(250, 12));
    EXPECT_EQ(h.pressed, 0);
    EXPECT_EQ(h.pressedItem, 0);
}

TEST_F(CommonControlTest, HeaderTextStartsAtTheBitmapMarginOrEndsAtTheRightEdge) {
    HWND host = Host();
    HWND header = Child(host, WC_HEADERW, 0, 20, 60, 450, 24);
    // All three items carry the same text and width, so the left one's measured span can serve as
    // the yardstick for the others.
    InsertHeaderItem(header, 0, 150, L"WWW", HDF_LEFT);
    InsertHeaderItem(header, 1, 150, L"WWW", HDF_RIGHT);
    InsertHeaderItem(header, 2, 150, L"WWW", HDF_CENTER);
    Skinned(host);
    const int g = static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
    ASSERT_GT(g, 0);
    const Pixels p = Grab(header);

    // The scan stops short of the item's right edge at 150, to keep the divider out of the span.
    // The same is done for the other two items.
    const auto left = DarkSpan(p, 0, 148);
    EXPECT_GE(left.first, g);
    EXPECT_LE(left.first, g + 3);
    const int width = left.second - left.first;
    EXPECT_GT(width, 10);

    const RECT right = HeaderItemRect(header, 1);
    const auto rightSpan = DarkSpan(p, right.left, right.right - 1);  // the divider is not text
    EXPECT_GE(rightSpan.second, right.right - 5);
    EXPECT_LE(rightSpan.second, right.right - 1);
    // A matching width shows that the right-aligned text is drawn whole, not cut off at either
    // side.
    EXPECT_NEAR(rightSpan.second - rightSpan.first, width, 1);

    const RECT centre = HeaderItemRect(header, 2);
    const auto centreSpan = DarkSpan(p, centre.left, centre.right - 1);
    const int leftGap = centreSpan.first - centre.left, rightGap = centre.right - 1 - centreSpan.second;
    // Centred text sits a little left of the true middle, by way of the margin. With a margin of 6
    // and a right gap of 50, the left gap should be about 47, give or take 5.
    EXPECT_NEAR(leftGap + g / 2, rightGap, 5);
}

TEST_F(CommonControlTest, HeaderIconComesFirstAndItsTextFollows) {
    HWND host = Host();
    HWND header = Child(host, WC_HEADERW, 0, 20, 60, 300, 24);
    HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
    HICON red = SolidIcon(RGB(255, 0, 0));
    // The image list keeps its own copy of the picture, so the icon can be destroyed straight
    // away.
    ImageList_AddIcon(icons, red);
    DestroyIcon(red);
    // The test does not free this list. The skinned header destroys it along with itself, as the
    // ownership test below checks.
    SendMessageW(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(icons));
    HDITEMW item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
    item.cxy = 150;
    item.pszText = const_cast<wchar_t*>(L"WWW");
    item.fmt = HDF_LEFT | HDF_STRING | HDF_IMAGE;
    item.iImage = 0;
    SendMessageW(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // The structure is reused for the second item with a new alignment. Text, width and image stay
    // as they were.
    item.fmt = HDF_RIGHT | HDF_STRING | HDF_IMAGE;
    SendMessageW(header, HDM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));
    Skinned(host);
    const int g = static_cast<int>(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0));
    const Pixels p = Grab(header);

    // Looks along row 12 alone, the middle of the 24 high header, which a centred 16 pixel icon
    // crosses. The ends are inclusive, and -1 means no red was found.
    auto redSpan = [&p](int x0, int x1) {
        int first = -1, last = -1;
        for (int x = x0; x < x1; ++x)
            if (Red(p.at(x, 12)) > 200 && Green(p.at(x, 12)) < 60 && Blue(p.at(x, 12)) < 60) {
                if (first < 0) first = x;
                last = x;
            }
        return std::pair<int, int>{first, last};
    };
    // Left item: icon at the bitmap margin, the text right after it.
    const auto icon = redSpan(0, 148);
    EXPECT_EQ(icon.first, g);
    EXPECT_EQ(icon.second, g + 15);
    // The search starts past the icon's 16 columns, because its pure red would count as dark too.
    // A result of -1, for no text, fails the next check.
    const auto text = DarkSpan(p, g + 16, 148);
    EXPECT_GE(text.first, g + 16);
    EXPECT_LE(text.first, g + 19);
    // Right item: icon and text together end at the item's right edge.
    const auto rightIcon = redSpan(150, 300);
    const auto rightText = DarkSpan(p, rightIcon.second + 1, 299);
    // Fails both when no icon was found, since the span is then -1, and when the icon is stuck at
    // the item's left edge.
    ASSERT_GT(rightIcon.first, 150);
    EXPECT_GE(rightText.first, rightIcon.second + 1);
    EXPECT_GE(rightText.second, 295);
}

TEST_F(CommonControlTest, HeaderDestroysItsImageListButNotAListViewsOne) {
    HWND host = Host();
    HWND header = Child(host, WC_HEADERW, 0, 20, 60, 300, 24);
    InsertHeaderItem(header, 0, 100, L"A", HDF_LEFT);
    HIMAGELIST own = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
    HIMAGELIST shared = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
    // This is a shared system icon, so it is not destroyed here.
    HICON icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    for (HIMAGELIST list : {own, shared})
        for (int i = 0; i < 2; ++i) ImageList_AddIcon(list, icon);
    SendMessageW(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(own));
    // LVS_SHAREIMAGELISTS tells the list view not to destroy its image lists, so the test stays
    // the owner of the shared one.
    HWND list = Child(host, WC_LISTVIEWW, LVS_REPORT | LVS_SHAREIMAGELISTS, 20, 100, 300, 150);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 100;
    col.pszText = const_cast<wchar_t*>(L"Name");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(shared));
    SkinnedWindow& r = Skinned(host);
    EXPECT_EQ(r.headers[FindInControlList(r.headers, header) - 1].imageList, own);
    HWND listHeader = FindWindowExW(list, nullptr, WC_HEADERW, nullptr);
    // The list view's small image list is also what its header ends up with, so two skinned
    // headers hold lists with different owners.
    EXPECT_EQ(r.headers[FindInControlList(r.headers, listHeader) - 1].imageList, shared);

    EXPECT_EQ(ImageList_GetImageCount(own), 2);
    DestroyWindow(header);
    // A count of 0 in place of 2 is how the test sees that the list went away with its header.
    EXPECT_EQ(ImageList_GetImageCount(own), 0);

    // The list view was told to leave its list alone; its header must too.
    DestroyWindow(list);
    EXPECT_EQ(ImageList_GetImageCount(shared), 2);
    // Still alive at this point, and the test is its owner, so it is freed here.
    ImageList_Destroy(shared);
}

// ---------------------------------------------------------------- track bars

TEST_F(CommonControlTest, TrackBarGlassFrameFollowsTheChildStyleOption) {
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        // Set before the host is skinned and painted, so that both the installer and the painter
        // meet this option.
        Skin().childStyleOption = option;
        HWND host = Host();
        HWND track = Child(host, TRACKBAR_CLASSW, TBS_NOTICKS, 40, 60, 200, 30);
        Skinned(host);
        const Pixels p = Grab(track);
        ASSERT_EQ(p.width, 200);
        const uint32_t back = Rgb(kBackColour);
        // Counts samples that differ from the background in a thin band along the edges: five rows
        // of 200 and five columns of 30, 1150 in all, with the corner areas counted twice. The
        // frame must change over 400 of them, and without it not one may change.
        int changed = 0;
        for (int x = 0; x < p.width; ++x)
            for (int y : {0, 1, 2, p.height - 2, p.height - 1}) changed += Near(p.at(x, y), back, 4) ? 0 : 1;
        for (int y = 0; y < p.height; ++y)
            for (int x : {0, 1, 2, p.width - 2, p.width - 1}) changed += Near(p.at(x, y), back, 4) ? 0 : 1;
        // The corners lie outside the rounded frame either way.
        EXPECT_TRUE(Near(p.at(0, 0), back, 4));
        EXPECT_TRUE(Near(p.at(p.width - 1, p.height - 1), back, 4));
        if (option) {
            EXPECT_GT(changed, 400);
            EXPECT_GT(Red(p.at(100, 2)), Red(back) + 30);  // white top of the glass
            EXPECT_LT(Red(p.at(100, 0)), Red(back));       // its dark outline
        } else {
            EXPECT_EQ(changed, 0);
        }
        // Each pass uses a fresh host. Clearing the list leaves nothing for TearDown to destroy
        // twice.
        DestroyWindow(host);
        windows_.clear();
    }
}

TEST_F(CommonControlTest, TrackBarAtItsMaximumShiftsTheSmallThumbAndLengthensTheValueLine) {
    HWND host = Host();
    HWND track = Child(host, TRACKBAR_CLASSW, TBS_NOTICKS, 40, 60, 240, 30);
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SkinnedWindow& r = Skinned(host);

    // Position 60 shows the ordinary drawing and 100 the special case at the end of the range.
    for (int pos : {60, 100}) {
        SCOPED_TRACE(pos);
        SendMessageW(track, TBM_SETPOS, TRUE, pos);
        Repaint(track);
        RECT channel{}, thumb{};
        // Both rectangles come from the control itself, so the expected pixels follow its layout
        // and not fixed numbers.
        SendMessageW(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        const Pixels p = Grab(track);
        // The small thumb: white pixels on the channel's rows; the value line is drawn over its
        // left part, so its right end tells where it lies (4 wide: the last white is 3 in).
        int thumbRight = -1;
        for (int x = 0; x < p.width; ++x)
            for (int y = channel.top - 1; y <= channel.top + 4; ++y)
                if (Red(p.at(x, y)) > 225 && Blue(p.at(x, y)) > 225) thumbRight = x;
        // The value line: accent pixels on the row below the channel's top.
        int lineLeft = -1, lineRight = -1;
        // The accent colour has far too little red to pass the white test above, so thumb and
        // value line can be told apart where they overlap.
        for (int x = 0; x < p.width; ++x)
            if (Accent(p.at(x, channel.top + 1), 60)) {
                if (lineLeft < 0) lineLeft = x;
                lineRight = x;
            }
        // At 60 the thumb's last white pixel lies at thumb.left + 3 and the line ends at
        // thumb.left - 1. At 100 these become thumb.left + 11 and thumb.left + 9.
        const int shift = pos == 100 ? 8 : 0, longer = pos == 100 ? 10 : 0;
        EXPECT_NEAR(thumbRight, thumb.left + shift + 3, 1);
        EXPECT_NEAR(lineLeft, channel.left, 1);
        EXPECT_NEAR(lineRight, thumb.left - 1 + longer, 1);
    }

    // Hot: the big thumb over the channel from the thumb rectangle's start, no shift.
    SendMessageW(track, WM_MOUSEMOVE, 0, Point(20, 15));
    // The pointer is at x 20, far from the thumb at the other end, so the whole bar turns hot and
    // not just its thumb.
    EXPECT_EQ(r.trackBars[0].hot, 1);
    EXPECT_EQ(r.hotKind, kHotTrackBar);
    RECT thumb{};
    SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const Pixels hot = Grab(track);
    // The loop above left the bar at its maximum, so the thumb lies near the right end. That is
    // why the scan of 11 columns is also limited by the width of the bar.
    int whites = 0;
    for (int y = 0; y < hot.height; ++y)
        for (int x = thumb.left; x < thumb.left + 11 && x < hot.width; ++x)
            whites += Red(hot.at(x, y)) > 225 && Blue(hot.at(x, y)) > 225 ? 1 : 0;
    EXPECT_GT(whites, 12);
    SendMessageW(track, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(r.trackBars[0].hot, 0);
    EXPECT_EQ(r.previousHotChild, 0);
}

TEST_F(CommonControlTest, VerticalTrackBarDrawsItsValueLineDownTheBar) {
    HWND host = Host();
    HWND track = Child(host, TRACKBAR_CLASSW, TBS_VERT | TBS_NOTICKS, 60, 50, 30, 200);
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(track, TBM_SETPOS, TRUE, 50);
    Skinned(host);
    RECT thumb{};
    SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const Pixels p = Grab(track);
    // The start values are reversed, so the first accent pixel sets all four sides. If there is
    // none, right stays -1 and the assertion below stops the test.
    int left = p.width, right = -1, top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Accent(p.at(x, y), 60)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    // The difference of inclusive ends is at most 2, so the line is no more than three pixels
    // wide.
    EXPECT_LE(right - left, 2);
    EXPECT_LT(top, 15);
    EXPECT_NEAR(bottom, thumb.top - 1, 1);
    // The dark channel runs on below the thumb, under the line's column.
    const int y = p.height - 20;
    // At 20 pixels from the bottom the row is well below a thumb at half range. The line's own
    // column must be darker there than the column 3 pixels to its left.
    EXPECT_LT(Red(p.at(left, y)) + 20, Red(p.at(left - 3, y)));
}

TEST_F(CommonControlTest, PaintsLeaveNoGdiObjectsBehind) {
    HWND host = Host();
    HWND track = Child(host, TRACKBAR_CLASSW, TBS_ENABLESELRANGE, 20, 40, 200, 30);
    HWND progress = Child(host, PROGRESS_CLASSW, 0, 20, 80, 200, 20);
    HWND upDown = Child(host, UPDOWN_CLASSW, 0, 240, 40, 20, 40);
    HWND header = Child(host, WC_HEADERW, HDS_BUTTONS, 20, 120, 300, 24);
    InsertHeaderItem(header, 0, 100, L"One", HDF_LEFT);
    InsertHeaderItem(header, 1, 100, L"Two", HDF_RIGHT);
    SendMessageW(progress, PBM_SETPOS, 40, 0);
    Skinned(host);
    // Counted after the first full paint, so objects that are made once and kept are not taken for
    // leaks.
    const unsigned before = GdiObjectCount();
    // Each round enters and leaves the controls and then repaints all of them, so it ends in the
    // state it began in. An object lost per paint would add up over five rounds and break the
    // exact comparison.
    for (int i = 0; i < 5; ++i) {
        SendMessageW(track, WM_MOUSEMOVE, 0, Point(10, 10));
        SendMessageW(track, WM_MOUSELEAVE, 0, 0);
        SendMessageW(upDown, WM_MOUSEMOVE, 0, Point(10, 30));
        SendMessageW(upDown, WM_MOUSELEAVE, 0, 0);
        SendMessageW(header, WM_MOUSEMOVE, 0, Point(50, 10));
        SendMessageW(header, WM_MOUSELEAVE, 0, 0);
        Repaint(host);
    }
    EXPECT_EQ(GdiObjectCount(), before);
}

// ---------------------------------------------------------------- all together

TEST_F(CommonControlTest, ScreenshotOfEveryKind) {
    HWND host = Host(520, 360);
    HWND track = Child(host, TRACKBAR_CLASSW, TBS_BOTH | TBS_ENABLESELRANGE, 20, 40, 220, 36);
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(track, TBM_SETSEL, TRUE, MAKELPARAM(20, 60));
    SendMessageW(track, TBM_SETPOS, TRUE, 40);
    HWND vtrack = Child(host, TRACKBAR_CLASSW, TBS_VERT, 260, 40, 36, 140);
    // No range is set for this bar or for the progress bars, so their positions count within the
    // default of 0 to 100.
    SendMessageW(vtrack, TBM_SETPOS, TRUE, 30);
    HWND progress = Child(host, PROGRESS_CLASSW, 0, 20, 90, 220, 20);
    SendMessageW(progress, PBM_SETPOS, 65, 0);
    HWND vprogress = Child(host, PROGRESS_CLASSW, PBS_VERTICAL, 310, 40, 20, 140);
    SendMessageW(vprogress, PBM_SETPOS, 40, 0);
    HWND upDown = Child(host, UPDOWN_CLASSW, 0, 350, 40, 20, 40);
    HWND sideways = Child(host, UPDOWN_CLASSW, UDS_HORZ, 390, 40, 40, 20);
    HWND header = Child(host, WC_HEADERW, HDS_BUTTONS, 20, 130, 220, 24);
    InsertHeaderItem(header, 0, 70, L"Left", HDF_LEFT);
    InsertHeaderItem(header, 1, 70, L"Centre", HDF_CENTER);
    InsertHeaderItem(header, 2, 80, L"Right", HDF_RIGHT);
    HWND list = Child(host, WC_LISTVIEWW, LVS_REPORT, 20, 200, 480, 140);
    const wchar_t* names[] = {L"Channel", L"Programme", L"Time"};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 120;
        col.pszText = const_cast<wchar_t*>(names[i]);
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    SkinnedWindow& r = Skinned(host);
    SendMessageW(upDown, WM_MOUSEMOVE, 0, Point(10, 30));
    // The items are 70, 70 and 80 wide, so x 100 is 30 into the second one and clear of its
    // dividers.
    SendMessageW(header, WM_MOUSEMOVE, 0, Point(100, 12));
    EXPECT_EQ(r.headers.size(), 2u);

    const std::string path = SaveScreenshot(host, "common_controls.png");
    // Just the existence of the file is checked. The picture itself is not compared with anything.
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    // The list view's header is skinned over its whole width: the last item reaches the end.
    HWND listHeader = FindWindowExW(list, nullptr, WC_HEADERW, nullptr);
    const Pixels hp = Grab(listHeader);
    // Makes sure that the sample below lies past the columns: they take up 3 x 120 = 360 pixels,
    // and 20 from the right end of a header over 400 wide is beyond 380.
    ASSERT_GT(hp.width, 400);
    // A low strength of 20 is enough here, as it asks for blue more than 20 and green more than 15
    // above red, so a light tint of the accent passes.
    EXPECT_TRUE(Accent(hp.at(hp.width - 20, hp.height - 3), 20));
    (void)sideways;
    (void)vtrack;
    (void)vprogress;
    (void)progress;
}

}  // namespace
}  // namespace jc::test
