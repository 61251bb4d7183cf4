// Skinned child controls after the full render that a paint runs: when a maximise or a restore
// moves the background picture, every skinned child shows the skin that now lies under it, as
// read back from the screen.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ControlSkinFixture.h"
#include "SkinTestSupport.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"

namespace jc::test {
namespace {

// A pixel in which the red picture shows, veiled or not; the plain base colour (RGB C8 B4 A0),
// veiled or not, and the skin's accent colour never pass.
bool ShowsPicture(uint32_t rgb) { return Red(rgb) - Green(rgb) > 50 && Red(rgb) - Blue(rgb) > 50; }

// The share of a window's pixels on the screen in which the picture shows.
double PictureShare(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    const Pixels p = GrabScreen(r);
    int shown = 0;
    for (uint32_t c : p.px) shown += ShowsPicture(c);
    return p.px.empty() ? 0.0 : static_cast<double>(shown) / static_cast<double>(p.px.size());
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 3000) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(timeoutMs);
    for (;;) {
        Pump();
        if (pred()) return true;
        if (static_cast<int>(end - GetTickCount()) <= 0) return false;
        Sleep(10);
    }
}

class SkinnedChildrenRender : public ControlSkinFixture {};

TEST_F(SkinnedChildrenRender, MaximiseAndRestoreRepaintEverySkinnedChildOverTheNewBackground) {
    // A 600 x 400 window with a red 420 x 300 picture in its middle, at (90, 50): every child
    // lies on the picture. Maximised, the picture moves to the middle of the screen, far below
    // the children, which then lie on the plain base colour.
    HWND top = Top(600, 400);
    struct Child {
        const char* what;
        HWND window;
    };
    const std::vector<Child> children = {
        {"edit", ControlSkinFixture::Child(top, L"Edit", 0, 120, 90, 120, 24, L"", WS_EX_CLIENTEDGE)},
        {"list view", ControlSkinFixture::Child(top, WC_LISTVIEWW, LVS_LIST, 120, 130, 120, 60)},
        {"combo box", ControlSkinFixture::Child(top, L"ComboBox", CBS_DROPDOWNLIST, 260, 90, 120, 200)},
        {"push button", ControlSkinFixture::Child(top, L"Button", BS_PUSHBUTTON, 260, 140, 80, 26)},
        {"track bar", ControlSkinFixture::Child(top, TRACKBAR_CLASSW, 0, 120, 210, 150, 30)},
        {"progress bar", ControlSkinFixture::Child(top, PROGRESS_CLASSW, 0, 300, 215, 150, 20)},
        {"up-down", ControlSkinFixture::Child(top, UPDOWN_CLASSW, 0, 440, 90, 20, 40)},
    };
    g_skin->SetChildOptions(1, 160);
    BackgroundOptions b;
    b.bytes = TwoColourPng(420, 300, 0xFF0000, 0xFF0000);
    b.backgroundColour = kControlTestBase;
    b.mode = 2;
    g_skin->SetBackground(b);
    SkinnedWindow& r = Skinned(top);
    ASSERT_EQ(r.editBoxes.size(), 1u);
    ASSERT_EQ(r.listControls.size(), 1u);
    ASSERT_EQ(r.comboEdits.size(), 1u);
    ASSERT_EQ(r.pushButtons.size(), 1u);
    ASSERT_EQ(r.trackBars.size(), 1u);
    ASSERT_EQ(r.progressBars.size(), 1u);
    ASSERT_EQ(r.upDowns.size(), 1u);

    auto shares = [&] {
        std::ostringstream s;
        for (const Child& c : children) s << c.what << " " << PictureShare(c.window) << "; ";
        return s.str();
    };
    auto allShow = [&](bool picture) {
        for (const Child& c : children) {
            const double share = PictureShare(c.window);
            if (picture ? share < 0.2 : share > 0.02) return false;
        }
        return true;
    };
    ASSERT_TRUE(WaitFor([&] { return allShow(true); })) << "before: " << shares();

    ShowWindow(top, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(top));
    RECT c{};
    GetClientRect(top, &c);
    ASSERT_GT(c.bottom, 400 + 2 * 300);  // the picture now lies below the children
    EXPECT_TRUE(WaitFor([&] { return allShow(false); })) << "maximised: " << shares();

    ShowWindow(top, SW_RESTORE);
    ASSERT_FALSE(IsZoomed(top));
    EXPECT_TRUE(WaitFor([&] { return allShow(true); })) << "restored: " << shares();
    SaveScreenshot(top, "skin_children_after_restore.png");
}

}  // namespace
}  // namespace jc::test
