// Panels, group-box panels and colour panels inside skinned windows under Wine, and the sources
// of the skin pixels behind children (skinned window, panels and their veils, hosts with their
// own surfaces), read back as real pixels.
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
#include "win/Gbk.h"

namespace jc::test {
namespace {

constexpr uint32_t kBase = kControlTestBase;

// Blends a Windows colour onto an 0x00RRGGBB pixel at alpha/255 and returns 0x00RRGGBB; adding 127
// before the division rounds to nearest. Blue 0xFF0000 at 128 over 0x00FF00 gives green (255 * 127
// + 127) / 255 = 127 and blue (255 * 128 + 127) / 255 = 128, so 0x007F80.
uint32_t Over(uint32_t under, uint32_t colour, int alpha) {
    const uint32_t c = Rgb(colour);
    auto mix = [&](int shift) {
        const int u = (under >> shift) & 0xFF, v = (c >> shift) & 0xFF;
        return static_cast<uint32_t>((v * alpha + u * (255 - alpha) + 127) / 255) << shift;
    };
    return mix(16) | mix(8) | mix(0);
}

// On i686 a lambda does not convert to a WINAPI callback.
BOOL CALLBACK GiveFont(HWND child, LPARAM font) {
    // The control does not take ownership of the font, so the caller must keep it alive as long as
    // the control uses it.
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    // TRUE keeps EnumChildWindows going; FALSE would stop after the first control.
    return TRUE;
}

// Picks out caption ink. The frame line does not count on a light skin: black at alpha 40 leaves
// 215/255 of the pixel, so a channel of 160 still reads 135.
bool Dark(uint32_t c) { return Red(c) < 90 && Green(c) < 90 && Blue(c) < 90; }

// A 32-bit memory surface of the given size, filled with one Windows colour.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ saved = nullptr;
    Surface(int w, int h, COLORREF fill) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        // The negative height makes the bitmap top-down.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        saved = SelectObject(dc, bitmap);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Surface() {
        // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back
        // first.
        SelectObject(dc, saved);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // GetPixel returns a Windows colour; Rgb swaps red and blue so that results compare with the
    // other helpers.
    uint32_t at(int x, int y) const { return Rgb(GetPixel(dc, x, y)); }
};

// The pixel (x, y) of a child-background surface, released afterwards; 0xFFFFFFFF when none.
uint32_t BackgroundPixel(HWND w, const RECT& q, int x, int y) {
    // The callers here pass rectangles starting at (0, 0), so x and y are also client coordinates
    // of the window.
    HDC s = ChildBackground(w, q);
    // Rgb clears the top byte, so no real pixel can equal this value.
    if (!s) return 0xFFFFFFFFu;
    const uint32_t c = Rgb(GetPixel(s, x, y));
    ReleaseChildBackground(s);
    return c;
}

class PanelSkinTest : public ControlSkinFixture {
protected:
    HWND Top(int w = 460, int h = 320) { return ControlSkinFixture::Top(w, h); }
    static void Repaint(HWND w) {
        // UpdateWindow sends WM_PAINT at once, but only if something is invalid, hence the
        // invalidation first. The pump then handles whatever the paint posted.
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        Pump(30);
    }
};

// ---------------------------------------------------------------- panels

TEST_F(PanelSkinTest, PanelWithAVeilSkinsItsChildrenAndVeilsWhatLiesBehindThem) {
    HWND plain = Top(200, 150);
    HWND lonePanel = Child(plain, L"STATIC", 0, 10, 10, 100, 80);
    // The top-level window is not skinned here, so the call must leave the panel untouched.
    g_skin->SkinPanel(lonePanel, 1, 0x0000FF, 128);
    EXPECT_EQ(GetPropW(lonePanel, L"Hw_FuID"), nullptr);

    HWND top = Top();
    HWND panel = Child(top, L"STATIC", 0, 20, 40, 240, 160);
    HWND inner = Child(panel, L"STATIC", 0, 10, 30, 60, 20);
    HWND edit = Child(panel, L"Edit", 0, 100, 30, 100, 24, L"", WS_EX_CLIENTEDGE);
    HWND bare = Child(top, L"STATIC", 0, 300, 40, 120, 100);
    SkinnedWindow& r = Skinned(top);
    const int n = FindSkinnedWindow(top);
    // Taken before SkinPanel, so that the checks below can tell the control's original procedure
    // from PanelProc.
    const LONG_PTR own = GetWindowLongPtrW(panel, GWLP_WNDPROC);
    g_skin->SkinPanel(panel, 1, 0x0000FF, 128);
    g_skin->SkinPanel(panel, 1, 0x00FF00, 60);  // already a panel: nothing changes
    // Record numbers count from 1 and 0 means not found, so panel number 1 is panels[0].
    ASSERT_EQ(FindPanel(n, panel), 1);
    ASSERT_EQ(r.panels.size(), 1u);
    // Colour and alpha must be those of the first call, not the 0x00FF00 and 60 of the second.
    EXPECT_EQ(r.panels[0].veilColour, 0x0000FFu);
    EXPECT_EQ(r.panels[0].veilAlpha, 128);
    EXPECT_EQ(r.panels[0].groupBox, 0);
    EXPECT_EQ(GetWindowLongPtrW(panel, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PanelProc));
    EXPECT_EQ(GetPropW(panel, L"Hw_hProc"), reinterpret_cast<HANDLE>(own));
    EXPECT_EQ(ControlListNumber(panel), 1);
    EXPECT_EQ(ControlRecordNumber(panel), n);
    // The parent is the skinned window itself, so no host is noted; a panel inside a host has the
    // host's handle here.
    EXPECT_EQ(GetPropW(panel, L"Mb_zpf"), nullptr);
    // Registered again directly (as an animator attaching twice does): one record, one level of
    // subclassing, and the panel still answers.
    EXPECT_EQ(RegisterPanel(n, panel, 1, 0, 255, 0), 1);
    EXPECT_EQ(r.panels.size(), 1u);
    // Still the original procedure. Had the second registration saved PanelProc here, PanelProc
    // would be its own predecessor.
    EXPECT_EQ(GetPropW(panel, L"Hw_hProc"), reinterpret_cast<HANDLE>(own));
    SendMessageW(panel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"still answers"));
    // The panel's own children are skinned like the window's.
    EXPECT_EQ(ControlRecordNumber(edit), n);
    EXPECT_EQ(r.editBoxes[0].window, edit);

    // Behind a child of the panel: the window's skin under the panel's veil.
    const uint32_t veiled = Over(SkinUnder(top, inner, 5, 5), 0x0000FF, 128);
    EXPECT_TRUE(Near(BackgroundPixel(inner, RECT{0, 0, 60, 20}, 5, 5), veiled, 3))
        << std::hex << BackgroundPixel(inner, RECT{0, 0, 60, 20}, 5, 5);
    // A child of the window itself: the plain skin.
    EXPECT_TRUE(Near(BackgroundPixel(bare, RECT{0, 0, 20, 20}, 5, 5), SkinUnder(top, bare, 5, 5), 1));

    // The panel paints its veiled face and its rounded frame.
    Repaint(panel);
    Pixels face = Grab(panel);
    // (120, 120) lies below both children, so it shows the bare face.
    EXPECT_TRUE(Near(face.at(120, 120), Over(SkinUnder(top, panel, 120, 120), 0x0000FF, 128), 3))
        << std::hex << face.at(120, 120);
    // Halfway down the left edge, clear of the rounded corners. The blends nest in paint order:
    // skin, veil, then the frame as black at alpha 40.
    EXPECT_TRUE(Near(face.at(0, 80), Over(Over(SkinUnder(top, panel, 0, 80), 0x0000FF, 128), 0, 40), 3))
        << std::hex << face.at(0, 80);

    // Opacity: the veil becomes solid.
    g_skin->SetPanelOpacity(panel, 255);
    EXPECT_EQ(r.panels[0].veilAlpha, 255);
    // At alpha 255 nothing of the skin remains, so the comparison can be exact: Windows red
    // 0x0000FF reads as 0xFF0000.
    EXPECT_EQ(BackgroundPixel(inner, RECT{0, 0, 60, 20}, 5, 5), 0xFF0000u);
    // No invalidation precedes this, so the new colour appears only if SetPanelOpacity has
    // invalidated the panel itself.
    UpdateWindow(panel);
    Pump(30);
    EXPECT_EQ(Grab(panel).at(120, 120), 0xFF0000u);

    // A panel without a veil keeps its alpha.
    g_skin->SkinPanel(bare, 1, 0, 255);
    // The veil colour is 0 here, and the alpha given at registration must survive the call.
    g_skin->SetPanelOpacity(bare, 90);
    EXPECT_EQ(r.panels[1].veilAlpha, 255);
}

TEST_F(PanelSkinTest, GroupBoxCaptionFollowsItsAlignmentBits) {
    const std::wstring caption = L"分组框";
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so a test of a single bit would mistake centre
    // for a side. The last case has neither bit and must behave like right.
    struct Case {
        const char* name;
        DWORD align;
        int where;  // 0 left, 1 centre, 2 right
    } cases[] = {
        {"left", BS_LEFT, 0},
        {"centre", BS_CENTER, 1},
        {"right", BS_RIGHT, 2},
        {"no alignment bits (right)", 0, 2},
    };
    for (const Case& c : cases) {
        // A new window for each case, so the group box is always the first and only panel of its
        // record.
        HWND top = Top();
        HWND group = Child(top, L"Button", BS_GROUPBOX | c.align, 20, 40, 260, 120, caption.c_str());
        SkinnedWindow& r = Skinned(top);
        g_skin->SkinPanel(group);
        ASSERT_EQ(r.panels.size(), 1u) << c.name;
        const PanelSkin& p = r.panels[0];
        EXPECT_EQ(p.groupBox, 1) << c.name;
        EXPECT_GT(p.fontSize, 0) << c.name;
        Repaint(group);
        const Pixels px = Grab(group);
        // Measured with the font stored in the record, so the expected position follows the font
        // the caption is drawn with.
        const int m = MeasureTextWidth(Gbk(caption), p.fontName, static_cast<float>(p.fontSize), p.fontStyle);
        ASSERT_GT(m, 10) << c.name;
        // Start values that any dark pixel replaces; right stays -1 when no ink is found, which
        // the assertion after the loop reports.
        int left = px.width, right = -1;
        // Scans only the caption band: rows 1 to 15 for a font size of 12.
        for (int y = 1; y < 1 + p.fontSize + 3; ++y)
            for (int x = 0; x < px.width; ++x)
                if (Dark(px.at(x, y))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << c.name << ": no caption drawn";
        const int w = px.width;
        // Left edge of the caption, with a margin of 10 at the sides. For w = 260 and m = 36 it is
        // 10, 112 or 214.
        const int x0 = c.where == 0 ? 10 : c.where == 1 ? (w - m) / 2 : w - m - 10;
        // Compares the middle of the ink with the middle of the measured box; 4 pixels allow for
        // the blank space around the glyphs.
        EXPECT_NEAR((left + right) / 2, x0 + m / 2, 4) << c.name;
        EXPECT_GE(left, x0) << c.name;
        EXPECT_LE(right, x0 + m) << c.name;
        // The frame's top line runs at y = 5 beside the caption but not through it.
        const int beside = c.where == 2 ? 30 : w - 30;
        EXPECT_TRUE(Near(px.at(beside, 5), Over(SkinUnder(top, group, beside, 5), 0, 40), 3))
            << c.name << std::hex << " " << px.at(beside, 5);
        // One pixel into the caption's span the plain skin must show, so the line is interrupted
        // there rather than painted over.
        EXPECT_TRUE(Near(px.at(x0 + 1, 5), SkinUnder(top, group, x0 + 1, 5), 2))
            << c.name << std::hex << " " << px.at(x0 + 1, 5);
    }
}

TEST_F(PanelSkinTest, GroupBoxVeilStartsBelowTheCaptionLine) {
    HWND top = Top();
    HWND group = Child(top, L"Button", BS_GROUPBOX, 20, 40, 200, 100, L"组");
    Skinned(top);
    g_skin->SkinPanel(group, 1, 0x0000FF, 255);
    // The panel's own background: the rounded veil from y = 5 down.
    EXPECT_TRUE(Near(BackgroundPixel(group, RECT{0, 0, 200, 100}, 100, 2), SkinUnder(top, group, 100, 2), 1));
    EXPECT_EQ(BackgroundPixel(group, RECT{0, 0, 200, 100}, 100, 20), 0xFF0000u);
    // Painting the skin under a rectangle: the veil starts 4 pixels below its top.
    Surface s(100, 40, RGB(255, 255, 255));
    // The right and bottom edges are exclusive, so row 29 is the last one painted.
    PaintChildBackground(group, s.dc, RECT{10, 0, 90, 30});
    // Rows 3 and 4 are the two sides of the boundary, so a shift of one pixel either way fails.
    for (int y : {0, 3}) EXPECT_TRUE(Near(s.at(50, y), SkinUnder(top, group, 50, y), 1)) << y;
    for (int y : {4, 29}) EXPECT_EQ(s.at(50, y), 0xFF0000u) << y;
    EXPECT_EQ(s.at(5, 10), 0xFFFFFFu);  // outside the rectangle nothing is painted
    EXPECT_EQ(s.at(50, 35), 0xFFFFFFu);
}

// ---------------------------------------------------------------- hosts

TEST_F(PanelSkinTest, ChildrenOfAHostTakeTheHostsSurfaceAndThePanelVeilsOnIt) {
    HWND top = Top();
    HWND host = Child(top, L"STATIC", 0, 20, 40, 240, 160);
    HWND direct = Child(host, L"STATIC", 0, 10, 10, 40, 20);
    HWND panel = Child(host, L"STATIC", 0, 80, 20, 140, 100);
    HWND inner = Child(panel, L"STATIC", 0, 10, 10, 40, 20);
    Skinned(top);
    // Has the size of the host's client area and a colour the window's skin does not have, so the
    // source of a pixel is plain.
    Surface surface(240, 160, RGB(0, 255, 0));
    SetPropW(host, L"Wxk_Zpf", reinterpret_cast<HANDLE>(1));
    // The property holds only the DC handle; the surface must outlive every background request
    // made through it.
    SetPropW(host, L"Wxk_Cj", surface.dc);
    g_skin->SkinPanel(panel, 1, 0xFF0000, 128);
    // The panel remembers the host it stands on.
    EXPECT_EQ(GetPropW(panel, L"Mb_zpf"), host);

    const uint32_t green = 0x00FF00, veiledGreen = Over(green, 0xFF0000, 128);
    struct Case {
        const char* name;
        HWND window;
        uint32_t expected;  // 0xFFFFFFFF: the skinned window's pixel
    } cases[] = {
        {"child of the host", direct, green},
        {"panel on the host, its own veil", panel, veiledGreen},
        {"child of that panel, the panel's veil", inner, veiledGreen},
        {"the host itself: the window's skin", host, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        // The marker is replaced by the live skin pixel at the same point of that window. Near
        // ignores the top byte, so a missing surface reads as white and cannot pass for either
        // green.
        const uint32_t expected = c.expected == 0xFFFFFFFFu ? SkinUnder(top, c.window, 4, 4) : c.expected;
        EXPECT_TRUE(Near(BackgroundPixel(c.window, RECT{0, 0, 20, 12}, 4, 4), expected, 3))
            << c.name << std::hex << " " << BackgroundPixel(c.window, RECT{0, 0, 20, 12}, 4, 4);
    }
    // The surface is destroyed when the test body ends, while the host window still exists;
    // without this the host would keep a dead DC.
    RemovePropW(host, L"Wxk_Cj");
}

// ---------------------------------------------------------------- colour panels

TEST_F(PanelSkinTest, ColourPanelShowsTheSkinWhereItPaintsItsKeyColour) {
    HWND top = Top();
    HWND keyed = Child(top, L"STATIC", 0, 20, 40, 140, 60, L"文字");
    // The same static without a colour panel: it shows what the control draws by itself and is the
    // yardstick for the pixel comparison.
    HWND reference = Child(top, L"STATIC", 0, 200, 40, 140, 60, L"文字");
    HWND container = Child(top, L"STATIC", 0, 20, 140, 160, 100);
    HWND inside = Child(container, L"Edit", 0, 10, 10, 100, 24, L"", WS_EX_CLIENTEDGE);
    SkinnedWindow& r = Skinned(top);
    const int n = FindSkinnedWindow(top);
    const LONG_PTR own = GetWindowLongPtrW(keyed, GWLP_WNDPROC);
    g_skin->SkinColourPanel(keyed);
    g_skin->SkinColourPanel(keyed);  // once only
    ASSERT_EQ(r.colourPanels.size(), 1u);
    EXPECT_EQ(r.colourPanels[0].window, keyed);
    // Called without a colour, so the key colour is the skin's default.
    EXPECT_EQ(r.colourPanels[0].colour, Skin().defaultBackColour);
    EXPECT_EQ(GetWindowLongPtrW(keyed, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ColourPanelProc));
    EXPECT_EQ(GetPropW(keyed, L"Kj_hProc"), reinterpret_cast<HANDLE>(own));
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(keyed, L"Kj_FuID")), n);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(keyed, L"Kj_lbID")), 1);
    EXPECT_EQ(FindPanel(n, keyed), 0);  // no children: not a panel

    Repaint(keyed);
    Repaint(reference);
    const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
    // If the button face resembled the base colour, unreplaced face pixels could pass as skin.
    ASSERT_FALSE(Near(face, Rgb(kBase), 10));
    // Confirms at a point away from the text that the static really fills its back with the face
    // colour.
    EXPECT_TRUE(Near(Grab(reference).at(120, 50), face, 1));
    // Pixel for pixel: the text the static drew stays, its back colour shows the skin.
    const Pixels shown = Grab(keyed), plain = Grab(reference);
    const Pixels back = GrabBackBuffer(top);
    RECT at{};
    GetWindowRect(keyed, &at);
    // Maps both corners of the rectangle, read as two points, into the top window's client area.
    // With the panel at (20, 40), its pixel (5, 5) is compared with back buffer pixel (25, 45).
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&at), 2);
    int text = 0, skin = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            // Whatever is not exactly the face colour counts as text, including smoothed glyph
            // edges, and must come through unchanged.
            if (plain.at(x, y) != face) {
                ++text;
                EXPECT_EQ(shown.at(x, y), plain.at(x, y)) << x << "," << y;
            } else if (Near(shown.at(x, y), back.at(at.left + x, at.top + y), 2)) {
                ++skin;
            }
        }
    // Without this the test could pass with no text drawn at all.
    EXPECT_GT(text, 0);
    // A face pixel that did not turn into skin is in neither count, so the sum would fall short of
    // 140 * 60 = 8400.
    EXPECT_EQ(text + skin, shown.width * shown.height);

    // A colour panel with children is a panel too, keeping its own painting.
    g_skin->SkinColourPanel(container, 0x123456, 0x0000FF, 100);
    const int p = FindPanel(n, container);
    ASSERT_GE(p, 1);
    // Style 0 here, against the 1 passed to SkinPanel elsewhere, goes with the control keeping its
    // own painting.
    EXPECT_EQ(r.panels[p - 1].style, 0);
    EXPECT_EQ(r.panels[p - 1].veilColour, 0x0000FFu);
    EXPECT_EQ(r.panels[p - 1].veilAlpha, 100);
    EXPECT_EQ(GetWindowLongPtrW(container, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PanelProc));
    // The panel hook sits on top of the colour panel hook: messages meet PanelProc first, and its
    // saved predecessor is ColourPanelProc, not the static's own procedure.
    EXPECT_EQ(GetPropW(container, L"Hw_hProc"), reinterpret_cast<HANDLE>(&ColourPanelProc));
    EXPECT_EQ(ControlRecordNumber(inside), n);
}

// ---------------------------------------------------------------- the whole picture

TEST_F(PanelSkinTest, ScreenshotOfSkinnedControlsShowsNoMagenta) {
    HWND top = Top(520, 340);
    Child(top, L"Edit", 0, 20, 40, 160, 24, L"单行编辑框", WS_EX_CLIENTEDGE);
    Child(top, L"Edit", ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 20, 76, 160, 90,
          L"多行\r\n编辑框\r\nthree\r\nfour\r\nfive\r\nsix", WS_EX_CLIENTEDGE);
    HWND dropList = Child(top, L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL, 200, 40, 140, 200);
    HWND dropDown = Child(top, L"ComboBox", CBS_DROPDOWN | WS_VSCROLL, 360, 40, 140, 200);
    for (HWND c : {dropList, dropDown}) {
        for (const wchar_t* item : {L"电视直播", L"电影", L"综艺"})
            SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendMessageW(c, CB_SETCURSEL, 0, 0);
    }
    HWND list = Child(top, L"ListBox", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 200, 80, 140, 86);
    for (const wchar_t* item : {L"第一项", L"第二项", L"第三项", L"第四项", L"第五项", L"第六项"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    HWND panel = Child(top, L"STATIC", 0, 20, 180, 220, 140);
    Child(panel, L"Edit", 0, 12, 14, 150, 24, L"面板里的编辑框", WS_EX_CLIENTEDGE);
    HWND group = Child(top, L"Button", BS_GROUPBOX | BS_CENTER, 260, 180, 240, 140, L"分组框");
    Child(group, L"Edit", 0, 14, 30, 150, 24, L"分组里的", WS_EX_CLIENTEDGE);
    // The controls get a font with Chinese characters, as the program's forms give them.
    LOGFONTW lf{};
    // A negative height asks for a character height of 12 pixels, the size expected in the record
    // below.
    lf.lfHeight = -12;
    lf.lfCharSet = DEFAULT_CHARSET;
    wcscpy(lf.lfFaceName, L"WenQuanYi Micro Hei");
    HFONT font = CreateFontIndirectW(&lf);
    // EnumChildWindows also visits the edits nested in the panel and the group box. This runs
    // before skinning, so the font is in place when the records are made.
    EnumChildWindows(top, &GiveFont, reinterpret_cast<LPARAM>(font));
    SkinnedWindow& r = Skinned(top);
    g_skin->SkinPanel(panel, 1, 0xFFFFFF, 110);
    g_skin->SkinPanel(group);
    // The group box's caption font is the one it was given.
    const PanelSkin& g = r.panels[static_cast<size_t>(FindPanel(FindSkinnedWindow(top), group)) - 1];
    EXPECT_EQ(g.fontName, "WenQuanYi Micro Hei");
    EXPECT_EQ(g.fontSize, 12);
    // One edit hot, the list focused.
    SetFocus(list);
    // RDW_FRAME includes borders and scroll bars, and RDW_UPDATENOW paints before the call
    // returns.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(50);
    // Sent directly, so the result does not depend on where the real pointer is.
    SendMessageW(FindWindowExW(top, nullptr, L"Edit", nullptr), WM_MOUSEMOVE, 0, MAKELPARAM(4, 4));
    Pump(30);
    const Pixels shot = Grab(top);
    int magenta = 0;
    for (uint32_t c : shot.px)
        if (c == 0xFF00FF) ++magenta;
    // Only exact 0xFF00FF counts; the value reads the same in both byte orders.
    EXPECT_EQ(magenta, 0);
    const std::string path = SaveScreenshot(top, "edits.png");
    EXPECT_NE(GetFileAttributesW(Wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
    // The windows go before the font they use, and the fixture's list is emptied so that it holds
    // no destroyed handles.
    DestroyWindow(top);
    windows_.clear();
    DeleteObject(font);
}

}  // namespace
}  // namespace jc::test
