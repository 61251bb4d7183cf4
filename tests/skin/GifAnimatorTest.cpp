// The GIF animator on a real host window inside a skinned window under Wine: the painted
// panel's pixels, its items, the handlers, and animations played on their own thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../gdip/TestPictures.h"
#include "SkinTestSupport.h"
#include "skin/GifAnimator.h"
#include "skin/ControlSkins.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "support/GdiCounts.h"

namespace jc::test {
namespace {

constexpr int kHostX = 30, kHostY = 60, kHostW = 120, kHostH = 80;

LRESULT CALLBACK HostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

const wchar_t* HostClass() {
    static const wchar_t* name = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof(c);
        c.lpfnWndProc = HostProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        c.lpszClassName = L"JcGifHost";
        RegisterClassExW(&c);
        return L"JcGifHost";
    }();
    return name;
}

// A solid-colour PNG (0x00RRGGBB).
Bytes SolidPng(int w, int h, uint32_t rgb) {
    return MakePng(w, h, std::vector<uint32_t>(static_cast<size_t>(w * h), 0xFF000000u | rgb));
}

// A 2-frame 8 x 8 animation: all red, then all blue, each shown for delay hundredths.
Bytes RedBlueGif(int delay) {
    const uint32_t palette[4] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF};
    return MakeGif(8, 8, palette, {Bytes(64, 0), Bytes(64, 1)}, {delay, delay});
}

int g_hovers = 0, g_leaves = 0;
void __stdcall OnHover() { ++g_hovers; }
void __stdcall OnLeave() { ++g_leaves; }

class GifAnimatorTest : public testing::Test {
protected:
    void SetUp() override {
        BackgroundOptions b;
        b.backgroundColour = 0x664422;  // RGB 22 44 66
        g_skin->SetBackground(b);
        top_ = MakeWindow(300, 240, 0);
        ApplyOptions o;
        o.interactive = 0;
        g_skin->Apply(top_, o);
        g_skin->Render(FindSkinnedWindow(top_), nullptr, true);
        Pump();
        host_ = CreateWindowExW(0, HostClass(), L"", WS_CHILD | WS_VISIBLE, kHostX, kHostY, kHostW, kHostH, top_,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        Pump();
    }
    void TearDown() override {
        if (IsWindow(host_)) DestroyWindow(host_);
        DestroyWindow(top_);
        Pump();
    }
    // Attaches, paints and returns the host's pixels as the screen shows them.
    Pixels Painted(GifAnimator& a) {
        a.Refresh();
        UpdateWindow(host_);
        Pump();
        return Grab(host_);
    }
    // The skin pixel under the host's (x, y).
    uint32_t Under(int x, int y) { return GrabBackBuffer(top_).at(kHostX + x, kHostY + y); }

    HWND top_ = nullptr, host_ = nullptr;
};

// ---------------------------------------------------------------- painting

struct Probe {
    int x, y;
    uint32_t rgb;  // 0xFFFFFFFF: the skin pixel under the host
    int tolerance;
};
constexpr uint32_t kSkin = 0xFFFFFFFFu;

struct PaintCase {
    const char* name;
    GifAttachOptions attach;
    int gradientMode;
    uint32_t gradient1, gradient2;  // Windows colours, opaque
    int shadowSide;
    std::vector<Probe> probes;
};

TEST_F(GifAnimatorTest, PaintsShapePictureGradientShadowAndBorder) {
    const Bytes greenPng = SolidPng(kHostW, kHostH, 0x00C000);
    GifAttachOptions rect;
    rect.shape = 0;
    GifAttachOptions roundPicture;
    roundPicture.shape = 1;
    roundPicture.picture = greenPng;
    roundPicture.pictureMode = 3;
    GifAttachOptions ellipsePicture = roundPicture;
    ellipsePicture.shape = 4;
    GifAttachOptions bordered;
    bordered.shape = 0;
    bordered.border = 1;
    GifAttachOptions centred;
    centred.shape = 0;
    centred.picture = SolidPng(20, 10, 0xFFFF00);
    centred.pictureMode = 2;
    GifAttachOptions rule;
    rule.shape = 2;
    rule.ruleColour = 0x0000FF;  // red
    const std::vector<PaintCase> cases = {
        // Top to bottom from red to blue: red at the top, blue at the bottom.
        {"vertical gradient", rect, 1, 0x0000FF, 0xFF0000, 5,
         {{60, 1, 0xFF0000, 24}, {60, kHostH - 2, 0x0000FF, 24}}},
        // Bottom to top: the other way round.
        {"reversed gradient", rect, 2, 0x0000FF, 0xFF0000, 5,
         {{60, 1, 0x0000FF, 24}, {60, kHostH - 2, 0xFF0000, 24}}},
        // Left to right.
        {"horizontal gradient", rect, 3, 0x0000FF, 0xFF0000, 5,
         {{1, 40, 0xFF0000, 24}, {kHostW - 2, 40, 0x0000FF, 24}}},
        // Triangular blend with scale 0.5: half of colour 2 in the middle, colour 1 at both ends.
        {"triangular gradient", rect, 5, 0x0000FF, 0xFF0000, 5,
         {{1, 40, 0xFF0000, 30}, {kHostW / 2, 40, 0x800080, 20}, {kHostW - 2, 40, 0xFF0000, 30}}},
        {"triangular vertical gradient", rect, 6, 0x0000FF, 0xFF0000, 5,
         {{60, 1, 0xFF0000, 30}, {60, kHostH / 2, 0x800080, 20}, {60, kHostH - 2, 0xFF0000, 30}}},
        // A stretched picture inside the rounded shape; the corner is outside it.
        {"rounded picture", roundPicture, 0, 0, 0, 5,
         {{60, 40, 0x00C000, 8}, {0, 0, kSkin, 6}, {kHostW - 1, kHostH - 1, kSkin, 6}}},
        {"ellipse picture", ellipsePicture, 0, 0, 0, 5,
         {{60, 40, 0x00C000, 8}, {6, 6, kSkin, 6}, {60, 2, 0x00C000, 12}}},
        // Centred at its own size: (50, 35) .. (70, 45).
        {"centred picture", centred, 0, 0, 0, 5,
         {{60, 40, 0xFFFF00, 8}, {45, 40, kSkin, 6}, {60, 30, kSkin, 6}}},
        // Black border at alpha 150 on the edge, white at alpha 120 one pixel in.
        {"border", bordered, 0, 0, 0, 5, {{0, 40, 0x000000, 70}, {60, 40, kSkin, 6}}},
        // A red rule across at half the height, the rest untouched.
        {"horizontal rule", rule, 0, 0, 0, 5, {{60, 20, kSkin, 6}}},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        GifAnimator a;
        a.Attach(host_, c.attach);
        if (c.gradientMode) a.SetGradient(c.gradientMode, c.gradient1, c.gradient2, 255, 255);
        const Pixels p = Painted(a);
        ASSERT_EQ(p.width, kHostW);
        EXPECT_EQ(a.NeedsRepaint(), 0);
        for (const Probe& pr : c.probes) {
            const uint32_t want = pr.rgb == kSkin ? Under(pr.x, pr.y) : pr.rgb;
            EXPECT_TRUE(Near(p.at(pr.x, pr.y), want, pr.tolerance))
                << "(" << pr.x << ", " << pr.y << "): " << std::hex << p.at(pr.x, pr.y) << " want " << want;
        }
        if (c.attach.shape == 2) {
            // The rule darkens the row at half the height towards red compared with the skin.
            const uint32_t line = p.at(60, kHostH / 2), skin = Under(60, kHostH / 2);
            EXPECT_GT(Red(line), Red(skin) + 40) << std::hex << line;
        }
    }
}

TEST_F(GifAnimatorTest, ShadowDarkensOnlyItsSide) {
    struct ShadowCase {
        int side;
        int inX, inY;    // inside the shadow band
        int outX, outY;  // outside it
    };
    // Probes at the inner edge of the 8-pixel band (the shadow fades out towards the outer
    // edge) and in the drawing area, which the shadow leaves alone.
    const std::vector<ShadowCase> cases = {
        {1, 60, 7, 60, 40},
        {2, 60, kHostH - 8, 60, 40},
        {3, 7, 40, 60, 40},
        {4, kHostW - 8, 40, 60, 40},
        {0, 60, 7, 60, 40},
        {0, 60, kHostH - 8, kHostW - 12, 40},
    };
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.side);
        GifAnimator a;
        GifAttachOptions o;
        o.shape = 0;
        a.Attach(host_, o);
        a.SetShadow(c.side, 8, 0x000000, 255);
        const Pixels p = Painted(a);
        const uint32_t in = p.at(c.inX, c.inY), under = Under(c.inX, c.inY);
        EXPECT_LT(Red(in) + Green(in) + Blue(in), Red(under) + Green(under) + Blue(under) - 15)
            << std::hex << in << " over " << under;
        EXPECT_TRUE(Near(p.at(c.outX, c.outY), Under(c.outX, c.outY), 6));
    }
}

TEST_F(GifAnimatorTest, AttachOnAHostWithChildrenRegistersAPanelAndRecordsTheBackBuffer) {
    HWND child = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD, 0, 0, 10, 10, host_, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(child);
    const int was = Skin().skinChildControls;
    Skin().skinChildControls = 1;
    GifAnimator a;
    a.Attach(host_);
    Skin().skinChildControls = was;
    EXPECT_EQ(a.SkinnedChildren(), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropW(host_, L"Wxk_Zpf")), 1);
    const auto& panels = RecordOf(top_)->panels;
    EXPECT_EQ(std::count_if(panels.begin(), panels.end(), [&](const PanelSkin& p) { return p.window == host_; }), 1);
    EXPECT_GE(FindPanel(FindSkinnedWindow(top_), host_), 1);
    EXPECT_EQ(GetWindowLongPtrW(host_, GWLP_WNDPROC), static_cast<LONG_PTR>(a.WindowProcAddress()));
    Painted(a);
    ASSERT_TRUE(a.BackBuffer());
    EXPECT_EQ(GetPropW(host_, L"Wxk_Cj"), static_cast<HANDLE>(a.BackBuffer()));
    // A resize marks for a full repaint.
    SetWindowPos(host_, nullptr, 0, 0, kHostW + 10, kHostH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
    EXPECT_EQ(a.NeedsRepaint(), 1);
    DestroyWindow(host_);
    EXPECT_EQ(a.HostWindow(), nullptr);
    EXPECT_EQ(a.BackBuffer(), nullptr);
}

TEST_F(GifAnimatorTest, AttachingElsewhereGivesTheOldHostItsProcedureBack) {
    HWND other = CreateWindowExW(0, HostClass(), L"", WS_CHILD | WS_VISIBLE, 160, 60, 60, 60, top_, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    const LONG_PTR own = GetWindowLongPtrW(host_, GWLP_WNDPROC);
    {
        GifAnimator a;
        a.Attach(host_);
        a.Attach(host_);  // again on the same host: still one level of subclassing
        EXPECT_EQ(GetWindowLongPtrW(host_, GWLP_WNDPROC), static_cast<LONG_PTR>(a.WindowProcAddress()));
        a.Attach(other);
        EXPECT_EQ(GetWindowLongPtrW(host_, GWLP_WNDPROC), own);
        EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), static_cast<LONG_PTR>(a.WindowProcAddress()));
    }
    // The object is gone with its procedure entry: the host has its own procedure again.
    EXPECT_EQ(GetWindowLongPtrW(other, GWLP_WNDPROC), own);
    SendMessageW(other, WM_MOUSEHOVER, 0, 0);
    DestroyWindow(other);
}

TEST_F(GifAnimatorTest, WithoutHostRefreshAndStartDoNothing) {
    GifAnimator a;
    a.Refresh();
    EXPECT_EQ(a.NeedsRepaint(), 1);
    EXPECT_FALSE(a.StartAnimation(RedBlueGif(5), 0, 0));
    EXPECT_FALSE(a.Playing());
    a.StopAnimation();
}

TEST_F(GifAnimatorTest, UndecodablePictureDrawsNothingAndUndecodableAnimationDoesNotStart) {
    GifAnimator a;
    GifAttachOptions o;
    o.shape = 0;
    o.picture = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    o.pictureMode = 3;
    a.Attach(host_, o);
    const Pixels p = Painted(a);
    EXPECT_TRUE(Near(p.at(60, 40), Under(60, 40), 6));
    EXPECT_FALSE(a.StartAnimation(o.picture, 0, 0));
    EXPECT_FALSE(a.Playing());
}

// ---------------------------------------------------------------- items

TEST_F(GifAnimatorTest, ImageItemsDrawMoveAndRestoreTheBackground) {
    GifAnimator a;
    GifAttachOptions o;
    o.shape = 0;
    a.Attach(host_, o);
    Painted(a);
    EXPECT_EQ(a.AddImageItem({}, 0, 0), 0);
    const Bytes yellow = SolidPng(10, 6, 0xFFFF00);
    EXPECT_EQ(a.AddImageItem(yellow, 5, 5, {}, {}, true), 1);
    EXPECT_EQ(a.AddImageItem(yellow, 40, 40, 20, 20, false), 2);
    EXPECT_EQ(a.ImageItemCount(), 2);
    Pixels p = Grab(host_);
    // Drawn at once at its own size.
    EXPECT_TRUE(Near(p.at(14, 10), 0xFFFF00, 6));
    EXPECT_TRUE(Near(p.at(16, 10), Under(16, 10), 6));
    // Not drawn yet: only the next full paint shows it, scaled to 20 x 20.
    EXPECT_TRUE(Near(p.at(55, 55), Under(55, 55), 6));
    p = Painted(a);
    EXPECT_TRUE(Near(p.at(55, 55), 0xFFFF00, 6));
    // Moving the first item restores what lay under its old place.
    GifAnimator::ImageItem moved{yellow, 80, 10, 10, 6};
    EXPECT_TRUE(a.UpdateImageItem(1, moved));
    EXPECT_FALSE(a.UpdateImageItem(3, moved));
    p = Grab(host_);
    EXPECT_TRUE(Near(p.at(85, 12), 0xFFFF00, 6));
    EXPECT_FALSE(Near(p.at(8, 8), 0xFFFF00, 60));
}

TEST_F(GifAnimatorTest, TextItemsSizesTextAndPixels) {
    GifAnimator a;
    GifAttachOptions o;
    o.shape = 0;
    a.Attach(host_, o);
    Painted(a);
    GifAnimator::TextItem t;
    t.text = "Hello";
    t.textColour = 0xFFFFFF;
    EXPECT_EQ(a.AddTextItem(t, {}, {}, true), 1);
    t.text = "second";
    t.outline = 1;
    t.textColour = 0x0000FF;
    t.x = 10;
    t.y = 40;
    EXPECT_EQ(a.AddTextItem(t, 90, 20, true), 2);
    EXPECT_EQ(a.TextItemCount(), 2);

    const std::vector<std::pair<int, std::string>> texts = {{1, "Hello"}, {2, "second"}, {0, ""}, {3, ""}, {-1, ""}};
    for (const auto& c : texts) EXPECT_EQ(a.GetItemText(c.first), c.second) << c.first;
    EXPECT_EQ(a.GetItemText(), "Hello");

    // The plain white text changed some pixels of its rectangle to light ones; the outlined
    // red one has red pixels.
    const Pixels p = Grab(host_);
    int light = 0, red = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 40; ++x)
            if (Red(p.at(x, y)) > 200 && Green(p.at(x, y)) > 200) ++light;
    for (int y = 40; y < 60; ++y)
        for (int x = 10; x < 100; ++x)
            if (Red(p.at(x, y)) > 200 && Green(p.at(x, y)) < 80) ++red;
    EXPECT_GT(light, 10);
    EXPECT_GT(red, 10);
}

// ---------------------------------------------------------------- handlers

TEST_F(GifAnimatorTest, PressHoverAndLeave) {
    GifAnimator a;
    a.Attach(host_);
    g_hovers = g_leaves = 0;
    SendMessageW(host_, WM_MOUSEHOVER, 0, 0);  // no handler yet
    EXPECT_EQ(a.Hovering(), 1);
    a.SetHoverHandler(reinterpret_cast<uintptr_t>(&OnHover));
    a.SetLeaveHandler(reinterpret_cast<uintptr_t>(&OnLeave));
    SendMessageW(host_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(a.Pressed(), 1);
    SendMessageW(host_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(a.Pressed(), 0);
    SendMessageW(host_, WM_MOUSEHOVER, 0, 0);
    SendMessageW(host_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(host_, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(g_hovers, 1);
    EXPECT_EQ(g_leaves, 1);
    EXPECT_EQ(a.Hovering(), 0);
    EXPECT_EQ(a.Pressed(), 0);
}

// ---------------------------------------------------------------- animation

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (!done()) {
        if (static_cast<int>(end - GetTickCount()) <= 0) return false;
        Pump(10);
    }
    return true;
}

TEST_F(GifAnimatorTest, AnimationAdvancesFramesOnItsThread) {
    GifAnimator a;
    GifAttachOptions o;
    o.shape = 0;
    a.Attach(host_, o);
    Painted(a);
    ASSERT_TRUE(a.StartAnimation(RedBlueGif(5), 20, 20, 16, 16));
    EXPECT_TRUE(a.Playing());
    EXPECT_FALSE(a.StartAnimation(RedBlueGif(5), 0, 0));  // while playing: nothing
    bool sawRed = false, sawBlue = false;
    WaitFor(
        [&] {
            const uint32_t c = Grab(host_).at(28, 28);
            sawRed = sawRed || Near(c, 0xFF0000, 20);
            sawBlue = sawBlue || Near(c, 0x0000FF, 20);
            return sawRed && sawBlue;
        },
        5000);
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlue);
    // 50 ms a frame: three more frames take at least three frame delays (a loop that ignored
    // the delay would draw hundreds meanwhile). Waited for, not timed: emulation is slow.
    const long before = a.FramesDrawn();
    const DWORD started = GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return a.FramesDrawn() >= before + 3; }, 10000));
    const DWORD took = GetTickCount() - started;
    EXPECT_GE(took + 20, 2u * 50u);
    EXPECT_LE(a.FramesDrawn() - before, static_cast<long>(took / 50 + 3));

    // Moved: the old place shows the panel again, the new place the frames.
    a.MoveAnimation(70, 40);
    const long atMove = a.FramesDrawn();
    ASSERT_TRUE(WaitFor([&] { return a.FramesDrawn() >= atMove + 2; }, 3000));
    const Pixels p = Grab(host_);
    EXPECT_TRUE(Near(p.at(28, 28), Under(28, 28), 6)) << std::hex << p.at(28, 28);
    EXPECT_TRUE(Near(p.at(78, 48), 0xFF0000, 20) || Near(p.at(78, 48), 0x0000FF, 20));

    a.StopAnimation();
    EXPECT_FALSE(a.Playing());
    const long stopped = a.FramesDrawn();
    Pump(200);
    EXPECT_EQ(a.FramesDrawn(), stopped);
    // The refresh after stopping shows the panel without the frame.
    EXPECT_TRUE(Near(Grab(host_).at(78, 48), Under(78, 48), 6));
}

TEST_F(GifAnimatorTest, StartStopTwentyTimesWaitsForTheFrameAndReleases) {
    GifAnimator a;
    a.Attach(host_);
    Painted(a);
    const unsigned gdiBefore = GdiObjectCount();
    const Bytes single = SolidPng(8, 8, 0x00FF00);  // one frame, no delay: redrawn without pause
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(a.StartAnimation(i % 2 ? single : RedBlueGif(1), 10 + i, 10, 12, 12));
        const long start = a.FramesDrawn();
        ASSERT_TRUE(WaitFor([&] { return a.FramesDrawn() >= start + 2; }, 3000));
        a.StopAnimation();
        EXPECT_FALSE(a.Playing());
        const long end = a.FramesDrawn();
        Sleep(30);
        EXPECT_EQ(a.FramesDrawn(), end);
        Pump();
    }
    EXPECT_LE(GdiObjectCount(), gdiBefore + 2);
}

TEST_F(GifAnimatorTest, DestroyingTheHostStopsTheAnimation) {
    GifAnimator a;
    a.Attach(host_);
    Painted(a);
    ASSERT_TRUE(a.StartAnimation(RedBlueGif(2), 10, 10));
    const long start = a.FramesDrawn();
    ASSERT_TRUE(WaitFor([&] { return a.FramesDrawn() >= start + 2; }, 3000));
    DestroyWindow(host_);
    EXPECT_FALSE(a.Playing());
    EXPECT_EQ(a.HostWindow(), nullptr);
    const long end = a.FramesDrawn();
    Pump(150);
    EXPECT_EQ(a.FramesDrawn(), end);
    EXPECT_EQ(a.ImageItemCount(), 0);
}

}  // namespace
}  // namespace jc::test
