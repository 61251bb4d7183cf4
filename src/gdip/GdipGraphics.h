// A GDI+ graphics: draws into a device context, a window or an image.
#pragma once
#include "gdip/GdipObject.h"

namespace jc {

// Wraps one GDI+ graphics handle and exposes drawing, filling, text, image, transform and clip
// calls on it. A default-constructed object holds a null handle until one of the Create calls
// attaches a device context, window or image. Transforms, clip, page settings and quality modes
// are state kept by the graphics, so they affect the calls that come after them, and SaveGraphics
// with RestoreGraphics brackets temporary changes. New handle values arrive through OnHandleSet,
// which refreshes the copy held here and then informs subclasses.
class GdipGraphics : public GdipObject {
  public:
    GdipGraphics() = default;
    // The macro receives the deleting method by name, so renaming DeleteGraphics means changing
    // this line as well as the destructor.
    JC_GDIP_MOVABLE(GdipGraphics, DeleteGraphics)
    ~GdipGraphics() override { DeleteGraphics(); }

    // Returns the stored value without passing on ownership. It is null until OnHandleSet has
    // stored a handle.
    GdipHandle GraphicsHandle() const { return graphics_; }

    // The destructor calls this unconditionally, so it also runs for a wrapper whose graphics_ is
    // still null.
    bool DeleteGraphics();
    // Intention 0 starts pending drawing without waiting for it to finish; 1 waits until it is
    // done. Use 1 before plain GDI touches the same surface.
    bool Flush(int intention = 0);
    bool CreateFromHWND(HWND window, bool useIcm = false);
    // The skin engine passes a memory or window DC and no device.
    bool CreateFromHDC(HDC dc, HANDLE device = nullptr, bool useDevice = false);
    // A graphics that draws into the image or bitmap.
    bool CreateFromImage(const GdipImage& image);
    // Pair each successful call with ReleaseDC on the same DC. Until then GDI+ treats the graphics
    // as busy and drawing calls on it fail.
    HDC GetDC();
    bool ReleaseDC(HDC dc);

    GdipPoint GetRenderingOrigin();
    bool SetRenderingOrigin(int x, int y);
    int GetCompositingMode();
    // Mode 0 blends source pixels over the background by their alpha; mode 1 overwrites the
    // background, alpha included.
    bool SetCompositingMode(int mode);
    int GetCompositingQuality();
    bool SetCompositingQuality(int quality);
    bool SetTextRenderingHint(int hint);
    int GetTextRenderingHint();
    // Affects antialiased and ClearType text, not text drawn with a plain single-bit hint.
    bool SetTextContrast(unsigned contrast);
    unsigned GetTextContrast();
    bool SetInterpolationMode(int mode);
    int GetInterpolationMode();
    bool SetSmoothingMode(int mode);
    int GetSmoothingMode();
    bool SetPixelOffsetMode(int mode);
    int GetPixelOffsetMode();

    // Replaces the current transform, while the Multiply, Translate, Scale and Rotate calls
    // combine with it.
    bool SetWorldTransform(const GdipMatrix& matrix);
    // Copies the transform into the matrix that the wrapper already holds.
    bool GetWorldTransform(GdipMatrix& matrix);
    bool ResetWorldTransform();
    // With prepend, the newest operation acts on the points first. After translating by (10, 0)
    // and then scaling by 2, the point (1, 1) becomes (2, 2) and then (12, 2). With append it
    // becomes (11, 1) and then (22, 2).
    bool MultiplyWorldTransform(const GdipMatrix& matrix, int order = gdip::kMatrixOrderPrepend);
    bool TranslateWorldTransform(float dx, float dy, int order = gdip::kMatrixOrderPrepend);
    bool ScaleWorldTransform(float sx, float sy, int order = gdip::kMatrixOrderPrepend);
    bool ScaleWorldTransformAt(float sx, float sy, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    // The angle is in degrees, and positive values turn clockwise while y points down.
    bool RotateWorldTransform(float angle, int order = gdip::kMatrixOrderPrepend);
    bool RotateWorldTransformAt(float angle, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    // Page unit and page scale apply after the world transform, on the way from page to device
    // coordinates.
    bool SetPageUnit(int unit);
    int GetPageUnit();
    bool SetPageScale(float scale);
    float GetPageScale();
    float GetDpiX();
    float GetDpiY();
    // Converts the points in place.
    bool TransformPoints(int destSpace, int srcSpace, std::vector<GdipPointF>& points);
    // The destination space comes before the source space; swapping the two applies the inverse
    // mapping. Integer points lose fractions, so repeated round trips can drift.
    bool TransformPointsI(int destSpace, int srcSpace, std::vector<GdipPoint>& points);
    // Returns the nearest colour and writes it back into colour.
    uint32_t GetNearestColor(uint32_t& colour);

    bool DrawLine(const GdipPen& pen, float x1, float y1, float x2, float y2);
    bool DrawLineI(const GdipPen& pen, int x1, int y1, int x2, int y2);
    // Joins neighbouring points and leaves the figure open: four points give three segments.
    // DrawPolygon also joins the last point to the first.
    bool DrawLines(const GdipPen& pen, const std::vector<GdipPointF>& points);
    bool DrawLinesI(const GdipPen& pen, const std::vector<GdipPoint>& points);
    // The rectangle bounds the full ellipse, and angles are degrees clockwise from the positive x
    // axis. In the box (0, 0, 100, 100), start 0 with sweep 90 runs from (100, 50) to (50, 100).
    bool DrawArc(const GdipPen& pen, float x, float y, float width, float height, float startAngle,
                 float sweepAngle);
    bool DrawArcI(const GdipPen& pen, int x, int y, int width, int height, float startAngle,
                  float sweepAngle);
    bool DrawBezier(const GdipPen& pen, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4);
    bool DrawBezierI(const GdipPen& pen, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // The first curve takes four points and each further one takes three, starting at the previous
    // end point. The count must therefore be 4, 7, 10 and so on, or GDI+ rejects the call.
    bool DrawBeziers(const GdipPen& pen, const std::vector<GdipPointF>& points);
    bool DrawBeziersI(const GdipPen& pen, const std::vector<GdipPoint>& points);
    bool DrawRectangle(const GdipPen& pen, float x, float y, float width, float height);
    // The outline includes the far edge: with a one-pixel pen, x 0 and width 10 touch columns 0 to
    // 10, while FillRectangleI with the same numbers covers 0 to 9.
    bool DrawRectangleI(const GdipPen& pen, int x, int y, int width, int height);
    bool DrawRectangles(const GdipPen& pen, const std::vector<GdipRectF>& rects);
    bool DrawRectanglesI(const GdipPen& pen, const std::vector<GdipRect>& rects);
    bool DrawEllipse(const GdipPen& pen, float x, float y, float width, float height);
    bool DrawEllipseI(const GdipPen& pen, int x, int y, int width, int height);
    bool DrawPie(const GdipPen& pen, float x, float y, float width, float height, float startAngle,
                 float sweepAngle);
    bool DrawPieI(const GdipPen& pen, int x, int y, int width, int height, float startAngle,
                  float sweepAngle);
    bool DrawPolygon(const GdipPen& pen, const std::vector<GdipPointF>& points);
    bool DrawPolygonI(const GdipPen& pen, const std::vector<GdipPoint>& points);
    bool DrawPath(const GdipPen& pen, const GdipGraphicsPath& path);
    bool DrawCurve(const GdipPen& pen, const std::vector<GdipPointF>& points);
    bool DrawCurveI(const GdipPen& pen, const std::vector<GdipPoint>& points);
    // The curve passes through the given points. Tension 0 gives straight segments and larger
    // values bend more.
    bool DrawCurve2(const GdipPen& pen, const std::vector<GdipPointF>& points, float tension);
    bool DrawCurve2I(const GdipPen& pen, const std::vector<GdipPoint>& points, float tension);
    bool DrawClosedCurve(const GdipPen& pen, const std::vector<GdipPointF>& points);
    bool DrawClosedCurveI(const GdipPen& pen, const std::vector<GdipPoint>& points);
    bool DrawClosedCurve2(const GdipPen& pen, const std::vector<GdipPointF>& points, float tension);
    bool DrawClosedCurve2I(const GdipPen& pen, const std::vector<GdipPoint>& points, float tension);

    // The colour is 0xAARRGGBB and replaces the pixels instead of blending, so 0 makes a bitmap
    // with alpha fully transparent.
    bool Clear(uint32_t argb);
    bool FillRectangle(const GdipBrush& brush, float x, float y, float width, float height);
    bool FillRectangleRect(const GdipBrush& brush, const GdipRectF& rect);
    bool FillRectangleI(const GdipBrush& brush, int x, int y, int width, int height);
    bool FillRectangles(const GdipBrush& brush, const std::vector<GdipRectF>& rects);
    bool FillRectanglesI(const GdipBrush& brush, const std::vector<GdipRect>& rects);
    // Alternate mode leaves areas enclosed an even number of times empty, such as the middle of a
    // five-pointed star drawn in one stroke; winding mode fills that middle.
    bool FillPolygon(const GdipBrush& brush, const std::vector<GdipPointF>& points,
                     int fillMode = gdip::kFillModeAlternate);
    bool FillPolygonI(const GdipBrush& brush, const std::vector<GdipPoint>& points,
                      int fillMode = gdip::kFillModeAlternate);
    bool FillEllipse(const GdipBrush& brush, float x, float y, float width, float height);
    bool FillEllipseI(const GdipBrush& brush, int x, int y, int width, int height);
    bool FillPie(const GdipBrush& brush, float x, float y, float width, float height, float startAngle,
                 float sweepAngle);
    bool FillPieI(const GdipBrush& brush, int x, int y, int width, int height, float startAngle,
                  float sweepAngle);
    bool FillPath(const GdipBrush& brush, const GdipGraphicsPath& path);
    bool FillClosedCurve(const GdipBrush& brush, const std::vector<GdipPointF>& points);
    bool FillClosedCurve2(const GdipBrush& brush, const std::vector<GdipPointF>& points, float tension,
                          int fillMode = gdip::kFillModeAlternate);
    bool FillClosedCurveI(const GdipBrush& brush, const std::vector<GdipPoint>& points);
    bool FillClosedCurve2I(const GdipBrush& brush, const std::vector<GdipPoint>& points, float tension,
                           int fillMode = gdip::kFillModeAlternate);
    bool FillRegion(const GdipBrush& brush, const GdipRegion& region);

    // Texts are GBK; the W forms take UTF-16. A null format is GDI+'s default layout.
    bool DrawString(const std::string& text, const GdipFont& font, const GdipBrush& brush,
                    const GdipRectF& layout, const GdipStringFormat* format = nullptr);
    bool DrawStringW(const std::wstring& text, const GdipFont& font, const GdipBrush& brush,
                     const GdipRectF& layout, const GdipStringFormat* format = nullptr);
    // The format has no default because the output follows it; pass null for the default layout.
    // That layout adds some padding around the text, so placing strings side by side by these
    // widths leaves gaps. Measure with the font and format used for drawing.
    bool MeasureString(const std::string& text, const GdipFont& font, const GdipRectF& layout,
                       const GdipStringFormat* format, GdipRectF& bounds);
    bool MeasureStringW(const std::wstring& text, const GdipFont& font, const GdipRectF& layout,
                        const GdipStringFormat* format, GdipRectF& bounds);
    // Measures the format's measurable character ranges; on success regions holds count new
    // region wrappers. False when count <= 0 or on any failure (regions then unchanged).
    bool MeasureCharacterRanges(const std::string& text, const GdipFont& font, const GdipRectF& layout,
                                const GdipStringFormat& format, int count, std::vector<GdipRegion>& regions);
    bool MeasureCharacterRangesW(const std::wstring& text, const GdipFont& font, const GdipRectF& layout,
                                 const GdipStringFormat& format, int count, std::vector<GdipRegion>& regions);

    // Without a target size GDI+ uses the image's physical size: an image 100 pixels wide at 192
    // dpi covers 50 pixels on a 96 dpi graphics. Give a rectangle where pixel sizes matter.
    bool DrawImage(const GdipImage& image, float x, float y);
    bool DrawImageI(const GdipImage& image, int x, int y);
    // Draws the whole image scaled into the rectangle (source = (0, 0, width, height) of the image).
    bool DrawImageRect(const GdipImage& image, float x, float y, float width, float height,
                       int unit = gdip::kUnitPixel);
    bool DrawImageRectI(const GdipImage& image, int x, int y, int width, int height,
                        int unit = gdip::kUnitPixel);
    // The destination rectangle comes first, then the source. The unit describes the source
    // rectangle; the destination follows the current transform and page unit.
    bool DrawImageRectRect(const GdipImage& image, float dx, float dy, float dwidth, float dheight, float sx,
                           float sy, float swidth, float sheight, int unit = gdip::kUnitPixel,
                           void* imageAttributes = nullptr);
    bool DrawImageRectRectI(const GdipImage& image, int dx, int dy, int dwidth, int dheight, int sx, int sy,
                            int swidth, int sheight, int unit = gdip::kUnitPixel,
                            void* imageAttributes = nullptr);
    bool DrawImagePointRect(const GdipImage& image, float x, float y, const GdipRectF& source,
                            int unit = gdip::kUnitPixel);
    bool DrawImagePointRectI(const GdipImage& image, int x, int y, const GdipRect& source,
                             int unit = gdip::kUnitPixel);
    // Three destination points: upper-left, upper-right, lower-left.
    bool DrawImagePoints(const GdipImage& image, float x1, float y1, float x2, float y2, float x3, float y3);
    // The fourth corner follows as second plus third minus first: (0, 0), (10, 0) and (5, 10)
    // place it at (15, 10), which shears the image.
    bool DrawImagePointsI(const GdipImage& image, int x1, int y1, int x2, int y2, int x3, int y3);

    bool SetClipGraphics(const GdipGraphics& source, int combineMode = gdip::kCombineModeReplace);
    bool SetClipPath(const GdipGraphicsPath& path, int combineMode = gdip::kCombineModeReplace);
    // The default replaces the existing clip; pass an intersect mode to narrow it. The rectangle
    // is mapped through the transform in force now, so later transform changes do not move the
    // clip.
    bool SetClipRect(float x, float y, float width, float height,
                     int combineMode = gdip::kCombineModeReplace);
    bool SetClipRectI(int x, int y, int width, int height, int combineMode = gdip::kCombineModeReplace);
    bool SetClipRegion(const GdipRegion& region, int combineMode = gdip::kCombineModeReplace);
    bool SetClipHrgn(HRGN region, int combineMode = gdip::kCombineModeReplace);
    bool ResetClip();
    bool TranslateClip(float dx, float dy);
    bool TranslateClipI(int dx, int dy);
    // Copies the clip into the region that the wrapper already holds.
    bool GetClip(GdipRegion& region);
    // Covers the clip alone, which is practically infinite after ResetClip. The visible variants
    // also intersect it with the drawing surface.
    GdipRectF GetClipBounds();
    GdipRect GetClipBoundsI();
    GdipRectF GetVisibleClipBounds();
    GdipRect GetVisibleClipBoundsI();
    bool IsClipEmpty();
    bool IsVisibleClipEmpty();
    bool IsVisiblePoint(float x, float y);
    bool IsVisiblePointI(int x, int y);
    // True when some part of the rectangle is visible, not necessarily all of it.
    bool IsVisibleRect(float x, float y, float width, float height);
    bool IsVisibleRectI(int x, int y, int width, int height);
    // State numbers for RestoreGraphics; 0 when the call failed.
    unsigned SaveGraphics();
    // Restoring an earlier state also discards those saved after it: after saves A, B and C,
    // restoring A makes B and C unusable. Check for 0 from SaveGraphics before passing its result
    // here.
    bool RestoreGraphics(unsigned state);

  protected:
    // Stores the handle before calling the hook, so a subclass that calls GraphicsHandle there
    // already sees the new value. Subclasses should override OnSubclassHandleSet, since replacing
    // this method would leave graphics_ stale.
    void OnHandleSet(GdipHandle h) override {
        graphics_ = h;
        OnSubclassHandleSet(h);
    }
    // Does nothing by default. An override is not reached from the base destructor, because the
    // subclass part is already gone by then.
    virtual void OnSubclassHandleSet(GdipHandle) {}

  private:
    // A copy of the handle last passed to OnHandleSet; assigning it elsewhere would let the two
    // disagree.
    GdipHandle graphics_ = nullptr;
};

}  // namespace jc
