// Drawing through the wrappers into real GDI+ surfaces, with the pixels read back.
#include <gtest/gtest.h>

#include "gdip/Canvas.h"
#include "gdip/Gdip.h"

namespace jc::test {
namespace {

// Values are 0xAARRGGBB with alpha 0xFF. Being fully opaque, a fill replaces what lies under it
// instead of blending, which is what lets many of the checks below compare pixels exactly.
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kBlack = 0xFF000000;

// A 32-bit top-down DIB section selected into a memory DC: the kind of surface the skin
// engine paints its back buffers on.
class MemorySurface {
  public:
    MemorySurface(int width, int height) : width_(width) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so row 0 of the memory is the top row and Rgb
        // can index by y directly. With a positive height every y would be mirrored.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        // GDI allocates the pixel memory here and stores its address in bits_. The memory belongs
        // to the bitmap, so bits_ is valid only until the destructor deletes that bitmap.
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // Selecting the bitmap is what directs drawing on the DC into these pixels. The object it
        // displaces is kept because the destructor has to put it back.
        old_ = SelectObject(dc_, bitmap_);
    }
    ~MemorySurface() {
        // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the
        // former object goes back first, then the bitmap is deleted, then the DC.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    // 0x00RRGGBB of a pixel.
    uint32_t Rgb(int x, int y) const {
        // GDI may batch drawing calls, so the batch is flushed before the memory is read directly.
        // Without it a read could see pixels from before the last drawing.
        GdiFlush();
        // Rows of 32-bit pixels need no padding, so the width is also the stride: on a surface 40
        // wide, (10, 5) is element 5 * 40 + 10 = 210. The mask drops the top byte, so expected
        // values are written without alpha.
        return bits_[y * width_ + x] & 0xFFFFFF;
    }

  private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

TEST(GdipDrawing, FillsARectangleOnAMemoryDeviceContext) {
    MemorySurface surface(40, 30);
    {
        // The inner scope ends the life of the graphics object and brush before any pixel is read,
        // and well before the surface destroys the DC they draw on.
        GdipGraphics g;
        ASSERT_TRUE(g.CreateFromHDC(surface.Dc()));
        EXPECT_TRUE(g.Clear(kWhite));
        GdipSolidBrush brush;
        ASSERT_TRUE(brush.CreateSolidFill(0xFF2080C0));
        EXPECT_TRUE(g.FillRectangle(brush, 10, 5, 20, 10));
        EXPECT_TRUE(g.DeleteGraphics());
    }
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    // The fill at (10, 5) of size 20 x 10 covers x 10 to 29 and y 5 to 14. The first three probes
    // are two opposite corners and the middle; the other four sit one pixel beyond the left,
    // right, top and bottom edges, so an error of one pixel in position or size shows up.
    for (const Probe& p :
         {Probe{10, 5, 0x2080C0}, Probe{29, 14, 0x2080C0}, Probe{20, 10, 0x2080C0}, Probe{9, 10, 0xFFFFFF},
          Probe{30, 10, 0xFFFFFF}, Probe{20, 4, 0xFFFFFF}, Probe{20, 15, 0xFFFFFF}}) {
        EXPECT_EQ(surface.Rgb(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
    }
}

TEST(GdipDrawing, ALinearGradientRunsFromItsStartColourToItsEndColourAndTiles) {
    Canvas canvas(200, 4, kWhite);
    GdipLinearGradientBrush brush;
    // The gradient line is 100 long and the canvas 200 wide, so the fill below holds two full
    // bands.
    ASSERT_TRUE(brush.CreateLineBrush({0, 0}, {100, 0}, kRed, kBlue));
    EXPECT_EQ(brush.GetLineWrapMode(), gdip::kWrapModeTile);
    uint32_t start = 0, end = 0;
    ASSERT_TRUE(brush.GetLineColors(start, end));
    EXPECT_EQ(start, kRed);
    EXPECT_EQ(end, kBlue);
    ASSERT_TRUE(canvas.graphics.FillRectangle(brush, 0, 0, 200, 4));
    EXPECT_TRUE(ColourNear(canvas.At(0, 1), kRed, 8));
    EXPECT_TRUE(ColourNear(canvas.At(99, 1), kBlue, 8));
    // Halfway along, red has fallen to about 0x80 and blue has risen to about 0x80. The tolerance
    // leaves room for where within the pixel GDI+ samples the gradient: one pixel is a hundredth
    // of the band, or about 2.5 levels per channel.
    EXPECT_TRUE(ColourNear(canvas.At(50, 1), 0xFF800080, 10));
    // Tile: the second band starts over from red.
    EXPECT_TRUE(ColourNear(canvas.At(101, 1), kRed, 10));
    EXPECT_TRUE(ColourNear(canvas.At(199, 1), kBlue, 10));
}

TEST(GdipDrawing, APresetBlendPassesThroughEveryColourAtItsPosition) {
    Canvas canvas(101, 2, kWhite);
    GdipLinearGradientBrush brush;
    // Both end colours are black, so any red, green or blue in the result can only come from the
    // preset blend. The length of 101 puts the centre of pixel 50, at 50.5, exactly on the 0.5
    // position.
    ASSERT_TRUE(brush.CreateLineBrush({0, 0}, {101, 0}, kBlack, kBlack));
    // GDI+ needs the positions to begin at 0 and end at 1, with one position for each colour.
    ASSERT_TRUE(brush.SetLinePresetBlend({kRed, kGreen, kBlue}, {0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(brush.GetLinePresetBlendCount(), 3);
    std::vector<uint32_t> colours;
    std::vector<float> positions;
    ASSERT_TRUE(brush.GetLinePresetBlend(colours, positions));
    EXPECT_EQ(colours, (std::vector<uint32_t>{kRed, kGreen, kBlue}));
    ASSERT_TRUE(canvas.graphics.FillRectangle(brush, 0, 0, 101, 2));
    EXPECT_TRUE(ColourNear(canvas.At(0, 0), kRed, 10));
    EXPECT_TRUE(ColourNear(canvas.At(50, 0), kGreen, 10));
    EXPECT_TRUE(ColourNear(canvas.At(100, 0), kBlue, 10));
}

TEST(GdipDrawing, AClipKeepsFillsInsideIt) {
    Canvas canvas(40, 40, kWhite);
    GdipSolidBrush blue;
    ASSERT_TRUE(blue.CreateSolidFill(kBlue));

    // The clip covers 10 to 29 on both axes while the fill covers the whole canvas. The probes
    // take the first and last clipped pixel, then the neighbours just outside on the left, right
    // and bottom.
    ASSERT_TRUE(canvas.graphics.SetClipRect(10, 10, 20, 20));
    ASSERT_TRUE(canvas.graphics.FillRectangle(blue, 0, 0, 40, 40));
    EXPECT_EQ(canvas.At(10, 10), kBlue);
    EXPECT_EQ(canvas.At(29, 29), kBlue);
    EXPECT_EQ(canvas.At(9, 20), kWhite);
    EXPECT_EQ(canvas.At(30, 20), kWhite);
    EXPECT_EQ(canvas.At(20, 30), kWhite);

    // A path clip: an ellipse leaves the corners of its box untouched.
    GdipSolidBrush red;
    ASSERT_TRUE(red.CreateSolidFill(kRed));
    GdipGraphicsPath ellipse;
    ASSERT_TRUE(ellipse.CreatePath());
    ASSERT_TRUE(ellipse.AddPathEllipse(0, 0, 40, 40));
    ASSERT_TRUE(canvas.graphics.SetClipPath(ellipse));
    ASSERT_TRUE(canvas.graphics.FillRectangle(red, 0, 0, 40, 40));
    EXPECT_EQ(canvas.At(20, 20), kRed);
    // The ellipse is a circle of radius 20 about (20, 20). The centre of pixel (1, 1) is 18.5 away
    // on each axis, about 26 in all, so it lies outside; (38, 38) mirrors it.
    EXPECT_EQ(canvas.At(1, 1), kWhite);
    EXPECT_EQ(canvas.At(38, 38), kWhite);

    ASSERT_TRUE(canvas.graphics.ResetClip());
    // Pixel (1, 1) has stayed white under both clips, so it turns blue only if the reset really
    // removed the clipping.
    ASSERT_TRUE(canvas.graphics.FillRectangle(blue, 0, 0, 40, 40));
    EXPECT_EQ(canvas.At(1, 1), kBlue);
}

// 13 x 13: a red frame one pixel wide around green, with a blue pixel at (3, 5).
GdipBitmap FramedPicture() {
    GdipBitmap picture;
    EXPECT_TRUE(picture.CreateBlank(13, 13));
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            picture.SetPixel(x, y, (x == 0 || y == 0 || x == 12 || y == 12) ? kRed : kGreen);
    // The blue pixel is off centre and off the diagonal, so a flipped or transposed drawing cannot
    // pass: swapped axes would put it at (5, 3), a horizontal flip at (9, 5).
    picture.SetPixel(3, 5, kBlue);
    return picture;
}

TEST(GdipDrawing, DrawImageRectScalesTheWholeImageByTwo) {
    GdipBitmap picture = FramedPicture();
    Canvas canvas(30, 30, kWhite);
    // Nearest neighbour with half-pixel offset: every source pixel becomes exactly 2 x 2.
    canvas.graphics.SetInterpolationMode(gdip::kInterpolationModeNearestNeighbor);
    canvas.graphics.SetPixelOffsetMode(gdip::kPixelOffsetModeHalf);
    ASSERT_TRUE(canvas.graphics.DrawImageRect(picture, 0, 0, 26, 26));
    // Counts every mismatch but prints only the first five, so a wholly wrong picture does not
    // flood the log with up to 900 failures.
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // Integer division maps each 2 x 2 block back to its source pixel: (6, 10) and (7, 11)
            // both give (3, 5), the blue one. Columns and rows 26 to 29 lie beyond the 13 * 2 = 26
            // pixel image and must keep the background.
            const uint32_t expected = (x < 26 && y < 26) ? picture.GetPixel(x / 2, y / 2) : kWhite;
            if (canvas.At(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << Hex(canvas.At(x, y)) << " not "
                              << Hex(expected);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(canvas.At(6, 10), kBlue);
    EXPECT_EQ(canvas.At(7, 11), kBlue);

    // The integer form draws the same.
    Canvas second(30, 30, kWhite);
    second.graphics.SetInterpolationMode(gdip::kInterpolationModeNearestNeighbor);
    second.graphics.SetPixelOffsetMode(gdip::kPixelOffsetModeHalf);
    ASSERT_TRUE(second.graphics.DrawImageRectI(picture, 0, 0, 26, 26));
    // The first canvas has been checked pixel by pixel above, so it serves as the reference here
    // and a sample of every third pixel is compared.
    for (int y = 0; y < 27; y += 3)
        for (int x = 0; x < 27; x += 3) EXPECT_EQ(second.At(x, y), canvas.At(x, y)) << x << "," << y;
}

TEST(GdipDrawing, TheSkinsHighQualityScalingKeepsTheImageInsideItsRectangle) {
    GdipBitmap picture = FramedPicture();
    Canvas canvas(30, 30, kWhite);
    canvas.graphics.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
    canvas.graphics.SetPixelOffsetMode(gdip::kPixelOffsetModeHalf);
    // The destination covers 2 to 27 on both axes, leaving a white margin of two pixels on every
    // side that would reveal any spill.
    ASSERT_TRUE(canvas.graphics.DrawImageRect(picture, 2, 2, 26, 26));
    // Destination (14, 14) falls on source pixel (6, 6), a green one away from both the frame and
    // the blue pixel.
    EXPECT_TRUE(ColourNear(canvas.At(14, 14), kGreen, 4));
    // The frame's columns reach the rectangle's edges (GDI+ blends the outermost pixels).
    for (int x : {2, 27}) {
        EXPECT_NE(canvas.At(x, 14), kWhite) << x;
        // Red and white both have a full red channel, so a frame pixel blended with the background
        // still passes. Green has none, so the check fails if the picture's interior bleeds into
        // the edge column.
        EXPECT_EQ(canvas.At(x, 14) & 0x00FF0000u, 0x00FF0000u) << Hex(canvas.At(x, 14));
    }
    EXPECT_EQ(canvas.At(1, 14), kWhite);
    EXPECT_EQ(canvas.At(28, 14), kWhite);
    EXPECT_EQ(canvas.At(14, 28), kWhite);
}

TEST(GdipDrawing, RoundedRectanglePathsFillInsideAndLeaveTheCorners) {
    Canvas canvas(60, 40, kWhite);
    GdipGraphicsPath path;
    ASSERT_TRUE(path.CreatePath());
    // The percentage applies to each side separately: 50 percent of 60 x 40 gives corner ellipses
    // of 30 x 20, so the top edge is straight from x = 15 to x = 45. That is why (30, 1) is filled
    // while (1, 1) and (58, 38), outside the corner curves, stay white.
    ASSERT_TRUE(path.AddRoundedRectangle(0, 0, 60, 40, 50));
    GdipSolidBrush brush;
    ASSERT_TRUE(brush.CreateSolidFill(kBlack));
    ASSERT_TRUE(canvas.graphics.FillPath(brush, path));
    EXPECT_EQ(canvas.At(30, 20), kBlack);
    EXPECT_EQ(canvas.At(1, 1), kWhite);
    EXPECT_EQ(canvas.At(58, 38), kWhite);
    EXPECT_EQ(canvas.At(30, 1), kBlack);

    // The corner percentage is clamped to 1...100: with 150 the corner ellipse is the whole box.
    struct Case {
        // The expected sizes are the clamped percentage of a 100 x 50 box: 20 gives 20 x 10, so
        // the path starts at x = 90. For -5 the clamp gives 1 percent, and half a pixel of height
        // is listed as 0.
        int percent;
        float cornerWidth, cornerHeight;
    };
    for (const Case& c : {Case{150, 100, 50}, Case{100, 100, 50}, Case{20, 20, 10}, Case{-5, 1, 0}}) {
        SCOPED_TRACE(c.percent);
        GdipGraphicsPath p;
        ASSERT_TRUE(p.CreatePath());
        p.AddRoundedRectangle(0, 0, 100, 50, c.percent);
        // The first arc is the top-right corner from 270 degrees: it starts at the top of the
        // corner ellipse's box, at x = 100 - cornerWidth / 2.
        const std::vector<GdipPointF> points = p.GetPathPoints();
        // The case with no corner height, -5, only exercises the call; its points are not
        // examined.
        if (c.cornerHeight > 0) {
            ASSERT_FALSE(points.empty());
            EXPECT_NEAR(points.front().x, 100 - c.cornerWidth / 2, 0.01);
            EXPECT_NEAR(points.front().y, 0, 0.01);
        }
    }
}

TEST(GdipDrawing, ScaleWorldTransformAtKeepsItsCentreInPlace) {
    Canvas canvas(10, 10, kWhite);
    for (int order : {gdip::kMatrixOrderPrepend, gdip::kMatrixOrderAppend}) {
        SCOPED_TRACE(order);
        // Each order must start from the identity, or the scale and translation of the previous
        // round would still be in effect.
        ASSERT_TRUE(canvas.graphics.ResetWorldTransform());
        ASSERT_TRUE(canvas.graphics.TranslateWorldTransform(3, 4));
        // Prepend works in world units (before the translation); Append in device units.
        const GdipPointF centre =
            order == gdip::kMatrixOrderPrepend ? GdipPointF{10, 10} : GdipPointF{13, 14};
        ASSERT_TRUE(canvas.graphics.ScaleWorldTransformAt(2, 2, centre, order));
        std::vector<GdipPointF> points = {{10, 10}, {11, 10}};
        // Both orders must agree. Prepend scales (11, 10) about (10, 10) to (12, 10), and the
        // translation moves it to (15, 14). Append translates it to (14, 14) first, then scales
        // about (13, 14), giving (15, 14) again. The centre lands on (13, 14) either way.
        ASSERT_TRUE(canvas.graphics.TransformPoints(gdip::kCoordinateSpaceDevice, gdip::kCoordinateSpaceWorld,
                                                    points));
        EXPECT_NEAR(points[0].x, 13, 1e-4);
        EXPECT_NEAR(points[0].y, 14, 1e-4);
        EXPECT_NEAR(points[1].x, 15, 1e-4);
        EXPECT_NEAR(points[1].y, 14, 1e-4);
    }
    // The same pattern on a matrix: a rotation by 90 degrees about (5, 5) maps (6, 5) to (5, 6).
    GdipMatrix m;
    ASSERT_TRUE(m.CreateMatrix());
    // With y pointing down, a positive angle turns clockwise on the screen, so the offset (1, 0)
    // from the centre becomes (0, 1).
    ASSERT_TRUE(m.RotateMatrixAt(90, {5, 5}));
    std::vector<GdipPointF> p = {{6, 5}, {5, 5}};
    ASSERT_TRUE(m.TransformMatrixPoints(p));
    EXPECT_NEAR(p[0].x, 5, 1e-4);
    EXPECT_NEAR(p[0].y, 6, 1e-4);
    EXPECT_NEAR(p[1].x, 5, 1e-4);
    EXPECT_NEAR(p[1].y, 5, 1e-4);
}

TEST(GdipDrawing, AtTransformsChangeOnlyTheBrushesOwnTransform) {
    GdipBitmap tile;
    ASSERT_TRUE(tile.CreateBlank(2, 2));
    GdipTextureBrush texture;
    ASSERT_TRUE(texture.CreateTexture(tile));
    GdipPathGradientBrush gradient;
    ASSERT_TRUE(gradient.CreatePathGradient({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    for (int order : {gdip::kMatrixOrderPrepend, gdip::kMatrixOrderAppend}) {
        SCOPED_TRACE(order);
        // From the identity there is nothing for the order to act against, so Prepend and Append
        // must give the same matrix. Scaling by 3 about (4, 4) leaves x = 4 alone and takes 5 to 4
        // + 3 * 1 = 7.
        ASSERT_TRUE(texture.ResetTextureTransform());
        ASSERT_TRUE(texture.ScaleTextureTransformAt(3, 3, {4, 4}, order));
        GdipMatrix m;
        ASSERT_TRUE(m.CreateMatrix());
        ASSERT_TRUE(texture.GetTextureTransform(m));
        std::vector<GdipPointF> p = {{4, 4}, {5, 4}};
        ASSERT_TRUE(m.TransformMatrixPoints(p));
        EXPECT_NEAR(p[0].x, 4, 1e-4);
        EXPECT_NEAR(p[1].x, 7, 1e-4);

        ASSERT_TRUE(gradient.ResetPathGradientTransform());
        ASSERT_TRUE(gradient.RotatePathGradientTransformAt(180, {5, 5}, order));
        // Reuses m, whose former contents are replaced by the gradient's transform. Half a turn
        // about (5, 5) sends (6, 5) to (4, 5).
        ASSERT_TRUE(gradient.GetPathGradientTransform(m));
        p = {{5, 5}, {6, 5}};
        ASSERT_TRUE(m.TransformMatrixPoints(p));
        EXPECT_NEAR(p[0].x, 5, 1e-4);
        EXPECT_NEAR(p[1].x, 4, 1e-4);
        EXPECT_NEAR(p[1].y, 5, 1e-4);
    }
}

TEST(GdipDrawing, APathGradientRunsFromItsCentreColourToItsSurround) {
    Canvas canvas(41, 41, kWhite);
    GdipGraphicsPath path;
    ASSERT_TRUE(path.CreatePath());
    ASSERT_TRUE(path.AddPathRectangle(0, 0, 41, 41));
    GdipPathGradientBrush brush;
    ASSERT_TRUE(brush.CreatePathGradientFromPath(path));
    ASSERT_TRUE(brush.SetPathGradientCenterColor(kRed));
    // The count is passed in as the number of colours supplied and is read back afterwards as the
    // number GDI+ used. A single colour serves the whole boundary, so an edge and a corner are
    // both expected to be blue.
    int count = 1;
    ASSERT_TRUE(brush.SetPathGradientSurroundColorsWithCount({kBlue}, count));
    EXPECT_EQ(count, 1);
    // The centre of the middle pixel, (20, 20), is at 20.5, so the centre colour falls right on
    // it. A pixel in the edge column has its centre half a unit inside, about 6 of 255 levels away
    // from pure blue, well within the tolerance.
    ASSERT_TRUE(brush.SetPathGradientCenterPoint({20.5f, 20.5f}));
    ASSERT_TRUE(brush.SetPathGradientFocusScales(0, 0));
    ASSERT_TRUE(canvas.graphics.FillRectangle(brush, 0, 0, 41, 41));
    EXPECT_TRUE(ColourNear(canvas.At(20, 20), kRed, 16));
    EXPECT_TRUE(ColourNear(canvas.At(0, 20), kBlue, 16));
    EXPECT_TRUE(ColourNear(canvas.At(40, 40), kBlue, 16));
}

TEST(GdipDrawing, ATextureBrushTilesItsImage) {
    GdipBitmap tile;
    ASSERT_TRUE(tile.CreateBlank(2, 2));
    // The tile is a checkerboard, red where x + y is even. Because it is 2 x 2, that rule also
    // holds across tile borders, and one parity test covers all 16 copies on the canvas.
    tile.SetPixel(0, 0, kRed);
    tile.SetPixel(1, 0, kGreen);
    tile.SetPixel(0, 1, kGreen);
    tile.SetPixel(1, 1, kRed);
    GdipTextureBrush brush;
    ASSERT_TRUE(brush.CreateTexture(tile));
    EXPECT_EQ(brush.GetBrushType(), gdip::kBrushTypeTextureFill);
    Canvas canvas(8, 8, kWhite);
    ASSERT_TRUE(canvas.graphics.FillRectangle(brush, 0, 0, 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.At(x, y), (x + y) % 2 ? kGreen : kRed) << x << "," << y;
}

TEST(GdipDrawing, PensStrokeLinesRectanglesAndPaths) {
    Canvas canvas(30, 30, kWhite);
    GdipPen pen;
    ASSERT_TRUE(pen.CreatePen1(kBlack, 1));
    // The pen is created one pixel wide and widened here; row 14 below turns black only if the new
    // width reaches the drawing.
    ASSERT_TRUE(pen.SetPenWidth(3));
    EXPECT_EQ(pen.GetPenWidth(), 3.0f);
    EXPECT_EQ(pen.GetPenColor(), kBlack);
    // A stroke is centred on its line, so 3 pixels reach about 1.5 to each side of y = 15: row 14
    // is covered and row 11 is well clear.
    ASSERT_TRUE(canvas.graphics.DrawLine(pen, 0, 15, 30, 15));
    EXPECT_EQ(canvas.At(10, 15), kBlack);
    EXPECT_EQ(canvas.At(10, 14), kBlack);
    EXPECT_EQ(canvas.At(10, 11), kWhite);

    GdipSolidBrush red;
    ASSERT_TRUE(red.CreateSolidFill(kRed));
    GdipPen brushPen;
    ASSERT_TRUE(brushPen.CreatePen2(red, 1));
    // An outline runs along both edges, so the right side is drawn at 2 + 6 = 8, a column that a
    // fill of the same rectangle would not touch.
    ASSERT_TRUE(canvas.graphics.DrawRectangle(brushPen, 2, 2, 6, 6));
    EXPECT_EQ(canvas.At(2, 5), kRed);
    EXPECT_EQ(canvas.At(8, 5), kRed);
    EXPECT_EQ(canvas.At(5, 5), kWhite);
}

TEST(GdipDrawing, ChineseTextWithSongtiOrItsFallbackLeavesInk) {
    Canvas canvas(120, 40, kWhite);
    GdipFont font;
    ASSERT_TRUE(font.CreateFontByName("宋体", 16, gdip::kFontStyleRegular, gdip::kUnitPixel));
    EXPECT_FLOAT_EQ(font.GetFontSize(), 16);
    GdipFontFamily family;
    ASSERT_TRUE(font.GetFamily(family));
    // The name is copied out before the family is deleted, because the ink check further down
    // reports it on failure.
    const std::string familyName = family.GetFamilyName();
    EXPECT_FALSE(familyName.empty());
    family.DeleteFontFamily();

    GdipSolidBrush black;
    ASSERT_TRUE(black.CreateSolidFill(kBlack));
    GdipStringFormat format;
    ASSERT_TRUE(format.CreateStringFormat());
    ASSERT_TRUE(format.SetStringFormatAlign(gdip::kStringAlignmentCenter));
    ASSERT_TRUE(format.SetStringFormatLineAlign(gdip::kStringAlignmentCenter));
    ASSERT_TRUE(format.SetStringFormatTrimming(gdip::kStringTrimmingEllipsisCharacter));
    EXPECT_EQ(format.GetStringFormatAlign(), gdip::kStringAlignmentCenter);
    canvas.graphics.SetTextRenderingHint(gdip::kTextRenderingHintAntiAlias);
    ASSERT_TRUE(canvas.graphics.DrawString("霁川在线直播", font, black, {0, 0, 120, 40}, &format));

    // The starting values lie outside the canvas on the opposite sides, so the first inked pixel
    // sets both. If nothing is drawn, right - left is -121 and the width check fails. The midpoint
    // would be 59.5 and pass, so that check alone would not notice a blank canvas.
    int ink = 0, left = 120, right = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (canvas.At(x, y) != kWhite) {
                ++ink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(ink, 100) << "drawn with " << familyName;
    // Six glyphs of about 16 pixels, centred.
    EXPECT_GT(right - left, 60);
    EXPECT_NEAR((left + right) / 2.0, 60, 6);

    GdipRectF bounds;
    // A layout rectangle of zero size sets no limit, so the text is measured on one line without
    // wrapping. The null format selects the default one. Six glyphs of 16 pixels come to about 96,
    // comfortably over the bound of 80.
    ASSERT_TRUE(canvas.graphics.MeasureString("霁川在线直播", font, {0, 0, 0, 0}, nullptr, bounds));
    EXPECT_GT(bounds.width, 80);
    EXPECT_GT(bounds.height, 14);
}

TEST(GdipDrawing, FontsFromAFamilyFromAGdiFontAndFromTheCollection) {
    GdipFontFamily family;
    ASSERT_TRUE(family.CreateFontFamilyFromNameW(GdipResolveFontFamilyName(L"\u5B8B\u4F53")));
    GdipFont font;
    ASSERT_TRUE(font.CreateFont(family, 20, gdip::kFontStyleBold, gdip::kUnitPixel));
    EXPECT_EQ(font.GetFontStyle(), gdip::kFontStyleBold);
    EXPECT_EQ(font.GetFontUnit(), gdip::kUnitPixel);
    EXPECT_GT(family.GetEmHeight(), 0);
    family.DeleteFontFamily();

    HDC screen = GetDC(nullptr);
    // A negative height asks GDI for a character height of 14 pixels, without the internal leading
    // that a positive cell height would include.
    HFONT gdiFont = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                GdipResolveFontFamilyName(L"Tahoma").c_str());
    GdipFont fromGdi;
    EXPECT_TRUE(fromGdi.CreateFontFromHFONT(screen, gdiFont));
    EXPECT_GT(fromGdi.GetFontSize(), 0);
    DeleteObject(gdiFont);
    ReleaseDC(nullptr, screen);

    GdipFontCollection installed;
    const int count = installed.GetFontCollectionFamilyCount();
    EXPECT_GT(count, 0);
    std::vector<GdipFontFamily> families;
    // Asking for no families is refused: the call returns 0 and the reason is left in
    // GdipLastStatus, which is read straight away, before further wrapper calls are made.
    EXPECT_EQ(installed.GetFontCollectionFamilyList(0, families), 0);
    EXPECT_EQ(GdipLastStatus, gdip::kInvalidParameter);
    EXPECT_EQ(installed.GetFontCollectionFamilyList(count, families), count);
    // An assertion rather than an expectation, because families[0] is accessed next and would be
    // out of bounds in an empty list.
    ASSERT_EQ(families.size(), static_cast<size_t>(count));
    EXPECT_FALSE(families[0].GetFamilyName().empty());
    for (GdipFontFamily& f : families) f.DeleteFontFamily();
}

TEST(GdipDrawing, MeasureCharacterRangesGivesOneRegionPerRange) {
    Canvas canvas(200, 40, kWhite);
    GdipFont font;
    ASSERT_TRUE(font.CreateFontByName("宋体", 16, 0, gdip::kUnitPixel));
    GdipStringFormat format;
    ASSERT_TRUE(format.CreateStringFormat());
    // Each range is a first character and a length, counted in UTF-16 units rather than bytes of
    // the UTF-8 literal: {0, 1} is the first Chinese character and {2, 2} is "ab". The second
    // Chinese character belongs to neither.
    ASSERT_TRUE(format.SetStringFormatMeasurableCharacterRanges({{0, 1}, {2, 2}}));
    std::vector<GdipRegion> regions;
    // A count of 0 is refused. The call that follows passes 2, the number of ranges set on the
    // format.
    EXPECT_FALSE(canvas.graphics.MeasureCharacterRanges("信息ab", font, {0, 0, 200, 40}, format, 0, regions));
    ASSERT_TRUE(canvas.graphics.MeasureCharacterRanges("信息ab", font, {0, 0, 200, 40}, format, 2, regions));
    ASSERT_EQ(regions.size(), 2u);
    const GdipRectF first = regions[0].GetRegionBounds(canvas.graphics);
    const GdipRectF second = regions[1].GetRegionBounds(canvas.graphics);
    EXPECT_GT(first.width, 0);
    // The skipped character lies between the two regions, so the second must start to the right of
    // the first; one pixel of slack allows for rounding of the bounds.
    EXPECT_GT(second.x, first.x + first.width - 1);
}

}  // namespace
}  // namespace jc::test
