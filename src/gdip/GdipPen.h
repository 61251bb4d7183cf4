// A GDI+ pen: strokes lines, rectangles and paths in a colour or with a brush.
#pragma once
#include "gdip/GdipObject.h"

namespace jc {

// Holds one native pen handle in pen_ and declares the calls that create, copy, change and query
// that pen. OnHandleSet puts the handle the base passes down into pen_, so this class keeps a copy
// of its own. DeletePen gives the pen up, and the destructor runs it here because the OnHandleSet
// override and pen_ no longer exist once the base destructor starts. The Create calls come first,
// as a default-constructed object has no pen to work on.
class GdipPen : public GdipObject {
  public:
    GdipPen() = default;
    JC_GDIP_MOVABLE(GdipPen, DeletePen)
    ~GdipPen() override { DeletePen(); }

    // Lends the handle without giving up ownership: the destructor still deletes the pen, so a
    // caller must not delete it or keep it longer than this object.
    GdipHandle PenHandle() const { return pen_; }

    bool DeletePen();
    // The skin engine passes pixel widths with unit World (0).
    bool CreatePen1(uint32_t argb, float width, int unit = gdip::kUnitWorld);
    bool CreatePen2(const GdipBrush& brush, float width, int unit = gdip::kUnitWorld);
    bool ClonePen(GdipPen& target) const;
    float GetPenWidth();
    bool SetPenWidth(float width);
    int GetPenUnit();
    bool SetPenUnit(int unit);
    bool SetPenLineCap197819(int startCap, int endCap, int dashCap);
    bool SetPenStartCap(int cap);
    bool SetPenEndCap(int cap);
    bool SetPenDashCap197819(int dashCap);
    int GetPenStartCap();
    int GetPenEndCap();
    int GetPenDashCap197819();
    bool SetPenLineJoin(int join);
    int GetPenLineJoin();
    bool SetPenMiterLimit(float limit);
    float GetPenMiterLimit();
    bool SetPenMode(int alignment);
    int GetPenMode();
    bool SetPenTransform(const GdipMatrix& matrix);
    bool GetPenTransform(GdipMatrix& matrix);
    bool ResetPenTransform();
    bool MultiplyPenTransform(const GdipMatrix& matrix, int order = gdip::kMatrixOrderPrepend);
    bool RotatePenTransform(float angle, int order = gdip::kMatrixOrderPrepend);
    bool RotatePenTransformAt(float angle, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    bool ScalePenTransform(float sx, float sy, int order = gdip::kMatrixOrderPrepend);
    bool ScalePenTransformAt(float sx, float sy, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    bool TranslatePenTransform(float dx, float dy, int order = gdip::kMatrixOrderPrepend);
    uint32_t GetPenColor();
    bool SetPenColor(uint32_t argb);
    bool SetPenBrushFill(const GdipBrush& brush);
    // The target receives a new brush (one it held before is deleted).
    bool GetPenBrushFill(GdipBrush& target);
    int GetPenFillType();
    bool SetPenDashStyle(int style);
    int GetPenDashStyle();
    float GetPenDashOffset();
    bool SetPenDashOffset(float offset);
    std::vector<float> GetPenDashArray();
    bool SetPenDashArray(const std::vector<float>& dashes);
    bool SetPenCompoundArray(const std::vector<float>& compounds);
    std::vector<float> GetPenCompoundArray();

  protected:
    // Does no releasing of its own: a handle still held in pen_ is simply overwritten.
    void OnHandleSet(GdipHandle h) override { pen_ = h; }

  private:
    // Null means that no pen is held, as after default construction.
    GdipHandle pen_ = nullptr;
};

}  // namespace jc
