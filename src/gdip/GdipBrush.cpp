/*
 * Implements brush ownership and the solid, linear gradient, path gradient and texture brushes
 * over the GDI+ flat API. Each create method deletes the current brush, calls GDI+ and passes the
 * outcome to Adopt, which stores the new handle or null. The other methods act on the handle copy
 * that each derived class keeps in its native type's name. Status results go through Done or Got,
 * and the list readers check GdipLastStatus between asking for a count and fetching the data.
 * Getters with output parameters fill locals first, so a failed call leaves the caller's values
 * alone.
 */
#include "gdip/GdipBrush.h"

#include "gdip/Gdip.h"
#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

namespace {
// Converts without a range check, so an order GDI+ does not know is passed on as it is.
MatrixOrder Order(int order) { return static_cast<MatrixOrder>(order); }
// ARGB and uint32_t are both 32 bits wide but distinct types on Windows, so the pointer needs a
// cast, while the elements need no conversion. An empty vector gives null, because data() promises
// no particular pointer then.
ARGB* Colours(std::vector<uint32_t>& v) { return v.empty() ? nullptr : reinterpret_cast<ARGB*>(v.data()); }
const ARGB* Colours(const std::vector<uint32_t>& v) {
    return v.empty() ? nullptr : reinterpret_cast<const ARGB*>(v.data());
}
}  // namespace

// ---------------------------------------------------------------- GdipBrush

bool GdipBrush::DeleteBrush() {
    // Having nothing to delete returns false without recording a status, so GdipLastStatus still
    // holds the result of an earlier call.
    if (!brush_) return false;
    const GpStatus s = GdipDeleteBrush(As<GpBrush>(brush_));
    // The handle is cleared even if GDI+ reports an error, so the destructor or the next create
    // call cannot delete the same brush twice. Going through SetHandle also clears the derived
    // class's copy.
    SetHandle(nullptr);
    return Done(s);
}

// Overwrites the handle without deleting the former one, so each create method calls DeleteBrush
// beforehand. Its Done comes after the one in DeleteBrush, which makes the create call's status
// the final result.
bool GdipBrush::Adopt(int status, GdipHandle brush) {
    SetHandle(status == Gdiplus::Ok ? brush : nullptr);
    return Done(static_cast<GpStatus>(status));
}

// The target should be of the same brush kind as the source, since its derived class casts the
// handle to its own native type without checking.
bool GdipBrush::CloneBrush(GdipBrush& target) const {
    GpBrush* copy = nullptr;
    const GpStatus s = GdipCloneBrush(As<GpBrush>(brush_), &copy);
    // The copy exists before the target's brush is deleted. A failed clone therefore leaves the
    // target as it was, and passing the source itself as target still works.
    if (s == Gdiplus::Ok) {
        target.DeleteBrush();
        target.SetHandle(copy);
    }
    return Done(s);
}

// The zero value is also GDI+'s type for a solid brush, so a caller that gets 0 needs
// GdipLastStatus to know whether the call worked.
int GdipBrush::GetBrushType() {
    GpBrushType t{};
    const GpStatus status = GdipGetBrushType(As<GpBrush>(brush_), &t);
    return Got(status, static_cast<int>(t));
}

// ---------------------------------------------------------------- GdipSolidBrush

#define SB As<GpSolidFill>(solid_)

// The colour is packed as 0xAARRGGBB: 0x80FF0000 is half-transparent red, and a value without the
// top byte, such as 0x00FF0000, paints nothing visible.
bool GdipSolidBrush::CreateSolidFill(uint32_t argb) {
    DeleteBrush();
    GpSolidFill* b = nullptr;
    const GpStatus s = GdipCreateSolidFill(argb, &b);
    return Adopt(s, b);
}
bool GdipSolidBrush::SetSolidFillColor(uint32_t argb) { return Done(GdipSetSolidFillColor(SB, argb)); }
// Transparent black is 0 too, so a zero result is only meaningful together with GdipLastStatus.
uint32_t GdipSolidBrush::GetSolidFillColor() {
    ARGB c = 0;
    const GpStatus status = GdipGetSolidFillColor(SB, &c);
    return Got(status, static_cast<uint32_t>(c));
}

#undef SB

// ---------------------------------------------------------------- GdipLinearGradientBrush

#define LB As<GpLineGradient>(line_)

// The two points set both the direction and the length of one colour run; beyond them the wrap
// mode repeats it. From (0,0) to (100,0) the run is 100 units wide and starts again at x = 100.
bool GdipLinearGradientBrush::CreateLineBrush(GdipPointF start, GdipPointF end, uint32_t startArgb,
                                              uint32_t endArgb) {
    DeleteBrush();
    const PointF a(start.x, start.y), b(end.x, end.y);
    GpLineGradient* brush = nullptr;
    const GpStatus s = GdipCreateLineBrush(&a, &b, startArgb, endArgb, WrapModeTile, &brush);
    return Adopt(s, brush);
}
bool GdipLinearGradientBrush::CreateLineBrushI(GdipPoint start, GdipPoint end, uint32_t startArgb,
                                               uint32_t endArgb) {
    DeleteBrush();
    const Point a(start.x, start.y), b(end.x, end.y);
    GpLineGradient* brush = nullptr;
    const GpStatus s = GdipCreateLineBrushI(&a, &b, startArgb, endArgb, WrapModeTile, &brush);
    return Adopt(s, brush);
}
// The rectangle gives the length of the run and mode its direction, as a LinearGradientMode value:
// 0 horizontal, 1 vertical, 2 and 3 the two diagonals. The number is cast unchecked.
bool GdipLinearGradientBrush::CreateLineBrushFromRect(const GdipRectF& rect, uint32_t startArgb,
                                                      uint32_t endArgb, int mode) {
    DeleteBrush();
    GpLineGradient* brush = nullptr;
    const GpStatus s = GdipCreateLineBrushFromRect(
        Rect(rect), startArgb, endArgb, static_cast<LinearGradientMode>(mode), WrapModeTile, &brush);
    return Adopt(s, brush);
}
bool GdipLinearGradientBrush::CreateLineBrushFromRectI(const GdipRect& rect, uint32_t startArgb,
                                                       uint32_t endArgb, int mode) {
    DeleteBrush();
    GpLineGradient* brush = nullptr;
    const GpStatus s = GdipCreateLineBrushFromRectI(
        Rect(rect), startArgb, endArgb, static_cast<LinearGradientMode>(mode), WrapModeTile, &brush);
    return Adopt(s, brush);
}
// The angle is in degrees, clockwise from the x axis. With angleScalable set, GDI+ adapts it to
// the rectangle's proportions, so 45 degrees on a 200 by 100 rectangle does not stay a true 45
// degrees.
bool GdipLinearGradientBrush::CreateLineBrushFromRectWithAngle(const GdipRectF& rect, uint32_t startArgb,
                                                               uint32_t endArgb, float angle,
                                                               bool angleScalable) {
    DeleteBrush();
    GpLineGradient* brush = nullptr;
    const GpStatus s = GdipCreateLineBrushFromRectWithAngle(
        Rect(rect), startArgb, endArgb, angle, angleScalable ? TRUE : FALSE, WrapModeTile, &brush);
    return Adopt(s, brush);
}
bool GdipLinearGradientBrush::CreateLineBrushFromRectWithAngleI(const GdipRect& rect, uint32_t startArgb,
                                                                uint32_t endArgb, float angle,
                                                                bool angleScalable) {
    DeleteBrush();
    GpLineGradient* brush = nullptr;
    const GpStatus s = GdipCreateLineBrushFromRectWithAngleI(
        Rect(rect), startArgb, endArgb, angle, angleScalable ? TRUE : FALSE, WrapModeTile, &brush);
    return Adopt(s, brush);
}
bool GdipLinearGradientBrush::GetLineColors(uint32_t& startArgb, uint32_t& endArgb) {
    // GDI+ writes exactly two colours through this pointer, start first and end second, so the
    // array must not be smaller.
    ARGB c[2] = {0, 0};
    if (!Done(GdipGetLineColors(LB, c))) return false;
    startArgb = c[0];
    endArgb = c[1];
    return true;
}
bool GdipLinearGradientBrush::SetLineColors(uint32_t startArgb, uint32_t endArgb) {
    return Done(GdipSetLineColors(LB, startArgb, endArgb));
}
GdipRectF GdipLinearGradientBrush::GetLineRect() {
    RectF r;
    const GpStatus status = GdipGetLineRect(LB, &r);
    return Got(status, GdipRectF{r.X, r.Y, r.Width, r.Height});
}
GdipRect GdipLinearGradientBrush::GetLineRectI() {
    // The qualified name picks the GDI+ type, because plain Rect is also the helper function that
    // this code calls to pass rectangles to GDI+.
    Gdiplus::Rect r;
    const GpStatus status = GdipGetLineRectI(LB, &r);
    return Got(status, GdipRect{r.X, r.Y, r.Width, r.Height});
}
bool GdipLinearGradientBrush::SetLineGammaCorrection(bool useGamma) {
    return Done(GdipSetLineGammaCorrection(LB, useGamma ? TRUE : FALSE));
}
bool GdipLinearGradientBrush::GetLineGammaCorrection() {
    // GDI+ writes a 32-bit BOOL, which a one-byte bool could not hold, so the value is read into a
    // BOOL and then compared with FALSE.
    BOOL b = FALSE;
    const GpStatus status = GdipGetLineGammaCorrection(LB, &b);
    return Got(status, b != FALSE);
}
bool GdipLinearGradientBrush::SetLineBlend(const std::vector<float>& factors,
                                           const std::vector<float>& positions) {
    // GDI+ gets one count for both arrays, taken from factors, and would read past the end of a
    // shorter positions array. Three factors with two positions are refused here; three factors
    // with four positions pass, and the fourth is ignored.
    if (positions.size() < factors.size()) return Done(InvalidParameter);
    return Done(GdipSetLineBlend(LB, Data(factors), Data(positions), Count(factors)));
}
int GdipLinearGradientBrush::GetLineBlendCount() {
    INT n = 0;
    const GpStatus status = GdipGetLineBlendCount(LB, &n);
    return Got(status, static_cast<int>(n));
}
bool GdipLinearGradientBrush::GetLineBlend(std::vector<float>& factors, std::vector<float>& positions) {
    const int n = GetLineBlendCount();
    // A count of 0 may mean an error, so the status left by the count call decides whether to go
    // on.
    if (GdipLastStatus != Gdiplus::Ok) return false;
    // Both buffers are sized from the count just read, since GDI+ fills n entries in each.
    std::vector<float> f(static_cast<size_t>(n)), p(static_cast<size_t>(n));
    if (!Done(GdipGetLineBlend(LB, Data(f), Data(p), n))) return false;
    factors = std::move(f);
    positions = std::move(p);
    return true;
}
bool GdipLinearGradientBrush::SetLinePresetBlend(const std::vector<uint32_t>& colours,
                                                 const std::vector<float>& positions) {
    // The count comes from colours here, so positions must have at least that many entries or GDI+
    // would read beyond them.
    if (positions.size() < colours.size()) return Done(InvalidParameter);
    return Done(GdipSetLinePresetBlend(LB, Colours(colours), Data(positions), Count(colours)));
}
int GdipLinearGradientBrush::GetLinePresetBlendCount() {
    INT n = 0;
    const GpStatus status = GdipGetLinePresetBlendCount(LB, &n);
    return Got(status, static_cast<int>(n));
}
bool GdipLinearGradientBrush::GetLinePresetBlend(std::vector<uint32_t>& colours,
                                                 std::vector<float>& positions) {
    const int n = GetLinePresetBlendCount();
    // This must run directly after the count call, before another GDI+ call replaces the status it
    // tests.
    if (GdipLastStatus != Gdiplus::Ok) return false;
    std::vector<uint32_t> c(static_cast<size_t>(n));
    std::vector<float> p(static_cast<size_t>(n));
    if (!Done(GdipGetLinePresetBlend(LB, Colours(c), Data(p), n))) return false;
    // The pair is handed over only once both arrays were read, so the caller never gets new
    // colours with old positions.
    colours = std::move(c);
    positions = std::move(p);
    return true;
}
// Builds a bell-shaped falloff. focus is where along the run the end colour peaks and scale is how
// strongly it shows there, both from 0 to 1.
bool GdipLinearGradientBrush::SetLineSigmaBlend(float focus, float scale) {
    return Done(GdipSetLineSigmaBlend(LB, focus, scale));
}
// Same parameters with straight ramps: focus 0.5 and scale 1 go from the start colour to the full
// end colour at the middle and back to the start colour.
bool GdipLinearGradientBrush::SetLineLinearBlend(float focus, float scale) {
    return Done(GdipSetLineLinearBlend(LB, focus, scale));
}
// Tile is 0 in GDI+, so 0 alone does not show whether the read succeeded.
int GdipLinearGradientBrush::GetLineWrapMode() {
    GpWrapMode m{};
    const GpStatus status = GdipGetLineWrapMode(LB, &m);
    return Got(status, static_cast<int>(m));
}
bool GdipLinearGradientBrush::SetLineWrapMode(int wrapMode) {
    return Done(GdipSetLineWrapMode(LB, static_cast<GpWrapMode>(wrapMode)));
}
// GDI+ copies the transform into the matrix's existing native object, so the caller passes a
// matrix that already has one.
bool GdipLinearGradientBrush::GetLineTransform(GdipMatrix& matrix) {
    return Done(GdipGetLineTransform(LB, As<GpMatrix>(matrix)));
}
bool GdipLinearGradientBrush::SetLineTransform(const GdipMatrix& matrix) {
    return Done(GdipSetLineTransform(LB, As<GpMatrix>(matrix)));
}
bool GdipLinearGradientBrush::ResetLineTransform() { return Done(GdipResetLineTransform(LB)); }
// With prepend the new matrix acts before the existing transform, with append after it. Scaling by
// 2 on top of a shift by 10 takes x = 5 to 20 when prepended and to 30 when appended.
bool GdipLinearGradientBrush::MultiplyLineTransform(const GdipMatrix& matrix, int order) {
    return Done(GdipMultiplyLineTransform(LB, As<GpMatrix>(matrix), Order(order)));
}
bool GdipLinearGradientBrush::TranslateLineTransform(float dx, float dy, int order) {
    return Done(GdipTranslateLineTransform(LB, dx, dy, Order(order)));
}
bool GdipLinearGradientBrush::ScaleLineTransform(float sx, float sy, int order) {
    return Done(GdipScaleLineTransform(LB, sx, sy, Order(order)));
}
bool GdipLinearGradientBrush::ScaleLineTransformAt(float sx, float sy, GdipPointF c, int order) {
    // The native pointer is fetched once and captured by value, so the callbacks do not need this
    // or the macro.
    GpLineGradient* b = LB;
    // Keeping a point fixed takes a shift to the origin, the scaling and a shift back: at scale 2
    // around x = 10, x = 15 becomes 5, then 10, then 20, while 10 stays at 10. AroundCentre gets
    // the shift and the scaling as callbacks and the order as a plain int.
    return Done(AroundCentre(
        c.x, c.y, order,
        [b](float dx, float dy, MatrixOrder o) { return GdipTranslateLineTransform(b, dx, dy, o); },
        [b, sx, sy](MatrixOrder o) { return GdipScaleLineTransform(b, sx, sy, o); }));
}
// Turns by degrees around the origin of the coordinate system, not around the middle of the brush;
// RotateLineTransformAt takes a centre.
bool GdipLinearGradientBrush::RotateLineTransform(float angle, int order) {
    return Done(GdipRotateLineTransform(LB, angle, Order(order)));
}
bool GdipLinearGradientBrush::RotateLineTransformAt(float angle, GdipPointF c, int order) {
    GpLineGradient* b = LB;
    // Works like the scaling variant with a rotation as the middle step. Turning 90 degrees around
    // (10,0) moves (15,0) to (10,5), because y points down and positive angles run clockwise.
    return Done(AroundCentre(
        c.x, c.y, order,
        [b](float dx, float dy, MatrixOrder o) { return GdipTranslateLineTransform(b, dx, dy, o); },
        [b, angle](MatrixOrder o) { return GdipRotateLineTransform(b, angle, o); }));
}

#undef LB

// ---------------------------------------------------------------- GdipPathGradientBrush

#define PG As<GpPathGradient>(gradient_)

// The points are the corners of the boundary polygon, which GDI+ closes itself. Fewer than two
// points are refused, and the object is then left without a brush.
bool GdipPathGradientBrush::CreatePathGradient(const std::vector<GdipPointF>& points, int wrapMode) {
    DeleteBrush();
    GpPathGradient* b = nullptr;
    const GpStatus s =
        GdipCreatePathGradient(Points(points), Count(points), static_cast<GpWrapMode>(wrapMode), &b);
    return Adopt(s, b);
}
bool GdipPathGradientBrush::CreatePathGradientI(const std::vector<GdipPoint>& points, int wrapMode) {
    DeleteBrush();
    GpPathGradient* b = nullptr;
    const GpStatus s =
        GdipCreatePathGradientI(Points(points), Count(points), static_cast<GpWrapMode>(wrapMode), &b);
    return Adopt(s, b);
}
// There is no wrap mode argument, so a mode other than the GDI+ default is set afterwards with
// SetPathGradientWrapMode.
bool GdipPathGradientBrush::CreatePathGradientFromPath(const GdipGraphicsPath& path) {
    DeleteBrush();
    GpPathGradient* b = nullptr;
    const GpStatus s = GdipCreatePathGradientFromPath(As<GpPath>(path), &b);
    return Adopt(s, b);
}
uint32_t GdipPathGradientBrush::GetPathGradientCenterColor() {
    ARGB c = 0;
    const GpStatus status = GdipGetPathGradientCenterColor(PG, &c);
    return Got(status, static_cast<uint32_t>(c));
}
bool GdipPathGradientBrush::SetPathGradientCenterColor(uint32_t argb) {
    return Done(GdipSetPathGradientCenterColor(PG, argb));
}
int GdipPathGradientBrush::GetPathGradientPointCount() {
    INT n = 0;
    const GpStatus status = GdipGetPathGradientPointCount(PG, &n);
    return Got(status, static_cast<int>(n));
}
int GdipPathGradientBrush::GetPathGradientSurroundColorCount() {
    INT n = 0;
    const GpStatus status = GdipGetPathGradientSurroundColorCount(PG, &n);
    return Got(status, static_cast<int>(n));
}
bool GdipPathGradientBrush::GetPathGradientSurroundColorsWithCount(std::vector<uint32_t>& colours) {
    const int n = GetPathGradientSurroundColorCount();
    // Unlike the blend readers, this treats a count of zero as a failure as well, even if the
    // status is Ok.
    if (GdipLastStatus != Gdiplus::Ok || n <= 0) return false;
    std::vector<uint32_t> c(static_cast<size_t>(n));
    // Goes in as the capacity of the buffer and comes back as the number of colours GDI+ filled.
    INT count = n;
    if (!Done(GdipGetPathGradientSurroundColorsWithCount(PG, Colours(c), &count))) return false;
    // The list is cut to what was really written: room for 4 with 1 reported leaves one colour.
    // Limiting the value to 0..n keeps resize from adding zero colours or receiving a negative
    // size.
    c.resize(static_cast<size_t>(std::max(0, std::min(count, n))));
    colours = std::move(c);
    return true;
}
bool GdipPathGradientBrush::SetPathGradientSurroundColorsWithCount(const std::vector<uint32_t>& colours,
                                                                   int& count) {
    // The number offered comes from the vector, not from the caller's count, which is output only
    // and stays unchanged on failure.
    INT n = Count(colours);
    if (!Done(GdipSetPathGradientSurroundColorsWithCount(PG, Colours(colours), &n))) return false;
    count = n;
    return true;
}
bool GdipPathGradientBrush::GetPathGradientPath(GdipGraphicsPath& path) {
    return Done(GdipGetPathGradientPath(PG, As<GpPath>(path)));
}
bool GdipPathGradientBrush::SetPathGradientPath(const GdipGraphicsPath& path) {
    return Done(GdipSetPathGradientPath(PG, As<GpPath>(path)));
}
GdipPointF GdipPathGradientBrush::GetPathGradientCenterPoint() {
    PointF p;
    const GpStatus status = GdipGetPathGradientCenterPoint(PG, &p);
    return Got(status, GdipPointF{p.X, p.Y});
}
GdipPoint GdipPathGradientBrush::GetPathGradientCenterPointI() {
    Point p;
    const GpStatus status = GdipGetPathGradientCenterPointI(PG, &p);
    return Got(status, GdipPoint{p.X, p.Y});
}
// Only a floating-point setter exists, although the centre can be read in both forms. The point
// may lie outside the boundary path.
bool GdipPathGradientBrush::SetPathGradientCenterPoint(GdipPointF point) {
    const PointF p(point.x, point.y);
    return Done(GdipSetPathGradientCenterPoint(PG, &p));
}
// This is the bounding rectangle of the boundary path, so it follows from the shape and has no
// setter.
GdipRectF GdipPathGradientBrush::GetPathGradientRect() {
    RectF r;
    const GpStatus status = GdipGetPathGradientRect(PG, &r);
    return Got(status, GdipRectF{r.X, r.Y, r.Width, r.Height});
}
GdipRect GdipPathGradientBrush::GetPathGradientRectI() {
    Gdiplus::Rect r;
    const GpStatus status = GdipGetPathGradientRectI(PG, &r);
    return Got(status, GdipRect{r.X, r.Y, r.Width, r.Height});
}
bool GdipPathGradientBrush::SetPathGradientGammaCorrection(bool useGamma) {
    return Done(GdipSetPathGradientGammaCorrection(PG, useGamma ? TRUE : FALSE));
}
bool GdipPathGradientBrush::GetPathGradientGammaCorrection() {
    BOOL b = FALSE;
    const GpStatus status = GdipGetPathGradientGammaCorrection(PG, &b);
    return Got(status, b != FALSE);
}
int GdipPathGradientBrush::GetPathGradientBlendCount() {
    INT n = 0;
    const GpStatus status = GdipGetPathGradientBlendCount(PG, &n);
    return Got(status, static_cast<int>(n));
}
bool GdipPathGradientBrush::SetPathGradientBlend(const std::vector<float>& factors,
                                                 const std::vector<float>& positions) {
    // Guards the positions array against being read past its end, as the single count is the
    // number of factors.
    if (positions.size() < factors.size()) return Done(InvalidParameter);
    return Done(GdipSetPathGradientBlend(PG, Data(factors), Data(positions), Count(factors)));
}
bool GdipPathGradientBrush::GetPathGradientBlend(std::vector<float>& factors, std::vector<float>& positions) {
    const int n = GetPathGradientBlendCount();
    // Checked before sizing the buffers, because n is not a real count after a failed call.
    if (GdipLastStatus != Gdiplus::Ok) return false;
    std::vector<float> f(static_cast<size_t>(n)), p(static_cast<size_t>(n));
    if (!Done(GdipGetPathGradientBlend(PG, Data(f), Data(p), n))) return false;
    factors = std::move(f);
    positions = std::move(p);
    return true;
}
int GdipPathGradientBrush::GetPathGradientPresetBlendCount() {
    INT n = 0;
    const GpStatus status = GdipGetPathGradientPresetBlendCount(PG, &n);
    return Got(status, static_cast<int>(n));
}
bool GdipPathGradientBrush::SetPathGradientPresetBlend(const std::vector<uint32_t>& colours,
                                                       const std::vector<float>& positions) {
    // Each colour needs a position; surplus positions are not passed on, since the count is the
    // number of colours.
    if (positions.size() < colours.size()) return Done(InvalidParameter);
    return Done(GdipSetPathGradientPresetBlend(PG, Colours(colours), Data(positions), Count(colours)));
}
bool GdipPathGradientBrush::GetPathGradientPresetBlend(std::vector<uint32_t>& colours,
                                                       std::vector<float>& positions) {
    // Count and data come from two separate calls, so the brush's preset blend must not change
    // between them.
    const int n = GetPathGradientPresetBlendCount();
    if (GdipLastStatus != Gdiplus::Ok) return false;
    std::vector<uint32_t> c(static_cast<size_t>(n));
    std::vector<float> p(static_cast<size_t>(n));
    if (!Done(GdipGetPathGradientPresetBlend(PG, Colours(c), Data(p), n))) return false;
    colours = std::move(c);
    positions = std::move(p);
    return true;
}
// Positions run from the boundary at 0 to the centre point at 1, so focus tells how far inwards
// the centre colour peaks.
bool GdipPathGradientBrush::SetPathGradientSigmaBlend(float focus, float scale) {
    return Done(GdipSetPathGradientSigmaBlend(PG, focus, scale));
}
bool GdipPathGradientBrush::SetPathGradientLinearBlend(float focus, float scale) {
    return Done(GdipSetPathGradientLinearBlend(PG, focus, scale));
}
// The scales size the inner area that is filled with the centre colour: 0.5 and 0.5 on a 100 by 60
// boundary give an area of 50 by 30, and 0 and 0 shrink it to the centre point.
bool GdipPathGradientBrush::GetPathGradientFocusScales(float& xScale, float& yScale) {
    REAL x = 0, y = 0;
    if (!Done(GdipGetPathGradientFocusScales(PG, &x, &y))) return false;
    xScale = x;
    yScale = y;
    return true;
}
bool GdipPathGradientBrush::SetPathGradientFocusScales(float xScale, float yScale) {
    return Done(GdipSetPathGradientFocusScales(PG, xScale, yScale));
}
int GdipPathGradientBrush::GetPathGradientWrapMode() {
    GpWrapMode m{};
    const GpStatus status = GdipGetPathGradientWrapMode(PG, &m);
    return Got(status, static_cast<int>(m));
}
bool GdipPathGradientBrush::SetPathGradientWrapMode(int wrapMode) {
    return Done(GdipSetPathGradientWrapMode(PG, static_cast<GpWrapMode>(wrapMode)));
}
bool GdipPathGradientBrush::GetPathGradientTransform(GdipMatrix& matrix) {
    return Done(GdipGetPathGradientTransform(PG, As<GpMatrix>(matrix)));
}
bool GdipPathGradientBrush::SetPathGradientTransform(const GdipMatrix& matrix) {
    return Done(GdipSetPathGradientTransform(PG, As<GpMatrix>(matrix)));
}
bool GdipPathGradientBrush::ResetPathGradientTransform() { return Done(GdipResetPathGradientTransform(PG)); }
bool GdipPathGradientBrush::MultiplyPathGradientTransform(const GdipMatrix& matrix, int order) {
    return Done(GdipMultiplyPathGradientTransform(PG, As<GpMatrix>(matrix), Order(order)));
}
bool GdipPathGradientBrush::TranslatePathGradientTransform(float dx, float dy, int order) {
    return Done(GdipTranslatePathGradientTransform(PG, dx, dy, Order(order)));
}
bool GdipPathGradientBrush::ScalePathGradientTransform(float sx, float sy, int order) {
    return Done(GdipScalePathGradientTransform(PG, sx, sy, Order(order)));
}
bool GdipPathGradientBrush::ScalePathGradientTransformAt(float sx, float sy, GdipPointF c, int order) {
    // Uses the same shift, scale and shift-back scheme as the linear brush, with the path
    // gradient's own flat functions.
    GpPathGradient* b = PG;
    return Done(AroundCentre(
        c.x, c.y, order,
        [b](float dx, float dy, MatrixOrder o) { return GdipTranslatePathGradientTransform(b, dx, dy, o); },
        [b, sx, sy](MatrixOrder o) { return GdipScalePathGradientTransform(b, sx, sy, o); }));
}
bool GdipPathGradientBrush::RotatePathGradientTransform(float angle, int order) {
    return Done(GdipRotatePathGradientTransform(PG, angle, Order(order)));
}
bool GdipPathGradientBrush::RotatePathGradientTransformAt(float angle, GdipPointF c, int order) {
    // One pointer serves both callbacks, so the shifts and the rotation act on the same brush.
    GpPathGradient* b = PG;
    return Done(AroundCentre(
        c.x, c.y, order,
        [b](float dx, float dy, MatrixOrder o) { return GdipTranslatePathGradientTransform(b, dx, dy, o); },
        [b, angle](MatrixOrder o) { return GdipRotatePathGradientTransform(b, angle, o); }));
}

#undef PG

// ---------------------------------------------------------------- GdipTextureBrush

#define TB As<GpTexture>(texture_)

// The wrap mode decides how the image repeats outside its own area. The image object stays the
// caller's; only its handle is passed on.
bool GdipTextureBrush::CreateTexture(const GdipImage& image, int wrapMode) {
    DeleteBrush();
    GpTexture* b = nullptr;
    const GpStatus s = GdipCreateTexture(As<GpImage>(image), static_cast<GpWrapMode>(wrapMode), &b);
    return Adopt(s, b);
}
// The rectangle selects the part of the image that becomes the tile, so x = 16 and width = 16 on a
// 32-wide strip repeat its right half. It does not position the tile; the texture transform does
// that.
bool GdipTextureBrush::CreateTexture2(const GdipImage& image, float x, float y, float width, float height,
                                      int wrapMode) {
    DeleteBrush();
    GpTexture* b = nullptr;
    const GpStatus s =
        GdipCreateTexture2(As<GpImage>(image), static_cast<GpWrapMode>(wrapMode), x, y, width, height, &b);
    return Adopt(s, b);
}
bool GdipTextureBrush::CreateTexture2I(const GdipImage& image, int x, int y, int width, int height,
                                       int wrapMode) {
    DeleteBrush();
    GpTexture* b = nullptr;
    const GpStatus s =
        GdipCreateTexture2I(As<GpImage>(image), static_cast<GpWrapMode>(wrapMode), x, y, width, height, &b);
    return Adopt(s, b);
}
// Takes image attributes, such as colour changes, in place of a wrap mode. The untyped pointer is
// cast unchecked, so it has to be a native GpImageAttributes.
bool GdipTextureBrush::CreateTextureIA(const GdipImage& image, float x, float y, float width, float height,
                                       void* imageAttributes) {
    DeleteBrush();
    GpTexture* b = nullptr;
    const GpStatus s = GdipCreateTextureIA(
        As<GpImage>(image), static_cast<GpImageAttributes*>(imageAttributes), x, y, width, height, &b);
    return Adopt(s, b);
}
bool GdipTextureBrush::CreateTextureIAI(const GdipImage& image, int x, int y, int width, int height,
                                        void* imageAttributes) {
    DeleteBrush();
    GpTexture* b = nullptr;
    const GpStatus s = GdipCreateTextureIAI(
        As<GpImage>(image), static_cast<GpImageAttributes*>(imageAttributes), x, y, width, height, &b);
    return Adopt(s, b);
}
// The texture transform moves, scales or turns the tiling pattern, while the filled shape stays
// where it is.
bool GdipTextureBrush::GetTextureTransform(GdipMatrix& matrix) {
    return Done(GdipGetTextureTransform(TB, As<GpMatrix>(matrix)));
}
bool GdipTextureBrush::SetTextureTransform(const GdipMatrix& matrix) {
    return Done(GdipSetTextureTransform(TB, As<GpMatrix>(matrix)));
}
bool GdipTextureBrush::ResetTextureTransform() { return Done(GdipResetTextureTransform(TB)); }
bool GdipTextureBrush::MultiplyTextureTransform(const GdipMatrix& matrix, int order) {
    return Done(GdipMultiplyTextureTransform(TB, As<GpMatrix>(matrix), Order(order)));
}
bool GdipTextureBrush::TranslateTextureTransform(float dx, float dy, int order) {
    return Done(GdipTranslateTextureTransform(TB, dx, dy, Order(order)));
}
bool GdipTextureBrush::ScaleTextureTransform(float sx, float sy, int order) {
    return Done(GdipScaleTextureTransform(TB, sx, sy, Order(order)));
}
bool GdipTextureBrush::ScaleTextureTransformAt(float sx, float sy, GdipPointF c, int order) {
    // Captured by value for both callbacks; it stays valid because nothing in between replaces the
    // brush.
    GpTexture* b = TB;
    return Done(AroundCentre(
        c.x, c.y, order,
        [b](float dx, float dy, MatrixOrder o) { return GdipTranslateTextureTransform(b, dx, dy, o); },
        [b, sx, sy](MatrixOrder o) { return GdipScaleTextureTransform(b, sx, sy, o); }));
}
bool GdipTextureBrush::RotateTextureTransform(float angle, int order) {
    return Done(GdipRotateTextureTransform(TB, angle, Order(order)));
}
bool GdipTextureBrush::RotateTextureTransformAt(float angle, GdipPointF c, int order) {
    GpTexture* b = TB;
    // The centre is a point of the tiling pattern's coordinate space, and the shifts around the
    // rotation keep it in place.
    return Done(AroundCentre(
        c.x, c.y, order,
        [b](float dx, float dy, MatrixOrder o) { return GdipTranslateTextureTransform(b, dx, dy, o); },
        [b, angle](MatrixOrder o) { return GdipRotateTextureTransform(b, angle, o); }));
}
int GdipTextureBrush::GetTextureWrapMode() {
    GpWrapMode m{};
    const GpStatus status = GdipGetTextureWrapMode(TB, &m);
    return Got(status, static_cast<int>(m));
}
bool GdipTextureBrush::SetTextureWrapMode(int wrapMode) {
    return Done(GdipSetTextureWrapMode(TB, static_cast<GpWrapMode>(wrapMode)));
}
bool GdipTextureBrush::GetTextureImage(GdipImage& target) {
    GpImage* image = nullptr;
    const GpStatus s = GdipGetTextureImage(TB, &image);
    // The target gives up its old image only when a new one has arrived. It then owns the new
    // image, separately from this brush.
    if (s == Gdiplus::Ok) {
        target.DisposeImage();
        target.SetHandle(image);
    }
    return Done(s);
}

#undef TB

}  // namespace jc
