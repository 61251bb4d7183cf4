// A GDI+ path: lines, arcs, rectangles, ellipses and text outlines, filled or stroked.
#pragma once
#include "gdip/GdipObject.h"

namespace jc {

// The parallel arrays of a path as GetPathData fills them: points[i] goes with types[i], and count
// equals the size of both vectors. A filled record holds at least one point.
struct GdipPathData {
    int32_t count = 0;
    std::vector<GdipPointF> points;
    // One byte per point: the low bits give the kind (0 start, 1 line, 3 Bezier), and higher bits
    // add flags such as 0x80 for the end of a closed figure.
    GdipBytes types;
};

class GdipGraphicsPath : public GdipObject {
  public:
    // Holds no path yet; one of the CreatePath methods, or ClonePath with this object as target,
    // has to supply one before figures are added.
    GdipGraphicsPath() = default;
    JC_GDIP_MOVABLE(GdipGraphicsPath, DeletePath)
    ~GdipGraphicsPath() override { DeletePath(); }

    // Lends the handle without giving up ownership: it goes stale once this object deletes its
    // path, creates another or becomes a clone target.
    GdipHandle PathHandle() const { return path_; }

    // False can mean that there was nothing to delete, which is no failure for callers that just
    // want the object empty.
    bool DeletePath();
    // Creates an empty path (a path held before is deleted first).
    bool CreatePath(int fillMode = gdip::kFillModeAlternate);
    // Both lists must be equally long; otherwise the call fails with InvalidParameter.
    bool CreatePath2(const std::vector<GdipPointF>& points, const GdipBytes& types,
                     int fillMode = gdip::kFillModeAlternate);
    bool CreatePath2I(const std::vector<GdipPoint>& points, const GdipBytes& types,
                      int fillMode = gdip::kFillModeAlternate);
    bool ClonePath(GdipGraphicsPath& target) const;
    // Empties the path and sets its fill mode back to alternate, but keeps the native object, so
    // the handle from PathHandle stays the same.
    bool ResetPath();
    int GetPathFillMode();
    bool SetPathFillMode(int fillMode);
    // False, and nothing read, when the path is empty or a call fails.
    bool GetPathData(GdipPathData& data);
    GdipBytes GetPathTypes();
    std::vector<GdipPointF> GetPathPoints();
    std::vector<GdipPoint> GetPathPointsI();
    bool StartPathFigure();
    // Joins the last point of the current figure to its first; ClosePathFigures does so for every
    // open figure in the path.
    bool ClosePathFigure();
    bool ClosePathFigures();
    // Markers split the path into sections and do not change how it is drawn.
    bool SetPathMarker();
    bool ClearPathMarkers();
    bool ReversePath();
    GdipPointF GetPathLastPoint();

    bool AddPathLine(float x1, float y1, float x2, float y2);
    bool AddPathLineI(int x1, int y1, int x2, int y2);
    bool AddPathLine2(const std::vector<GdipPointF>& points);
    bool AddPathLine2I(const std::vector<GdipPoint>& points);
    bool AddPathArc(float x, float y, float width, float height, float startAngle, float sweepAngle);
    bool AddPathArcI(int x, int y, int width, int height, float startAngle, float sweepAngle);
    bool AddPathBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    bool AddPathBezierI(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    bool AddPathBeziers(const std::vector<GdipPointF>& points);
    bool AddPathBeziersI(const std::vector<GdipPoint>& points);
    bool AddPathCurve(const std::vector<GdipPointF>& points);
    // A tension of 0 gives straight lines between the points, and larger values give rounder
    // curves.
    bool AddPathCurve2(const std::vector<GdipPointF>& points, float tension);
    bool AddPathCurveI(const std::vector<GdipPoint>& points);
    bool AddPathCurve2I(const std::vector<GdipPoint>& points, float tension);
    bool AddPathClosedCurve(const std::vector<GdipPointF>& points);
    bool AddPathClosedCurve2(const std::vector<GdipPointF>& points, float tension);
    bool AddPathClosedCurveI(const std::vector<GdipPoint>& points);
    bool AddPathClosedCurve2I(const std::vector<GdipPoint>& points, float tension);
    bool AddPathRectangle(float x, float y, float width, float height);
    // A closed rectangle with elliptic corners; the corner ellipse is percent (clamped to
    // 1...100) of the width by percent of the height, truncated to whole units.
    bool AddRoundedRectangle(float x, float y, float width, float height, int percent);
    bool AddPathRectangles(const std::vector<GdipRectF>& rects);
    bool AddPathRectangleI(int x, int y, int width, int height);
    bool AddPathRectanglesI(const std::vector<GdipRect>& rects);
    bool AddPathEllipse(float x, float y, float width, float height);
    bool AddPathEllipseI(int x, int y, int width, int height);
    bool AddPathPie(float x, float y, float width, float height, float startAngle, float sweepAngle);
    bool AddPathPieI(int x, int y, int width, int height, float startAngle, float sweepAngle);
    bool AddPathPolygon(const std::vector<GdipPointF>& points);
    bool AddPathPolygonI(const std::vector<GdipPoint>& points);
    // With connect set, GDI+ joins the first added figure to the last one here, provided that both
    // are open.
    bool AddPathPath(const GdipGraphicsPath& other, bool connect);
    // Text outlines (GBK, or UTF-16 for the W forms).
    bool AddPathString(const std::string& text, const GdipFontFamily& family, float emSize,
                       const GdipRectF& layout, int style = gdip::kFontStyleRegular,
                       const GdipStringFormat* format = nullptr);
    bool AddPathStringW(const std::wstring& text, const GdipFontFamily& family, float emSize,
                        const GdipRectF& layout, int style = gdip::kFontStyleRegular,
                        const GdipStringFormat* format = nullptr);
    bool AddPathStringI(const std::string& text, const GdipFontFamily& family, float emSize,
                        const GdipRect& layout, int style = gdip::kFontStyleRegular,
                        const GdipStringFormat* format = nullptr);
    bool AddPathStringIW(const std::wstring& text, const GdipFontFamily& family, float emSize,
                         const GdipRect& layout, int style = gdip::kFontStyleRegular,
                         const GdipStringFormat* format = nullptr);
    bool TransformPath(const GdipMatrix& matrix);
    GdipRectF GetPathWorldBounds(const GdipMatrix* matrix = nullptr, const GdipPen* pen = nullptr);
    GdipRect GetPathWorldBoundsI(const GdipMatrix* matrix = nullptr, const GdipPen* pen = nullptr);
    bool FlattenPath(const GdipMatrix* matrix = nullptr, float flatness = 0.25f);
    bool WidenPath(const GdipPen& pen, const GdipMatrix* matrix = nullptr, float flatness = 0.25f);
    bool WindingModeOutline(const GdipMatrix* matrix = nullptr, float flatness = 0.25f);
    int GetPointCount();
    // Tests the filled area; the outline forms below test the stroke of a pen instead.
    bool IsVisiblePathPoint(float x, float y, const GdipGraphics* graphics = nullptr);
    bool IsVisiblePathPointI(int x, int y, const GdipGraphics* graphics = nullptr);
    bool IsOutlineVisiblePathPoint(float x, float y, const GdipPen& pen,
                                   const GdipGraphics* graphics = nullptr);
    bool IsOutlineVisiblePathPointI(int x, int y, const GdipPen& pen, const GdipGraphics* graphics = nullptr);

  protected:
    // Takes the new handle into path_. The creating, cloning and deleting methods call SetHandle
    // and do not assign path_ themselves, so they depend on this override.
    void OnHandleSet(GdipHandle h) override { path_ = h; }

  private:
    // Null means that no path is held; any other value is a native path this object has to delete.
    GdipHandle path_ = nullptr;
};

}  // namespace jc
