// The skin's geometry and hover-fade state machine, natively.
#include <gtest/gtest.h>

#include "base/ServiceProtocol.h"
#include "base/SkinGeometry.h"

namespace jc {
namespace {

// Checks the arithmetic behind the window skin with plain numbers, so no window is needed. The
// geometry tests feed sizes and points to functions that return rectangles, zones or decisions,
// and the caption tests pass the row's computed left edge on to the hit rectangles and the hit
// test. The hover tests instead carry one state object through moves, ticks and leaves, where each
// call depends on those before it. The last tests repeat the geometry at higher DPI values.
TEST(SkinColour, ArgbSwapsRedAndBlueAndTakesAlpha) {
    EXPECT_EQ(ToArgb(0x0000FF, 255), 0xFFFF0000u);
    // The input holds blue in its high byte and red in its low one: DD, CA, 22 becomes 22, CA, DD,
    // with alpha 160 (A0) in front.
    EXPECT_EQ(ToArgb(0xDDCA22, 160), 0xA022CADDu);
    EXPECT_EQ(ToArgb(0xFFFFFF, 0), 0x00FFFFFFu);
    // With false as the last argument the alpha of 7 is ignored and the result is opaque.
    EXPECT_EQ(ToArgb(0x123456, 7, false), 0xFF563412u);
    EXPECT_EQ(InverseColour(0x181818), 0xE7E7E7u);
    // The top byte is dropped before inverting, so it does not leak into the colour.
    EXPECT_EQ(InverseColour(0xFF000000u), 0xFFFFFFu);
}

TEST(CaptionGeometry, ThreeButtonsInAnEightHundredWideClient) {
    // The buttons add up to 90; one pixel for each and two more make 95. A single button of 38
    // gives 41 in the same way.
    const int width = CaptionButtonsWidth({26, 26, 38});
    EXPECT_EQ(width, 95);
    // 800 - 95 + 1 = 706, so the row reaches one pixel past the client's right edge.
    const int left = CaptionButtonsLeft(800, width);
    EXPECT_EQ(left, 706);
    const int kinds[] = {kKindMinimize, kKindMaximize, kKindClose};
    // The first button starts 2 pixels into the row and the next ones follow with a gap of 1: 708
    // + 26 + 1 = 735, then 762. The close button's hit width is 40 although it counts as 38 in the
    // row.
    const float xs[] = {708, 735, 762}, ws[] = {26, 26, 40};
    std::vector<FloatRect> hits;
    for (int i = 1; i <= 3; ++i) {
        hits.push_back(CaptionButtonHitRect(left, 0, i, kinds[i - 1]));
        EXPECT_EQ(hits.back().x, xs[i - 1]);
        EXPECT_EQ(hits.back().width, ws[i - 1]);
        EXPECT_EQ(hits.back().y, 1.0f);
        EXPECT_EQ(hits.back().height, 18.0f);
    }
    // The close button's hit rectangle starts at W - 38 and reaches 2 pixels beyond the client.
    EXPECT_EQ(hits[2].x, 800 - 38);
    EXPECT_EQ(CaptionButtonsWidth({38}), 41);

    struct Case { int x, y, hit; } cases[] = {
        {708, 5, 0},  // a hit rectangle's left edge is outside (strict test)
        {709, 5, 1}, {733, 5, 1}, {734, 5, 0}, {736, 10, 2}, {790, 10, 3}, {801, 10, 3},
        {736, 1, 0},  // top edge
        {736, 19, 0}, // bottom edge
        {736, 23, 0}, // below the 22-pixel row
        {705, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestCaptionButtons(hits, left, 0, 22, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(CaptionGeometry, TitleAndStatusRectangles) {
    EXPECT_EQ(TitleTextRect(800, 95, 3), (IntRect{29, 8, 689, 32}));
    // The strip lies inside the border of 3 on both sides, 500 - 6 = 494, and its top is 300 - 25
    // - 3 - 1 = 271.
    EXPECT_EQ(StatusStripRect(500, 300, 3, 25), (IntRect{3, 271, 494, 25}));
    // A width of -1 takes what is left of the strip: 494 - 100 = 394.
    auto rects = StatusItemRects({100, -1}, 500, 300, 3, 25);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (IntRect{3, 271, 100, 25}));
    EXPECT_EQ(rects[1], (IntRect{103, 271, 394, 25}));
}

TEST(ResizeZones, EdgesBeforeCornersWithTheirCommandsAndCursors) {
    // With a border of 3, a point 4 pixels in is no longer on an edge, but corners reach 10 pixels
    // each way: (10,10) is still a corner while (11,3) is the top edge. The codes are the Win32
    // size command 0xF000 plus a direction from 1 to 8, and opposite corners share a cursor.
    struct Case { int x, y; ResizeZone zone; unsigned code; int cursor; } cases[] = {
        {2, 50, ResizeZone::Left, 0xF001, 32644},        {398, 50, ResizeZone::Right, 0xF002, 32644},
        {50, 2, ResizeZone::Top, 0xF003, 32645},         {50, 298, ResizeZone::Bottom, 0xF006, 32645},
        {2, 5, ResizeZone::TopLeft, 0xF004, 32642},      {395, 5, ResizeZone::TopRight, 0xF005, 32643},
        {5, 295, ResizeZone::BottomLeft, 0xF007, 32643}, {395, 295, ResizeZone::BottomRight, 0xF008, 32642},
        {50, 20, ResizeZone::None, 0, 0},                {4, 50, ResizeZone::None, 0, 0},
        {10, 10, ResizeZone::TopLeft, 0xF004, 32642},    {11, 3, ResizeZone::Top, 0xF003, 32645},
    };
    for (const Case& c : cases) {
        const ResizeZone z = FindResizeZone(c.x, c.y, 400, 300, 3);
        EXPECT_EQ(z, c.zone) << c.x << "," << c.y;
        EXPECT_EQ(ResizeCommand(z), c.code);
        EXPECT_EQ(ResizeCursorId(z), c.cursor);
    }
}

TEST(ResizeZones, PressDecisions) {
    PressContext c;
    c.width = 400, c.height = 300, c.captionHeight = 25, c.buttonsLeft = 306, c.buttonsWidth = 95;
    // Changes the point alone, so the flags switched off further down stay off for the checks
    // after them.
    auto at = [&](int x, int y) { c.x = x, c.y = y; return DecidePress(c); };
    EXPECT_EQ(at(2, 50).action, PressAction::Resize);
    EXPECT_EQ(at(2, 50).zone, ResizeZone::Left);
    EXPECT_EQ(at(2, 5).zone, ResizeZone::TopLeft);
    EXPECT_EQ(at(50, 20).action, PressAction::Drag);
    EXPECT_EQ(at(50, 200).action, PressAction::None);
    EXPECT_EQ(at(320, 10).action, PressAction::None);  // over the caption-button row
    c.resizable = false;
    // The same point gave the top-left resize zone while the window was resizable.
    EXPECT_EQ(at(2, 5).action, PressAction::Drag);  // in the caption a fixed window always drags
    EXPECT_EQ(at(50, 298).action, PressAction::None);
    c.interactive = false;
    EXPECT_EQ(at(50, 20).action, PressAction::None);
}

TEST(MirroredTiles, TwoAndAHalfPicturesWide) {
    auto t = MirroredTiles(250, 100);
    // Three pictures cover 250 pixels and the list holds one more; 200 pixels need two and get
    // three.
    ASSERT_EQ(t.size(), 4u);  // the fourth starts at the width: the loop's last, drawn outside
    EXPECT_EQ(t[0].x, 0);
    EXPECT_FALSE(t[0].mirrored);
    EXPECT_EQ(t[1].x, 100);
    EXPECT_TRUE(t[1].mirrored);
    EXPECT_EQ(t[2].x, 200);
    EXPECT_FALSE(t[2].mirrored);
    EXPECT_EQ(MirroredTiles(200, 100).size(), 3u);
    // A picture of width 0 could not advance along the strip, so the list is empty.
    EXPECT_TRUE(MirroredTiles(10, 0).empty());
}

TEST(HoverFade, MinimiseToMaximiseFadesOutAndIn) {
    HoverFade f;
    EXPECT_TRUE(HoverMove(f, 1).empty());
    // Starts as true so that the check below proves the tick wrote to it.
    bool stop = true;
    for (int s = 1; s <= 8; ++s) {
        auto d = HoverTick(f, true, &stop);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].button, 1);
        EXPECT_EQ(d[0].alpha, 30 * s);
        EXPECT_FALSE(stop);
    }
    EXPECT_TRUE(HoverTick(f, true, &stop).empty());
    EXPECT_TRUE(HoverMove(f, 2).empty());  // the earlier fade-out had no button
    std::vector<int> in, out;
    for (int s = 1; s <= 8; ++s) {
        // One tick returns draws for both buttons, sorted here by number. The two alphas add up to
        // 240 at each step, 30 with 210 and so on.
        for (const FadeDraw& d : HoverTick(f, true, &stop)) (d.button == 2 ? in : out).push_back(d.alpha);
    }
    EXPECT_EQ(in, (std::vector<int>{30, 60, 90, 120, 150, 180, 210, 240}));
    EXPECT_EQ(out, (std::vector<int>{210, 180, 150, 120, 90, 60, 30, 0}));
    // Moving on before a fade-out finished completes it at once at alpha 0.
    HoverMove(f, 3);
    // A single tick leaves button 2 partway through its fade-out, which the next move must then
    // finish.
    HoverTick(f, true, &stop);
    auto d = HoverMove(f, 1);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].button, 2);
    EXPECT_EQ(d[0].alpha, 0);
    EXPECT_EQ(f.fadeOut.button, 3);
    EXPECT_EQ(f.fadeIn.button, 1);
}

TEST(HoverFade, LeavingEndsTheAnimationOnceTheFadeOutIsDone) {
    HoverFade f;
    bool stop = false;
    HoverMove(f, 2);
    HoverTick(f, true, &stop);
    HoverLeave(f);
    EXPECT_EQ(f.hot, 0);
    EXPECT_EQ(f.fadeOut.button, 2);
    EXPECT_EQ(f.fadeIn.button, 0);
    // Button 2 had faded in for one tick, yet its fade-out takes the full eight: seven that keep
    // the animation running and an eighth that reaches alpha 0 and stops it.
    for (int s = 1; s <= 7; ++s) {
        HoverTick(f, false, &stop);
        EXPECT_FALSE(stop) << s;
    }
    auto d = HoverTick(f, false, &stop);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].alpha, 0);
    EXPECT_TRUE(stop);
    EXPECT_EQ(f.fadeOut.button, 0);
}

// Design lengths at the scales a viewer's Windows uses, rounded as MulDiv rounds (halves away
// from zero); back again to design units.
TEST(DpiScale, LengthsAtTheCommonScalesRoundLikeMulDiv) {
    // 1058 at 120 is 1322.5 and becomes 1323; -13 at 144 is -19.5 and becomes -20.
    struct Case { int design, dpi, pixels; } cases[] = {
        {1058, 96, 1058}, {1058, 120, 1323}, {1058, 144, 1587}, {1058, 168, 1852}, {1058, 192, 2116},
        {1058, 240, 2645}, {25, 144, 38},  {5, 144, 8},   {3, 120, 4},    {1, 144, 2},
        {-12, 144, -18},  {-13, 144, -20}, {-1, 144, -2}, {0, 192, 0},    {751, 168, 1314},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.design) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(ScaleToDpi(c.design, c.dpi), c.pixels);
    }
    EXPECT_EQ(UnscaleFromDpi(1587, 144), 1058);
    EXPECT_EQ(UnscaleFromDpi(2116, 192), 1058);
    // 25 scales to 37.5, stored as 38, and 38 * 96 / 144 = 25.33 still rounds back to 25.
    EXPECT_EQ(UnscaleFromDpi(38, 144), 25);
}

// The caption buttons and the title at 150 % and 200 %: offsets, sizes and gaps scale, so the
// close button stays the row's last 40 design pixels and the pointer meets it there.
TEST(DpiScale, CaptionButtonsAndTitleScaleWithTheirRow) {
    // The row's left edge, 706, is already in real pixels and stays fixed while the offsets grow:
    // the close button's 56 becomes 84 at 144, giving 790. In the title the border of 3 stays too,
    // so its left edge is 3 + 26, 3 + 39 and 3 + 52.
    struct Case { int dpi; float x1, x3, w1, w3, y, h; IntRect title; } cases[] = {
        {96, 708, 762, 26, 40, 1, 18, {29, 8, 689, 32}},
        {144, 709, 790, 39, 60, 2, 27, {42, 11, 684, 48}},
        {192, 710, 818, 52, 80, 2, 36, {55, 13, 679, 64}},
    };
    const int kinds[] = {kKindMinimize, kKindMaximize, kKindClose};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        FloatRect hits[3];
        for (int i = 1; i <= 3; ++i) hits[i - 1] = CaptionButtonHitRect(706, 0, i, kinds[i - 1], c.dpi);
        EXPECT_EQ(hits[0].x, c.x1);
        EXPECT_EQ(hits[0].width, c.w1);
        EXPECT_EQ(hits[2].x, c.x3);
        EXPECT_EQ(hits[2].width, c.w3);
        EXPECT_EQ(hits[0].y, c.y);
        EXPECT_EQ(hits[0].height, c.h);
        EXPECT_EQ(TitleTextRect(800, 95, 3, c.dpi), c.title);
    }
}

TEST(DpiScale, AnnouncementWindowKeepsToTheCornerAtEveryScale) {
    // The screen size is not scaled, but the distances from its far corner, 300 and 233, are. At
    // 144 they are 450 and 349.5, rounded to 350, which gives 1470 and 730.
    struct Case { int dpi, x, y; } cases[] = {{96, 1620, 847}, {120, 1545, 789}, {144, 1470, 730}, {192, 1320, 614}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const ScreenPoint p = NoticeWindowPlace(1920, 1080, c.dpi);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

}  // namespace
}  // namespace jc
