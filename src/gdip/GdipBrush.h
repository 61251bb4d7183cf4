// GDI+ brushes: the common brush operations and the four kinds the skin engine fills with.
#pragma once
#include "gdip/GdipObject.h"

namespace jc {

// Owns one native brush and is the common base of the concrete kinds. The handle is kept twice: as
// brush_ here for deleting, cloning and type queries, and in a field of the derived class for
// kind-specific calls. Both have to change together, which is why handles are set through
// SetHandle and not by assigning a field.
class GdipBrush : public GdipObject {
  public:
    // By this point the derived part is already destroyed, so the virtual hook resolves to the
    // empty version below and only brush_ is cleared.
    ~GdipBrush() override { DeleteBrush(); }

    GdipHandle BrushHandle() const { return brush_; }

    // False also when there was no brush to delete.
    bool DeleteBrush();
    // The target receives a new brush (one it held before is deleted).
    bool CloneBrush(GdipBrush& target) const;
    // A GDI+ BrushType number.
    int GetBrushType();

  protected:
    // Protected, so only the derived kinds can be created.
    GdipBrush() = default;
    // Stores the base copy first, then passes the same handle on. A derived class overrides
    // OnSubclassHandleSet instead of this method; replacing this one without calling it would
    // leave brush_ stale.
    void OnHandleSet(GdipHandle h) override {
        brush_ = h;
        OnSubclassHandleSet(h);
    }
    // Does nothing here, for handles set while no derived part exists.
    virtual void OnSubclassHandleSet(GdipHandle) {}
    // Takes the result of a create call: the new brush, or nothing when it failed.
    bool Adopt(int status, GdipHandle brush);

  private:
    // Null means no brush. DeleteBrush tests this field, not the derived copy.
    GdipHandle brush_ = nullptr;
};

// Fills with a single colour that can be changed in place, without creating a new brush.
class GdipSolidBrush : public GdipBrush {
  public:
    GdipSolidBrush() = default;
    // The base class declares a destructor and so gets no implicit move operations; the macro is
    // given the class and its delete method for that purpose.
    JC_GDIP_MOVABLE(GdipSolidBrush, DeleteBrush)

    GdipHandle SolidBrushHandle() const { return solid_; }

    // Replaces a brush the object already holds, even when the creation fails.
    bool CreateSolidFill(uint32_t argb);
    // Needs a brush from CreateSolidFill; it does not create one.
    bool SetSolidFillColor(uint32_t argb);
    uint32_t GetSolidFillColor();

  protected:
    // Receives null too, when the brush is deleted or a create call fails.
    void OnSubclassHandleSet(GdipHandle h) override { solid_ = h; }

  private:
    // A second copy of the base handle, not a second brush, so it is never deleted by itself.
    GdipHandle solid_ = nullptr;
};

// Linear gradients start with wrap mode Tile.
class GdipLinearGradientBrush : public GdipBrush {
  public:
    GdipLinearGradientBrush() = default;
    JC_GDIP_MOVABLE(GdipLinearGradientBrush, DeleteBrush)

    GdipHandle LineBrushHandle() const { return line_; }

    // The colours belong to the points in order: swapping start and end reverses the gradient.
    bool CreateLineBrush(GdipPointF start, GdipPointF end, uint32_t startArgb, uint32_t endArgb);
    bool CreateLineBrushI(GdipPoint start, GdipPoint end, uint32_t startArgb, uint32_t endArgb);
    // mode is a GDI+ LinearGradientMode number.
    bool CreateLineBrushFromRect(const GdipRectF& rect, uint32_t startArgb, uint32_t endArgb, int mode);
    bool CreateLineBrushFromRectI(const GdipRect& rect, uint32_t startArgb, uint32_t endArgb, int mode);
    // angle is in degrees.
    bool CreateLineBrushFromRectWithAngle(const GdipRectF& rect, uint32_t startArgb, uint32_t endArgb,
                                          float angle, bool angleScalable);
    bool CreateLineBrushFromRectWithAngleI(const GdipRect& rect, uint32_t startArgb, uint32_t endArgb,
                                           float angle, bool angleScalable);
    // The arguments are written only on success.
    bool GetLineColors(uint32_t& startArgb, uint32_t& endArgb);
    bool SetLineColors(uint32_t startArgb, uint32_t endArgb);
    GdipRectF GetLineRect();
    GdipRect GetLineRectI();
    // Gamma correction blends for even perceived brightness instead of averaging the raw channel
    // values.
    bool SetLineGammaCorrection(bool useGamma);
    bool GetLineGammaCorrection();
    // The count is the size of factors; positions must be as many.
    bool SetLineBlend(const std::vector<float>& factors, const std::vector<float>& positions);
    int GetLineBlendCount();
    // Replaces both vectors on success and leaves both untouched on failure.
    bool GetLineBlend(std::vector<float>& factors, std::vector<float>& positions);
    // Colours at positions from 0 to 1; the count is the number of colours.
    bool SetLinePresetBlend(const std::vector<uint32_t>& colours, const std::vector<float>& positions);
    int GetLinePresetBlendCount();
    bool GetLinePresetBlend(std::vector<uint32_t>& colours, std::vector<float>& positions);
    bool SetLineSigmaBlend(float focus, float scale);
    bool SetLineLinearBlend(float focus, float scale);
    int GetLineWrapMode();
    bool SetLineWrapMode(int wrapMode);
    // Overwrites the contents of an existing matrix.
    bool GetLineTransform(GdipMatrix& matrix);
    bool SetLineTransform(const GdipMatrix& matrix);
    // Returns the transform to identity, dropping the effect of earlier multiply, shift, scale and
    // rotate calls.
    bool ResetLineTransform();
    // Prepend is the default for all the transform methods that take an order, so the newest step
    // acts first on a point.
    bool MultiplyLineTransform(const GdipMatrix& matrix, int order = gdip::kMatrixOrderPrepend);
    bool TranslateLineTransform(float dx, float dy, int order = gdip::kMatrixOrderPrepend);
    bool ScaleLineTransform(float sx, float sy, int order = gdip::kMatrixOrderPrepend);
    // The centre keeps its place; ScaleLineTransform scales from the origin.
    bool ScaleLineTransformAt(float sx, float sy, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    bool RotateLineTransform(float angle, int order = gdip::kMatrixOrderPrepend);
    bool RotateLineTransformAt(float angle, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);

  protected:
    void OnSubclassHandleSet(GdipHandle h) override { line_ = h; }

  private:
    GdipHandle line_ = nullptr;
};

// Blends from a centre colour out to colours along a boundary path. The create methods set the
// boundary, and the colours, centre point and blend are set afterwards on the existing brush.
class GdipPathGradientBrush : public GdipBrush {
  public:
    GdipPathGradientBrush() = default;
    JC_GDIP_MOVABLE(GdipPathGradientBrush, DeleteBrush)

    GdipHandle PathGradientHandle() const { return gradient_; }

    // Clamp is the default, so nothing is painted outside the boundary unless another wrap mode is
    // chosen.
    bool CreatePathGradient(const std::vector<GdipPointF>& points, int wrapMode = gdip::kWrapModeClamp);
    bool CreatePathGradientI(const std::vector<GdipPoint>& points, int wrapMode = gdip::kWrapModeClamp);
    bool CreatePathGradientFromPath(const GdipGraphicsPath& path);
    uint32_t GetPathGradientCenterColor();
    bool SetPathGradientCenterColor(uint32_t argb);
    // Counts the boundary's points, not its colours.
    int GetPathGradientPointCount();
    int GetPathGradientSurroundColorCount();
    // Reads up to the surround colour count; colours receives the colours read.
    bool GetPathGradientSurroundColorsWithCount(std::vector<uint32_t>& colours);
    // GDI+ writes back into count the number of colours it used.
    bool SetPathGradientSurroundColorsWithCount(const std::vector<uint32_t>& colours, int& count);
    bool GetPathGradientPath(GdipGraphicsPath& path);
    bool SetPathGradientPath(const GdipGraphicsPath& path);
    GdipPointF GetPathGradientCenterPoint();
    GdipPoint GetPathGradientCenterPointI();
    // Moves the spot where the centre colour sits, which need not be the middle of the shape.
    bool SetPathGradientCenterPoint(GdipPointF point);
    GdipRectF GetPathGradientRect();
    GdipRect GetPathGradientRectI();
    bool SetPathGradientGammaCorrection(bool useGamma);
    bool GetPathGradientGammaCorrection();
    int GetPathGradientBlendCount();
    // positions needs at least as many entries as factors, or the call fails without reaching
    // GDI+.
    bool SetPathGradientBlend(const std::vector<float>& factors, const std::vector<float>& positions);
    bool GetPathGradientBlend(std::vector<float>& factors, std::vector<float>& positions);
    int GetPathGradientPresetBlendCount();
    // The number of colours is the count, so positions may be longer but not shorter.
    bool SetPathGradientPresetBlend(const std::vector<uint32_t>& colours,
                                    const std::vector<float>& positions);
    bool GetPathGradientPresetBlend(std::vector<uint32_t>& colours, std::vector<float>& positions);
    bool SetPathGradientSigmaBlend(float focus, float scale);
    bool SetPathGradientLinearBlend(float focus, float scale);
    bool GetPathGradientFocusScales(float& xScale, float& yScale);
    // Fractions of the boundary's width and height, normally 0 to 1.
    bool SetPathGradientFocusScales(float xScale, float yScale);
    int GetPathGradientWrapMode();
    bool SetPathGradientWrapMode(int wrapMode);
    bool GetPathGradientTransform(GdipMatrix& matrix);
    bool SetPathGradientTransform(const GdipMatrix& matrix);
    bool ResetPathGradientTransform();
    bool MultiplyPathGradientTransform(const GdipMatrix& matrix, int order = gdip::kMatrixOrderPrepend);
    bool TranslatePathGradientTransform(float dx, float dy, int order = gdip::kMatrixOrderPrepend);
    bool ScalePathGradientTransform(float sx, float sy, int order = gdip::kMatrixOrderPrepend);
    bool ScalePathGradientTransformAt(float sx, float sy, GdipPointF centre,
                                      int order = gdip::kMatrixOrderPrepend);
    bool RotatePathGradientTransform(float angle, int order = gdip::kMatrixOrderPrepend);
    bool RotatePathGradientTransformAt(float angle, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);

  protected:
    void OnSubclassHandleSet(GdipHandle h) override { gradient_ = h; }

  private:
    // Follows brush_ through the hook above and is null whenever no brush is held.
    GdipHandle gradient_ = nullptr;
};

// Fills with a repeated image or a part of one. Like the other kinds it owns only the brush, not
// the image object passed to a create method.
class GdipTextureBrush : public GdipBrush {
  public:
    GdipTextureBrush() = default;
    JC_GDIP_MOVABLE(GdipTextureBrush, DeleteBrush)

    GdipHandle TextureHandle() const { return texture_; }

    // Tile is the default here, in contrast to the path gradient, so the image repeats without
    // gaps.
    bool CreateTexture(const GdipImage& image, int wrapMode = gdip::kWrapModeTile);
    bool CreateTexture2(const GdipImage& image, float x, float y, float width, float height,
                        int wrapMode = gdip::kWrapModeTile);
    bool CreateTexture2I(const GdipImage& image, int x, int y, int width, int height,
                         int wrapMode = gdip::kWrapModeTile);
    // imageAttributes is a native GDI+ object passed untyped, and it remains the caller's.
    bool CreateTextureIA(const GdipImage& image, float x, float y, float width, float height,
                         void* imageAttributes);
    bool CreateTextureIAI(const GdipImage& image, int x, int y, int width, int height, void* imageAttributes);
    bool GetTextureTransform(GdipMatrix& matrix);
    bool SetTextureTransform(const GdipMatrix& matrix);
    bool ResetTextureTransform();
    bool MultiplyTextureTransform(const GdipMatrix& matrix, int order = gdip::kMatrixOrderPrepend);
    bool TranslateTextureTransform(float dx, float dy, int order = gdip::kMatrixOrderPrepend);
    bool ScaleTextureTransform(float sx, float sy, int order = gdip::kMatrixOrderPrepend);
    bool ScaleTextureTransformAt(float sx, float sy, GdipPointF centre,
                                 int order = gdip::kMatrixOrderPrepend);
    // Degrees, around the origin of the pattern.
    bool RotateTextureTransform(float angle, int order = gdip::kMatrixOrderPrepend);
    bool RotateTextureTransformAt(float angle, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    int GetTextureWrapMode();
    bool SetTextureWrapMode(int wrapMode);
    // The target receives a new image (one it held before is disposed).
    bool GetTextureImage(GdipImage& target);

  protected:
    void OnSubclassHandleSet(GdipHandle h) override { texture_ = h; }

  private:
    // Used for the texture calls, while deletion goes through the base class's handle.
    GdipHandle texture_ = nullptr;
};

}  // namespace jc
