/*
 * Wraps the flat GDI+ matrix calls for an owner of one native matrix. The create methods delete
 * the held matrix first, let GDI+ fill a local pointer and pass the result to SetHandle, which
 * keeps matrix_ and the base class handle the same. The element, transform and query methods work
 * on that matrix in place, and their results come from the flat call's status through Done or Got.
 * Cloning hands a new native matrix to another wrapper.
 */
#include "gdip/GdipMatrix.h"

#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

// Types the held handle for the flat calls. It reads matrix_ at each use, so DeleteMatrix must use
// it before SetHandle clears the field.
#define MX As<GpMatrix>(matrix_)

namespace {
// A plain cast without a range check: 0 is prepend, 1 is append.
MatrixOrder Order(int order) { return static_cast<MatrixOrder>(order); }
}  // namespace

// An empty wrapper gives false without a native call, so false here need not mean an error. The
// handle is cleared whatever the status, so no later call can delete the same matrix twice.
bool GdipMatrix::DeleteMatrix() {
    if (!matrix_) return false;
    const GpStatus s = GdipDeleteMatrix(MX);
    SetHandle(nullptr);
    return Done(s);
}

bool GdipMatrix::CreateMatrix() {
    // The old matrix goes before the new one is tried, so a failed create leaves the wrapper
    // empty.
    DeleteMatrix();
    GpMatrix* m = nullptr;
    const GpStatus s = GdipCreateMatrix(&m);
    SetHandle(s == Gdiplus::Ok ? m : nullptr);
    return Done(s);
}

bool GdipMatrix::CreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy) {
    DeleteMatrix();
    GpMatrix* m = nullptr;
    const GpStatus s = GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, &m);
    SetHandle(s == Gdiplus::Ok ? m : nullptr);
    return Done(s);
}

bool GdipMatrix::CreateMatrix3(const GdipRectF& rect, const std::array<GdipPointF, 3>& destination) {
    DeleteMatrix();
    GpMatrix* m = nullptr;
    // The cast relies on GdipPointF being two floats in the order x, y, like PointF. As an
    // example, the rectangle (0, 0, 10, 10) with the points (0, 0), (20, 0), (0, 10) gives m11 = 2
    // and m22 = 1.
    const GpStatus s = GdipCreateMatrix3(Rect(rect), reinterpret_cast<const PointF*>(destination.data()), &m);
    SetHandle(s == Gdiplus::Ok ? m : nullptr);
    return Done(s);
}

bool GdipMatrix::CreateMatrix3I(const GdipRect& rect, const std::array<GdipPoint, 3>& destination) {
    DeleteMatrix();
    GpMatrix* m = nullptr;
    const GpStatus s = GdipCreateMatrix3I(Rect(rect), reinterpret_cast<const Point*>(destination.data()), &m);
    SetHandle(s == Gdiplus::Ok ? m : nullptr);
    return Done(s);
}

// The copy is made before the target gives up its matrix, so a failure leaves the target as it was
// and a wrapper can even be cloned into itself. Done comes last so that the clone's status is the
// one reported, not that of the delete.
bool GdipMatrix::CloneMatrix(GdipMatrix& target) const {
    GpMatrix* copy = nullptr;
    const GpStatus s = GdipCloneMatrix(MX, &copy);
    if (s == Gdiplus::Ok) {
        target.DeleteMatrix();
        target.SetHandle(copy);
    }
    return Done(s);
}

bool GdipMatrix::SetMatrixElements(float m11, float m12, float m21, float m22, float dx, float dy) {
    return Done(GdipSetMatrixElements(MX, m11, m12, m21, m22, dx, dy));
}

std::vector<float> GdipMatrix::GetMatrixElements() {
    // The flat call takes no count and writes six floats, so the buffer must hold six.
    std::vector<float> e(6, 0.0f);
    return Done(GdipGetMatrixElements(MX, e.data())) ? e : std::vector<float>();
}

// Element 4 is dx. A failed read also gives 0, which only GdipLastStatus tells from a true zero
// offset.
float GdipMatrix::GetMatrixOffsetX() {
    const std::vector<float> e = GetMatrixElements();
    return e.empty() ? 0.0f : e[4];
}

float GdipMatrix::GetMatrixOffsetY() {
    const std::vector<float> e = GetMatrixElements();
    return e.empty() ? 0.0f : e[5];
}

// Writes the identity into the existing native matrix, so the handle stays the same, unlike with
// CreateMatrix.
bool GdipMatrix::ResetMatrix() { return Done(GdipSetMatrixElements(MX, 1, 0, 0, 1, 0, 0)); }
bool GdipMatrix::MultiplyMatrix(const GdipMatrix& other, int order) {
    return Done(GdipMultiplyMatrix(MX, As<GpMatrix>(other), Order(order)));
}
// With a matrix that scales by 2, a translation by (10, 0) sends the point (1, 0) to (22, 0) when
// prepended, as the move comes first, and to (12, 0) when appended.
bool GdipMatrix::TranslateMatrix(float dx, float dy, int order) {
    return Done(GdipTranslateMatrix(MX, dx, dy, Order(order)));
}
bool GdipMatrix::RotateMatrix(float angle, int order) {
    return Done(GdipRotateMatrix(MX, angle, Order(order)));
}
// GdipRotateMatrix turns about the origin, so a turn about c also needs translations. AroundCentre
// gets both steps as lambdas and passes each the order to use.
bool GdipMatrix::RotateMatrixAt(float angle, GdipPointF c, int order) {
    GpMatrix* m = MX;
    return Done(AroundCentre(
        c.x, c.y, order, [m](float dx, float dy, MatrixOrder o) { return GdipTranslateMatrix(m, dx, dy, o); },
        [m, angle](MatrixOrder o) { return GdipRotateMatrix(m, angle, o); }));
}
bool GdipMatrix::InvertMatrix() { return Done(GdipInvertMatrix(MX)); }
bool GdipMatrix::ScaleMatrix(float sx, float sy, int order) {
    return Done(GdipScaleMatrix(MX, sx, sy, Order(order)));
}
bool GdipMatrix::ScaleMatrixAt(float sx, float sy, GdipPointF c, int order) {
    GpMatrix* m = MX;
    return Done(AroundCentre(
        c.x, c.y, order, [m](float dx, float dy, MatrixOrder o) { return GdipTranslateMatrix(m, dx, dy, o); },
        [m, sx, sy](MatrixOrder o) { return GdipScaleMatrix(m, sx, sy, o); }));
}
bool GdipMatrix::ShearMatrix(float shearX, float shearY, int order) {
    return Done(GdipShearMatrix(MX, shearX, shearY, Order(order)));
}
bool GdipMatrix::TransformMatrixPoints(std::vector<GdipPointF>& points) {
    return Done(GdipTransformMatrixPoints(MX, Points(points), Count(points)));
}
bool GdipMatrix::TransformMatrixPointsI(std::vector<GdipPoint>& points) {
    return Done(GdipTransformMatrixPointsI(MX, Points(points), Count(points)));
}
// Vectors ignore dx and dy: under a scale of 2 with dx = 10, the vector (1, 0) becomes (2, 0),
// while TransformMatrixPoints would give (12, 0).
bool GdipMatrix::VectorTransformMatrixPoints(std::vector<GdipPointF>& points) {
    return Done(GdipVectorTransformMatrixPoints(MX, Points(points), Count(points)));
}
bool GdipMatrix::VectorTransformMatrixPointsI(std::vector<GdipPoint>& points) {
    return Done(GdipVectorTransformMatrixPointsI(MX, Points(points), Count(points)));
}
bool GdipMatrix::IsMatrixInvertible() {
    BOOL b = FALSE;
    // The call stands in its own statement because the order in which arguments are evaluated is
    // not fixed: inside Got's argument list, b could be read before GDI+ had written it.
    const GpStatus status = GdipIsMatrixInvertible(MX, &b);
    return Got(status, b != FALSE);
}
bool GdipMatrix::IsMatrixIdentity() {
    BOOL b = FALSE;
    const GpStatus status = GdipIsMatrixIdentity(MX, &b);
    return Got(status, b != FALSE);
}
bool GdipMatrix::IsMatrixEqual(const GdipMatrix& other) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsMatrixEqual(MX, As<GpMatrix>(other), &b);
    return Got(status, b != FALSE);
}

#undef MX

}  // namespace jc
