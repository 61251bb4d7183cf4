/*
 * Draws, fills, measures text and controls state on a GDI+ graphics object through the flat
 * interface. A method unwraps the native pointers of the wrappers it is given, passes vectors as a
 * pointer and a count, and keeps the status in GdipLastStatus; actions return whether it was Ok,
 * and getters return a zero value on failure. A graphics is first made from a window, a device
 * context or an image, and making a new one deletes the one held before. Transform, clip and
 * quality settings stay in the native object and affect later drawing, so callers that change them
 * for a while bracket the change with SaveGraphics and RestoreGraphics. Text in std::string is
 * converted and handed to the W forms.
 */
#include "gdip/GdipGraphics.h"

#include "gdip/Gdip.h"
#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

namespace {
// These three shorten the drawing calls below. They lend the native pointer for one call; the
// wrapper still owns it.
GpPen* P(const GdipPen& pen) { return As<GpPen>(pen); }
GpBrush* B(const GdipBrush& brush) { return As<GpBrush>(brush); }
GpImage* I(const GdipImage& image) { return As<GpImage>(image); }
}  // namespace

// Casts graphics_ anew wherever it is written, so it can be used only inside the member functions,
// and it is undefined again after the last of them.
#define G As<GpGraphics>(graphics_)

// False with GdipLastStatus untouched when there is nothing to delete. The handle is cleared even
// if the native delete fails, so it is never deleted twice through this wrapper.
bool GdipGraphics::DeleteGraphics() {
    if (!graphics_) return false;
    const GpStatus s = GdipDeleteGraphics(G);
    SetHandle(nullptr);
    return Done(s);
}

// Intention 0 starts the pending drawing and returns without waiting, while 1 waits until it is
// finished. This matters before other code touches the same surface directly.
bool GdipGraphics::Flush(int intention) {
    return Done(GdipFlush(G, static_cast<GpFlushIntention>(intention)));
}

// The old graphics is deleted before the new one is requested, so after a failure the wrapper is
// empty. The same holds for the two methods that follow.
bool GdipGraphics::CreateFromHWND(HWND window, bool useIcm) {
    DeleteGraphics();
    GpGraphics* g = nullptr;
    const GpStatus s = useIcm ? GdipCreateFromHWNDICM(window, &g) : GdipCreateFromHWND(window, &g);
    SetHandle(s == Gdiplus::Ok ? g : nullptr);
    return Done(s);
}

bool GdipGraphics::CreateFromHDC(HDC dc, HANDLE device, bool useDevice) {
    DeleteGraphics();
    GpGraphics* g = nullptr;
    // The device handle counts only when useDevice is true; otherwise it is ignored, even if it is
    // given.
    const GpStatus s = useDevice ? GdipCreateFromHDC2(dc, device, &g) : GdipCreateFromHDC(dc, &g);
    SetHandle(s == Gdiplus::Ok ? g : nullptr);
    return Done(s);
}

// The new graphics draws into the image's own pixels, so the image has to stay alive as long as
// the graphics is used.
bool GdipGraphics::CreateFromImage(const GdipImage& image) {
    DeleteGraphics();
    GpGraphics* g = nullptr;
    const GpStatus s = GdipGetImageGraphicsContext(I(image), &g);
    SetHandle(s == Gdiplus::Ok ? g : nullptr);
    return Done(s);
}

// Until the matching ReleaseDC, GDI+ treats the graphics as busy and refuses other calls on it, so
// do just GDI work in between. Null on failure, in which case there is nothing to release.
HDC GdipGraphics::GetDC() {
    HDC dc = nullptr;
    const GpStatus status = GdipGetDC(G, &dc);
    return Got(status, dc);
}
bool GdipGraphics::ReleaseDC(HDC dc) { return Done(GdipReleaseDC(G, dc)); }

// A failure gives the point (0, 0), which is also an ordinary origin; GdipLastStatus tells them
// apart.
GdipPoint GdipGraphics::GetRenderingOrigin() {
    INT x = 0, y = 0;
    const GpStatus status = GdipGetRenderingOrigin(G, &x, &y);
    return Got(status, GdipPoint{x, y});
}
bool GdipGraphics::SetRenderingOrigin(int x, int y) { return Done(GdipSetRenderingOrigin(G, x, y)); }

// Mode 0 is the normal blending over the background (source over), so a failed read looks like
// that mode unless the status is checked.
int GdipGraphics::GetCompositingMode() {
    CompositingMode m{};
    const GpStatus status = GdipGetCompositingMode(G, &m);
    return Got(status, static_cast<int>(m));
}
// The number is cast to the GDI+ enumeration as it is, with no range check here; a refusal shows
// up as false. The other setters that take an int work the same way.
bool GdipGraphics::SetCompositingMode(int mode) {
    return Done(GdipSetCompositingMode(G, static_cast<CompositingMode>(mode)));
}
int GdipGraphics::GetCompositingQuality() {
    CompositingQuality q{};
    const GpStatus status = GdipGetCompositingQuality(G, &q);
    return Got(status, static_cast<int>(q));
}
bool GdipGraphics::SetCompositingQuality(int quality) {
    return Done(GdipSetCompositingQuality(G, static_cast<CompositingQuality>(quality)));
}
bool GdipGraphics::SetTextRenderingHint(int hint) {
    return Done(GdipSetTextRenderingHint(G, static_cast<TextRenderingHint>(hint)));
}
// As with the neighbouring quality getters, 0 is the value of the default setting as well as the
// result of a failed call.
int GdipGraphics::GetTextRenderingHint() {
    TextRenderingHint h{};
    const GpStatus status = GdipGetTextRenderingHint(G, &h);
    return Got(status, static_cast<int>(h));
}
bool GdipGraphics::SetTextContrast(unsigned contrast) { return Done(GdipSetTextContrast(G, contrast)); }
unsigned GdipGraphics::GetTextContrast() {
    UINT c = 0;
    const GpStatus status = GdipGetTextContrast(G, &c);
    return Got(status, static_cast<unsigned>(c));
}
bool GdipGraphics::SetInterpolationMode(int mode) {
    return Done(GdipSetInterpolationMode(G, static_cast<InterpolationMode>(mode)));
}
int GdipGraphics::GetInterpolationMode() {
    InterpolationMode m{};
    const GpStatus status = GdipGetInterpolationMode(G, &m);
    return Got(status, static_cast<int>(m));
}
bool GdipGraphics::SetSmoothingMode(int mode) {
    return Done(GdipSetSmoothingMode(G, static_cast<SmoothingMode>(mode)));
}
int GdipGraphics::GetSmoothingMode() {
    SmoothingMode m{};
    const GpStatus status = GdipGetSmoothingMode(G, &m);
    return Got(status, static_cast<int>(m));
}
bool GdipGraphics::SetPixelOffsetMode(int mode) {
    return Done(GdipSetPixelOffsetMode(G, static_cast<PixelOffsetMode>(mode)));
}
int GdipGraphics::GetPixelOffsetMode() {
    PixelOffsetMode m{};
    const GpStatus status = GdipGetPixelOffsetMode(G, &m);
    return Got(status, static_cast<int>(m));
}

// Replaces the whole transform; MultiplyWorldTransform combines with the one in place instead.
bool GdipGraphics::SetWorldTransform(const GdipMatrix& matrix) {
    return Done(GdipSetWorldTransform(G, As<GpMatrix>(matrix)));
}
// The flat call fills an existing matrix and does not make one, so the wrapper passed in must
// already hold a created matrix.
bool GdipGraphics::GetWorldTransform(GdipMatrix& matrix) {
    return Done(GdipGetWorldTransform(G, As<GpMatrix>(matrix)));
}
bool GdipGraphics::ResetWorldTransform() { return Done(GdipResetWorldTransform(G)); }
bool GdipGraphics::MultiplyWorldTransform(const GdipMatrix& matrix, int order) {
    return Done(GdipMultiplyWorldTransform(G, As<GpMatrix>(matrix), static_cast<MatrixOrder>(order)));
}
// The order decides whether the new step acts before or after the present transform. With a scale
// by 2 in place and dx = 10, x = 1 goes to (1 + 10) * 2 = 22 with Prepend (0), but to 1 * 2 + 10 =
// 12 with Append (1).
bool GdipGraphics::TranslateWorldTransform(float dx, float dy, int order) {
    return Done(GdipTranslateWorldTransform(G, dx, dy, static_cast<MatrixOrder>(order)));
}
bool GdipGraphics::ScaleWorldTransform(float sx, float sy, int order) {
    return Done(GdipScaleWorldTransform(G, sx, sy, static_cast<MatrixOrder>(order)));
}
// Scales while the centre stays where it is. With centre x = 10, sx = 2 and Append, the steps are
// move by -10, scale, move by +10, so x = 12 becomes 2, then 4, then 14, and x = 10 stays 10. A
// step that fails ends the sequence, and the steps already made remain in the transform.
bool GdipGraphics::ScaleWorldTransformAt(float sx, float sy, GdipPointF centre, int order) {
    // Taken into a local so that the lambdas capture the native pointer by value and all three
    // steps act on the same graphics.
    GpGraphics* g = G;
    return Done(AroundCentre(
        centre.x, centre.y, order,
        [g](float dx, float dy, MatrixOrder o) { return GdipTranslateWorldTransform(g, dx, dy, o); },
        [g, sx, sy](MatrixOrder o) { return GdipScaleWorldTransform(g, sx, sy, o); }));
}
bool GdipGraphics::RotateWorldTransform(float angle, int order) {
    return Done(GdipRotateWorldTransform(G, angle, static_cast<MatrixOrder>(order)));
}
// The angle is in degrees, clockwise on a surface whose y axis points down. With centre (10, 0),
// angle 90 and Append, the point (12, 0) is moved to (2, 0), turned to (0, 2) and moved back to
// (10, 2).
bool GdipGraphics::RotateWorldTransformAt(float angle, GdipPointF centre, int order) {
    GpGraphics* g = G;
    return Done(AroundCentre(
        centre.x, centre.y, order,
        [g](float dx, float dy, MatrixOrder o) { return GdipTranslateWorldTransform(g, dx, dy, o); },
        [g, angle](MatrixOrder o) { return GdipRotateWorldTransform(g, angle, o); }));
}
// The page unit and the page scale together form the page transform, which GDI+ applies after the
// world transform. Changing either one rescales what is drawn later.
bool GdipGraphics::SetPageUnit(int unit) { return Done(GdipSetPageUnit(G, static_cast<GpUnit>(unit))); }
int GdipGraphics::GetPageUnit() {
    GpUnit u{};
    const GpStatus status = GdipGetPageUnit(G, &u);
    return Got(status, static_cast<int>(u));
}
bool GdipGraphics::SetPageScale(float scale) { return Done(GdipSetPageScale(G, scale)); }
float GdipGraphics::GetPageScale() {
    REAL s = 0;
    const GpStatus status = GdipGetPageScale(G, &s);
    return Got(status, s);
}
// The resolution is what turns physical units into pixels: at 96 DPI, 72 points are 96 pixels. A
// result of 0 means the call failed, so check before dividing by it.
float GdipGraphics::GetDpiX() {
    REAL d = 0;
    const GpStatus status = GdipGetDpiX(G, &d);
    return Got(status, d);
}
float GdipGraphics::GetDpiY() {
    REAL d = 0;
    const GpStatus status = GdipGetDpiY(G, &d);
    return Got(status, d);
}
// The destination space comes first and the points are overwritten in place. The spaces are world
// (0), page (1) and device (2): with a world scale of 2 and a page in pixels at scale 1, going
// from 0 to 2 turns (3, 4) into (6, 8).
bool GdipGraphics::TransformPoints(int destSpace, int srcSpace, std::vector<GdipPointF>& points) {
    return Done(GdipTransformPoints(G, static_cast<GpCoordinateSpace>(destSpace),
                                    static_cast<GpCoordinateSpace>(srcSpace), Points(points), Count(points)));
}
// The results are whole numbers, so fractions are lost and converting there and back need not give
// the starting points.
bool GdipGraphics::TransformPointsI(int destSpace, int srcSpace, std::vector<GdipPoint>& points) {
    return Done(GdipTransformPointsI(G, static_cast<GpCoordinateSpace>(destSpace),
                                     static_cast<GpCoordinateSpace>(srcSpace), Points(points),
                                     Count(points)));
}
// The colour is both input and output: on success it is replaced by the nearest colour, which is
// also returned. On failure it is unchanged and 0 comes back, which is a possible colour too
// (transparent black).
uint32_t GdipGraphics::GetNearestColor(uint32_t& colour) {
    ARGB c = colour;
    if (!Done(GdipGetNearestColor(G, &c))) return 0;
    colour = c;
    return c;
}

bool GdipGraphics::DrawLine(const GdipPen& pen, float x1, float y1, float x2, float y2) {
    return Done(GdipDrawLine(G, P(pen), x1, y1, x2, y2));
}
bool GdipGraphics::DrawLineI(const GdipPen& pen, int x1, int y1, int x2, int y2) {
    return Done(GdipDrawLineI(G, P(pen), x1, y1, x2, y2));
}
// The points form one connected line that is not closed: four points give three segments.
bool GdipGraphics::DrawLines(const GdipPen& pen, const std::vector<GdipPointF>& points) {
    return Done(GdipDrawLines(G, P(pen), Points(points), Count(points)));
}
bool GdipGraphics::DrawLinesI(const GdipPen& pen, const std::vector<GdipPoint>& points) {
    return Done(GdipDrawLinesI(G, P(pen), Points(points), Count(points)));
}
// The rectangle bounds the full ellipse of which the arc is a part. Angles are in degrees,
// clockwise from the x axis, so start 0 and sweep 90 run from the rightmost point to the lowest
// one.
bool GdipGraphics::DrawArc(const GdipPen& pen, float x, float y, float width, float height, float startAngle,
                           float sweepAngle) {
    return Done(GdipDrawArc(G, P(pen), x, y, width, height, startAngle, sweepAngle));
}
bool GdipGraphics::DrawArcI(const GdipPen& pen, int x, int y, int width, int height, float startAngle,
                            float sweepAngle) {
    return Done(GdipDrawArcI(G, P(pen), x, y, width, height, startAngle, sweepAngle));
}
// The first and last points are the ends of the curve; the two between them pull it towards
// themselves and in general are not on it.
bool GdipGraphics::DrawBezier(const GdipPen& pen, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4) {
    return Done(GdipDrawBezier(G, P(pen), x1, y1, x2, y2, x3, y3, x4, y4));
}
bool GdipGraphics::DrawBezierI(const GdipPen& pen, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                               int y4) {
    return Done(GdipDrawBezierI(G, P(pen), x1, y1, x2, y2, x3, y3, x4, y4));
}
// Neighbouring curves share an end point, so the count has to be 3n + 1: four points make one
// curve, seven make two.
bool GdipGraphics::DrawBeziers(const GdipPen& pen, const std::vector<GdipPointF>& points) {
    return Done(GdipDrawBeziers(G, P(pen), Points(points), Count(points)));
}
bool GdipGraphics::DrawBeziersI(const GdipPen& pen, const std::vector<GdipPoint>& points) {
    return Done(GdipDrawBeziersI(G, P(pen), Points(points), Count(points)));
}
// The outline runs from x to x + width, so a pen one pixel wide marks width + 1 columns: with
// width 10 it reaches from x to x + 10. FillRectangle covers width columns, so for a frame around
// a filled area the sizes differ by one.
bool GdipGraphics::DrawRectangle(const GdipPen& pen, float x, float y, float width, float height) {
    return Done(GdipDrawRectangle(G, P(pen), x, y, width, height));
}
bool GdipGraphics::DrawRectangleI(const GdipPen& pen, int x, int y, int width, int height) {
    return Done(GdipDrawRectangleI(G, P(pen), x, y, width, height));
}
// Passes the records straight through as an array, which relies on the layout checks in
// GdipFlat.h.
bool GdipGraphics::DrawRectangles(const GdipPen& pen, const std::vector<GdipRectF>& rects) {
    return Done(GdipDrawRectangles(G, P(pen), Rects(rects), Count(rects)));
}
bool GdipGraphics::DrawRectanglesI(const GdipPen& pen, const std::vector<GdipRect>& rects) {
    return Done(GdipDrawRectanglesI(G, P(pen), Rects(rects), Count(rects)));
}
bool GdipGraphics::DrawEllipse(const GdipPen& pen, float x, float y, float width, float height) {
    return Done(GdipDrawEllipse(G, P(pen), x, y, width, height));
}
bool GdipGraphics::DrawEllipseI(const GdipPen& pen, int x, int y, int width, int height) {
    return Done(GdipDrawEllipseI(G, P(pen), x, y, width, height));
}
// Takes the same rectangle and angles as DrawArc, and also draws the two lines from the centre to
// the ends of the arc.
bool GdipGraphics::DrawPie(const GdipPen& pen, float x, float y, float width, float height, float startAngle,
                           float sweepAngle) {
    return Done(GdipDrawPie(G, P(pen), x, y, width, height, startAngle, sweepAngle));
}
bool GdipGraphics::DrawPieI(const GdipPen& pen, int x, int y, int width, int height, float startAngle,
                            float sweepAngle) {
    return Done(GdipDrawPieI(G, P(pen), x, y, width, height, startAngle, sweepAngle));
}
// The last point is joined to the first by GDI+, so the first point need not be repeated at the
// end.
bool GdipGraphics::DrawPolygon(const GdipPen& pen, const std::vector<GdipPointF>& points) {
    return Done(GdipDrawPolygon(G, P(pen), Points(points), Count(points)));
}
bool GdipGraphics::DrawPolygonI(const GdipPen& pen, const std::vector<GdipPoint>& points) {
    return Done(GdipDrawPolygonI(G, P(pen), Points(points), Count(points)));
}
// Here the fill mode stored in the path plays no part; the pen follows the path's figures as they
// are, closed or open.
bool GdipGraphics::DrawPath(const GdipPen& pen, const GdipGraphicsPath& path) {
    return Done(GdipDrawPath(G, P(pen), As<GpPath>(path)));
}
// The curve is a spline through all the points, with GDI+'s default tension of 0.5. Use DrawCurve2
// to choose the tension.
bool GdipGraphics::DrawCurve(const GdipPen& pen, const std::vector<GdipPointF>& points) {
    return Done(GdipDrawCurve(G, P(pen), Points(points), Count(points)));
}
bool GdipGraphics::DrawCurveI(const GdipPen& pen, const std::vector<GdipPoint>& points) {
    return Done(GdipDrawCurveI(G, P(pen), Points(points), Count(points)));
}
// Tension 0 gives straight segments between the points, and larger values bend the curve more.
bool GdipGraphics::DrawCurve2(const GdipPen& pen, const std::vector<GdipPointF>& points, float tension) {
    return Done(GdipDrawCurve2(G, P(pen), Points(points), Count(points), tension));
}
bool GdipGraphics::DrawCurve2I(const GdipPen& pen, const std::vector<GdipPoint>& points, float tension) {
    return Done(GdipDrawCurve2I(G, P(pen), Points(points), Count(points), tension));
}
// Unlike DrawCurve, the spline goes on from the last point back to the first.
bool GdipGraphics::DrawClosedCurve(const GdipPen& pen, const std::vector<GdipPointF>& points) {
    return Done(GdipDrawClosedCurve(G, P(pen), Points(points), Count(points)));
}
bool GdipGraphics::DrawClosedCurveI(const GdipPen& pen, const std::vector<GdipPoint>& points) {
    return Done(GdipDrawClosedCurveI(G, P(pen), Points(points), Count(points)));
}
bool GdipGraphics::DrawClosedCurve2(const GdipPen& pen, const std::vector<GdipPointF>& points,
                                    float tension) {
    return Done(GdipDrawClosedCurve2(G, P(pen), Points(points), Count(points), tension));
}
bool GdipGraphics::DrawClosedCurve2I(const GdipPen& pen, const std::vector<GdipPoint>& points,
                                     float tension) {
    return Done(GdipDrawClosedCurve2I(G, P(pen), Points(points), Count(points), tension));
}

// The colour is 0xAARRGGBB, so 0xFF0000FF is opaque blue. It replaces the pixels instead of being
// blended over them: 0 makes a bitmap with an alpha channel fully transparent, whereas filling
// with a transparent brush would normally change nothing.
bool GdipGraphics::Clear(uint32_t argb) { return Done(GdipGraphicsClear(G, argb)); }
bool GdipGraphics::FillRectangle(const GdipBrush& brush, float x, float y, float width, float height) {
    return Done(GdipFillRectangle(G, B(brush), x, y, width, height));
}
// The flat call takes four numbers, so the record is unpacked here rather than cast as in the
// array forms.
bool GdipGraphics::FillRectangleRect(const GdipBrush& brush, const GdipRectF& r) {
    return Done(GdipFillRectangle(G, B(brush), r.x, r.y, r.width, r.height));
}
bool GdipGraphics::FillRectangleI(const GdipBrush& brush, int x, int y, int width, int height) {
    return Done(GdipFillRectangleI(G, B(brush), x, y, width, height));
}
bool GdipGraphics::FillRectangles(const GdipBrush& brush, const std::vector<GdipRectF>& rects) {
    return Done(GdipFillRectangles(G, B(brush), Rects(rects), Count(rects)));
}
bool GdipGraphics::FillRectanglesI(const GdipBrush& brush, const std::vector<GdipRect>& rects) {
    return Done(GdipFillRectanglesI(G, B(brush), Rects(rects), Count(rects)));
}
// The fill mode matters where the outline crosses itself: with alternate (0) the middle of a
// five-pointed star drawn in one stroke stays empty, with winding (1) it is filled. An open
// outline is closed for the fill.
bool GdipGraphics::FillPolygon(const GdipBrush& brush, const std::vector<GdipPointF>& points, int fillMode) {
    return Done(
        GdipFillPolygon(G, B(brush), Points(points), Count(points), static_cast<GpFillMode>(fillMode)));
}
bool GdipGraphics::FillPolygonI(const GdipBrush& brush, const std::vector<GdipPoint>& points, int fillMode) {
    return Done(
        GdipFillPolygonI(G, B(brush), Points(points), Count(points), static_cast<GpFillMode>(fillMode)));
}
bool GdipGraphics::FillEllipse(const GdipBrush& brush, float x, float y, float width, float height) {
    return Done(GdipFillEllipse(G, B(brush), x, y, width, height));
}
bool GdipGraphics::FillEllipseI(const GdipBrush& brush, int x, int y, int width, int height) {
    return Done(GdipFillEllipseI(G, B(brush), x, y, width, height));
}
// Fills the sector between the centre and the arc; the rectangle and the angles mean the same as
// in DrawPie.
bool GdipGraphics::FillPie(const GdipBrush& brush, float x, float y, float width, float height,
                           float startAngle, float sweepAngle) {
    return Done(GdipFillPie(G, B(brush), x, y, width, height, startAngle, sweepAngle));
}
bool GdipGraphics::FillPieI(const GdipBrush& brush, int x, int y, int width, int height, float startAngle,
                            float sweepAngle) {
    return Done(GdipFillPieI(G, B(brush), x, y, width, height, startAngle, sweepAngle));
}
// No fill mode is passed because the path carries its own.
bool GdipGraphics::FillPath(const GdipBrush& brush, const GdipGraphicsPath& path) {
    return Done(GdipFillPath(G, B(brush), As<GpPath>(path)));
}
// Uses GDI+'s defaults, tension 0.5 and alternate fill; FillClosedCurve2 takes both as arguments.
bool GdipGraphics::FillClosedCurve(const GdipBrush& brush, const std::vector<GdipPointF>& points) {
    return Done(GdipFillClosedCurve(G, B(brush), Points(points), Count(points)));
}
bool GdipGraphics::FillClosedCurve2(const GdipBrush& brush, const std::vector<GdipPointF>& points,
                                    float tension, int fillMode) {
    return Done(GdipFillClosedCurve2(G, B(brush), Points(points), Count(points), tension,
                                     static_cast<GpFillMode>(fillMode)));
}
bool GdipGraphics::FillClosedCurveI(const GdipBrush& brush, const std::vector<GdipPoint>& points) {
    return Done(GdipFillClosedCurveI(G, B(brush), Points(points), Count(points)));
}
bool GdipGraphics::FillClosedCurve2I(const GdipBrush& brush, const std::vector<GdipPoint>& points,
                                     float tension, int fillMode) {
    return Done(GdipFillClosedCurve2I(G, B(brush), Points(points), Count(points), tension,
                                      static_cast<GpFillMode>(fillMode)));
}
// A region has no outline to close and no fill mode: the brush covers just the area it describes,
// within the clip.
bool GdipGraphics::FillRegion(const GdipBrush& brush, const GdipRegion& region) {
    return Done(GdipFillRegion(G, B(brush), As<GpRegion>(region)));
}

bool GdipGraphics::DrawString(const std::string& text, const GdipFont& font, const GdipBrush& brush,
                              const GdipRectF& layout, const GdipStringFormat* format) {
    return DrawStringW(Wide(text), font, brush, layout, format);
}
// The text ends at its first zero character, so "AB", a zero and "CD" are drawn as "AB" with
// length 2. A null format becomes a null native pointer, which GDI+ takes as the default
// formatting. A layout with width and height 0 sets no limit, so the text is not wrapped.
bool GdipGraphics::DrawStringW(const std::wstring& text, const GdipFont& font, const GdipBrush& brush,
                               const GdipRectF& layout, const GdipStringFormat* format) {
    return Done(GdipDrawString(G, text.c_str(), Length(text), As<GpFont>(font), Rect(layout),
                               As<GpStringFormat>(format), B(brush)));
}
bool GdipGraphics::MeasureString(const std::string& text, const GdipFont& font, const GdipRectF& layout,
                                 const GdipStringFormat* format, GdipRectF& bounds) {
    return MeasureStringW(Wide(text), font, layout, format, bounds);
}
// Use the same font, layout and format as for drawing, as wrapping and alignment change the
// result.
bool GdipGraphics::MeasureStringW(const std::wstring& text, const GdipFont& font, const GdipRectF& layout,
                                  const GdipStringFormat* format, GdipRectF& bounds) {
    // Measured into a local, so the caller's bounds are unchanged on failure. The two null
    // arguments are the counts of characters fitted and lines filled, which are not asked for.
    RectF out;
    if (!Done(GdipMeasureString(G, text.c_str(), Length(text), As<GpFont>(font), Rect(layout),
                                As<GpStringFormat>(format), &out, nullptr, nullptr)))
        return false;
    bounds = GdipRectF{out.X, out.Y, out.Width, out.Height};
    return true;
}
bool GdipGraphics::MeasureCharacterRanges(const std::string& text, const GdipFont& font,
                                          const GdipRectF& layout, const GdipStringFormat& format, int count,
                                          std::vector<GdipRegion>& regions) {
    return MeasureCharacterRangesW(Wide(text), font, layout, format, count, regions);
}
// Gives one region for each character range set in the format, so count has to agree with the
// number of ranges there. The caller's vector is replaced only at the end, after all steps
// succeeded; on any earlier return it keeps its former contents.
bool GdipGraphics::MeasureCharacterRangesW(const std::wstring& text, const GdipFont& font,
                                           const GdipRectF& layout, const GdipStringFormat& format, int count,
                                           std::vector<GdipRegion>& regions) {
    // Checked before the cast to size_t below, where a negative count would become a huge size.
    if (count <= 0) {
        GdipLastStatus = gdip::kInvalidParameter;
        return false;
    }
    std::vector<GdipRegion> made(static_cast<size_t>(count));
    // GDI+ fills existing regions and does not create them, so all of them are made before the
    // measuring call.
    for (GdipRegion& r : made)
        if (!r.CreateRegion()) return false;
    // The native pointers are borrowed from made, which keeps the handles until it is moved to the
    // caller.
    std::vector<GpRegion*> natives;
    for (GdipRegion& r : made) natives.push_back(As<GpRegion>(r));
    // This flat call takes the layout by reference, hence the dereference that DrawStringW doesn't
    // have.
    if (!Done(GdipMeasureCharacterRanges(G, text.c_str(), Length(text), As<GpFont>(font), *Rect(layout),
                                         As<GpStringFormat>(format), count, natives.data())))
        return false;
    regions = std::move(made);
    return true;
}

// Without a target size GDI+ draws the image at its physical size, taken from the image's
// resolution: 100 pixels at 96 DPI come out as 200 pixels on a graphics of 192 DPI. Use
// DrawImageRect to fix the size.
bool GdipGraphics::DrawImage(const GdipImage& image, float x, float y) {
    return Done(GdipDrawImage(G, I(image), x, y));
}
bool GdipGraphics::DrawImageI(const GdipImage& image, int x, int y) {
    return Done(GdipDrawImageI(G, I(image), x, y));
}
// Stretches the whole image into the target rectangle by naming its full size as the source: an
// image of 100 by 50 gives the source rectangle 0, 0, 100, 50, whatever the target is. The unit
// applies to that source, and since the size read is in pixels, unit Pixel (2) is the one that
// matches it.
bool GdipGraphics::DrawImageRect(const GdipImage& image, float x, float y, float width, float height,
                                 int unit) {
    // The sizes start at 0 and the statuses of the two reads are not kept, so GdipLastStatus
    // reports the drawing call alone.
    UINT w = 0, h = 0;
    GdipGetImageWidth(I(image), &w);
    GdipGetImageHeight(I(image), &h);
    return Done(GdipDrawImageRectRect(G, I(image), x, y, width, height, 0, 0, static_cast<REAL>(w),
                                      static_cast<REAL>(h), static_cast<GpUnit>(unit), nullptr, nullptr,
                                      nullptr));
}
bool GdipGraphics::DrawImageRectI(const GdipImage& image, int x, int y, int width, int height, int unit) {
    UINT w = 0, h = 0;
    GdipGetImageWidth(I(image), &w);
    GdipGetImageHeight(I(image), &h);
    return Done(GdipDrawImageRectRectI(G, I(image), x, y, width, height, 0, 0, static_cast<INT>(w),
                                       static_cast<INT>(h), static_cast<GpUnit>(unit), nullptr, nullptr,
                                       nullptr));
}
// Scales the source part (sx, sy, swidth, sheight) to the target rectangle; the unit describes the
// source, while the target follows the graphics' own transforms.
bool GdipGraphics::DrawImageRectRect(const GdipImage& image, float dx, float dy, float dwidth, float dheight,
                                     float sx, float sy, float swidth, float sheight, int unit,
                                     void* imageAttributes) {
    // The attributes pointer must be a native GpImageAttributes or null for none, since the cast
    // can't check it. The last two nulls are the abort callback and its data, so the drawing can't
    // be interrupted.
    return Done(GdipDrawImageRectRect(G, I(image), dx, dy, dwidth, dheight, sx, sy, swidth, sheight,
                                      static_cast<GpUnit>(unit),
                                      static_cast<GpImageAttributes*>(imageAttributes), nullptr, nullptr));
}
bool GdipGraphics::DrawImageRectRectI(const GdipImage& image, int dx, int dy, int dwidth, int dheight, int sx,
                                      int sy, int swidth, int sheight, int unit, void* imageAttributes) {
    return Done(GdipDrawImageRectRectI(G, I(image), dx, dy, dwidth, dheight, sx, sy, swidth, sheight,
                                       static_cast<GpUnit>(unit),
                                       static_cast<GpImageAttributes*>(imageAttributes), nullptr, nullptr));
}
// Draws the part s of the image with its upper left corner at (x, y). There is no target size, so
// the part is not stretched to fit anything; the unit says how to read s.
bool GdipGraphics::DrawImagePointRect(const GdipImage& image, float x, float y, const GdipRectF& s,
                                      int unit) {
    return Done(
        GdipDrawImagePointRect(G, I(image), x, y, s.x, s.y, s.width, s.height, static_cast<GpUnit>(unit)));
}
bool GdipGraphics::DrawImagePointRectI(const GdipImage& image, int x, int y, const GdipRect& s, int unit) {
    return Done(
        GdipDrawImagePointRectI(G, I(image), x, y, s.x, s.y, s.width, s.height, static_cast<GpUnit>(unit)));
}
// The points are the target's upper left, upper right and lower left corners, and GDI+ works out
// the fourth: (0, 0), (10, 0) and (5, 10) put the lower right corner at (15, 10). This can shear,
// turn or mirror the image.
bool GdipGraphics::DrawImagePoints(const GdipImage& image, float x1, float y1, float x2, float y2, float x3,
                                   float y3) {
    const PointF points[3] = {PointF(x1, y1), PointF(x2, y2), PointF(x3, y3)};
    return Done(GdipDrawImagePoints(G, I(image), points, 3));
}
bool GdipGraphics::DrawImagePointsI(const GdipImage& image, int x1, int y1, int x2, int y2, int x3, int y3) {
    const Point points[3] = {Point(x1, y1), Point(x2, y2), Point(x3, y3)};
    return Done(GdipDrawImagePointsI(G, I(image), points, 3));
}

// Takes over the clip of the source graphics. The combine mode used by all the SetClip methods
// says how the new area joins the present clip: replace (0), intersect (1), union (2), xor (3),
// exclude (4) or complement (5).
bool GdipGraphics::SetClipGraphics(const GdipGraphics& source, int combineMode) {
    return Done(GdipSetClipGraphics(G, As<GpGraphics>(source), static_cast<CombineMode>(combineMode)));
}
bool GdipGraphics::SetClipPath(const GdipGraphicsPath& path, int combineMode) {
    return Done(GdipSetClipPath(G, As<GpPath>(path), static_cast<CombineMode>(combineMode)));
}
// To narrow drawing within a caller's clip use intersect; replace would discard the limits set
// before.
bool GdipGraphics::SetClipRect(float x, float y, float width, float height, int combineMode) {
    return Done(GdipSetClipRect(G, x, y, width, height, static_cast<CombineMode>(combineMode)));
}
bool GdipGraphics::SetClipRectI(int x, int y, int width, int height, int combineMode) {
    return Done(GdipSetClipRectI(G, x, y, width, height, static_cast<CombineMode>(combineMode)));
}
bool GdipGraphics::SetClipRegion(const GdipRegion& region, int combineMode) {
    return Done(GdipSetClipRegion(G, As<GpRegion>(region), static_cast<CombineMode>(combineMode)));
}
// A GDI region is given in device pixels, so the world transform does not move it as it does the
// rectangle and path forms.
bool GdipGraphics::SetClipHrgn(HRGN region, int combineMode) {
    return Done(GdipSetClipHrgn(G, region, static_cast<CombineMode>(combineMode)));
}
// Makes the clip unlimited again, which also drops a clip that was set by a caller further up;
// RestoreGraphics brings back a saved one instead.
bool GdipGraphics::ResetClip() { return Done(GdipResetClip(G)); }
bool GdipGraphics::TranslateClip(float dx, float dy) { return Done(GdipTranslateClip(G, dx, dy)); }
bool GdipGraphics::TranslateClipI(int dx, int dy) { return Done(GdipTranslateClipI(G, dx, dy)); }
// GDI+ copies the clip into an existing region, so the wrapper must already hold a created one.
// Later changes to that region don't affect the graphics.
bool GdipGraphics::GetClip(GdipRegion& region) { return Done(GdipGetClip(G, As<GpRegion>(region))); }
// A failure gives an empty rectangle at (0, 0), as a zero value does for the other bounds getters.
GdipRectF GdipGraphics::GetClipBounds() {
    RectF r;
    const GpStatus status = GdipGetClipBounds(G, &r);
    return Got(status, GdipRectF{r.X, r.Y, r.Width, r.Height});
}
GdipRect GdipGraphics::GetClipBoundsI() {
    // The namespace is spelled out because plain Rect also names the helper functions in gdipflat.
    Gdiplus::Rect r;
    const GpStatus status = GdipGetClipBoundsI(G, &r);
    return Got(status, GdipRect{r.X, r.Y, r.Width, r.Height});
}
// Takes the limits of the drawing surface into account as well as the clip, so it is bounded even
// when no clip was set.
GdipRectF GdipGraphics::GetVisibleClipBounds() {
    RectF r;
    const GpStatus status = GdipGetVisibleClipBounds(G, &r);
    return Got(status, GdipRectF{r.X, r.Y, r.Width, r.Height});
}
GdipRect GdipGraphics::GetVisibleClipBoundsI() {
    Gdiplus::Rect r;
    const GpStatus status = GdipGetVisibleClipBoundsI(G, &r);
    return Got(status, GdipRect{r.X, r.Y, r.Width, r.Height});
}
// A failed call gives false, which reads as "not empty"; code that skips drawing on true therefore
// still draws.
bool GdipGraphics::IsClipEmpty() {
    BOOL b = FALSE;
    const GpStatus status = GdipIsClipEmpty(G, &b);
    return Got(status, b != FALSE);
}
bool GdipGraphics::IsVisibleClipEmpty() {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisibleClipEmpty(G, &b);
    return Got(status, b != FALSE);
}
// Tests against the visible clip. False covers both an invisible point and a failed call.
bool GdipGraphics::IsVisiblePoint(float x, float y) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisiblePoint(G, x, y, &b);
    return Got(status, b != FALSE);
}
bool GdipGraphics::IsVisiblePointI(int x, int y) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisiblePointI(G, x, y, &b);
    return Got(status, b != FALSE);
}
// True as soon as some part of the rectangle is visible, so it suits skipping work that lies
// wholly outside but does not prove that all of it shows.
bool GdipGraphics::IsVisibleRect(float x, float y, float width, float height) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisibleRect(G, x, y, width, height, &b);
    return Got(status, b != FALSE);
}
bool GdipGraphics::IsVisibleRectI(int x, int y, int width, int height) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisibleRectI(G, x, y, width, height, &b);
    return Got(status, b != FALSE);
}
// The number returned is the key for RestoreGraphics, and 0 means nothing was saved. States nest:
// after saving a and then b, restoring a discards b as well, so restore in the reverse order of
// saving.
unsigned GdipGraphics::SaveGraphics() {
    GraphicsState state = 0;
    const GpStatus status = GdipSaveGraphics(G, &state);
    return Got(status, static_cast<unsigned>(state));
}
// Brings back the settings of that moment, among them the transform, the clip and the quality
// modes; what was drawn in between stays.
bool GdipGraphics::RestoreGraphics(unsigned state) { return Done(GdipRestoreGraphics(G, state)); }

#undef G

}  // namespace jc
