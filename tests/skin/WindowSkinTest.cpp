// The window skin on real windows under Wine: records and options, the rendered pixels, the
// caption buttons, the status bar and the frame procedure's behaviour.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "SkinTestSupport.h"
#include "assets/Embedded.h"
#include "base/DpiScale.h"
#include "gdip/GdipBitmap.h"
#include "skin/MemoryTrimmer.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/WindowSkin.h"
#include "support/GdiCounts.h"
#include "support/RecordingSeam.h"
#include "win/Gbk.h"

namespace jc::test {
namespace {

struct PaintCall {
    int n, button;
    bool pressed;
    int alpha;
};
std::vector<PaintCall> g_paints;
void RecordPaint(int n, int button, bool pressed, int alpha) { g_paints.push_back({n, button, pressed, alpha}); }

class SkinTest : public testing::Test {
protected:
    void SetUp() override {
        Skin().firstLayoutPending = 0;
        // A plain colour background unless a test sets a picture.
        BackgroundOptions b;
        b.backgroundColour = 0x664422;  // RGB 22 44 66
        g_skin->SetBackground(b);
        Seen().clear();
        g_paints.clear();
    }
    void TearDown() override {
        WindowSkin::SetPaintTrace(nullptr);
        WindowSkin::SetFrameAllocator(nullptr);
        for (HWND w : windows_) DestroyWindow(w);
        Pump();
    }
    HWND Window(int w, int h, DWORD style = WS_MINIMIZEBOX | WS_MAXIMIZEBOX, bool show = true,
                const wchar_t* title = L"skin test") {
        HWND win = MakeWindow(w, h, style, show, title);
        windows_.push_back(win);
        return win;
    }
    // Skins a window and shows its first render.
    SkinnedWindow& Skinned(HWND w, const ApplyOptions& o = {}) {
        g_skin->Apply(w, o);
        SkinnedWindow* r = RecordOf(w);
        g_skin->Render(FindSkinnedWindow(w), nullptr, true);
        Pump();
        return *r;
    }
    std::vector<HWND> windows_;
};

uint32_t Base() { return Rgb(0x664422); }

// ---------------------------------------------------------------- records and options

TEST_F(SkinTest, ApplyBuildsTheRecordOnceWithItsButtons) {
    HWND both = Window(800, 300);
    ApplyOptions o;
    o.captionHeight = 10;
    g_skin->Apply(both, o);
    g_skin->Apply(both, o);  // a second Apply leaves the one record
    ASSERT_EQ(Skin().skinnedWindows.size(), 1u);
    SkinnedWindow* r = RecordOf(both);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->captionHeight, 25);
    ASSERT_EQ(r->captionButtons.size(), 3u);
    EXPECT_EQ(r->captionButtons[0].kind, kKindMinimize);
    EXPECT_EQ(r->captionButtons[1].kind, kKindMaximize);
    EXPECT_FALSE(r->captionButtons[1].secondImage.empty());
    EXPECT_EQ(r->captionButtons[2].kind, kKindClose);
    EXPECT_EQ(r->captionButtons[2].drawWidth, 38);
    EXPECT_EQ(r->buttonsWidth, 95);
    EXPECT_TRUE(GetWindowLongPtrW(both, GWL_STYLE) & WS_SYSMENU);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(both, L"Hw_lbID")), 1);
    EXPECT_NE(GetPropW(both, L"Hw_hProc"), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(both, GWLP_WNDPROC), static_cast<LONG_PTR>(g_skin->WindowProcThunk().Address()));
    EXPECT_NE(r->toolTips.WindowHandle(), nullptr);
    EXPECT_EQ(r->needsRender, 1);
    EXPECT_EQ(r->minTrackWidth, 200);
    EXPECT_EQ(r->maxTrackWidth, GetSystemMetrics(SM_CXSCREEN));

    HWND closeOnly = Window(300, 200, 0);
    g_skin->Apply(closeOnly);
    SkinnedWindow* c = RecordOf(closeOnly);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->captionButtons.size(), 1u);
    EXPECT_EQ(c->buttonsWidth, 41);
    EXPECT_EQ(FindSkinnedWindow(closeOnly), 2);
}

TEST_F(SkinTest, CaptionButtonGeometryAndAddedButton) {
    HWND w = Window(800, 300);
    SkinnedWindow& r = Skinned(w);
    EXPECT_EQ(r.buttonsLeft, 706);
    const float xs[] = {708, 735, 762}, widths[] = {26, 26, 40};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.captionButtons[i].hit.x, xs[i]);
        EXPECT_EQ(r.captionButtons[i].hit.width, widths[i]);
    }
    const RECT rect = g_skin->GetCaptionButtonsRect(w);
    EXPECT_EQ(rect.left, 706);
    EXPECT_EQ(rect.right, 801);
    EXPECT_EQ(rect.bottom, 22);
    const int n = FindSkinnedWindow(w);
    EXPECT_EQ(g_skin->HitTestCaptionButtons(n, 708, 10), 0);
    EXPECT_EQ(g_skin->HitTestCaptionButtons(n, 709, 10), 1);
    EXPECT_EQ(g_skin->HitTestCaptionButtons(n, 780, 10), 3);
    EXPECT_EQ(g_skin->HitTestCaptionButtons(n, 780, 23), 0);
    EXPECT_EQ(g_skin->FindMaximizeButton(n), 2);

    EXPECT_TRUE(g_skin->AddCaptionButton(w, r.captionButtons[0].image, "自定义", 0));
    EXPECT_EQ(r.captionButtons.size(), 4u);
    EXPECT_EQ(r.captionButtons[0].kind, kKindCustom);
    EXPECT_EQ(r.buttonsWidth, 122);
    EXPECT_EQ(r.buttonsLeft, 706 - 27);
    EXPECT_EQ(r.captionButtons[1].hit.x, 708);  // the old buttons keep their places
    EXPECT_EQ(r.captionButtons[3].hit.x, 762);
    EXPECT_EQ(g_skin->FindMaximizeButton(n), 3);
    EXPECT_FALSE(g_skin->AddCaptionButton(nullptr, {}, "", 0));
}

TEST_F(SkinTest, RemovalRenumbersWindowsAndTheirChildren) {
    HWND a = Window(300, 200), b = Window(300, 200), c = Window(300, 200);
    for (HWND w : {a, b, c}) g_skin->Apply(w);
    HWND child = CreateWindowExW(0, L"BUTTON", L"x", WS_CHILD | WS_VISIBLE, 10, 40, 60, 20, c, nullptr, nullptr, nullptr);
    HWND panel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 70, 60, 20, c, nullptr, nullptr, nullptr);
    PushButtonSkin entry;
    entry.window = child;
    AddToControlList(RecordOf(c)->pushButtons, entry);
    AddToControlList(RecordOf(c)->colourPanels, ColourPanelSkin{panel, nullptr, 0});
    SetPropW(child, L"Hw_FuID", reinterpret_cast<HANDLE>(3));
    SetPropW(panel, L"Kj_FuID", reinterpret_cast<HANDLE>(3));
    g_skin->Render(FindSkinnedWindow(b), nullptr, true);
    ASSERT_TRUE(RecordOf(b)->backBuffer);

    SkinnedWindow* rb = RecordOf(b);
    const std::vector<HGDIOBJ> owned = {rb->backBuffer.Dc(), rb->backBuffer.Bitmap(), rb->captionStrip.Dc(),
                                        rb->captionStrip.Bitmap(), rb->layer.Dc(), rb->layer.Bitmap()};
    for (HGDIOBJ h : owned) ASSERT_NE(GetObjectType(h), 0u);
    DestroyWindow(b);
    Pump();
    EXPECT_EQ(Skin().skinnedWindows.size(), 2u);
    EXPECT_EQ(FindSkinnedWindow(b), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(a, L"Hw_lbID")), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(c, L"Hw_lbID")), 2);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(child, L"Hw_FuID")), 2);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(panel, L"Kj_FuID")), 2);
    EXPECT_EQ(RecordOf(c)->window, c);
    // The back buffer, the composed background and the strips went with the record.
    for (HGDIOBJ h : owned) EXPECT_EQ(GetObjectType(h), 0u);
}

TEST_F(SkinTest, SetBackgroundCases) {
    HWND w = Window(300, 200);
    SkinnedWindow& r = Skinned(w);
    const std::vector<uint8_t> grey = TwoColourPng(120, 60, 0x181818, 0x181818);

    // No argument at all: only the accent colour goes back; nothing is rendered.
    Skin().skinColour = 0x123456;
    r.needsRender = 1;
    g_skin->SetBackground();
    EXPECT_EQ(Skin().skinColour, 0xDDCA22u);
    EXPECT_EQ(r.needsRender, 1);

    // A picture with skin colour -1: base colour = the picture's average, accent = base.
    BackgroundOptions p;
    p.bytes = grey;
    p.skinColour = -1;
    g_skin->SetBackground(p);
    EXPECT_EQ(Skin().backgroundColour, 0x181818u);
    EXPECT_EQ(Skin().skinColour, 0x181818u);
    EXPECT_EQ(Skin().backgroundMode, 4);
    EXPECT_EQ(Skin().backgroundImage, grey);  // modes other than 0 and 1 keep the bytes
    EXPECT_EQ(r.needsRender, 0);               // visible windows were rendered

    // A given background colour wins over the average.
    p.backgroundColour = 0x0000FF;
    p.mode = 0;
    g_skin->SetBackground(p);
    EXPECT_EQ(Skin().backgroundColour, 0x0000FFu);
    EXPECT_EQ(Skin().skinColour, 0x0000FFu);
    EXPECT_NE(Skin().backgroundImage, grey);  // mode 0: the edge-faded picture
    EXPECT_FALSE(Skin().backgroundImage.empty());

    // Only a colour: the picture goes, the mode stays, the accent is the default.
    BackgroundOptions c;
    c.backgroundColour = 0x445566;
    g_skin->SetBackground(c);
    EXPECT_TRUE(Skin().backgroundImage.empty());
    EXPECT_EQ(Skin().backgroundMode, 0);
    EXPECT_EQ(Skin().backgroundColour, 0x445566u);
    EXPECT_EQ(Skin().skinColour, 0xDDCA22u);

    // An own picture overrides the shared one; empty bytes are refused.
    EXPECT_FALSE(g_skin->SetWindowBackground(w, {}));
    EXPECT_FALSE(g_skin->SetWindowBackground(nullptr, grey));
    EXPECT_TRUE(g_skin->SetWindowBackground(w, grey, 3));
    EXPECT_EQ(r.ownColour & 0xFFFFFF, 0x181818u);
    EXPECT_EQ(r.ownImageMode, 3);
    EXPECT_EQ(r.needsRender, 1);
}

// ---------------------------------------------------------------- pixels

TEST_F(SkinTest, RoundedRegionDoubleBorderAndGloss) {
    HWND w = Window(400, 300, 0);
    ApplyOptions o;
    o.captionGloss = 1;
    o.captionHeight = 40;
    o.showTitle = 0;
    Skinned(w, o);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(w, rgn), ERROR);
    EXPECT_FALSE(PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(PtInRegion(rgn, 399, 0));
    EXPECT_FALSE(PtInRegion(rgn, 0, 299));
    EXPECT_TRUE(PtInRegion(rgn, 200, 0));
    EXPECT_TRUE(PtInRegion(rgn, 3, 3));
    DeleteObject(rgn);

    const Pixels p = Grab(w);
    const uint32_t base = Base();
    auto over = [](uint32_t under, int colour, int alpha) {
        auto ch = [&](int c) { return (colour * alpha + c * (255 - alpha)) / 255; };
        return static_cast<uint32_t>(ch(Red(under)) << 16 | ch(Green(under)) << 8 | ch(Blue(under)));
    };
    // Black at alpha 180 on the outer line, white at alpha 180 on the inner one.
    for (int y : {100, 200}) {
        EXPECT_TRUE(Near(p.at(0, y), over(base, 0, 180), 6)) << std::hex << p.at(0, y);
        EXPECT_TRUE(Near(p.at(399, y), over(base, 0, 180), 6)) << std::hex << p.at(399, y);
        EXPECT_TRUE(Near(p.at(1, y), over(base, 255, 180), 6)) << std::hex << p.at(1, y);
        EXPECT_TRUE(Near(p.at(5, y), base, 2)) << std::hex << p.at(5, y);
    }
    EXPECT_TRUE(Near(p.at(200, 299), over(base, 0, 180), 6)) << std::hex << p.at(200, 299);
    EXPECT_TRUE(Near(p.at(200, 298), over(base, 255, 180), 6)) << std::hex << p.at(200, 298);
    // The gloss: white from alpha 150 at the top to 0 at the caption's foot.
    EXPECT_TRUE(Near(p.at(200, 3), over(base, 255, 150 - 150 * 3 / 40), 8)) << std::hex << p.at(200, 3);
    EXPECT_GT(Red(p.at(200, 10)), Red(p.at(200, 30)));
    EXPECT_TRUE(Near(p.at(200, 45), base, 2));
}

struct ModeCase {
    int mode;
    int width;
    int y;
    // (x, expected colour) at y on a picture 100 x 60, red on the left half, blue right.
    std::vector<std::pair<int, uint32_t>> samples;
};

TEST_F(SkinTest, EveryBackgroundMode) {
    const uint32_t red = 0xE02010, blue = 0x1030E0;
    const std::vector<uint8_t> picture = TwoColourPng(100, 60, red, blue);
    const uint32_t base = Rgb(0x664422 ^ 0x442244);
    const std::vector<ModeCase> cases = {
        {0, 300, 20, {{10, red}, {60, blue}, {150, base}}},
        {1, 300, 20, {{200 + 40, red}, {200 + 60, blue}, {100, base}}},
        // Centred: the picture lies at (100, 70) in a 300 x 200 client.
        {2, 300, 100, {{100 + 10, red}, {100 + 60, blue}, {50, base}, {250, base}}},
        {2, 300, 20, {{150, base}}},
        {3, 300, 150, {{60, red}, {240, blue}}},
        // 2.5 pictures wide: plain, mirrored, plain (cut).
        {4, 250, 20, {{10, red}, {60, blue}, {110, blue}, {160, red}, {210, red}, {245, red}}},
        {4, 250, 100, {{10, base}, {245, base}}},
    };
    for (const ModeCase& c : cases) {
        HWND w = Window(c.width, 200, 0);
        BackgroundOptions b;
        b.bytes = picture;
        b.backgroundColour = 0x664422;
        b.mode = c.mode;
        b.skinColour = 0xDDCA22;
        ApplyOptions o;
        o.interactive = 0;
        g_skin->Apply(w, o);
        g_skin->SetBackground(b);
        // The base colour where no picture lies; a separate colour makes that visible.
        Skin().backgroundColour = 0x664422 ^ 0x442244;
        ++Skin().backgroundGeneration;  // changed behind SetBackground's back: the composed layer is stale
        g_skin->Render(FindSkinnedWindow(w), nullptr, true);
        Pump();
        const Pixels p = Grab(w);
        for (const auto& s : c.samples)
            EXPECT_TRUE(Near(p.at(s.first, c.y), s.second, 12))
                << "mode " << c.mode << " x " << s.first << ": " << std::hex << p.at(s.first, c.y);
        DestroyWindow(w);
        windows_.pop_back();
    }
}

TEST_F(SkinTest, CaptionButtonsTitleAndStatusBarPixels) {
    HWND w = Window(800, 300, WS_MINIMIZEBOX | WS_MAXIMIZEBOX, true, L"标题Title");
    ApplyOptions o;
    o.statusHeight = 25;
    o.statusItems = std::vector<StatusItem>{{100, "", {}, 0}, {-1, "", {}, 0}};
    SkinnedWindow& r = Skinned(w, o);
    const Pixels p = Grab(w);
    const uint32_t base = Base();
    // Glyphs: the minimise bar and the close X are white on their faces (faces from x - 1).
    EXPECT_GT(Red(p.at(707 + 13, 1 + 11)), 220) << std::hex << p.at(720, 12);
    EXPECT_GT(Red(p.at(761 + 19, 1 + 9)), 220) << std::hex << p.at(780, 10);
    // The close face's gloss lightens its top; the row below the buttons is background.
    EXPECT_GT(Red(p.at(761 + 3, 2)), Red(base));
    // The title: the icon at (9, 5) and white text from (29, 8).
    int white = 0;
    for (int y = 8; y < 24; ++y)
        for (int x = 29; x < 120; ++x) white += Near(p.at(x, y), 0xFFFFFF, 30);
    EXPECT_GT(white, 20);
    EXPECT_FALSE(Near(p.at(9 + 8, 5 + 8), base, 10));

    // Status items of widths 100 and -1 in a 500-wide window.
    HWND s = Window(500, 300, 0);
    SkinnedWindow& sr = Skinned(s, o);
    ASSERT_EQ(sr.statusItemRects.size(), 2u);
    const int t = 300 - 3 - 25 - 1;
    EXPECT_EQ(sr.statusItemRects[0], (IntRect{3, t, 100, 25}));
    EXPECT_EQ(sr.statusItemRects[1], (IntRect{103, t, 394, 25}));
    const Pixels q = Grab(s);
    EXPECT_GT(Red(q.at(50, t + 1)), Red(q.at(50, t - 3)) + 10);  // white alpha 60 at the top
    EXPECT_GT(Red(q.at(300, t + 24)), Red(base));                // still white alpha 10 at the foot
    EXPECT_TRUE(Near(q.at(2, t + 10), q.at(2, t - 10), 3));      // left of the strip: untouched
    (void)r;

    // Inverse status text over a 0x181818 background is 0xE7E7E7.
    BackgroundOptions dark;
    dark.backgroundColour = 0x181818;
    g_skin->SetBackground(dark);
    EXPECT_TRUE(g_skin->SetStatusTextStyle(s));
    EXPECT_TRUE(g_skin->SetStatusItem(s, 1, "状态 Status"));
    EXPECT_FALSE(g_skin->SetStatusItem(s, 3, "x"));
    const Pixels d = Grab(s);
    int light = 0;
    for (int y = t; y < t + 25; ++y)
        for (int x = 3; x < 103; ++x) light += Near(d.at(x, y), 0xE7E7E7, 24);
    EXPECT_GT(light, 10);
}

// The main window's caption ends with a line break. The title is one line: the break draws
// nothing, whether the title comes from the window text at a full render or from a new text
// set on the window. A break inside the text reads as one blank.
TEST_F(SkinTest, LineBreaksInTheTitleDrawNothing) {
    const std::wstring caption = L"霁川在线直播v1.0.2  客服QQ：10086 用户群：12345";
    struct Case {
        const char* what;
        std::wstring created;    // the window's text when it is skinned and rendered
        std::wstring set;        // then set through SetWindowText ("" = none)
        std::wstring reference;  // the text drawn the same way without breaks
    } cases[] = {
        {"created with a trailing CR LF", caption + L"\r\n", L"", caption},
        {"created with a trailing LF", caption + L"\n", L"", caption},
        {"set with a trailing CR LF", L"x", caption + L"\r\n", caption},
        {"created with a break inside", L"第一行\r\n第二行", L"", L"第一行 第二行"},
        {"set with a break inside", L"x", L"第一行\r\n第二行\r\n", L"第一行 第二行"},
    };
    auto shown = [&](const std::wstring& created, const std::wstring& set) {
        HWND w = Window(700, 200, WS_MINIMIZEBOX, true, created.c_str());
        Skinned(w);
        if (!set.empty()) {
            SetWindowTextW(w, set.c_str());
            Pump();
        }
        const Pixels p = Grab(w);
        DestroyWindow(w);
        windows_.pop_back();
        Pump();
        return p;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels expected = c.set.empty() ? shown(c.reference, L"") : shown(L"x", c.reference);
        const Pixels actual = shown(c.created, c.set);
        ASSERT_EQ(actual.px.size(), expected.px.size());
        int differ = 0;
        for (size_t i = 0; i < actual.px.size(); ++i) differ += actual.px[i] != expected.px[i];
        EXPECT_EQ(differ, 0);
        // The text itself was drawn: white pixels in the title's place.
        int white = 0;
        for (int y = 8; y < 24; ++y)
            for (int x = 29; x < 200; ++x) white += Near(actual.at(x, y), 0xFFFFFF, 30);
        EXPECT_GT(white, 20);
    }
}

// ---------------------------------------------------------------- behaviour

TEST_F(SkinTest, HoverFadesFromMinimiseToMaximise) {
    HWND w = Window(800, 300);
    Skinned(w);
    const int n = FindSkinnedWindow(w);
    WindowSkin::SetPaintTrace(RecordPaint);
    const uintptr_t timer = reinterpret_cast<uintptr_t>(w);
    SendMessageW(w, WM_MOUSEHOVER, 0, 0);
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(715, 10));
    EXPECT_EQ(g_skin->HotButton(), 1);
    for (int i = 0; i < 8; ++i) SendMessageW(w, WM_TIMER, timer, 0);
    const Pixels lit = Grab(w);
    g_paints.clear();
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(745, 10));
    EXPECT_EQ(g_skin->HotButton(), 2);
    for (int i = 0; i < 8; ++i) SendMessageW(w, WM_TIMER, timer, 0);
    std::vector<int> in, out;
    for (const PaintCall& c : g_paints) {
        EXPECT_EQ(c.n, n);
        EXPECT_FALSE(c.pressed);
        (c.button == 2 ? in : out).push_back(c.alpha);
    }
    EXPECT_EQ(in, (std::vector<int>{30, 60, 90, 120, 150, 180, 210, 240}));
    EXPECT_EQ(out, (std::vector<int>{210, 180, 150, 120, 90, 60, 30, 0}));
    // On screen: the maximise face now carries the accent glow; the minimise face is back at rest.
    const Pixels after = Grab(w);
    const int gx = 734 + 3, gy = 3;
    EXPECT_FALSE(Near(after.at(gx, gy), lit.at(gx, gy), 8));
    const Pixels rest = [&] {
        SendMessageW(w, WM_MOUSELEAVE, 0, 0);
        for (int i = 0; i < 9; ++i) SendMessageW(w, WM_TIMER, timer, 0);
        return Grab(w);
    }();
    EXPECT_TRUE(Near(rest.at(gx, gy), lit.at(gx, gy), 3));
    EXPECT_EQ(RecordOf(w)->animating, 0);
    EXPECT_EQ(RecordOf(w)->fade.hot, 0);

    // The real 20 ms timer drives the same steps.
    g_paints.clear();
    SendMessageW(w, WM_MOUSEHOVER, 0, 0);
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(780, 10));
    std::vector<int> closeIn;
    auto closeSteps = [&] {
        closeIn.clear();
        for (const PaintCall& c : g_paints)
            if (c.button == 3) closeIn.push_back(c.alpha);
        return closeIn.size() >= 8;
    };
    // Eight steps of 20 ms; under emulation the timer comes later, so wait for the steps.
    EXPECT_TRUE(jc::test::PumpUntil(closeSteps, 5000));
    Pump(100);  // and no step beyond the last
    closeSteps();
    EXPECT_EQ(closeIn, (std::vector<int>{30, 60, 90, 120, 150, 180, 210, 240}));
}

// A fade step at an alpha gives one face, however often it is drawn and whatever the steps
// before it: the back buffer after it is the one the same step leaves when drawn right after a
// render, at every scale (above 96 DPI the faces once built up over the row above the glow and
// the next button's separator). A new glow colour or the maximise button's other picture shows
// at the next step, not a face drawn before it.
TEST_F(SkinTest, FadeStepsGiveOneFacePerAlphaAtEveryScale) {
    HWND w = Window(400, 200);
    Skinned(w);
    const int n = FindSkinnedWindow(w);
    SkinnedWindow& r = *RecordOf(w);
    ASSERT_EQ(r.captionButtons.size(), 3u);
    const uint32_t skinColour = Skin().skinColour;
    const auto afterRender = [&](int button, int alpha) {
        g_skin->Render(n, nullptr, true);
        g_skin->PaintCaptionButton(n, button, nullptr, false, alpha);
        return GrabBackBuffer(w).px;
    };
    const auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        if (a.size() != b.size()) return -1;
        int d = 0;
        for (size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
        return d;
    };
    for (int dpi : {96, 144, 192}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        RECT suggested{0, 0, ScaleToDpi(400, dpi), ScaleToDpi(200, dpi)};
        SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        SetWindowPos(w, nullptr, 0, 0, suggested.right, suggested.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        ASSERT_EQ(r.dpi, dpi);
        for (int button = 1; button <= 3; ++button)
            for (int alpha : {0, 90, 240}) {
                SCOPED_TRACE("button " + std::to_string(button) + " alpha " + std::to_string(alpha));
                const auto neighbours = [&](int alphaOfOthers) {
                    for (int other = 1; other <= 3; ++other)
                        if (other != button) g_skin->PaintCaptionButton(n, other, nullptr, false, alphaOfOthers);
                };
                g_skin->Render(n, nullptr, true);
                neighbours(0);
                g_skin->PaintCaptionButton(n, button, nullptr, false, alpha);
                const std::vector<uint32_t> once = GrabBackBuffer(w).px;
                // Again after the neighbours glowed and went back (their steps touch the
                // separators between the faces), and then several times over.
                g_skin->Render(n, nullptr, true);
                neighbours(150);
                neighbours(0);
                for (int again = 0; again < 3; ++again) g_skin->PaintCaptionButton(n, button, nullptr, false, alpha);
                EXPECT_EQ(differing(GrabBackBuffer(w).px, once), 0);
            }

        // The glow's colour changes between two steps at the same alpha.
        const std::vector<uint32_t> amber = afterRender(1, 240);
        g_skin->PaintCaptionButton(n, 1, nullptr, false, 240);
        Skin().skinColour = 0x2040E0;
        g_skin->PaintCaptionButton(n, 1, nullptr, false, 240);
        const std::vector<uint32_t> blueStep = GrabBackBuffer(w).px;
        EXPECT_GT(differing(blueStep, amber), 0) << "the step showed the face of the former colour";
        EXPECT_EQ(differing(blueStep, afterRender(1, 240)), 0);
        Skin().skinColour = skinColour;

        // The maximise button shows its restore picture once the window is maximised.
        const std::vector<uint32_t> normal = afterRender(2, 240);
        r.maximised = 1;
        g_skin->PaintCaptionButton(n, 2, nullptr, false, 240);
        const std::vector<uint32_t> maximisedStep = GrabBackBuffer(w).px;
        EXPECT_GT(differing(maximisedStep, normal), 0) << "the step showed the maximise picture";
        EXPECT_EQ(differing(maximisedStep, afterRender(2, 240)), 0);
        r.maximised = 0;
    }
}

TEST_F(SkinTest, PressMoveReleaseClicksTheButtonUnderThePointer) {
    HWND w = Window(800, 300);
    Skinned(w);
    WindowSkin::SetPaintTrace(RecordPaint);
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(715, 10));  // on minimise
    ASSERT_FALSE(g_paints.empty());
    EXPECT_EQ(g_paints.back().button, 1);
    EXPECT_TRUE(g_paints.back().pressed);
    EXPECT_TRUE(Seen().empty());  // no drag from the button row
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(780, 10));  // over close
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(780, 10));
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].msg, static_cast<unsigned>(WM_SYSCOMMAND));
    EXPECT_EQ(Seen()[0].wparam, static_cast<uintptr_t>(SC_CLOSE));

    Seen().clear();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(780, 10));
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(715, 10));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(715, 10));
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].wparam, static_cast<uintptr_t>(SC_MINIMIZE));
    EXPECT_EQ(RecordOf(w)->minimised, 1);
}

TEST_F(SkinTest, DoubleClickOnTheCaptionMaximisesAndRestores) {
    HWND w = Window(500, 300);
    SkinnedWindow& r = Skinned(w);
    RECT before{};
    GetWindowRect(w, &before);
    const Pixels rest = Grab(w);
    SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 10));
    Pump(50);
    EXPECT_EQ(r.maximised, 1);
    EXPECT_TRUE(IsZoomed(w));
    RECT big{};
    GetClientRect(w, &big);
    EXPECT_GT(big.right, 500);
    // The maximise button shows the restore image while maximised.
    const int face = g_skin->GetCaptionButtonsRect(w).left + 2 + 27 - 1;
    const Pixels max = Grab(w);
    int differ = 0;
    for (int y = 1; y < 19; ++y)
        for (int x = 0; x < 26; ++x)
            differ += !Near(max.at(face + x, y), rest.at(500 - 95 + 1 + 2 + 27 - 1 + x, y), 20);
    EXPECT_GT(differ, 5);

    SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 10));
    Pump(50);
    EXPECT_EQ(r.maximised, 0);
    EXPECT_FALSE(IsZoomed(w));
    RECT after{};
    GetWindowRect(w, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

    // Below the caption, or on a window that is not resizable, a double click does nothing.
    SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(r.maximised, 0);
    r.resizable = 0;
    SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 10));
    EXPECT_EQ(r.maximised, 0);
}

TEST_F(SkinTest, ResizeZonesAndDragFromTheClientArea) {
    HWND w = Window(400, 300);
    SkinnedWindow& r = Skinned(w);
    struct Case {
        int x, y;
        unsigned msg;
        uintptr_t wparam;
    } cases[] = {
        {2, 50, WM_SYSCOMMAND, 0xF001},  {398, 50, WM_SYSCOMMAND, 0xF002}, {50, 1, WM_SYSCOMMAND, 0xF003},
        {50, 298, WM_SYSCOMMAND, 0xF006}, {2, 5, WM_SYSCOMMAND, 0xF004},   {5, 295, WM_SYSCOMMAND, 0xF007},
        {395, 295, WM_SYSCOMMAND, 0xF008}, {50, 20, WM_NCLBUTTONDOWN, HTCAPTION},
    };
    for (const Case& c : cases) {
        Seen().clear();
        r.needsRender = 0;
        SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        ASSERT_EQ(Seen().size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ(Seen()[0].msg, c.msg) << c.x << "," << c.y;
        EXPECT_EQ(Seen()[0].wparam, c.wparam) << c.x << "," << c.y;
        if (c.msg == WM_SYSCOMMAND) EXPECT_EQ(r.needsRender, 1);
    }
    Seen().clear();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 150));
    EXPECT_TRUE(Seen().empty());

    // Not resizable: a press in the caption drags, even in a corner zone.
    r.resizable = 0;
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 5));
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].msg, static_cast<unsigned>(WM_NCLBUTTONDOWN));
    // Maximised: no drag, no resize.
    r.resizable = 1;
    r.maximised = 1;
    Seen().clear();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 50));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 20));
    EXPECT_TRUE(Seen().empty());
    r.maximised = 0;
}

TEST_F(SkinTest, MinMaxInfoAndTheFullScreenFixUp) {
    HWND w = Window(400, 300);
    SkinnedWindow& r = Skinned(w);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    MINMAXINFO mmi{};
    SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 200);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 150);
    EXPECT_EQ(mmi.ptMaxTrackSize.x, sw);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, sh);

    RECT tray{};
    HWND trayWnd = FindWindowW(L"Shell_TrayWnd", nullptr);
    const int taskbar = trayWnd && GetWindowRect(trayWnd, &tray) ? tray.bottom - tray.top : 0;
    SetWindowPos(w, nullptr, 0, 0, sw, sh, SWP_NOZORDER);
    // The fix-up may arrive through the display's own events: wait for it on a busy machine.
    RECT wr{};
    jc::test::PumpUntil([&] {
        GetWindowRect(w, &wr);
        return r.maximised == 1 && wr.bottom == sh - taskbar;
    }, 5000);
    EXPECT_EQ(r.maximised, 1);
    GetWindowRect(w, &wr);
    EXPECT_EQ(wr.left, 0);
    EXPECT_EQ(wr.top, 0);
    EXPECT_EQ(wr.right, sw);
    EXPECT_EQ(wr.bottom, sh - taskbar);
    mmi = {};
    SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMaxTrackSize.x, sw);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, sh - taskbar);
    EXPECT_EQ(mmi.ptMinTrackSize.x, 200);
    // The caption buttons followed the new width.
    EXPECT_EQ(r.buttonsLeft, sw - 95 + 1);
}

TEST_F(SkinTest, FirstSizeOfTheRunDoesNotMarkForRender) {
    Skin().firstLayoutPending = 1;
    HWND w = Window(300, 200, 0, false);
    g_skin->Apply(w);
    SkinnedWindow* r = RecordOf(w);
    SetWindowPos(w, nullptr, 0, 0, 320, 210, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Skin().firstLayoutPending, 0);
    EXPECT_EQ(r->needsRender, 0);
    SetWindowPos(w, nullptr, 0, 0, 330, 220, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(r->needsRender, 1);
    // Showing renders; the next paint only copies.
    ShowWindow(w, SW_SHOWNOACTIVATE);
    Pump();
    EXPECT_EQ(r->needsRender, 0);
    EXPECT_TRUE(r->backBuffer);
}

// 32767 x 32767, the largest window there is; its frame takes 4 GB less 256 KB.
constexpr int kHugeWindow = 32767;

// Stands in for a system short of memory: no frame of 1 GB or more.
HBITMAP FramesBelow1Gb(int width, int height, void** bits) {
    *bits = nullptr;
    if (static_cast<long long>(width) * height * 4 >= (1LL << 30)) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}

// A window grown beyond what a frame can be allocated for: the paint skips the frame, the window
// lives on with the last frame, and once it is back to a size that fits it renders as before.
TEST_F(SkinTest, AFrameTooBigToAllocateIsSkippedAndTheWindowRendersAgainAfterwards) {
    // 32-bit Wine refuses the frame. 64-bit Wine hands it out (it commits memory lazily), so
    // there the render gets an allocator that refuses it as a system short of memory does.
    {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kHugeWindow, -kHugeWindow, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP probe = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (probe) {
            DeleteObject(probe);
            WindowSkin::SetFrameAllocator(FramesBelow1Gb);
        }
    }
    HWND w = Window(400, 300, 0);
    SkinnedWindow& r = Skinned(w);
    const Pixels normal = Grab(w);
    const unsigned gdi = GdiObjectCount();

    // The resize marks the window for a full render; its paint runs it.
    SetWindowPos(w, nullptr, 0, 0, kHugeWindow, kHugeWindow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT c{};
    GetClientRect(w, &c);
    ASSERT_EQ(c.right, kHugeWindow);
    ASSERT_EQ(c.bottom, kHugeWindow);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump(50);
    ASSERT_TRUE(IsWindow(w));
    // The last frame is still there to be shown, and the next paint tries again.
    EXPECT_EQ(GetObjectType(r.backBuffer.Bitmap()), static_cast<DWORD>(OBJ_BITMAP));
    EXPECT_NE(r.backBuffer.Bits(), nullptr);
    EXPECT_EQ(r.backBuffer.Width(), 400);
    EXPECT_EQ(r.backBuffer.Height(), 300);
    EXPECT_EQ(r.needsRender, 1);
    // More paints and a caption draw at the huge size change nothing of that.
    for (int i = 0; i < 3; ++i) RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    g_skin->PaintTitle(FindSkinnedWindow(w));
    Pump();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(r.backBuffer.Width(), 400);

    SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump(50);
    EXPECT_EQ(r.needsRender, 0);
    const Pixels again = Grab(w);
    ASSERT_EQ(again.px.size(), normal.px.size());
    int differ = 0;
    for (size_t i = 0; i < again.px.size(); ++i) differ += again.px[i] != normal.px[i];
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(GdiObjectCount(), gdi);
}

TEST_F(SkinTest, TrimmerStartsOncePerSkinnedWindowOnLossOfActivation) {
    HWND a = Window(300, 200), b = Window(300, 200), plain = Window(300, 200);
    g_skin->Apply(a);
    g_skin->Apply(b);
    const int started = TrimmerStartCount(), ran = TrimmerRunCount();
    for (HWND w : {a, b, plain}) SendMessageW(w, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(TrimmerStartCount(), started + 2);
    for (HWND w : {a, b, plain}) SendMessageW(w, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(TrimmerStartCount(), started + 2);
    for (DWORD start = GetTickCount(); TrimmerRunCount() < ran + 2 && GetTickCount() - start < 10000;) Sleep(10);
    EXPECT_EQ(TrimmerRunCount(), ran + 2);
}

TEST_F(SkinTest, RendersAndFadesLeaveNoGdiObjectsBehind) {
    HWND w = Window(600, 400);
    Skinned(w);
    const int n = FindSkinnedWindow(w);
    const unsigned before = GdiObjectCount();
    for (int i = 0; i < 30; ++i) {
        g_skin->Render(n, nullptr, true);
        g_skin->PaintCaptionButton(n, 1 + i % 3, nullptr, false, 30 * (i % 9));
        g_skin->PaintTitle(n);
        g_skin->PaintCaptionButton(n, 2, nullptr, true);
    }
    EXPECT_EQ(GdiObjectCount(), before);
}

// ---------------------------------------------------------------- backgrounds made ahead

// A background made ahead on a worker is the one SetBackground makes on the spot: the same
// colour, the same faded picture, the same pixels on the window; and it is already decoded
// when SetBackground takes it, so the first paint has nothing left to decode.
struct AheadCase {
    const char* name;
    bool fromFile;
    int mode;
};

TEST_F(SkinTest, ABackgroundMadeAheadIsTheOneMadeOnTheSpot) {
    const std::vector<uint8_t> picture(embedded::kMainBackground.data,
                                       embedded::kMainBackground.data + embedded::kMainBackground.size);
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::string file = Gbk(std::wstring(dir)) + "jc_background_ahead.png";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(picture.data(), 1, picture.size(), f);
        std::fclose(f);
    }
    const std::vector<AheadCase> cases = {
        {"built-in picture, faded to the right", false, 0},
        {"built-in picture, faded to the left", false, 1},
        {"picture file, faded to the right", true, 0},
    };
    for (const AheadCase& c : cases) {
        BackgroundOptions o;
        if (c.fromFile)
            o.path = file;
        else
            o.bytes = picture;
        o.mode = c.mode;
        o.skinColour = 0x51AE51;

        SetAverageColourSeed(7051);
        g_skin->SetBackground(o);
        const uint32_t colour = Skin().backgroundColour;
        const std::vector<uint8_t> image = Skin().backgroundImage;
        HWND w = Window(1058, 751);
        Skinned(w);
        const Pixels onTheSpot = GrabBackBuffer(w);
        DestroyWindow(w);
        windows_.pop_back();

        PrepareBackground(o);
        g_skin->SetBackground(o);
        SetAverageColourSeed(0);
        EXPECT_EQ(Skin().backgroundColour, colour) << c.name;
        EXPECT_FALSE(image.empty()) << c.name;
        EXPECT_NE(Skin().decodedBackground, nullptr) << c.name << ": not decoded ahead";
        w = Window(1058, 751);
        Skinned(w);
        const Pixels ahead = GrabBackBuffer(w);
        // The bytes come from the worker when they are first needed, after the window rendered
        // from the decoded picture.
        TakeBackgroundBytes();
        EXPECT_TRUE(Skin().backgroundImage == image) << c.name << ": the faded pictures differ";
        ASSERT_EQ(ahead.px.size(), onTheSpot.px.size()) << c.name;
        size_t differ = 0;
        for (size_t i = 0; i < ahead.px.size(); ++i) differ += ahead.px[i] != onTheSpot.px[i];
        EXPECT_EQ(differ, 0u) << c.name << ": pixels differ";
    }
    DeleteFileW(Wide(file).c_str());
}

TEST_F(SkinTest, ABackgroundMadeAheadServesOnlyItsOwnPictureAndMode) {
    const std::vector<uint8_t> picture = TwoColourPng(200, 120, 0xE02010, 0x1030E0);
    BackgroundOptions right;
    right.bytes = picture;
    right.mode = 0;
    BackgroundOptions left = right;
    left.mode = 1;
    BackgroundOptions other = right;
    other.bytes = TwoColourPng(200, 120, 0x1030E0, 0xE02010);

    // Made for mode 1: a mode 0 background and another picture are made on the spot.
    PrepareBackground(left);
    for (const BackgroundOptions* o : {&right, &other}) {
        g_skin->SetBackground(*o);
        EXPECT_EQ(Skin().decodedBackground, nullptr);
    }
    // The one it was made for takes it, once.
    g_skin->SetBackground(left);
    EXPECT_NE(Skin().decodedBackground, nullptr);
    g_skin->SetBackground(left);
    EXPECT_EQ(Skin().decodedBackground, nullptr);
    // A given colour or a mode without fading is never made ahead.
    BackgroundOptions coloured = right;
    coloured.backgroundColour = 0x102030;
    BackgroundOptions tiled = right;
    tiled.mode = 4;
    for (const BackgroundOptions* o : {&coloured, &tiled}) {
        PrepareBackground(*o);
        g_skin->SetBackground(*o);
        EXPECT_EQ(Skin().decodedBackground, nullptr);
    }
}

// ---------------------------------------------------------------- layers made ahead

std::vector<bool> g_layerTakes;
void RecordLayer(bool madeAhead) { g_layerTakes.push_back(madeAhead); }

// The first render after a background change, as the program's main window has it: what the
// render did for its layer, the back buffer as it holds it (alpha too) and the window's pixels
// where the screen shows them (at 144 DPI the main window is larger than the test screen).
struct FirstRender {
    std::vector<bool> layerTakes;
    std::vector<uint32_t> back;
    std::vector<uint32_t> shown;
};

std::vector<uint32_t> BackBufferBits(HWND w) {
    SkinnedWindow* r = RecordOf(w);
    if (!r || !r->backBuffer.Bits()) return {};
    GdiFlush();
    const uint32_t* bits = static_cast<const uint32_t*>(r->backBuffer.Bits());
    return std::vector<uint32_t>(bits, bits + static_cast<size_t>(r->backBuffer.Width()) * r->backBuffer.Height());
}

std::vector<uint32_t> ShownPixels(HWND w) {
    const Pixels p = Grab(w);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    const int right = std::min(p.width, GetSystemMetrics(SM_CXSCREEN) - static_cast<int>(origin.x));
    const int bottom = std::min(p.height, GetSystemMetrics(SM_CYSCREEN) - static_cast<int>(origin.y));
    std::vector<uint32_t> shown;
    for (int y = 0; y < bottom; ++y)
        for (int x = 0; x < right; ++x) shown.push_back(p.at(x, y));
    return shown;
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return static_cast<size_t>(-1);
    size_t d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
    return d;
}

std::vector<uint8_t> MainPicture() {
    return std::vector<uint8_t>(embedded::kMainBackground.data,
                                embedded::kMainBackground.data + embedded::kMainBackground.size);
}

LayerShape MainShapeAt(int dpi) {
    return MainWindowLayerShape(ScaleToDpi(1058, dpi), ScaleToDpi(751, dpi), dpi);
}

class LayerAheadTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        g_layerTakes.clear();
        WindowSkin::SetLayerTrace(RecordLayer);
    }
    void TearDown() override {
        WindowSkin::SetLayerTrace(nullptr);
        SetLayerWorkerGate(nullptr);
        FinishBackgroundsMadeAhead();
        DropBackgroundsMadeAhead();
        SetAverageColourSeed(0);
        SkinTest::TearDown();
    }
    // The main window skinned with its options at dpi, shown, its background not set yet.
    HWND MainWindowAt(int dpi) {
        HWND w = Window(1058, 751, WS_MINIMIZEBOX, true, L"霁川在线直播");
        g_skin->Apply(w, MainWindowSkinOptions());
        if (dpi != kDesignDpi) {
            RECT suggested{0, 0, ScaleToDpi(1058, dpi), ScaleToDpi(751, dpi)};
            SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
            SetWindowPos(w, nullptr, 0, 0, suggested.right, suggested.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Pump();
        return w;
    }
    // The background o made ahead (with its layer for layerFor, when given) and ready, then set
    // on w's record as SetBackground sets it on shown windows.
    FirstRender SetMadeAhead(HWND w, const BackgroundOptions& o, const std::optional<LayerShape>& layerFor) {
        // Every worker samples the same average colour.
        SetAverageColourSeed(7051);
        PrepareBackground(o, layerFor);
        FinishBackgroundsMadeAhead();
        g_layerTakes.clear();
        g_skin->SetBackground(o);
        return Read(w);
    }
    FirstRender Read(HWND w) {
        FirstRender f;
        f.layerTakes = g_layerTakes;
        f.back = BackBufferBits(w);
        Pump();
        f.shown = ShownPixels(w);
        return f;
    }
    void Close(HWND w) {
        DestroyWindow(w);
        windows_.erase(std::find(windows_.begin(), windows_.end(), w));
        Pump();
    }
};

// The layer a worker composes ahead, for the size, DPI and options the main window has, gives
// its first render the pixels a layer composed in the render gives: every byte of the back
// buffer and every pixel of the window on the screen.
TEST_F(LayerAheadTest, TheMainWindowsLayerMadeAheadGivesTheFirstRendersPixels) {
    for (int dpi : {96, 144}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::to_string(dpi) + " DPI, mode " + std::to_string(mode));
            BackgroundOptions o;
            o.bytes = MainPicture();
            o.skinColour = 0x51AE51;
            o.mode = mode;
            HWND w = MainWindowAt(dpi);
            const FirstRender composed = SetMadeAhead(w, o, std::nullopt);
            Close(w);
            w = MainWindowAt(dpi);
            const FirstRender ahead = SetMadeAhead(w, o, MainShapeAt(dpi));
            EXPECT_EQ(composed.layerTakes, std::vector<bool>{false});
            EXPECT_EQ(ahead.layerTakes, std::vector<bool>{true}) << "the layer made ahead was not used";
            ASSERT_EQ(ahead.back.size(), static_cast<size_t>(ScaleToDpi(1058, dpi)) * ScaleToDpi(751, dpi));
            EXPECT_EQ(Differing(ahead.back, composed.back), 0u) << "the back buffers differ";
            EXPECT_GT(ahead.shown.size(), 700000u);
            EXPECT_EQ(Differing(ahead.shown, composed.shown), 0u) << "the window's pixels differ";
            // Taken once: a later background change composes its layer in the render.
            g_layerTakes.clear();
            BackgroundOptions plain;
            plain.backgroundColour = 0x664422;
            g_skin->SetBackground(plain);
            EXPECT_EQ(g_layerTakes, std::vector<bool>{false});
            Close(w);
        }
    }
}

// A layer made ahead for anything but what the render needs is left alone: the render
// composes its own, and its pixels are those of a render with no layer made ahead.
struct LayerMismatch {
    const char* name;
    void (*change)(LayerShape& madeFor);
    bool ownPicture;         // the window shows a picture of its own
    bool backgroundChanged;  // another background was set before the window rendered
};

TEST_F(LayerAheadTest, ALayerMadeForAnotherWindowOrBackgroundIsNotUsed) {
    const LayerMismatch cases[] = {
        {"another size", [](LayerShape& s) { s.width = 1000, s.height = 700; }, false, false},
        {"another DPI at the same size", [](LayerShape& s) { s.dpi = 144, s.captionHeight = 165; }, false, false},
        {"another caption height", [](LayerShape& s) { s.captionHeight = 25; }, false, false},
        {"no caption gloss", [](LayerShape& s) { s.captionGloss = 0; }, false, false},
        {"no border", [](LayerShape& s) { s.interactive = 0; }, false, false},
        {"the window's own picture", [](LayerShape&) {}, true, false},
        {"a background set after it", [](LayerShape&) {}, false, true},
    };
    BackgroundOptions o;
    o.bytes = MainPicture();
    o.skinColour = 0x51AE51;
    o.mode = 0;
    BackgroundOptions other;
    other.bytes = TwoColourPng(400, 300, 0x20A040, 0x4020A0);
    other.mode = 3;
    const std::vector<uint8_t> own = TwoColourPng(300, 200, 0xE02010, 0x1030E0);
    for (const LayerMismatch& c : cases) {
        SCOPED_TRACE(c.name);
        const auto firstRender = [&](std::optional<LayerShape> layerFor) {
            HWND w = MainWindowAt(kDesignDpi);
            if (c.ownPicture) g_skin->SetWindowBackground(w, own, 0);
            FirstRender f;
            if (c.backgroundChanged) {
                ShowWindow(w, SW_HIDE);
                SetMadeAhead(w, o, layerFor);
                g_skin->SetBackground(other);
                ShowWindow(w, SW_SHOWNOACTIVATE);
                g_skin->Render(FindSkinnedWindow(w), nullptr, true);
                f = Read(w);
            } else {
                f = SetMadeAhead(w, o, layerFor);
            }
            Close(w);
            return f;
        };
        LayerShape madeFor = MainShapeAt(kDesignDpi);
        c.change(madeFor);
        const FirstRender composed = firstRender(std::nullopt);
        const FirstRender notUsed = firstRender(madeFor);
        EXPECT_EQ(notUsed.layerTakes, std::vector<bool>{false}) << "a layer made for something else was used";
        ASSERT_EQ(notUsed.back.size(), 1058u * 751u);
        EXPECT_EQ(Differing(notUsed.back, composed.back), 0u) << "the back buffers differ";
        EXPECT_EQ(Differing(notUsed.shown, composed.shown), 0u) << "the window's pixels differ";
    }
}

// A worker that has not begun (held back here until the render is over) is not waited for: the
// render composes the layer itself, with the same pixels, and the worker's layer is thrown
// away when it comes.
HANDLE g_workerHeld = nullptr;
void HoldWorker() { WaitForSingleObject(g_workerHeld, INFINITE); }

TEST_F(LayerAheadTest, TheRenderDoesNotWaitForAWorkerFarBehind) {
    BackgroundOptions o;
    o.bytes = MainPicture();
    o.skinColour = 0x51AE51;
    o.mode = 0;
    HWND w = MainWindowAt(kDesignDpi);
    const FirstRender composed = SetMadeAhead(w, o, std::nullopt);
    Close(w);

    g_workerHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(g_workerHeld, nullptr);
    SetLayerWorkerGate(HoldWorker);
    w = MainWindowAt(kDesignDpi);
    SetAverageColourSeed(7051);
    PrepareBackground(o, MainShapeAt(kDesignDpi));
    g_layerTakes.clear();
    g_skin->SetBackground(o);
    const FirstRender late = Read(w);
    SetEvent(g_workerHeld);
    FinishBackgroundsMadeAhead();
    SetLayerWorkerGate(nullptr);
    CloseHandle(g_workerHeld);
    EXPECT_EQ(late.layerTakes, std::vector<bool>{false});
    EXPECT_EQ(Differing(late.back, composed.back), 0u);
    EXPECT_EQ(Differing(late.shown, composed.shown), 0u);
}

// Layers made ahead and taken, left for another window, dropped by a background change or
// thrown away after a late worker leave no GDI object behind.
TEST_F(LayerAheadTest, LayersMadeAheadLeaveNoGdiObjectsBehind) {
    BackgroundOptions o;
    o.bytes = MainPicture();
    o.mode = 0;
    BackgroundOptions plain;
    plain.backgroundColour = 0x664422;
    HWND w = MainWindowAt(kDesignDpi);
    g_skin->Render(FindSkinnedWindow(w), nullptr, true);
    Pump();
    const LayerShape shape = MainShapeAt(kDesignDpi);
    const LayerShape elsewhere = MainWindowLayerShape(800, 600, kDesignDpi);
    const unsigned before = GdiObjectCount();
    g_workerHeld = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(g_workerHeld, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SetMadeAhead(w, o, shape).layerTakes, std::vector<bool>{true});
        EXPECT_EQ(SetMadeAhead(w, o, elsewhere).layerTakes, std::vector<bool>{false});
        g_skin->SetBackground(plain);
        EXPECT_EQ(GdiObjectCount(), before) << "the layer left for another window outlived its background";
        ResetEvent(g_workerHeld);
        SetLayerWorkerGate(HoldWorker);
        PrepareBackground(o, shape);
        g_skin->SetBackground(o);
        SetEvent(g_workerHeld);
        FinishBackgroundsMadeAhead();
        SetLayerWorkerGate(nullptr);
        g_skin->SetBackground(plain);
    }
    CloseHandle(g_workerHeld);
    Pump();
    EXPECT_EQ(GdiObjectCount(), before);
}

TEST_F(SkinTest, MainWindowSkinAndScreenshot) {
    HWND w = Window(1058, 751, WS_MINIMIZEBOX, true, L"霁川在线直播");
    // A fixed sampling seed makes the picture the same in every run, so that screenshots
    // taken before and after a change can be compared pixel for pixel.
    SetAverageColourSeed(1058751);
    SkinMainWindow(*g_skin, w);
    SetAverageColourSeed(0);
    g_skin->Render(FindSkinnedWindow(w), nullptr, true);
    Pump();
    SkinnedWindow* r = RecordOf(w);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->captionHeight, 110);
    EXPECT_EQ(r->resizable, 0);
    EXPECT_EQ(r->captionGloss, 1);
    EXPECT_EQ(r->statusHeight, 25);
    EXPECT_EQ(r->statusItems.size(), 1u);
    EXPECT_EQ(Skin().skinColour, 0x51AE51u);
    EXPECT_EQ(Skin().backgroundMode, 0);
    EXPECT_NE(Skin().backgroundColour, 0x664422u);  // the picture's average colour
    const Pixels p = Grab(w);
    // Beyond the 1021-pixel picture the edge fade meets the base colour.
    EXPECT_TRUE(Near(p.at(1040, 400), Rgb(Skin().backgroundColour), 6)) << std::hex << p.at(1040, 400);
    const std::string path = SaveScreenshot(w, "skin_main_window.png");
    WIN32_FILE_ATTRIBUTE_DATA info{};
    EXPECT_TRUE(GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &info));
    EXPECT_GT(info.nFileSizeLow, 10000u);
}

}  // namespace
}  // namespace jc::test
