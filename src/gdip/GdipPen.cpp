/*
 * Wraps the flat GDI+ pen calls for an owner of one native pen. A pen is created from a colour or
 * a brush, or received from ClonePen, and its handle is stored through SetHandle so that pen_ and
 * the base class agree. Setters cast plain integers to the GDI+ enumerations and return the status
 * as a bool; getters read into a zeroed local and return it through Got. Matrices and brushes are
 * exchanged through their own wrappers' handles.
 */
#include "gdip/GdipPen.h"

#include "gdip/Gdip.h"
#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

// Types the held handle for the flat calls; it is read at each use, so it follows every SetHandle.
#define PN As<GpPen>(pen_)

namespace {
MatrixOrder Order(int order) { return static_cast<MatrixOrder>(order); }
}  // namespace

// False on an empty wrapper, without a native call. The handle is cleared even if GDI+ reports an
// error, so the same pen is not deleted twice.
bool GdipPen::DeletePen() {
    if (!pen_) return false;
    const GpStatus s = GdipDeletePen(PN);
    SetHandle(nullptr);
    return Done(s);
}

bool GdipPen::CreatePen1(uint32_t argb, float width, int unit) {
    // The held pen is deleted before the new one is tried, so a failure leaves the wrapper empty
    // rather than with its old pen.
    DeletePen();
    GpPen* p = nullptr;
    const GpStatus s = GdipCreatePen1(argb, width, static_cast<GpUnit>(unit), &p);
    SetHandle(s == Gdiplus::Ok ? p : nullptr);
    return Done(s);
}

bool GdipPen::CreatePen2(const GdipBrush& brush, float width, int unit) {
    DeletePen();
    GpPen* p = nullptr;
    const GpStatus s = GdipCreatePen2(As<GpBrush>(brush), width, static_cast<GpUnit>(unit), &p);
    SetHandle(s == Gdiplus::Ok ? p : nullptr);
    return Done(s);
}

// The target loses its own pen only after the copy exists, so a failed clone leaves it unchanged.
// Reporting s last keeps the target's delete from replacing the clone's status.
bool GdipPen::ClonePen(GdipPen& target) const {
    GpPen* copy = nullptr;
    const GpStatus s = GdipClonePen(PN, &copy);
    if (s == Gdiplus::Ok) {
        target.DeletePen();
        target.SetHandle(copy);
    }
    return Done(s);
}

float GdipPen::GetPenWidth() {
    REAL w = 0;
    // The status is taken in a separate statement so that w is certainly written before it is read
    // as an argument of Got. The other getters here follow the same pattern.
    const GpStatus status = GdipGetPenWidth(PN, &w);
    return Got(status, w);
}
bool GdipPen::SetPenWidth(float width) { return Done(GdipSetPenWidth(PN, width)); }
int GdipPen::GetPenUnit() {
    // Zeroed so that the value is defined even if the call writes nothing. Zero is also
    // kUnitWorld, so check GdipLastStatus to tell a failure from that unit.
    GpUnit u{};
    const GpStatus status = GdipGetPenUnit(PN, &u);
    return Got(status, static_cast<int>(u));
}
bool GdipPen::SetPenUnit(int unit) { return Done(GdipSetPenUnit(PN, static_cast<GpUnit>(unit))); }
// Sets the three caps in one call. Dash caps have their own enumeration without a square form, so
// of the kLineCap values only flat (0), round (2) and triangle (3) have a counterpart for dashCap.
bool GdipPen::SetPenLineCap197819(int startCap, int endCap, int dashCap) {
    return Done(GdipSetPenLineCap197819(PN, static_cast<GpLineCap>(startCap), static_cast<GpLineCap>(endCap),
                                        static_cast<GpDashCap>(dashCap)));
}
bool GdipPen::SetPenStartCap(int cap) { return Done(GdipSetPenStartCap(PN, static_cast<GpLineCap>(cap))); }
bool GdipPen::SetPenEndCap(int cap) { return Done(GdipSetPenEndCap(PN, static_cast<GpLineCap>(cap))); }
bool GdipPen::SetPenDashCap197819(int dashCap) {
    return Done(GdipSetPenDashCap197819(PN, static_cast<GpDashCap>(dashCap)));
}
int GdipPen::GetPenStartCap() {
    GpLineCap c{};
    const GpStatus status = GdipGetPenStartCap(PN, &c);
    return Got(status, static_cast<int>(c));
}
int GdipPen::GetPenEndCap() {
    GpLineCap c{};
    const GpStatus status = GdipGetPenEndCap(PN, &c);
    return Got(status, static_cast<int>(c));
}
int GdipPen::GetPenDashCap197819() {
    GpDashCap c{};
    const GpStatus status = GdipGetPenDashCap197819(PN, &c);
    return Got(status, static_cast<int>(c));
}
bool GdipPen::SetPenLineJoin(int join) { return Done(GdipSetPenLineJoin(PN, static_cast<GpLineJoin>(join))); }
int GdipPen::GetPenLineJoin() {
    GpLineJoin j{};
    const GpStatus status = GdipGetPenLineJoin(PN, &j);
    return Got(status, static_cast<int>(j));
}
bool GdipPen::SetPenMiterLimit(float limit) { return Done(GdipSetPenMiterLimit(PN, limit)); }
float GdipPen::GetPenMiterLimit() {
    REAL l = 0;
    const GpStatus status = GdipGetPenMiterLimit(PN, &l);
    return Got(status, l);
}
bool GdipPen::SetPenMode(int alignment) {
    return Done(GdipSetPenMode(PN, static_cast<GpPenAlignment>(alignment)));
}
int GdipPen::GetPenMode() {
    GpPenAlignment a{};
    const GpStatus status = GdipGetPenMode(PN, &a);
    return Got(status, static_cast<int>(a));
}
bool GdipPen::SetPenTransform(const GdipMatrix& matrix) {
    return Done(GdipSetPenTransform(PN, As<GpMatrix>(matrix)));
}
// GDI+ writes the transform into the native matrix that the wrapper already holds, so the caller
// must create one first, for example with CreateMatrix. Nothing is allocated here, unlike in
// GetPenBrushFill.
bool GdipPen::GetPenTransform(GdipMatrix& matrix) {
    return Done(GdipGetPenTransform(PN, As<GpMatrix>(matrix)));
}
bool GdipPen::ResetPenTransform() { return Done(GdipResetPenTransform(PN)); }
// Prepend applies the given matrix before the pen's present transform, append applies it after.
bool GdipPen::MultiplyPenTransform(const GdipMatrix& matrix, int order) {
    return Done(GdipMultiplyPenTransform(PN, As<GpMatrix>(matrix), Order(order)));
}
bool GdipPen::RotatePenTransform(float angle, int order) {
    return Done(GdipRotatePenTransform(PN, angle, Order(order)));
}
// Built like GdipMatrix::RotateMatrixAt, but on the pen's own transform: AroundCentre gets the
// translation and the rotation as lambdas and passes each the order to use. The lambdas capture
// the raw pen pointer, which stays valid because the pen is not replaced during the call.
bool GdipPen::RotatePenTransformAt(float angle, GdipPointF c, int order) {
    GpPen* p = PN;
    return Done(AroundCentre(
        c.x, c.y, order,
        [p](float dx, float dy, MatrixOrder o) { return GdipTranslatePenTransform(p, dx, dy, o); },
        [p, angle](MatrixOrder o) { return GdipRotatePenTransform(p, angle, o); }));
}
bool GdipPen::ScalePenTransform(float sx, float sy, int order) {
    return Done(GdipScalePenTransform(PN, sx, sy, Order(order)));
}
// Uses the same helper with a scaling step. Scaling by 2 about (10, 0) keeps that point fixed and
// sends (11, 0) to (12, 0).
bool GdipPen::ScalePenTransformAt(float sx, float sy, GdipPointF c, int order) {
    GpPen* p = PN;
    return Done(AroundCentre(
        c.x, c.y, order,
        [p](float dx, float dy, MatrixOrder o) { return GdipTranslatePenTransform(p, dx, dy, o); },
        [p, sx, sy](MatrixOrder o) { return GdipScalePenTransform(p, sx, sy, o); }));
}
bool GdipPen::TranslatePenTransform(float dx, float dy, int order) {
    return Done(GdipTranslatePenTransform(PN, dx, dy, Order(order)));
}
// The colour is ARGB with alpha in the top byte: 0xFF0000FF is opaque blue.
uint32_t GdipPen::GetPenColor() {
    ARGB c = 0;
    const GpStatus status = GdipGetPenColor(PN, &c);
    return Got(status, static_cast<uint32_t>(c));
}
bool GdipPen::SetPenColor(uint32_t argb) { return Done(GdipSetPenColor(PN, argb)); }
bool GdipPen::SetPenBrushFill(const GdipBrush& brush) {
    return Done(GdipSetPenBrushFill(PN, As<GpBrush>(brush)));
}
// GDI+ returns a new brush object, which the target then owns and deletes. The target's former
// brush is deleted only after success, and s is reported last so that this delete does not hide
// it.
bool GdipPen::GetPenBrushFill(GdipBrush& target) {
    GpBrush* b = nullptr;
    const GpStatus s = GdipGetPenBrushFill(PN, &b);
    if (s == Gdiplus::Ok) {
        target.DeleteBrush();
        target.SetHandle(b);
    }
    return Done(s);
}
// The numbers match the kBrushType constants, so 2 means a texture fill.
int GdipPen::GetPenFillType() {
    GpPenType t{};
    const GpStatus status = GdipGetPenFillType(PN, &t);
    return Got(status, static_cast<int>(t));
}
bool GdipPen::SetPenDashStyle(int style) {
    return Done(GdipSetPenDashStyle(PN, static_cast<GpDashStyle>(style)));
}
int GdipPen::GetPenDashStyle() {
    GpDashStyle d{};
    const GpStatus status = GdipGetPenDashStyle(PN, &d);
    return Got(status, static_cast<int>(d));
}
float GdipPen::GetPenDashOffset() {
    REAL o = 0;
    const GpStatus status = GdipGetPenDashOffset(PN, &o);
    return Got(status, o);
}
bool GdipPen::SetPenDashOffset(float offset) { return Done(GdipSetPenDashOffset(PN, offset)); }
std::vector<float> GdipPen::GetPenDashArray() {
    INT n = 0;
    // The count is asked for first to size the buffer. An empty result can mean a failure or a pen
    // without a dash array; GdipLastStatus tells them apart, since a count of 0 leaves the status
    // of the successful count call.
    if (!Done(GdipGetPenDashCount(PN, &n)) || n <= 0) return {};
    std::vector<float> dashes(static_cast<size_t>(n));
    return Done(GdipGetPenDashArray(PN, dashes.data(), n)) ? dashes : std::vector<float>();
}
// Lengths alternate between dash and gap and are multiples of the pen width: {3, 1} on a pen 2
// wide draws dashes of 6 with gaps of 2.
bool GdipPen::SetPenDashArray(const std::vector<float>& dashes) {
    return Done(GdipSetPenDashArray(PN, Data(dashes), Count(dashes)));
}
// The values are rising fractions of the pen width, in pairs that bound each parallel line. On a
// pen 8 wide, {0, 0.25, 0.75, 1} draws two lines of 2 with a gap of 4 between them.
bool GdipPen::SetPenCompoundArray(const std::vector<float>& compounds) {
    return Done(GdipSetPenCompoundArray(PN, Data(compounds), Count(compounds)));
}
// Reads the count and then the values, as GetPenDashArray does; a pen without a compound array
// gives an empty result with a status of success.
std::vector<float> GdipPen::GetPenCompoundArray() {
    INT n = 0;
    if (!Done(GdipGetPenCompoundCount(PN, &n)) || n <= 0) return {};
    std::vector<float> compounds(static_cast<size_t>(n));
    return Done(GdipGetPenCompoundArray(PN, compounds.data(), n)) ? compounds : std::vector<float>();
}

#undef PN

}  // namespace jc
