// Private to the drawing layer: the GDI+ flat interface (mingw's declarations of gdiplus.dll)
// and the small helpers every wrapper method uses.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cwchar>
#include <string>
#include <vector>

#include "gdip/GdipObject.h"
#include "win/Gbk.h"

namespace jc {
namespace gdipflat {
using namespace Gdiplus;
using namespace Gdiplus::DllExports;

static_assert(sizeof(GdipPointF) == sizeof(Gdiplus::PointF), "point layout");
static_assert(sizeof(GdipPoint) == sizeof(Gdiplus::Point), "point layout");
static_assert(sizeof(GdipRectF) == sizeof(Gdiplus::RectF), "rectangle layout");
static_assert(sizeof(GdipRect) == sizeof(Gdiplus::Rect), "rectangle layout");
static_assert(sizeof(GdipCharacterRange) == sizeof(Gdiplus::CharacterRange), "range layout");

// Keeps the status of a flat call and turns it into the truth value of an action.
inline bool Done(GpStatus status) {
    GdipLastStatus = status;
    return status == Gdiplus::Ok;
}
// Keeps the status of a getter's flat call and returns the value read, or 0 when it failed.
// The call is made first, into a local: function arguments are evaluated in no fixed order,
// so Got(GdipGetX(h, &v), v) could read v before the call fills it.
template <class T>
T Got(GpStatus status, T value) {
    GdipLastStatus = status;
    return status == Gdiplus::Ok ? value : T{};
}

template <class T>
T* As(GdipHandle h) {
    return static_cast<T*>(h);
}
template <class T>
T* As(const GdipObject& o) {
    return static_cast<T*>(o.GetHandle());
}
template <class T>
T* As(const GdipObject* o) {
    return o ? static_cast<T*>(o->GetHandle()) : nullptr;
}

// Arrays go to GDI+ as they are: the records have GDI+'s layout. An empty array is passed as
// a null buffer with a count of 0.
inline const PointF* Points(const std::vector<GdipPointF>& v) {
    return v.empty() ? nullptr : reinterpret_cast<const PointF*>(v.data());
}
inline PointF* Points(std::vector<GdipPointF>& v) {
    return v.empty() ? nullptr : reinterpret_cast<PointF*>(v.data());
}
inline const Point* Points(const std::vector<GdipPoint>& v) {
    return v.empty() ? nullptr : reinterpret_cast<const Point*>(v.data());
}
inline Point* Points(std::vector<GdipPoint>& v) {
    return v.empty() ? nullptr : reinterpret_cast<Point*>(v.data());
}
inline const RectF* Rects(const std::vector<GdipRectF>& v) {
    return v.empty() ? nullptr : reinterpret_cast<const RectF*>(v.data());
}
inline const Rect* Rects(const std::vector<GdipRect>& v) {
    return v.empty() ? nullptr : reinterpret_cast<const Rect*>(v.data());
}
template <class T>
INT Count(const std::vector<T>& v) {
    return static_cast<INT>(v.size());
}
template <class T>
T* Data(std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}
template <class T>
const T* Data(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}
inline const RectF* Rect(const GdipRectF& r) { return reinterpret_cast<const RectF*>(&r); }
inline const Gdiplus::Rect* Rect(const GdipRect& r) { return reinterpret_cast<const Gdiplus::Rect*>(&r); }

// GDI+ takes UTF-16 with its length; the length is that of the converted text up to its first
// zero, never the byte length of the GBK text.
inline INT Length(const std::wstring& text) { return static_cast<INT>(wcslen(text.c_str())); }

// The pattern of every "...At" transform: the centre is moved to the origin, the scale or
// rotation is applied, and the centre is moved back; with order Append the steps are appended
// in that order, with Prepend they are prepended in the reverse order. Stops at the first
// failing step; the result is the status of the last step made.
template <class Translate, class Operation>
GpStatus AroundCentre(float cx, float cy, int order, Translate translate, Operation operation) {
    const MatrixOrder o = static_cast<MatrixOrder>(order);
    const float sign = order == MatrixOrderAppend ? -1.0f : 1.0f;
    GpStatus s = translate(sign * cx, sign * cy, o);
    if (s == Gdiplus::Ok) s = operation(o);
    if (s == Gdiplus::Ok) s = translate(-sign * cx, -sign * cy, o);
    return s;
}

}  // namespace gdipflat
}  // namespace jc
