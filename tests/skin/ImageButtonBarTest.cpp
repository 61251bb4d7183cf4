// The image button bar on real host windows inside a skinned window under Wine: its layout, hit
// tests, hover fades, pressed, selected and tab looks, captions, split buttons, tooltips and
// lifetime, driven with the real pointer and checked on the pixels the screen shows; and a bar
// filled from a worker thread while the user-interface thread paints it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../gdip/TestPictures.h"
#include "SkinTestSupport.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "assets/Embedded.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "support/GdiCounts.h"
#include "support/Pointer.h"
#include "support/RecordingSeam.h"
#include "win/Gbk.h"

namespace jc::test {
namespace {

// ---------------------------------------------------------------- pictures

// A solid-colour PNG (0x00RRGGBB).
Bytes SolidPng(int w, int h, uint32_t rgb) {
    return MakePng(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), 0xFF000000u | rgb));
}

// The five button colours (0x00RRGGBB).
const uint32_t kIconRgb[5] = {0xE03030, 0x30C030, 0x3050E0, 0xE0C020, 0xC030C0};

// A drawn picture of size w x h: a rounded coloured plate with a light disc and a dark mark.
Bytes DrawnPng(int w, int h, uint32_t plateRgb, int variant) {
    GdipBitmap b;
    b.CreateBlank(w, h);
    {
        GdipGraphics g;
        g.CreateFromImage(b);
        g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h), u = fw / 16;
        GdipGraphicsPath plate;
        plate.CreatePath();
        plate.AddRoundedRectangle(u, u, fw - 2 * u, fh - 2 * u, 30);
        GdipLinearGradientBrush fill;
        fill.CreateLineBrush({0, 0}, {0, fh}, 0xFF000000u | plateRgb,
                             0xFF000000u | ((plateRgb >> 1) & 0x7F7F7F));
        g.FillPath(fill, plate);
        GdipSolidBrush disc, mark;
        disc.CreateSolidFill(0xE0FFFFFF);
        mark.CreateSolidFill(0xFF000000u | ((plateRgb >> 2) & 0x3F3F3F));
        g.FillEllipse(disc, fw * 0.25f, fh * 0.22f, fw * 0.5f, fh * 0.5f);
        std::vector<GdipPointF> play{
            {fw * 0.42f, fh * 0.34f}, {fw * 0.42f, fh * 0.6f}, {fw * 0.64f, fh * 0.47f}};
        if (variant % 2) play = {{fw * 0.36f, fh * 0.4f}, {fw * 0.64f, fh * 0.4f}, {fw * 0.5f, fh * 0.6f}};
        g.FillPolygon(mark, play);
    }
    return b.SaveToBytes(kGdipFormatPng);
}

// An .ico file with three 128 x 128 images of the same drawing at 4, 8 and 32 bits per pixel
// (palettes of 16 and 256 colours; the AND masks make the corners transparent).
Bytes ThreeDepthIcon() {
    constexpr int n = 128;
    GdipBitmap source;
    source.LoadFromBytes(DrawnPng(n, n, 0x2090D0, 1));
    std::vector<uint32_t> argb(static_cast<size_t>(n * n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) argb[static_cast<size_t>(y * n + x)] = source.GetPixel(x, y);
    auto put16 = [](Bytes& o, uint32_t v) {
        o.push_back(static_cast<uint8_t>(v));
        o.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](Bytes& o, uint32_t v) {
        put16(o, v & 0xFFFF);
        put16(o, v >> 16);
    };
    std::vector<Bytes> images;
    for (int bits : {4, 8, 32}) {
        Bytes img;
        put32(img, 40);
        put32(img, n);
        put32(img, 2 * n);
        put16(img, 1);
        put16(img, static_cast<uint32_t>(bits));
        for (int i = 0; i < 6; ++i) put32(img, 0);
        std::vector<uint32_t> palette;
        if (bits == 4) {
            for (uint32_t r : {0u, 255u})
                for (uint32_t g : {0u, 128u, 255u})
                    for (uint32_t b : {0u, 255u}) palette.push_back(r << 16 | g << 8 | b);
            while (palette.size() < 16) palette.push_back(0x808080);
        } else if (bits == 8) {
            for (uint32_t r = 0; r < 8; ++r)
                for (uint32_t g = 0; g < 8; ++g)
                    for (uint32_t b = 0; b < 4; ++b)
                        palette.push_back((r * 255 / 7) << 16 | (g * 255 / 7) << 8 | b * 85);
        }
        auto nearest = [&](uint32_t c) {
            int best = 0, bestD = 1 << 30;
            for (size_t i = 0; i < palette.size(); ++i) {
                const int dr = static_cast<int>((c >> 16 & 255) - (palette[i] >> 16 & 255));
                const int dg = static_cast<int>((c >> 8 & 255) - (palette[i] >> 8 & 255));
                const int db = static_cast<int>((c & 255) - (palette[i] & 255));
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestD) bestD = d, best = static_cast<int>(i);
            }
            return best;
        };
        for (uint32_t c : palette) put32(img, c);
        for (int y = n - 1; y >= 0; --y) {  // bottom-up rows
            Bytes row;
            for (int x = 0; x < n; ++x) {
                const uint32_t c = argb[static_cast<size_t>(y * n + x)];
                if (bits == 32) {
                    put32(row, c);
                } else if (bits == 8) {
                    row.push_back(static_cast<uint8_t>(nearest(c)));
                } else if (x % 2 == 0) {
                    row.push_back(static_cast<uint8_t>(nearest(c) << 4));
                } else {
                    row.back() |= static_cast<uint8_t>(nearest(c));
                }
            }
            while (row.size() % 4) row.push_back(0);
            img.insert(img.end(), row.begin(), row.end());
        }
        for (int y = n - 1; y >= 0; --y) {  // AND mask: set where transparent
            Bytes row(n / 8, 0);
            for (int x = 0; x < n; ++x)
                if ((argb[static_cast<size_t>(y * n + x)] >> 24) < 128)
                    row[static_cast<size_t>(x / 8)] |= 0x80 >> (x % 8);
            img.insert(img.end(), row.begin(), row.end());
        }
        images.push_back(img);
    }
    Bytes ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, 3);
    uint32_t offset = 6 + 16 * 3;
    const int depths[3] = {4, 8, 32};
    for (int i = 0; i < 3; ++i) {
        ico.push_back(n);  // 128
        ico.push_back(n);
        ico.push_back(depths[i] == 4 ? 16 : 0);
        ico.push_back(0);
        put16(ico, 1);
        put16(ico, static_cast<uint32_t>(depths[i]));
        put32(ico, static_cast<uint32_t>(images[static_cast<size_t>(i)].size()));
        put32(ico, offset);
        offset += static_cast<uint32_t>(images[static_cast<size_t>(i)].size());
    }
    for (const Bytes& img : images) ico.insert(ico.end(), img.begin(), img.end());
    return ico;
}

// ---------------------------------------------------------------- the real pointer

using test::MovePointer;

// Pumps messages one at a time until pred holds after one of them, or the time is up.
bool PumpUntilNow(const std::function<bool()>& pred, int timeoutMs) {
    const DWORD start = GetTickCount();
    while (!pred()) {
        if (static_cast<int>(GetTickCount() - start) >= timeoutMs) return false;
        MSG m;
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    return true;
}

void Button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}

// ---------------------------------------------------------------- handlers and draw trace

std::vector<int> g_clicks, g_dropDowns;
void __stdcall OnBarClick(intptr_t index) { g_clicks.push_back(static_cast<int>(index)); }
void __stdcall OnBarDropDown(intptr_t index) { g_dropDowns.push_back(static_cast<int>(index)); }

struct Drawn {
    int index = 0;
    bool pressed = false, split = false;
    int alpha = 0;
    uint32_t probe = 0;  // the screen's pixel at the probe point of the button, 0x00RRGGBB
    DWORD tick = 0;
};
std::vector<Drawn> g_drawn;
POINT g_probe{6, 8};  // inside the button, clear of icon and caption

void OnDraw(const ImageButtonBar* bar, int index, bool pressed, bool split, int alpha) {
    ImageButtonBar* b = const_cast<ImageButtonBar*>(bar);
    const RECT r = b->GetButtonRect(index);
    HDC dc = GetDC(b->HostWindow());
    const COLORREF c = GetPixel(dc, r.left + g_probe.x, r.top + g_probe.y);
    ReleaseDC(b->HostWindow(), dc);
    g_drawn.push_back({index, pressed, split, alpha, Rgb(c), GetTickCount()});
}

std::vector<Drawn> DrawsOf(int index) {
    std::vector<Drawn> out;
    for (const Drawn& d : g_drawn)
        if (d.index == index) out.push_back(d);
    return out;
}

std::vector<int> Alphas(const std::vector<Drawn>& draws) {
    std::vector<int> out;
    for (const Drawn& d : draws) out.push_back(d.alpha);
    return out;
}

// ---------------------------------------------------------------- fixture

LRESULT CALLBACK HostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

const wchar_t* HostClass() {
    static const wchar_t* name = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = HostProc;
        c.style = CS_DBLCLKS;  // as the program's picture boxes that hold the bars
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // A host whose erasing reached its own class would turn white.
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        c.lpszClassName = L"JcBarHost";
        RegisterClassExW(&c);
        return L"JcBarHost";
    }();
    return name;
}

constexpr uint32_t kBarBack = 0x202020;  // the bars' own background colour in most tests
constexpr int kBack = 0x20;

BarAttachOptions DarkBar(uint32_t captionColour = 0xFFFFFF) {
    BarAttachOptions o;
    o.captionColour = captionColour;
    o.backgroundColour = kBarBack;
    return o;
}

ButtonOptions With(int hasDropDown, int toggle, int selected, HWND page = nullptr) {
    ButtonOptions o;
    o.hasDropDown = hasDropDown;
    o.toggle = toggle;
    o.selected = selected;
    o.pageWindow = page;
    return o;
}

// How far a channel has gone from the bar's background towards white (0 .. 1).
double Whiteness(uint32_t rgb) { return (Green(rgb) - kBack) / (255.0 - kBack); }

class ImageButtonBarTest : public testing::Test {
  protected:
    static constexpr int kHostX = 20, kHostY = 60, kHostW = 360, kHostH = 68;

    void SetUp() override {
        BackgroundOptions b;
        b.backgroundColour = 0x664422;  // RGB 22 44 66
        g_skin->SetBackground(b);
        top_ = MakeWindow(420, 300, 0);
        ApplyOptions o;
        o.interactive = 0;
        g_skin->Apply(top_, o);
        g_skin->Render(FindSkinnedWindow(top_), nullptr, true);
        Pump();
        host_ = MakeHost(kHostX, kHostY, kHostW, kHostH);
        g_clicks.clear();
        g_dropDowns.clear();
        g_drawn.clear();
        g_probe = {6, 8};
        ImageButtonBar::SetDrawTrace(&OnDraw);
        Park();
    }
    void TearDown() override {
        ImageButtonBar::SetDrawTrace(nullptr);
        if (IsWindow(host_)) DestroyWindow(host_);
        DestroyWindow(top_);
        Pump();
    }

    HWND MakeHost(int x, int y, int w, int h) {
        HWND host = CreateWindowExW(0, HostClass(), L"bar host", WS_CHILD | WS_VISIBLE, x, y, w, h, top_,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        Pump();
        return host;
    }

    // Attaches with 68 x 68 buttons and adds count buttons of the five colours.
    void Fill(ImageButtonBar& bar, int count = 5, const BarAttachOptions& o = DarkBar(),
              const std::string& caption = "电视") {
        bar.Attach(host_, 68, 68, o);
        for (int i = 0; i < count; ++i)
            bar.AddButton(SolidPng(64, 64, kIconRgb[i % 5]), caption, 0, "提示" + std::to_string(i + 1));
        bar.SetClickHandler(reinterpret_cast<uintptr_t>(&OnBarClick));
        bar.SetDropDownHandler(reinterpret_cast<uintptr_t>(&OnBarDropDown));
        Paint(bar);
    }
    void Paint(ImageButtonBar& bar) {
        bar.Refresh();
        UpdateWindow(host_);
        Pump();
    }

    POINT OnScreen(int x, int y, HWND w = nullptr) {
        POINT p{x, y};
        ClientToScreen(w ? w : host_, &p);
        return p;
    }
    // The pointer on the skinned window, away from the host.
    void Park() { ASSERT_TRUE(MovePointer(OnScreen(200, 260, top_))); }
    // The pointer over button i's point (dx, dy) of bar.
    void Over(ImageButtonBar& bar, int i, int dx = 34, int dy = 30) {
        const RECT r = bar.GetButtonRect(i);
        ASSERT_TRUE(MovePointer(OnScreen(r.left + dx, r.top + dy)));
    }
    void ClickAt(POINT p) {
        ASSERT_TRUE(MovePointer(p));
        Button(MOUSEEVENTF_LEFTDOWN);
        Pump(30);
        Button(MOUSEEVENTF_LEFTUP);
        Pump(30);
    }
    bool WaitForDraws(int index, size_t count, int timeoutMs = 20000) {
        return PumpUntil([&] { return DrawsOf(index).size() >= count; }, timeoutMs);
    }
    uint32_t HostPixel(int x, int y) { return Grab(host_).at(x, y); }

    HWND top_ = nullptr, host_ = nullptr;
};

// ---------------------------------------------------------------- layout and hit tests

TEST_F(ImageButtonBarTest, LaysFiveButtonsOnA360PixelHostFivePixelsApart) {
    ImageButtonBar bar;
    Fill(bar, 6);
    const Pixels p = Grab(host_);
    for (int i = 1; i <= 5; ++i) {
        const RECT r = bar.GetButtonRect(i);
        EXPECT_EQ(r.left, 73 * (i - 1)) << i;
        EXPECT_EQ(r.top, 0) << i;
        EXPECT_EQ(r.right - r.left, 68) << i;
        EXPECT_EQ(r.bottom - r.top, 68) << i;
        // The icon (scaled to 44.8 pixels, 3 pixels from the top) and the bar's colour between
        // the buttons.
        EXPECT_TRUE(Near(p.at(r.left + 34, 25), kIconRgb[i - 1], 4)) << i;
        EXPECT_TRUE(Near(p.at(r.left + 11, 25), kBarBack, 2)) << i;
        if (i < 5) {
            EXPECT_TRUE(Near(p.at(r.right + 2, 25), kBarBack, 2)) << i;
        }
    }
    // A sixth button lies beyond the host's right edge: the host shows exactly five.
    EXPECT_EQ(bar.GetButtonRect(6).left, 365);
    for (int outside : {0, 7, -1}) {
        const RECT r = bar.GetButtonRect(outside);
        EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) << outside;
    }
    // The system's erasing never reaches the host: the bar's pixels stay.
    HDC dc = GetDC(host_);
    EXPECT_EQ(SendMessageW(host_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(host_, dc);
    EXPECT_TRUE(Near(HostPixel(34, 25), kIconRgb[0], 4));
}

TEST_F(ImageButtonBarTest, ColumnsAndOtherOrientations) {
    struct Case {
        int orientation;
        int widths[3], heights[3];
        RECT expected[3];
    };
    const Case cases[] = {
        {0, {68, 40, 68}, {68, 30, 68}, {{0, 0, 68, 68}, {73, 0, 113, 30}, {118, 0, 186, 68}}},
        {1, {68, 40, 68}, {68, 30, 68}, {{0, 0, 68, 68}, {0, 73, 40, 103}, {0, 108, 68, 176}}},
        {2, {68, 40, 68}, {68, 30, 68}, {{0, 0, 68, 68}, {0, 0, 40, 30}, {0, 0, 68, 68}}},
    };
    for (const Case& c : cases) {
        ImageButtonBar bar;
        BarAttachOptions o = DarkBar();
        o.orientation = c.orientation;
        bar.Attach(host_, 68, 68, o);
        for (int i = 0; i < 3; ++i) {
            ButtonOptions size;
            if (c.widths[i] != 68) size.width = c.widths[i];
            if (c.heights[i] != 68) size.height = c.heights[i];
            bar.AddButton(SolidPng(8, 8, kIconRgb[i]), "", 0, "", size);
        }
        for (int i = 0; i < 3; ++i) {
            const RECT r = bar.GetButtonRect(i + 1), e = c.expected[i];
            EXPECT_TRUE(r.left == e.left && r.top == e.top && r.right == e.right && r.bottom == e.bottom)
                << "orientation " << c.orientation << " button " << i + 1 << ": " << r.left << "," << r.top
                << "," << r.right << "," << r.bottom;
        }
    }
}

TEST_F(ImageButtonBarTest, HitTestLeavesLeftAndRightEdgesOutAndTakesTopAndBottomIn) {
    ImageButtonBar bar;
    Fill(bar);
    struct Probe {
        int x, y, button;
    };
    const Probe probes[] = {
        {0, 30, 0},   {1, 30, 1},   {67, 30, 1},  {68, 30, 0},  {70, 30, 0},       {73, 30, 0},
        {74, 30, 2},  {34, 0, 1},   {34, 68, 1},  {34, 69, 0},  {34, -1, 0},       {-1, 30, 0},
        {292, 30, 0}, {293, 30, 5}, {359, 30, 5}, {360, 30, 0}, {219 + 34, 68, 4},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(bar.HitTest(static_cast<intptr_t>(MAKELPARAM(p.x, p.y))), p.button) << p.x << "," << p.y;
    // The same rule under the real pointer: a click on button 2's left edge reaches no button,
    // one pixel further in it clicks button 2.
    ClickAt(OnScreen(73, 30));
    EXPECT_TRUE(g_clicks.empty());
    ClickAt(OnScreen(74, 30));
    ASSERT_TRUE(PumpUntil([] { return !g_clicks.empty(); }, 5000));
    EXPECT_EQ(g_clicks, std::vector<int>{2});
}

// A second click soon after the first at the same place comes as a double-click message (the
// host's class takes double-clicks); it is a click all the same, as on any push button. A viewer
// who leaves cinema mode and enters it again at once clicks exactly so.
TEST_F(ImageButtonBarTest, ASecondQuickClickAtTheSamePlaceIsAClickToo) {
    ImageButtonBar bar;
    Fill(bar);
    const RECT r = bar.GetButtonRect(3);
    const POINT p = OnScreen(r.left + 34, r.top + 30);
    ClickAt(p);
    ClickAt(p);
    ASSERT_TRUE(PumpUntil([] { return g_clicks.size() >= 2; }, 5000)) << g_clicks.size() << " click(s)";
    EXPECT_EQ(g_clicks, (std::vector<int>{3, 3}));
}

// ---------------------------------------------------------------- hover fades

TEST_F(ImageButtonBarTest, HighlightFadesInOverEightStepsAndOutAfterThePointerLeaves) {
    ImageButtonBar bar;
    Fill(bar);
    const uint32_t rest = HostPixel(73 + g_probe.x, g_probe.y);
    ASSERT_TRUE(Near(rest, kBarBack, 2));

    Over(bar, 2);
    ASSERT_TRUE(WaitForDraws(2, 8)) << DrawsOf(2).size();
    const std::vector<Drawn> in = DrawsOf(2);
    EXPECT_EQ(Alphas(in), (std::vector<int>{20, 40, 60, 80, 100, 120, 140, 160}));
    // The probe lies in the top gloss, whose alpha falls from a to a/20 over half the button:
    // there it is 0.79 a. The screen shows each step as it is drawn.
    for (size_t k = 0; k < in.size(); ++k) {
        EXPECT_TRUE(in[k].split && !in[k].pressed) << k;
        const double expected = 0.79 * in[k].alpha / 255;
        EXPECT_NEAR(Whiteness(in[k].probe), expected, 0.05) << "step " << k + 1;
        if (k) {
            EXPECT_GT(Green(in[k].probe), Green(in[k - 1].probe)) << "step " << k + 1;
        }
    }
    // One step a timer tick of 20 ms: the eight steps are paced by the timer, not drawn at
    // once. Wine's timer may fire a few milliseconds early on each tick, so seven intervals are
    // held to half their nominal length (drawn at once they would take a few milliseconds).
    EXPECT_GE(in.back().tick - in.front().tick, 7u * 20 / 2);
    EXPECT_EQ(bar.LitIndex(), 2);

    g_drawn.clear();
    Park();
    ASSERT_TRUE(WaitForDraws(2, 8));
    const std::vector<Drawn> out = DrawsOf(2);
    EXPECT_EQ(Alphas(out), (std::vector<int>{140, 120, 100, 80, 60, 40, 20, 0}));
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_TRUE(!out[k].split && !out[k].pressed) << k;
        EXPECT_NEAR(Whiteness(out[k].probe), 0.79 * out[k].alpha / 255, 0.05) << "step " << k + 1;
    }
    EXPECT_TRUE(Near(out.back().probe, rest, 2));
    EXPECT_EQ(bar.LitIndex(), 0);
    // The fade is over and the pointer gone: the timer has stopped and nothing draws any more.
    Pump(200);
    EXPECT_EQ(DrawsOf(2).size(), 8u);
    EXPECT_FALSE(KillTimer(host_, reinterpret_cast<UINT_PTR>(host_)));
}

TEST_F(ImageButtonBarTest, MovingToTheNextButtonCutsTheOldFadeOutShort) {
    ImageButtonBar bar;
    Fill(bar);
    Over(bar, 1);
    ASSERT_TRUE(WaitForDraws(1, 8));
    // From here the test gives the fades their steps itself, one sent timer message a step: the
    // pointer's moves then land between two known steps however slowly the machine runs.
    ASSERT_TRUE(KillTimer(host_, reinterpret_cast<UINT_PTR>(host_)));
    const auto step = [&] { SendMessageW(host_, WM_TIMER, reinterpret_cast<WPARAM>(host_), 0); };
    Over(bar, 2);
    ASSERT_TRUE(PumpUntil([&] { return bar.LitIndex() == 2; }, 5000));
    ASSERT_EQ(DrawsOf(1).size(), 8u) << "a fade step without a tick";
    // Button 1 starts fading out as button 2 fades in ...
    step();
    ASSERT_EQ(DrawsOf(1).size(), 9u);
    EXPECT_EQ(DrawsOf(1)[8].alpha, 140);
    EXPECT_EQ(Alphas(DrawsOf(2)), std::vector<int>{20});
    // ... and moving on to button 3 draws it at rest at once, in the middle of its fade-out.
    Over(bar, 3);
    ASSERT_TRUE(PumpUntil([&] { return bar.LitIndex() == 3; }, 5000));
    const std::vector<Drawn> one = DrawsOf(1);
    ASSERT_EQ(one.size(), 10u);
    EXPECT_EQ(one.back().alpha, 0);
    EXPECT_TRUE(Near(one.back().probe, kBarBack, 2));
    EXPECT_TRUE(Near(HostPixel(g_probe.x, g_probe.y), kBarBack, 2));
    for (int i = 0; i < 8; ++i) step();
    // Button 2 was still fading in; it fades out from the top all the same, all eight steps of
    // it, while button 3 fades in; button 1 is not drawn again.
    const std::vector<Drawn> two = DrawsOf(2);
    ASSERT_EQ(two.size(), 9u);
    EXPECT_EQ(Alphas(std::vector<Drawn>(two.begin() + 1, two.end())),
              (std::vector<int>{140, 120, 100, 80, 60, 40, 20, 0}));
    EXPECT_EQ(Alphas(DrawsOf(3)), (std::vector<int>{20, 40, 60, 80, 100, 120, 140, 160}));
    EXPECT_EQ(DrawsOf(1).size(), 10u);
    EXPECT_EQ(bar.LitIndex(), 3);
}

// ---------------------------------------------------------------- pressed, selected, toggles

TEST_F(ImageButtonBarTest, PressedAndSelectedLooksAndToggles) {
    ImageButtonBar bar;
    bar.Attach(host_, 68, 68, DarkBar());
    bar.AddButton(SolidPng(64, 64, kIconRgb[0]), "", 0, "");
    bar.AddButton(SolidPng(64, 64, kIconRgb[1]), "", 0, "", With(0, 1, 0));
    bar.SetClickHandler(reinterpret_cast<uintptr_t>(&OnBarClick));
    Paint(bar);
    // Probes: the outer border, the inner border, the gloss near the top and near the bottom.
    struct Look {
        uint32_t border, inner, top, bottom;
    };
    auto look = [&](int i) {
        const int x = bar.GetButtonRect(i).left;
        const Pixels p = Grab(host_);
        return Look{p.at(x, 34), p.at(x + 1, 34), p.at(x + 6, 8), p.at(x + 6, 60)};
    };
    const Look rest = look(1);
    EXPECT_TRUE(Near(rest.border, kBarBack, 2) && Near(rest.top, kBarBack, 2) &&
                Near(rest.bottom, kBarBack, 2));

    Over(bar, 1, 34, 10);
    ASSERT_TRUE(WaitForDraws(1, 8));
    Button(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(PumpUntil([] { return !g_drawn.empty() && g_drawn.back().pressed; }, 5000));
    // Pressed: dark outer and light inner border, a gloss that grows towards the bottom.
    const Look pressed = look(1);
    EXPECT_LT(Green(pressed.border), kBack - 8);
    EXPECT_GT(Green(pressed.inner), 120);
    EXPECT_NEAR(Whiteness(pressed.bottom), 90 / 255.0, 0.06);
    EXPECT_NEAR(Whiteness(pressed.top), 10 / 255.0, 0.05);
    EXPECT_TRUE(g_clicks.empty());
    g_drawn.clear();
    Button(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([] { return !g_clicks.empty(); }, 5000));
    EXPECT_EQ(g_clicks, std::vector<int>{1});
    // A plain button goes on with a new fade-in after the click.
    ASSERT_TRUE(WaitForDraws(1, 1));
    EXPECT_EQ(DrawsOf(1).front().alpha, 20);
    EXPECT_EQ(bar.IsSelected(1), 0);
    EXPECT_EQ(bar.SetSelected(1, 1), 0) << "a plain button cannot be selected";

    // A toggle: one click selects it (a gloss from the top down to the middle), the next one
    // clears it; the handler hears both.
    ClickAt(OnScreen(bar.GetButtonRect(2).left + 34, 10));
    ASSERT_TRUE(PumpUntil([] { return g_clicks.size() == 2; }, 5000));
    EXPECT_EQ(bar.IsSelected(2), 1);
    const Look selected = look(2);
    EXPECT_LT(Green(selected.border), kBack - 8);
    EXPECT_NEAR(Whiteness(selected.top), 79 / 255.0, 0.06);
    EXPECT_TRUE(Near(selected.bottom, kBarBack, 3));
    ClickAt(OnScreen(bar.GetButtonRect(2).left + 34, 10));
    ASSERT_TRUE(PumpUntil([] { return g_clicks.size() == 3; }, 5000));
    EXPECT_EQ(bar.IsSelected(2), 0);
    EXPECT_EQ(g_clicks, (std::vector<int>{1, 2, 2}));
    // SetSelected draws the look without a click and calls no handler outside tab mode.
    EXPECT_EQ(bar.SetSelected(2, 1), 1);
    EXPECT_EQ(bar.IsSelected(2), 1);
    EXPECT_NEAR(Whiteness(look(2).top), 79 / 255.0, 0.06);
    EXPECT_EQ(g_clicks.size(), 3u);
    for (int outside : {0, 3}) {
        EXPECT_EQ(bar.SetSelected(outside, 1), 0);
        EXPECT_EQ(bar.IsSelected(outside), 0);
    }
}

// ---------------------------------------------------------------- captions and icons

// Pixels of the rectangle (x, y, w, h) of the host that pass the test.
template <class Pred>
int Count(const Pixels& p, int x, int y, int w, int h, Pred pred) {
    int n = 0;
    for (int j = y; j < y + h && j < p.height; ++j)
        for (int i = x; i < x + w && i < p.width; ++i)
            if (pred(p.at(i, j))) ++n;
    return n;
}

TEST_F(ImageButtonBarTest, CaptionsAreOutlinedGlowingOrPlainInTheirColours) {
    const uint32_t inverse = Rgb(InverseColour(Skin().backgroundColour));
    auto red = [](uint32_t c) { return Red(c) > 200 && Green(c) < 90 && Blue(c) < 90; };
    auto green = [](uint32_t c) { return Green(c) > 110 && Red(c) < 90 && Blue(c) < 90; };
    auto blue = [](uint32_t c) { return Blue(c) > 200 && Red(c) < 90 && Green(c) < 90; };
    auto inverted = [&](uint32_t c) { return Near(c, inverse, 40); };
    struct Case {
        const char* name;
        int captionFont;  // -1: none set, else the outlined argument
        int colourMode;
        uint32_t plainColour;  // Windows colour
        std::function<bool(uint32_t)> text, halo;
    };
    const Case cases[] = {
        {"outlined", 1, 0, 0, red, green},
        {"glowing", 0, 0, 0, red, green},
        {"plain, inverse of the skin's base colour", -1, 1, 0, inverted, nullptr},
        {"plain, own colour", -1, 0, 0xFF0000, blue, nullptr},
    };
    for (const Case& c : cases) {
        ImageButtonBar bar;
        bar.Attach(host_, 68, 68, DarkBar(c.plainColour));
        if (c.captionFont >= 0) bar.SetCaptionFont(c.captionFont, "宋体", 13, 0x0000FF, 0x00FF00);
        if (c.colourMode) bar.SetCaptionColourMode();
        bar.AddButton(SolidPng(64, 64, 0xFFFFFF), "电视直播", 0, "");
        Paint(bar);
        const Pixels p = Grab(host_);
        // The caption lies below the icon, which ends 48 pixels down.
        EXPECT_GT(Count(p, 0, 49, 68, 19, c.text), 15) << c.name;
        if (c.halo) {
            EXPECT_GT(Count(p, 0, 45, 68, 23, c.halo), 15) << c.name;
        }
        // Nothing of the caption lies beside the button.
        EXPECT_EQ(Count(p, 69, 0, 4, 68, [](uint32_t px) { return !Near(px, kBarBack, 2); }), 0) << c.name;
    }
}

TEST_F(ImageButtonBarTest, IconPlacesByStyleAndCaption) {
    ImageButtonBar bar;
    bar.Attach(host_, 68, 68, DarkBar());
    bar.AddButton(SolidPng(64, 64, kIconRgb[0]), "字", 0, "");  // 44.8 wide, 3 from the top
    bar.AddButton(SolidPng(64, 64, kIconRgb[1]), "", 0, "");    // 70 % of 68: 47.6, centred
    ButtonOptions wide;
    wide.width = 160;
    bar.AddButton(SolidPng(64, 64, kIconRgb[2]), "字", 1, "", wide);  // 54.4 high at the left
    bar.AddButton(SolidPng(64, 64, kIconRgb[3]), "字", 2, "");        // nothing at all
    Paint(bar);
    const Pixels p = Grab(host_);
    struct Probe {
        int button, dx, dy;
        bool icon;
    };
    const Probe probes[] = {
        {1, 13, 4, true},  {1, 10, 30, false}, {1, 34, 49, false}, {1, 55, 46, true},  {2, 11, 11, true},
        {2, 9, 34, false}, {2, 34, 9, false},  {2, 56, 56, true},  {3, 4, 34, true},   {3, 2, 34, false},
        {3, 56, 34, true}, {3, 34, 5, false},  {4, 34, 25, false}, {4, 10, 10, false},
    };
    for (const Probe& pr : probes) {
        const int x = bar.GetButtonRect(pr.button).left + pr.dx;
        const uint32_t px = p.at(x, pr.dy);
        if (pr.icon) {
            EXPECT_TRUE(Near(px, kIconRgb[pr.button - 1], 6)) << pr.button << " at " << pr.dx << "," << pr.dy;
        } else {
            EXPECT_FALSE(Near(px, kIconRgb[pr.button - 1], 60))
                << pr.button << " at " << pr.dx << "," << pr.dy;
        }
    }
    // Style 2 with a caption draws nothing: its button area is the bar's colour throughout.
    const int x4 = bar.GetButtonRect(4).left;
    EXPECT_EQ(Count(p, x4, 0, 68, 68, [](uint32_t px) { return !Near(px, kBarBack, 2); }), 0);
}

TEST_F(ImageButtonBarTest, AnUndecodablePictureDrawsTheCaptionOnly) {
    ImageButtonBar bar;
    bar.Attach(host_, 68, 68, DarkBar(0xFFFFFF));
    bar.AddButton(SolidPng(64, 64, kIconRgb[0]), "好图", 0, "");
    bar.AddButton(Bytes{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5, 6, 7, 8}, "坏图", 0, "");
    bar.AddButton(Bytes{}, "空图", 0, "");
    Paint(bar);
    const Pixels p = Grab(host_);
    auto white = [](uint32_t c) { return Red(c) > 180 && Green(c) > 180 && Blue(c) > 180; };
    for (int i = 1; i <= 3; ++i) {
        const int x = bar.GetButtonRect(i).left;
        const int iconPixels = Count(p, x, 0, 68, 48, [](uint32_t c) { return !Near(c, kBarBack, 2); });
        if (i == 1) {
            EXPECT_GT(iconPixels, 44 * 44) << i;
        } else {
            EXPECT_EQ(iconPixels, 0) << i;
        }
        EXPECT_GT(Count(p, x, 49, 68, 19, white), 15) << "caption of button " << i;
    }
}

// Pictures decoded on every draw, decoded once and kept, or drawn once into a layer with the
// caption: the same pixels, within the rounding of blending (3 levels of 255) for the layers.
TEST_F(ImageButtonBarTest, EveryWayOfDrawingGivesTheSamePixels) {
    ImageButtonBar bar;
    bar.Attach(host_, 68, 68, DarkBar());
    bar.SetCaptionFont(1, "宋体", 13, 0xFFFFFF, 0x0080FF);
    bar.AddButton(DrawnPng(256, 256, 0xD04040, 0), "电视直播", 0, "");
    bar.AddButton(DrawnPng(48, 48, 0x40A040, 1), "综艺", 0, "", With(1, 0, 0));
    bar.AddButton(ThreeDepthIcon(), "隐藏", 1, "", With(0, 1, 1));
    bar.AddButton(DrawnPng(128, 112, 0x4060D0, 0), "", 0, "");
    struct Shot {
        Pixels rest, lit, pressed;
    };
    auto shoot = [&](BarDrawing drawing) {
        ImageButtonBar::SetDrawing(drawing);
        Shot s;
        Paint(bar);
        s.rest = Grab(host_);
        for (int i = 1; i <= 4; ++i) bar.DrawButton(i, ButtonLook::Lit(20 * (i + 3)).WithSplit());
        s.lit = Grab(host_);
        for (int i = 1; i <= 4; ++i) bar.DrawButton(i, ButtonLook::Pressed());
        s.pressed = Grab(host_);
        return s;
    };
    const Shot everyDraw = shoot(BarDrawing::kDecodeEveryDraw);
    const Shot kept = shoot(BarDrawing::kKeepDecoded);
    const Shot layers = shoot(BarDrawing::kComposedLayers);
    const Shot layersAgain = shoot(BarDrawing::kComposedLayers);
    ImageButtonBar::SetDrawing(BarDrawing::kComposedLayers);
    auto differ = [](const Pixels& a, const Pixels& b, int tolerance) {
        int n = 0;
        for (size_t i = 0; i < a.px.size(); ++i)
            if (!Near(a.px[i], b.px[i], tolerance)) ++n;
        return n;
    };
    const std::pair<const char*, Pixels Shot::*> looks[] = {
        {"at rest", &Shot::rest}, {"lit", &Shot::lit}, {"pressed", &Shot::pressed}};
    for (const auto& [name, look] : looks) {
        EXPECT_EQ(differ(everyDraw.*look, kept.*look, 0), 0) << name;
        // Blending premultiplied layers rounds apart by a few levels at the captions' edges.
        EXPECT_EQ(differ(kept.*look, layers.*look, 3), 0) << name;
        EXPECT_EQ(differ(layers.*look, layersAgain.*look, 0), 0) << name;
        // The looks differ from each other: the comparison sees them.
        if (look != &Shot::rest) {
            EXPECT_GT(differ(kept.rest, kept.*look, 8), 500) << name;
        }
    }
}

// A caption changed on a drawn bar draws that button again: the host shows what a bar filled
// with the new caption from the start shows, and the other buttons are left as they were. On a
// bar not drawn yet the new caption shows at the first paint.
TEST_F(ImageButtonBarTest, ANewCaptionDrawsItsButtonAsABarFilledWithIt) {
    auto fill = [&](ImageButtonBar& bar, const char* second) {
        bar.Attach(host_, 68, 68, DarkBar());
        bar.SetCaptionFont(1, "宋体", 13, 0xFFFFFF, 0x0080FF);
        bar.SetCaptionColourMode();
        bar.AddButton(DrawnPng(48, 48, 0xD04040, 0), "美女直播", 0, "");
        bar.AddButton(DrawnPng(48, 48, 0x40A040, 1), second, 0, "");
        bar.AddButton(DrawnPng(48, 48, 0x4060D0, 0), "影院模式", 0, "");
    };
    auto differ = [](const Pixels& a, const Pixels& b) {
        int n = 0;
        for (size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
        return n;
    };
    Pixels wanted, before;
    {
        ImageButtonBar bar;
        fill(bar, "十八禁片");
        Paint(bar);
        wanted = Grab(host_);
    }
    {
        ImageButtonBar bar;
        fill(bar, "未开播");
        Paint(bar);
        before = Grab(host_);
        ASSERT_GT(differ(before, wanted), 50) << "the two captions look alike: the test sees nothing";
        EXPECT_EQ(bar.SetButtonCaption(2, "十八禁片"), 1);
        EXPECT_EQ(bar.ButtonCaption(2), "十八禁片");
        EXPECT_EQ(differ(Grab(host_), wanted), 0);
        EXPECT_EQ(bar.SetButtonCaption(4, "无"), 0);
        EXPECT_EQ(bar.SetButtonCaption(0, "无"), 0);
    }
    {
        ImageButtonBar bar;
        fill(bar, "未开播");
        EXPECT_EQ(bar.SetButtonCaption(2, "十八禁片"), 1);
        Paint(bar);
        EXPECT_EQ(differ(Grab(host_), wanted), 0);
    }
}

// ---------------------------------------------------------------- split buttons and tabs

TEST_F(ImageButtonBarTest, ASplitButtonsDropDownAreaCallsItsOwnHandler) {
    ImageButtonBar bar;
    BarAttachOptions light = DarkBar();
    light.backgroundColour = 0xC0C0C0;
    bar.Attach(host_, 68, 68, light);
    bar.AddButton(SolidPng(64, 64, kIconRgb[0]), "一", 0, "");
    bar.AddButton(SolidPng(64, 64, kIconRgb[1]), "二", 0, "", With(1, 0, 0));
    bar.SetClickHandler(reinterpret_cast<uintptr_t>(&OnBarClick));
    bar.SetDropDownHandler(reinterpret_cast<uintptr_t>(&OnBarDropDown));
    Paint(bar);
    const int x = bar.GetButtonRect(2).left;
    // The drop-down area is the right 15 pixels (13 wide, 2 from the edge): its arrow, 7 x 5 at
    // its left, is dark on the light bar; the icon shifts left to make room.
    const Pixels p = Grab(host_);
    EXPECT_LT(Green(p.at(x + 53 + 2 + 3, 33)), 130);
    EXPECT_TRUE(Near(p.at(x + 28, 25), kIconRgb[1], 6));

    ClickAt(OnScreen(x + 60, 30));
    ASSERT_TRUE(PumpUntil([] { return !g_dropDowns.empty(); }, 5000));
    EXPECT_EQ(g_dropDowns, std::vector<int>{2});
    EXPECT_TRUE(g_clicks.empty());
    ClickAt(OnScreen(x + 20, 30));
    ASSERT_TRUE(PumpUntil([] { return !g_clicks.empty(); }, 5000));
    EXPECT_EQ(g_clicks, std::vector<int>{2});
    EXPECT_EQ(g_dropDowns, std::vector<int>{2});
    // Button 1 has no drop-down area: its right part is an ordinary click.
    ClickAt(OnScreen(bar.GetButtonRect(1).left + 60, 30));
    ASSERT_TRUE(PumpUntil([] { return g_clicks.size() == 2; }, 5000));
    EXPECT_EQ(g_clicks, (std::vector<int>{2, 1}));
    EXPECT_EQ(g_dropDowns.size(), 1u);
}

TEST_F(ImageButtonBarTest, TabModeKeepsOneTabSelectedAndShowsItsPage) {
    HWND pages[3];
    for (HWND& page : pages)
        page = CreateWindowExW(0, HostClass(), L"page", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 50, 50, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    {
        ImageButtonBar bar;
        BarAttachOptions tabs = DarkBar();
        tabs.tabMode = 1;
        bar.Attach(host_, 68, 68, tabs);
        for (int i = 0; i < 3; ++i)
            bar.AddButton(SolidPng(64, 64, kIconRgb[i]), "页", 0, "", With(0, 0, i == 0, pages[i]));
        bar.SetClickHandler(reinterpret_cast<uintptr_t>(&OnBarClick));
        Paint(bar);
        // The pages became children of the host's parent, registered with its skin below the host.
        const int edge = kHostY + kHostH;
        SkinnedWindow* record = RecordOf(top_);
        ASSERT_NE(record, nullptr);
        for (HWND page : pages) {
            EXPECT_EQ(GetParent(page), top_);
            const LONG_PTR style = GetWindowLongPtrW(page, GWL_STYLE);
            EXPECT_TRUE((style & WS_CHILD) && !(style & WS_POPUP) && !(style & WS_CLIPCHILDREN));
            const bool docked =
                std::any_of(record->dockedChildren.begin(), record->dockedChildren.end(),
                            [&](const DockedChild& d) { return d.window == page && d.top == edge; });
            EXPECT_TRUE(docked);
        }
        EXPECT_TRUE(IsWindowVisible(pages[0]));
        EXPECT_FALSE(IsWindowVisible(pages[1]) || IsWindowVisible(pages[2]));
        EXPECT_EQ(bar.ActiveTab(), 1);
        // Placed below the host across the parent, as the skin's own layout places them.
        bar.PlacePageWindows();
        RECT c{}, placed{};
        GetClientRect(top_, &c);
        GetWindowRect(pages[1], &placed);
        MapWindowPoints(nullptr, top_, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, 2);
        EXPECT_EQ(placed.top, edge);
        EXPECT_EQ(placed.right, c.right - 2);
        EXPECT_EQ(placed.bottom, c.bottom - 3);
        g_skin->LayoutDockedChildren(FindSkinnedWindow(top_));
        RECT laid{};
        GetWindowRect(pages[1], &laid);
        MapWindowPoints(nullptr, top_, reinterpret_cast<POINT*>(&laid), 2);
        EXPECT_TRUE(EqualRect(&laid, &placed));

        auto selectedTabs = [&] {
            std::vector<int> s;
            for (int i = 1; i <= 3; ++i)
                if (bar.IsSelected(i)) s.push_back(i);
            return s;
        };
        EXPECT_EQ(selectedTabs(), std::vector<int>{1});
        // A click on tab 2 selects it alone, swaps the pages and calls the handler ...
        ClickAt(OnScreen(bar.GetButtonRect(2).left + 34, 20));
        ASSERT_TRUE(PumpUntil([] { return !g_clicks.empty(); }, 5000));
        EXPECT_EQ(g_clicks, std::vector<int>{2});
        EXPECT_EQ(selectedTabs(), std::vector<int>{2});
        EXPECT_TRUE(IsWindowVisible(pages[1]));
        EXPECT_FALSE(IsWindowVisible(pages[0]));
        EXPECT_EQ(bar.ActiveTab(), 2);
        // ... the selected tab wears the selected look, the old one is at rest ...
        const Pixels p = Grab(host_);
        EXPECT_GT(Green(p.at(bar.GetButtonRect(2).left + 6, 8)), kBack + 40);
        EXPECT_TRUE(Near(p.at(bar.GetButtonRect(1).left + 6, 8), kBarBack, 2));
        // ... and a click on the active tab calls nothing.
        ClickAt(OnScreen(bar.GetButtonRect(2).left + 34, 20));
        Pump(100);
        EXPECT_EQ(g_clicks, std::vector<int>{2});
        EXPECT_EQ(selectedTabs(), std::vector<int>{2});
        // SetSelected picks a tab and calls the handler; the pages stay as they are.
        EXPECT_EQ(bar.SetSelected(3, 1), 1);
        EXPECT_EQ(g_clicks, (std::vector<int>{2, 3}));
        EXPECT_EQ(selectedTabs(), std::vector<int>{3});
        EXPECT_EQ(bar.ActiveTab(), 3);
        EXPECT_TRUE(IsWindowVisible(pages[1]));
        EXPECT_FALSE(IsWindowVisible(pages[2]));
    }
    for (HWND page : pages) DestroyWindow(page);
    SkinnedWindow* record = RecordOf(top_);
    if (record) record->dockedChildren.clear();
}

// ---------------------------------------------------------------- tooltips and separators

struct Tool {
    RECT rect{};
    std::string text;
};
Tool ToolOf(HWND tip, HWND owner, int number) {
    wchar_t text[256] = {};
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V1_SIZE;
    ti.hwnd = owner;
    ti.uId = static_cast<UINT_PTR>(number);
    ti.lpszText = text;
    if (!SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti))) return {};
    return {ti.rect, Gbk(std::wstring(text))};
}

TEST_F(ImageButtonBarTest, RemovingAButtonKeepsTheOtherTooltipsOnTheirButtons) {
    ImageButtonBar bar;
    Fill(bar);
    for (int k : {1, 3, 4}) bar.AddSeparator(k);
    HWND tip = static_cast<HWND>(bar.ToolTips().WindowHandle());
    ASSERT_TRUE(IsWindow(tip));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 5);

    EXPECT_EQ(bar.RemoveButton(2), 1);
    EXPECT_EQ(bar.ButtonCount(), 4);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 4);
    const char* texts[4] = {"提示1", "提示3", "提示4", "提示5"};
    for (int n = 1; n <= 4; ++n) {
        const Tool t = ToolOf(tip, host_, n);
        const RECT r = bar.GetButtonRect(n);
        EXPECT_TRUE(EqualRect(&t.rect, &r)) << n << ": " << t.rect.left << ".." << t.rect.right;
        EXPECT_EQ(r.left, 73 * (n - 1));
        EXPECT_EQ(t.text, texts[n - 1]) << n;
    }
    // Separators are not renumbered; those no longer before the last button go.
    EXPECT_EQ(bar.Separators(), (std::vector<int>{1, 3}));
    for (int outside : {0, 5, -3}) EXPECT_EQ(bar.RemoveButton(outside), 0) << outside;
    EXPECT_EQ(bar.ButtonCount(), 4);
    // The remaining buttons show where they now are after the repaint Refresh asked for.
    UpdateWindow(host_);
    Pump();
    const Pixels p = Grab(host_);
    const uint32_t shown[4] = {kIconRgb[0], kIconRgb[2], kIconRgb[3], kIconRgb[4]};
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(Near(p.at(73 * (n - 1) + 34, 25), shown[n - 1], 4)) << n;
    // Separator lines: dark, then light, 2 pixels after the button, from 4 to 64.
    EXPECT_LT(Green(p.at(68 + 2, 30)), kBack);
    EXPECT_GT(Green(p.at(68 + 3, 30)), kBack + 60);
    EXPECT_TRUE(Near(p.at(68 + 2, 2), kBarBack, 2));
    EXPECT_TRUE(Near(p.at(141 + 2, 30), kBarBack, 2)) << "no separator after button 2";
}

// ---------------------------------------------------------------- lifetime

TEST_F(ImageButtonBarTest, AttachingAgainKeepsOneSubclassAndLetsTheOldHostGo) {
    HWND other = MakeHost(kHostX, kHostY + 100, kHostW, kHostH);
    const LONG_PTR own = GetWindowLongPtrW(host_, GWLP_WNDPROC);
    ImageButtonBar bar;
    Fill(bar);
    // Attached again to the same host, under the tooltip control's own subclassing.
    Fill(bar, 3);
    EXPECT_EQ(bar.ButtonCount(), 3);
    // A message passed down the chain comes back: the bar did not become its own previous
    // procedure (which would recurse until the stack ran out).
    EXPECT_EQ(SendMessageW(host_, WM_GETTEXTLENGTH, 0, 0), 8);
    EXPECT_TRUE(Near(HostPixel(146 + 34, 25), kIconRgb[2], 4));
    EXPECT_TRUE(Near(HostPixel(219 + 34, 25), kBarBack, 2));

    // To another host: the old one is a plain window again. Its class erases it white now.
    bar.Attach(other, 68, 68, DarkBar());
    bar.AddButton(SolidPng(64, 64, kIconRgb[4]), "", 0, "");
    bar.Refresh();
    UpdateWindow(other);
    InvalidateRect(host_, nullptr, TRUE);
    UpdateWindow(host_);
    Pump();
    EXPECT_EQ(bar.HostWindow(), other);
    EXPECT_TRUE(Near(Grab(other).at(34, 34), kIconRgb[4], 4));
    EXPECT_TRUE(Near(HostPixel(146 + 34, 25), 0xFFFFFF, 0));
    EXPECT_EQ(SendMessageW(host_, WM_GETTEXTLENGTH, 0, 0), 8);
    EXPECT_EQ(SendMessageW(other, WM_GETTEXTLENGTH, 0, 0), 8);
    // A host without tooltips has nothing installed above the bar: it gets its own procedure
    // back when the bar moves on.
    const LONG_PTR otherOwn = own;
    bar.Attach(host_, 68, 68, DarkBar());
    EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), otherOwn);
    DestroyWindow(other);
    Pump();
    EXPECT_EQ(bar.HostWindow(), host_);
}

// The bar goes before its host, as a local bar in a test does: the host goes on working and
// its destruction calls nothing of the bar's.
TEST_F(ImageButtonBarTest, ABarDestroyedBeforeItsHostLeavesTheHostWorking) {
    {
        ImageButtonBar bar;
        Fill(bar);
        Over(bar, 1);
        ASSERT_TRUE(WaitForDraws(1, 2));
    }
    Park();
    Pump(100);
    EXPECT_EQ(SendMessageW(host_, WM_GETTEXTLENGTH, 0, 0), 8);
    InvalidateRect(host_, nullptr, TRUE);
    UpdateWindow(host_);
    EXPECT_TRUE(Near(HostPixel(34, 25), 0xFFFFFF, 0));
    DestroyWindow(host_);
    Pump();
    EXPECT_FALSE(IsWindow(host_));
}

TEST_F(ImageButtonBarTest, DestroyingTheHostReleasesEverything) {
    // One life of a bar: a new host, filled, painted, hovered, then destroyed.
    auto life = [&](ImageButtonBar& bar) {
        host_ = MakeHost(kHostX, kHostY, kHostW, kHostH);
        Fill(bar);
        Over(bar, 2);
        g_drawn.clear();
        ASSERT_TRUE(WaitForDraws(2, 8));
        HWND tip = static_cast<HWND>(bar.ToolTips().WindowHandle());
        ASSERT_NE(bar.BackBuffer(), nullptr);
        DestroyWindow(host_);
        Pump();
        EXPECT_EQ(bar.HostWindow(), nullptr);
        EXPECT_EQ(bar.ButtonCount(), 0);
        EXPECT_EQ(bar.BackBuffer(), nullptr);
        EXPECT_FALSE(IsWindow(tip));
        Park();
    };
    DestroyWindow(host_);
    Pump();
    // The first life makes what Wine and GDI+ keep after their first use.
    ImageButtonBar first;
    life(first);
    const unsigned gdiBefore = GdiObjectCount();
    ImageButtonBar bar;
    life(bar);
    EXPECT_EQ(GdiObjectCount(), gdiBefore);
}

// ---------------------------------------------------------------- threads

// The bar's tooltips are made by the host's thread, whichever thread attaches: they outlive a
// worker that built the bar and has ended.
TEST_F(ImageButtonBarTest, TooltipsOutliveTheThreadThatAttached) {
    ImageButtonBar bar;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        bar.Attach(host_, 68, 68, DarkBar());
        for (int i = 0; i < 5; ++i)
            bar.AddButton(SolidPng(64, 64, kIconRgb[i]), "电视", 0, "提示" + std::to_string(i + 1));
        bar.Refresh();
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 30000));
    worker.join();
    Pump(50);
    HWND tip = static_cast<HWND>(bar.ToolTips().WindowHandle());
    ASSERT_TRUE(IsWindow(tip));
    EXPECT_EQ(GetWindowThreadProcessId(tip, nullptr), GetCurrentThreadId());
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 5);
    EXPECT_EQ(ToolOf(tip, host_, 4).text, "提示4");
    UpdateWindow(host_);
    Pump();
    EXPECT_TRUE(Near(HostPixel(219 + 34, 25), kIconRgb[3], 4));
}

// A worker fills the bar again and again (each round with its own button width) while this
// thread paints it, hit-tests it and moves the real pointer over it. Every look at the lists
// from this thread must find a whole layout of one round.
TEST_F(ImageButtonBarTest, AWorkerFillsTheBarWhileThePointerMovesAndThePaintsGoOn) {
    ImageButtonBar bar;
    std::vector<Bytes> pictures;
    for (uint32_t rgb : kIconRgb) pictures.push_back(SolidPng(64, 64, rgb));
    // Each round attaches afresh with a width of its own, adds five buttons, then keeps
    // removing one and adding another (every removal moves the buttons after it).
    constexpr int kRounds = 4, kSwaps = 20;
    std::atomic<int> round{0};
    std::vector<int> order;  // the colours of the buttons as the worker left them
    std::thread worker([&] {
        for (int r = 0; r < kRounds; ++r) {
            const int width = 50 + r % 19;
            bar.Attach(host_, width, 68, DarkBar());
            bar.SetCaptionFont(1, "宋体", 12, 0xFFFFFF, 0x0080FF);
            order.clear();
            for (int i = 0; i < 5; ++i) {
                bar.AddButton(pictures[static_cast<size_t>(i)], "按钮", 0, "提示");
                order.push_back(i);
            }
            bar.AddSeparator(2);
            for (int k = 0; k < kSwaps; ++k) {
                const int gone = 1 + (k * 3 + r) % 5, added = (k + r) % 5;
                bar.RemoveButton(gone);
                order.erase(order.begin() + (gone - 1));
                bar.AddButton(pictures[static_cast<size_t>(added)], "又一个", 0, "提示");
                order.push_back(added);
            }
            bar.SetClickHandler(reinterpret_cast<uintptr_t>(&OnBarClick));
            bar.Refresh();
            round = r + 1;
        }
    });
    // One look: every button where a whole layout of one round puts it, and hit there.
    auto whole = [&] {
        const int n = bar.ButtonCount();
        const int width = n ? static_cast<int>(bar.GetButtonRect(1).right) : 0;
        for (int i = 1; i <= n; ++i) {
            const RECT r = bar.GetButtonRect(i);
            if (r.left != (i - 1) * (width + 5) || r.top != 0 || r.right - r.left != width ||
                r.bottom != 68 || bar.HitTest(static_cast<intptr_t>(MAKELPARAM(r.left + width / 2, 30))) != i)
                return false;
        }
        return true;
    };
    int torn = 0, looks = 0, step = 0;
    while (round.load() < kRounds) {
        // Looks in a burst of a few milliseconds, as often as this thread can ...
        const DWORD burst = GetTickCount();
        while (GetTickCount() - burst < 8) {
            if (!whole()) ++torn;
            ++looks;
        }
        // ... the pointer moved on and the whole bar asked to repaint ...
        ++step;
        const POINT to = OnScreen(10 + (step * 37) % 340, 20 + step % 30);
        SetCursorPos(to.x, to.y);
        INPUT nudge{};
        nudge.type = INPUT_MOUSE;
        nudge.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &nudge, sizeof(INPUT));
        InvalidateRect(host_, nullptr, FALSE);
        // ... and the messages taken one by one for a while: the worker's calls, the paints,
        // the pointer's moves, hovers and fade steps.
        const DWORD calls = GetTickCount();
        while (GetTickCount() - calls < 12) {
            MSG m;
            if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            } else {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            }
        }
    }
    worker.join();
    EXPECT_EQ(torn, 0) << "of " << looks << " looks";
    Park();
    Pump(100);
    // The last round stands: five buttons in the order the worker left them.
    ASSERT_EQ(bar.ButtonCount(), 5);
    UpdateWindow(host_);
    Pump();
    const int width = 50 + (kRounds - 1) % 19;
    const Pixels p = Grab(host_);
    for (int i = 0; i < 5; ++i) {
        const int x = i * (width + 5) + width / 2;
        if (x < kHostW) {
            EXPECT_TRUE(Near(p.at(x, 20), kIconRgb[order[static_cast<size_t>(i)]], 6)) << i;
        }
    }
    HWND tip = static_cast<HWND>(bar.ToolTips().WindowHandle());
    EXPECT_TRUE(IsWindow(tip));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 5);
}

// ---------------------------------------------------------------- screenshot

TEST_F(ImageButtonBarTest, ScreenshotOfASkinnedWindowWithTwoBars) {
    HWND w = MakeWindow(1058, 751, WS_MINIMIZEBOX, true, L"霁川在线直播");
    SkinMainWindow(*g_skin, w);
    g_skin->Render(FindSkinnedWindow(w), nullptr, true);
    Pump();
    HWND hosts[2];
    const int lefts[2] = {56, 608};
    for (int k = 0; k < 2; ++k)
        hosts[k] = CreateWindowExW(0, HostClass(), L"", WS_CHILD | WS_VISIBLE, lefts[k], 29, 360, 68, w,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    struct Item {
        const char* caption;
        Bytes picture;
    };
    // The program's own button pictures: PNGs of 256, 48, 128 x 112 and 128 pixels, and an icon
    // file with three 128-pixel images of 4, 8 and 32 bits.
    auto blob = [](const embedded::Blob& b) { return Bytes(b.data, b.data + b.size); };
    const Item items[2][5] = {
        {{"电视直播", blob(embedded::kBarTv)},
         {"电视剧", blob(embedded::kBarDrama)},
         {"影视在线", blob(embedded::kBarMovies)},
         {"音乐视听", blob(embedded::kBarMusic)},
         {"综艺在线", blob(embedded::kBarVariety)}},
        {{"美女直播", blob(embedded::kBarLiveShow)},
         {"未开播", blob(embedded::kBarLocked)},
         {"影院模式", blob(embedded::kBarCinema)},
         {"隐藏窗口", blob(embedded::kBarHideWindow)},
         {"系统设置", blob(embedded::kBarSettings)}},
    };
    ImageButtonBar bars[2];
    for (int k = 0; k < 2; ++k) {
        bars[k].Attach(hosts[k], 68, 68);
        for (const Item& it : items[k]) bars[k].AddButton(it.picture, it.caption, 0, it.caption);
        bars[k].SetCaptionFont(1, "宋体", 13, 0xFFFFFF, 0x0080FF);
        bars[k].SetCaptionColourMode();
        bars[k].SetClickHandler(reinterpret_cast<uintptr_t>(&OnBarClick));
        bars[k].Refresh();
        UpdateWindow(hosts[k]);
    }
    Pump();
    // Button 2 of the first bar under the pointer, its highlight fully in.
    const RECT r = bars[0].GetButtonRect(2);
    POINT at{r.left + 34, 20};
    ClientToScreen(hosts[0], &at);
    ASSERT_TRUE(MovePointer(at));
    ASSERT_TRUE(PumpUntil([] { return DrawsOf(2).size() >= 8; }, 20000));
    const std::string path = SaveScreenshot(w, "image_button_bars.png");
    EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, true) << path;

    // Every button shows its picture and its white caption over the skin.
    const Pixels shot = Grab(w);
    const Pixels skin = GrabBackBuffer(w);
    for (int k = 0; k < 2; ++k)
        for (int i = 1; i <= 5; ++i) {
            const RECT b = bars[k].GetButtonRect(i);
            const int x = lefts[k] + b.left, y = 29;
            int changed = 0, white = 0;
            for (int j = 0; j < 68; ++j)
                for (int q = 0; q < 68; ++q) {
                    const uint32_t px = shot.at(x + q, y + j);
                    if (j < 48 && !Near(px, skin.at(x + q, y + j), 12)) ++changed;
                    if (j >= 49 && Red(px) > 235 && Green(px) > 235 && Blue(px) > 235) ++white;
                }
            EXPECT_GT(changed, 400) << "picture of bar " << k + 1 << " button " << i;
            EXPECT_GT(white, 10) << "caption of bar " << k + 1 << " button " << i;
        }
    Park();
    DestroyWindow(w);
    Pump();
}

}  // namespace
}  // namespace jc::test
