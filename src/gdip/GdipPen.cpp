#include "gdip/GdipPen.h"

#include "gdip/Gdip.h"
#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

#define PN As<GpPen>(pen_)

namespace {
MatrixOrder Order(int order) { return static_cast<MatrixOrder>(order); }
}  // namespace

bool GdipPen::DeletePen() {
    if (!pen_) return false;
    const GpStatus s = GdipDeletePen(PN);
    SetHandle(nullptr);
    return Done(s);
}

bool GdipPen::CreatePen1(uint32_t argb, float width, int unit) {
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
    return Got(GdipGetPenWidth(PN, &w), w);
}
bool GdipPen::SetPenWidth(float width) { return Done(GdipSetPenWidth(PN, width)); }
int GdipPen::GetPenUnit() {
    GpUnit u{};
    return Got(GdipGetPenUnit(PN, &u), static_cast<int>(u));
}
bool GdipPen::SetPenUnit(int unit) { return Done(GdipSetPenUnit(PN, static_cast<GpUnit>(unit))); }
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
    return Got(GdipGetPenStartCap(PN, &c), static_cast<int>(c));
}
int GdipPen::GetPenEndCap() {
    GpLineCap c{};
    return Got(GdipGetPenEndCap(PN, &c), static_cast<int>(c));
}
int GdipPen::GetPenDashCap197819() {
    GpDashCap c{};
    return Got(GdipGetPenDashCap197819(PN, &c), static_cast<int>(c));
}
bool GdipPen::SetPenLineJoin(int join) { return Done(GdipSetPenLineJoin(PN, static_cast<GpLineJoin>(join))); }
int GdipPen::GetPenLineJoin() {
    GpLineJoin j{};
    return Got(GdipGetPenLineJoin(PN, &j), static_cast<int>(j));
}
bool GdipPen::SetPenMiterLimit(float limit) { return Done(GdipSetPenMiterLimit(PN, limit)); }
float GdipPen::GetPenMiterLimit() {
    REAL l = 0;
    return Got(GdipGetPenMiterLimit(PN, &l), l);
}
bool GdipPen::SetPenMode(int alignment) { return Done(GdipSetPenMode(PN, static_cast<GpPenAlignment>(alignment))); }
int GdipPen::GetPenMode() {
    GpPenAlignment a{};
    return Got(GdipGetPenMode(PN, &a), static_cast<int>(a));
}
bool GdipPen::SetPenTransform(const GdipMatrix& matrix) { return Done(GdipSetPenTransform(PN, As<GpMatrix>(matrix))); }
bool GdipPen::GetPenTransform(GdipMatrix& matrix) { return Done(GdipGetPenTransform(PN, As<GpMatrix>(matrix))); }
bool GdipPen::ResetPenTransform() { return Done(GdipResetPenTransform(PN)); }
bool GdipPen::MultiplyPenTransform(const GdipMatrix& matrix, int order) {
    return Done(GdipMultiplyPenTransform(PN, As<GpMatrix>(matrix), Order(order)));
}
bool GdipPen::RotatePenTransform(float angle, int order) {
    return Done(GdipRotatePenTransform(PN, angle, Order(order)));
}
bool GdipPen::RotatePenTransformAt(float angle, GdipPointF c, int order) {
    GpPen* p = PN;
    return Done(AroundCentre(
        c.x, c.y, order, [p](float dx, float dy, MatrixOrder o) { return GdipTranslatePenTransform(p, dx, dy, o); },
        [p, angle](MatrixOrder o) { return GdipRotatePenTransform(p, angle, o); }));
}
bool GdipPen::ScalePenTransform(float sx, float sy, int order) {
    return Done(GdipScalePenTransform(PN, sx, sy, Order(order)));
}
bool GdipPen::ScalePenTransformAt(float sx, float sy, GdipPointF c, int order) {
    GpPen* p = PN;
    return Done(AroundCentre(
        c.x, c.y, order, [p](float dx, float dy, MatrixOrder o) { return GdipTranslatePenTransform(p, dx, dy, o); },
        [p, sx, sy](MatrixOrder o) { return GdipScalePenTransform(p, sx, sy, o); }));
}
bool GdipPen::TranslatePenTransform(float dx, float dy, int order) {
    return Done(GdipTranslatePenTransform(PN, dx, dy, Order(order)));
}
uint32_t GdipPen::GetPenColor() {
    ARGB c = 0;
    return Got(GdipGetPenColor(PN, &c), static_cast<uint32_t>(c));
}
bool GdipPen::SetPenColor(uint32_t argb) { return Done(GdipSetPenColor(PN, argb)); }
bool GdipPen::SetPenBrushFill(const GdipBrush& brush) { return Done(GdipSetPenBrushFill(PN, As<GpBrush>(brush))); }
bool GdipPen::GetPenBrushFill(GdipBrush& target) {
    GpBrush* b = nullptr;
    const GpStatus s = GdipGetPenBrushFill(PN, &b);
    if (s == Gdiplus::Ok) {
        target.DeleteBrush();
        target.SetHandle(b);
    }
    return Done(s);
}
int GdipPen::GetPenFillType() {
    GpPenType t{};
    return Got(GdipGetPenFillType(PN, &t), static_cast<int>(t));
}
bool GdipPen::SetPenDashStyle(int style) { return Done(GdipSetPenDashStyle(PN, static_cast<GpDashStyle>(style))); }
int GdipPen::GetPenDashStyle() {
    GpDashStyle d{};
    return Got(GdipGetPenDashStyle(PN, &d), static_cast<int>(d));
}
float GdipPen::GetPenDashOffset() {
    REAL o = 0;
    return Got(GdipGetPenDashOffset(PN, &o), o);
}
bool GdipPen::SetPenDashOffset(float offset) { return Done(GdipSetPenDashOffset(PN, offset)); }
std::vector<float> GdipPen::GetPenDashArray() {
    INT n = 0;
    if (!Done(GdipGetPenDashCount(PN, &n)) || n <= 0) return {};
    std::vector<float> dashes(static_cast<size_t>(n));
    return Done(GdipGetPenDashArray(PN, dashes.data(), n)) ? dashes : std::vector<float>();
}
bool GdipPen::SetPenDashArray(const std::vector<float>& dashes) {
    return Done(GdipSetPenDashArray(PN, Data(dashes), Count(dashes)));
}
bool GdipPen::SetPenCompoundArray(const std::vector<float>& compounds) {
    return Done(GdipSetPenCompoundArray(PN, Data(compounds), Count(compounds)));
}
std::vector<float> GdipPen::GetPenCompoundArray() {
    INT n = 0;
    if (!Done(GdipGetPenCompoundCount(PN, &n)) || n <= 0) return {};
    std::vector<float> compounds(static_cast<size_t>(n));
    return Done(GdipGetPenCompoundArray(PN, compounds.data(), n)) ? compounds : std::vector<float>();
}

#undef PN

}  // namespace jc
