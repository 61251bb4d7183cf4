/*
 * Wraps the GDI+ flat path functions so that one object owns at most one native path. A path is
 * created, or cloned into the object, and figures are then appended to it, reshaped in place or
 * measured. The methods share path_, which creating and deleting change through SetHandle.
 * Outcomes come back through Done as yes or no, or through Got together with a value. Getters that
 * return arrays ask GDI+ for the point count first and size their buffers by it.
 */
#include "gdip/GdipGraphicsPath.h"

#include <algorithm>
#include <cstring>

#include "gdip/Gdip.h"
#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

#define PH As<GpPath>(path_)

// Answers false without a GDI+ call when no path is held, so the destructor may follow an explicit
// delete.
bool GdipGraphicsPath::DeletePath() {
    if (!path_) return false;
    const GpStatus s = GdipDeletePath(PH);
    // Cleared whatever the status was, so path_ cannot go on naming a deleted path and be deleted
    // twice.
    SetHandle(nullptr);
    return Done(s);
}

bool GdipGraphicsPath::CreatePath(int fillMode) {
    // The result is ignored because false may just mean that no path was held. The old path is
    // gone even if the creation below fails.
    DeletePath();
    GpPath* p = nullptr;
    const GpStatus s = GdipCreatePath(static_cast<GpFillMode>(fillMode), &p);
    SetHandle(s == Gdiplus::Ok ? p : nullptr);
    return Done(s);
}

// Builds a whole path at once from parallel arrays. A closed triangle, for example, is three
// points with the types 0 (start), 1 (line) and 0x81 (line that closes the figure).
bool GdipGraphicsPath::CreatePath2(const std::vector<GdipPointF>& points, const GdipBytes& types,
                                   int fillMode) {
    DeletePath();
    // The count handed to GDI+ is that of points, so with 4 points and 3 types it would read a
    // fourth type that is not there. A refused call still leaves the object empty, because the
    // delete came first.
    if (types.size() != points.size()) return Done(InvalidParameter);
    GpPath* p = nullptr;
    const GpStatus s =
        GdipCreatePath2(Points(points), Data(types), Count(points), static_cast<GpFillMode>(fillMode), &p);
    SetHandle(s == Gdiplus::Ok ? p : nullptr);
    return Done(s);
}

bool GdipGraphicsPath::CreatePath2I(const std::vector<GdipPoint>& points, const GdipBytes& types,
                                    int fillMode) {
    DeletePath();
    if (types.size() != points.size()) return Done(InvalidParameter);
    GpPath* p = nullptr;
    const GpStatus s =
        GdipCreatePath2I(Points(points), Data(types), Count(points), static_cast<GpFillMode>(fillMode), &p);
    SetHandle(s == Gdiplus::Ok ? p : nullptr);
    return Done(s);
}

// Makes the copy before it touches target, so a failed clone leaves target with its old path. The
// same order lets target be this very object: the copy exists by the time the original is deleted.
bool GdipGraphicsPath::ClonePath(GdipGraphicsPath& target) const {
    GpPath* copy = nullptr;
    const GpStatus s = GdipClonePath(PH, &copy);
    if (s == Gdiplus::Ok) {
        target.DeletePath();
        target.SetHandle(copy);
    }
    return Done(s);
}

bool GdipGraphicsPath::ResetPath() { return Done(GdipResetPath(PH)); }
int GdipGraphicsPath::GetPathFillMode() {
    GpFillMode m{};
    const GpStatus status = GdipGetPathFillMode(PH, &m);
    return Got(status, static_cast<int>(m));
}
bool GdipGraphicsPath::SetPathFillMode(int fillMode) {
    return Done(GdipSetPathFillMode(PH, static_cast<GpFillMode>(fillMode)));
}

// Reads points and types in one native call. data is changed after everything has succeeded, so on
// false the caller keeps what it had.
bool GdipGraphicsPath::GetPathData(GdipPathData& data) {
    INT n = 0;
    if (!Done(GdipGetPointCount(PH, &n))) return false;
    if (n <= 0) return false;
    std::vector<GdipPointF> points(static_cast<size_t>(n));
    GdipBytes types(static_cast<size_t>(n));
    PathData native;
    native.Count = n;
    // The cast needs GdipPointF to have the layout of PointF, two floats in the order X, Y;
    // another field in it would break this.
    native.Points = reinterpret_cast<PointF*>(points.data());
    native.Types = types.data();
    const GpStatus s = GdipGetPathData(PH, reinterpret_cast<GpPathData*>(&native));
    // The record's destructor would delete[] the buffers it points at; they are ours.
    native.Points = nullptr;
    native.Types = nullptr;
    // Checked after the pointers are cleared, since native is destroyed on the early return too.
    if (!Done(s)) return false;
    data.count = n;
    data.points = std::move(points);
    data.types = std::move(types);
    return true;
}

// Gives an empty list both for an empty path and for a failed call. The same holds for the two
// point getters below.
GdipBytes GdipGraphicsPath::GetPathTypes() {
    INT n = 0;
    if (!Done(GdipGetPointCount(PH, &n)) || n <= 0) return {};
    GdipBytes types(static_cast<size_t>(n));
    return Done(GdipGetPathTypes(PH, types.data(), n)) ? types : GdipBytes();
}
std::vector<GdipPointF> GdipGraphicsPath::GetPathPoints() {
    INT n = 0;
    if (!Done(GdipGetPointCount(PH, &n)) || n <= 0) return {};
    std::vector<GdipPointF> points(static_cast<size_t>(n));
    return Done(GdipGetPathPoints(PH, Points(points), n)) ? points : std::vector<GdipPointF>();
}
std::vector<GdipPoint> GdipGraphicsPath::GetPathPointsI() {
    INT n = 0;
    if (!Done(GdipGetPointCount(PH, &n)) || n <= 0) return {};
    std::vector<GdipPoint> points(static_cast<size_t>(n));
    return Done(GdipGetPathPointsI(PH, Points(points), n)) ? points : std::vector<GdipPoint>();
}
// Leaves the current figure open and begins a new one, so the next line or arc is not joined to
// what came before.
bool GdipGraphicsPath::StartPathFigure() { return Done(GdipStartPathFigure(PH)); }
bool GdipGraphicsPath::ClosePathFigure() { return Done(GdipClosePathFigure(PH)); }
bool GdipGraphicsPath::ClosePathFigures() { return Done(GdipClosePathFigures(PH)); }
bool GdipGraphicsPath::SetPathMarker() { return Done(GdipSetPathMarker(PH)); }
bool GdipGraphicsPath::ClearPathMarkers() { return Done(GdipClearPathMarkers(PH)); }
bool GdipGraphicsPath::ReversePath() { return Done(GdipReversePath(PH)); }
GdipPointF GdipGraphicsPath::GetPathLastPoint() {
    PointF p;
    const GpStatus status = GdipGetPathLastPoint(PH, &p);
    return Got(status, GdipPointF{p.X, p.Y});
}

// If the current figure is open and has points, GDI+ joins its last point to (x1, y1), so separate
// lines need StartPathFigure between them.
bool GdipGraphicsPath::AddPathLine(float x1, float y1, float x2, float y2) {
    return Done(GdipAddPathLine(PH, x1, y1, x2, y2));
}
bool GdipGraphicsPath::AddPathLineI(int x1, int y1, int x2, int y2) {
    return Done(GdipAddPathLineI(PH, x1, y1, x2, y2));
}
bool GdipGraphicsPath::AddPathLine2(const std::vector<GdipPointF>& points) {
    return Done(GdipAddPathLine2(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathLine2I(const std::vector<GdipPoint>& points) {
    return Done(GdipAddPathLine2I(PH, Points(points), Count(points)));
}
// Takes a piece of the ellipse that fits the given box. Angles are in degrees, clockwise from the
// positive x axis: start 0 with sweep 90 runs from the right edge to the bottom edge.
bool GdipGraphicsPath::AddPathArc(float x, float y, float width, float height, float startAngle,
                                  float sweepAngle) {
    return Done(GdipAddPathArc(PH, x, y, width, height, startAngle, sweepAngle));
}
bool GdipGraphicsPath::AddPathArcI(int x, int y, int width, int height, float startAngle, float sweepAngle) {
    return Done(GdipAddPathArcI(PH, x, y, width, height, startAngle, sweepAngle));
}
bool GdipGraphicsPath::AddPathBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                                     float y4) {
    return Done(GdipAddPathBezier(PH, x1, y1, x2, y2, x3, y3, x4, y4));
}
bool GdipGraphicsPath::AddPathBezierI(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return Done(GdipAddPathBezierI(PH, x1, y1, x2, y2, x3, y3, x4, y4));
}
// Each curve starts where the one before ended, so the list needs one point plus three per curve:
// 7 points give 2 curves, and 6 do not fit.
bool GdipGraphicsPath::AddPathBeziers(const std::vector<GdipPointF>& points) {
    return Done(GdipAddPathBeziers(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathBeziersI(const std::vector<GdipPoint>& points) {
    return Done(GdipAddPathBeziersI(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathCurve(const std::vector<GdipPointF>& points) {
    return Done(GdipAddPathCurve(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathCurve2(const std::vector<GdipPointF>& points, float tension) {
    return Done(GdipAddPathCurve2(PH, Points(points), Count(points), tension));
}
bool GdipGraphicsPath::AddPathCurveI(const std::vector<GdipPoint>& points) {
    return Done(GdipAddPathCurveI(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathCurve2I(const std::vector<GdipPoint>& points, float tension) {
    return Done(GdipAddPathCurve2I(PH, Points(points), Count(points), tension));
}
bool GdipGraphicsPath::AddPathClosedCurve(const std::vector<GdipPointF>& points) {
    return Done(GdipAddPathClosedCurve(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathClosedCurve2(const std::vector<GdipPointF>& points, float tension) {
    return Done(GdipAddPathClosedCurve2(PH, Points(points), Count(points), tension));
}
bool GdipGraphicsPath::AddPathClosedCurveI(const std::vector<GdipPoint>& points) {
    return Done(GdipAddPathClosedCurveI(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathClosedCurve2I(const std::vector<GdipPoint>& points, float tension) {
    return Done(GdipAddPathClosedCurve2I(PH, Points(points), Count(points), tension));
}
bool GdipGraphicsPath::AddPathRectangle(float x, float y, float width, float height) {
    return Done(GdipAddPathRectangle(PH, x, y, width, height));
}

// Adds four quarter ellipses clockwise from the top right corner; GDI+ supplies the straight edges
// between them by joining each arc to the end of the one before. An open figure already in the
// path would be joined to the first arc in the same way, so call StartPathFigure first.
bool GdipGraphicsPath::AddRoundedRectangle(float x, float y, float width, float height, int percent) {
    // At 100 percent and whole-number sizes the corner boxes are as big as the rectangle, and the
    // four arcs form a full ellipse.
    const int p = std::clamp(percent, 1, 100);
    // These are the full axes of the corner ellipse, so a corner takes up half of them: 200 by 100
    // at 20 percent gives 40 by 20, with corners 20 wide and 10 high. A width of 15 at 10 percent
    // gives 1, not 1.5.
    const float cw = static_cast<float>(static_cast<int>(width * p / 100.0f));
    const float ch = static_cast<float>(static_cast<int>(height * p / 100.0f));
    GdipAddPathArc(PH, x + width - cw, y, cw, ch, 270, 90);
    GdipAddPathArc(PH, x + width - cw, y + height - ch, cw, ch, 0, 90);
    GdipAddPathArc(PH, x, y + height - ch, cw, ch, 90, 90);
    GdipAddPathArc(PH, x, y, cw, ch, 180, 90);
    // This call supplies the top edge: it joins the end of the top left arc to the start of the
    // first one.
    return Done(GdipClosePathFigure(PH));
}

bool GdipGraphicsPath::AddPathRectangles(const std::vector<GdipRectF>& rects) {
    return Done(GdipAddPathRectangles(PH, Rects(rects), Count(rects)));
}
bool GdipGraphicsPath::AddPathRectangleI(int x, int y, int width, int height) {
    return Done(GdipAddPathRectangleI(PH, x, y, width, height));
}
bool GdipGraphicsPath::AddPathRectanglesI(const std::vector<GdipRect>& rects) {
    return Done(GdipAddPathRectanglesI(PH, Rects(rects), Count(rects)));
}
bool GdipGraphicsPath::AddPathEllipse(float x, float y, float width, float height) {
    return Done(GdipAddPathEllipse(PH, x, y, width, height));
}
bool GdipGraphicsPath::AddPathEllipseI(int x, int y, int width, int height) {
    return Done(GdipAddPathEllipseI(PH, x, y, width, height));
}
bool GdipGraphicsPath::AddPathPie(float x, float y, float width, float height, float startAngle,
                                  float sweepAngle) {
    return Done(GdipAddPathPie(PH, x, y, width, height, startAngle, sweepAngle));
}
bool GdipGraphicsPath::AddPathPieI(int x, int y, int width, int height, float startAngle, float sweepAngle) {
    return Done(GdipAddPathPieI(PH, x, y, width, height, startAngle, sweepAngle));
}
// GDI+ closes the polygon from the last point to the first, so a triangle takes 3 points, not 4.
bool GdipGraphicsPath::AddPathPolygon(const std::vector<GdipPointF>& points) {
    return Done(GdipAddPathPolygon(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathPolygonI(const std::vector<GdipPoint>& points) {
    return Done(GdipAddPathPolygonI(PH, Points(points), Count(points)));
}
bool GdipGraphicsPath::AddPathPath(const GdipGraphicsPath& other, bool connect) {
    return Done(GdipAddPathPath(PH, As<GpPath>(other), connect ? TRUE : FALSE));
}
bool GdipGraphicsPath::AddPathString(const std::string& text, const GdipFontFamily& family, float emSize,
                                     const GdipRectF& layout, int style, const GdipStringFormat* format) {
    return AddPathStringW(Wide(text), family, emSize, layout, style, format);
}
bool GdipGraphicsPath::AddPathStringW(const std::wstring& text, const GdipFontFamily& family, float emSize,
                                      const GdipRectF& layout, int style, const GdipStringFormat* format) {
    // GDI+ takes style before emSize, the reverse of this method's order. Both are numbers that
    // convert silently, so a swap would still compile.
    return Done(GdipAddPathString(PH, text.c_str(), Length(text), As<GpFontFamily>(family), style, emSize,
                                  Rect(layout), As<GpStringFormat>(format)));
}
bool GdipGraphicsPath::AddPathStringI(const std::string& text, const GdipFontFamily& family, float emSize,
                                      const GdipRect& layout, int style, const GdipStringFormat* format) {
    return AddPathStringIW(Wide(text), family, emSize, layout, style, format);
}
bool GdipGraphicsPath::AddPathStringIW(const std::wstring& text, const GdipFontFamily& family, float emSize,
                                       const GdipRect& layout, int style, const GdipStringFormat* format) {
    return Done(GdipAddPathStringI(PH, text.c_str(), Length(text), As<GpFontFamily>(family), style, emSize,
                                   Rect(layout), As<GpStringFormat>(format)));
}
// Changes the stored points, so calls add up: a shift by 10 applied twice moves the path by 20.
bool GdipGraphicsPath::TransformPath(const GdipMatrix& matrix) {
    return Done(GdipTransformPath(PH, As<GpMatrix>(matrix)));
}
// Measures without changing the path. A matrix is applied to the measured shape and a pen adds
// room for its stroke; with both null the bare path is measured.
GdipRectF GdipGraphicsPath::GetPathWorldBounds(const GdipMatrix* matrix, const GdipPen* pen) {
    RectF r;
    const GpStatus status = GdipGetPathWorldBounds(PH, &r, As<GpMatrix>(matrix), As<GpPen>(pen));
    return Got(status, GdipRectF{r.X, r.Y, r.Width, r.Height});
}
GdipRect GdipGraphicsPath::GetPathWorldBoundsI(const GdipMatrix* matrix, const GdipPen* pen) {
    Gdiplus::Rect r;
    const GpStatus status = GdipGetPathWorldBoundsI(PH, &r, As<GpMatrix>(matrix), As<GpPen>(pen));
    return Got(status, GdipRect{r.X, r.Y, r.Width, r.Height});
}
// Replaces curves with short lines for good. Flatness is the largest distance allowed between a
// curve and its lines, so a smaller value gives more points.
bool GdipGraphicsPath::FlattenPath(const GdipMatrix* matrix, float flatness) {
    return Done(GdipFlattenPath(PH, As<GpMatrix>(matrix), flatness));
}
// Replaces the path with the outline of the stroke the pen would draw. The original points are
// lost, so clone the path first if they are still needed.
bool GdipGraphicsPath::WidenPath(const GdipPen& pen, const GdipMatrix* matrix, float flatness) {
    return Done(GdipWidenPath(PH, As<GpPen>(pen), As<GpMatrix>(matrix), flatness));
}
bool GdipGraphicsPath::WindingModeOutline(const GdipMatrix* matrix, float flatness) {
    return Done(GdipWindingModeOutline(PH, As<GpMatrix>(matrix), flatness));
}
int GdipGraphicsPath::GetPointCount() {
    INT n = 0;
    const GpStatus status = GdipGetPointCount(PH, &n);
    return Got(status, static_cast<int>(n));
}
bool GdipGraphicsPath::IsVisiblePathPoint(float x, float y, const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisiblePathPoint(PH, x, y, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
bool GdipGraphicsPath::IsVisiblePathPointI(int x, int y, const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisiblePathPointI(PH, x, y, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
// Tests the stroke and not the inside: with a centred pen 10 wide, a point 4 away from a long line
// hits it and one 6 away does not.
bool GdipGraphicsPath::IsOutlineVisiblePathPoint(float x, float y, const GdipPen& pen,
                                                 const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status =
        GdipIsOutlineVisiblePathPoint(PH, x, y, As<GpPen>(pen), As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
bool GdipGraphicsPath::IsOutlineVisiblePathPointI(int x, int y, const GdipPen& pen,
                                                  const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status =
        GdipIsOutlineVisiblePathPointI(PH, x, y, As<GpPen>(pen), As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}

#undef PH

}  // namespace jc
