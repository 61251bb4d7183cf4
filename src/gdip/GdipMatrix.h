// A GDI+ 3x2 affine matrix (m11, m12, m21, m22, dx, dy).
#pragma once
#include <array>

#include "gdip/GdipObject.h"

namespace jc {

class GdipMatrix : public GdipObject {
  public:
    GdipMatrix() = default;
    JC_GDIP_MOVABLE(GdipMatrix, DeleteMatrix)
    ~GdipMatrix() override { DeleteMatrix(); }

    GdipHandle MatrixHandle() const { return matrix_; }

    bool DeleteMatrix();
    // The identity.
    bool CreateMatrix();
    bool CreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy);
    // Maps the rectangle onto the parallelogram of three destination points (upper-left,
    // upper-right, lower-left).
    bool CreateMatrix3(const GdipRectF& rect, const std::array<GdipPointF, 3>& destination);
    bool CreateMatrix3I(const GdipRect& rect, const std::array<GdipPoint, 3>& destination);
    bool CloneMatrix(GdipMatrix& target) const;
    bool SetMatrixElements(float m11, float m12, float m21, float m22, float dx, float dy);
    // Six elements, or an empty array when the call failed.
    std::vector<float> GetMatrixElements();
    float GetMatrixOffsetX();
    float GetMatrixOffsetY();
    bool ResetMatrix();
    bool MultiplyMatrix(const GdipMatrix& other, int order = gdip::kMatrixOrderPrepend);
    bool TranslateMatrix(float dx, float dy, int order = gdip::kMatrixOrderPrepend);
    bool RotateMatrix(float angle, int order = gdip::kMatrixOrderPrepend);
    bool RotateMatrixAt(float angle, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    bool InvertMatrix();
    bool ScaleMatrix(float sx, float sy, int order = gdip::kMatrixOrderPrepend);
    bool ScaleMatrixAt(float sx, float sy, GdipPointF centre, int order = gdip::kMatrixOrderPrepend);
    bool ShearMatrix(float shearX, float shearY, int order = gdip::kMatrixOrderPrepend);
    // Convert the points in place.
    bool TransformMatrixPoints(std::vector<GdipPointF>& points);
    bool TransformMatrixPointsI(std::vector<GdipPoint>& points);
    bool VectorTransformMatrixPoints(std::vector<GdipPointF>& points);
    bool VectorTransformMatrixPointsI(std::vector<GdipPoint>& points);
    bool IsMatrixInvertible();
    bool IsMatrixIdentity();
    bool IsMatrixEqual(const GdipMatrix& other);

  protected:
    void OnHandleSet(GdipHandle h) override { matrix_ = h; }

  private:
    GdipHandle matrix_ = nullptr;
};

}  // namespace jc
