/*
 * Forwards region work to the flat GDI+ calls and reports each status through Done, or through Got
 * together with a value. The create methods share one path: delete the old region, call GDI+ with
 * a local pointer, then let Adopt store the result. The other methods work on the handle in
 * region_, so a create call has to succeed before they are of use. Data and scans are read in two
 * passes, first the size and then the content, and the scan readers check GdipLastStatus between
 * the two.
 */
#include "gdip/GdipRegion.h"

#include "gdip/Gdip.h"
#include "gdip/GdipFlat.h"

namespace jc {
using namespace gdipflat;

// Reads region_ anew at each use, so it has to be expanded before SetHandle changes the handle.
#define RG As<GpRegion>(region_)

bool GdipRegion::DeleteRegion() {
    // Having nothing to delete returns false without reporting a status; the create methods ignore
    // this result, so they also work on an empty object.
    if (!region_) return false;
    const GpStatus s = GdipDeleteRegion(RG);
    // The handle is cleared even when GDI+ reports a failure, so a later call, such as the
    // destructor's, does not delete the same region twice.
    SetHandle(nullptr);
    return Done(s);
}

// Final step of the create methods. A failed status stores null, whatever the pointer holds, so
// the object ends up either with a valid new region or empty.
bool GdipRegion::Adopt(int status, void* region) {
    SetHandle(status == Gdiplus::Ok ? region : nullptr);
    return Done(static_cast<GpStatus>(status));
}

bool GdipRegion::CreateRegion() {
    // The old region goes before the new one is made, so a failed creation leaves the object empty
    // and not with its former area. The other create methods keep the same order.
    DeleteRegion();
    GpRegion* r = nullptr;
    const GpStatus s = GdipCreateRegion(&r);
    return Adopt(s, r);
}
bool GdipRegion::CreateRegionRect(const GdipRectF& rect) {
    DeleteRegion();
    GpRegion* r = nullptr;
    const GpStatus s = GdipCreateRegionRect(Rect(rect), &r);
    return Adopt(s, r);
}
bool GdipRegion::CreateRegionRectI(const GdipRect& rect) {
    DeleteRegion();
    GpRegion* r = nullptr;
    const GpStatus s = GdipCreateRegionRectI(Rect(rect), &r);
    return Adopt(s, r);
}
bool GdipRegion::CreateRegionPath(const GdipGraphicsPath& path) {
    DeleteRegion();
    GpRegion* r = nullptr;
    const GpStatus s = GdipCreateRegionPath(As<GpPath>(path), &r);
    return Adopt(s, r);
}
bool GdipRegion::CreateRegionHrgn(HRGN region) {
    DeleteRegion();
    GpRegion* r = nullptr;
    const GpStatus s = GdipCreateRegionHrgn(region, &r);
    return Adopt(s, r);
}
bool GdipRegion::CreateRegionRgnData(const GdipBytes& data) {
    DeleteRegion();
    GpRegion* r = nullptr;
    const GpStatus s = GdipCreateRegionRgnData(Data(data), Count(data), &r);
    return Adopt(s, r);
}
// Unlike the create methods, this leaves the target's region alone when GDI+ fails. The copy
// exists before the target's old region is deleted, so passing the object itself as target also
// works.
bool GdipRegion::CloneRegion(GdipRegion& target) const {
    GpRegion* copy = nullptr;
    const GpStatus s = GdipCloneRegion(RG, &copy);
    if (s == Gdiplus::Ok) {
        target.DeleteRegion();
        target.SetHandle(copy);
    }
    return Done(s);
}
bool GdipRegion::SetInfinite() { return Done(GdipSetInfinite(RG)); }
bool GdipRegion::SetEmpty() { return Done(GdipSetEmpty(RG)); }
bool GdipRegion::CombineRegionRect(const GdipRectF& rect, int combineMode) {
    return Done(GdipCombineRegionRect(RG, Rect(rect), static_cast<CombineMode>(combineMode)));
}
bool GdipRegion::CombineRegionRectI(const GdipRect& rect, int combineMode) {
    return Done(GdipCombineRegionRectI(RG, Rect(rect), static_cast<CombineMode>(combineMode)));
}
bool GdipRegion::CombineRegionRegion(const GdipRegion& other, int combineMode) {
    return Done(GdipCombineRegionRegion(RG, As<GpRegion>(other), static_cast<CombineMode>(combineMode)));
}
bool GdipRegion::CombineRegionPath(const GdipGraphicsPath& path, int combineMode) {
    return Done(GdipCombineRegionPath(RG, As<GpPath>(path), static_cast<CombineMode>(combineMode)));
}
bool GdipRegion::TranslateRegion(float dx, float dy) { return Done(GdipTranslateRegion(RG, dx, dy)); }
bool GdipRegion::TranslateRegionI(int dx, int dy) { return Done(GdipTranslateRegionI(RG, dx, dy)); }
bool GdipRegion::TransformRegion(const GdipMatrix& matrix) {
    return Done(GdipTransformRegion(RG, As<GpMatrix>(matrix)));
}
GdipRectF GdipRegion::GetRegionBounds(const GdipGraphics& graphics) {
    RectF r;
    // The call stands in its own statement because C++ does not fix the order in which arguments
    // are evaluated: inside the Got call, r could be read before GDI+ had filled it. The other
    // getters are split for the same reason.
    const GpStatus status = GdipGetRegionBounds(RG, As<GpGraphics>(graphics), &r);
    return Got(status, GdipRectF{r.X, r.Y, r.Width, r.Height});
}
GdipRect GdipRegion::GetRegionBoundsI(const GdipGraphics& graphics) {
    Gdiplus::Rect r;
    const GpStatus status = GdipGetRegionBoundsI(RG, As<GpGraphics>(graphics), &r);
    return Got(status, GdipRect{r.X, r.Y, r.Width, r.Height});
}
uint32_t GdipRegion::GetRegionDataSize() {
    UINT n = 0;
    const GpStatus status = GdipGetRegionDataSize(RG, &n);
    return Got(status, static_cast<uint32_t>(n));
}
GdipBytes GdipRegion::GetRegionData() {
    const uint32_t size = GetRegionDataSize();
    // Covers a failed size query as well, since n starts at 0 there.
    if (size == 0) return {};
    GdipBytes data(size);
    UINT filled = 0;
    if (!Done(GdipGetRegionData(RG, data.data(), size, &filled))) return {};
    // Keeps only the bytes written and never grows the buffer: with size 56 and filled 40, 40
    // bytes remain; a filled of 60 would still give 56.
    data.resize(std::min<size_t>(filled, size));
    return data;
}
HRGN GdipRegion::GetRegionHRgn(const GdipGraphics& graphics) {
    HRGN h = nullptr;
    const GpStatus status = GdipGetRegionHRgn(RG, As<GpGraphics>(graphics), &h);
    return Got(status, h);
}
bool GdipRegion::IsEmptyRegion(const GdipGraphics& graphics) {
    // Starting from FALSE means a failed call reads as "not empty", so the status is needed to
    // tell the two apart. The other yes/no queries behave alike.
    BOOL b = FALSE;
    const GpStatus status = GdipIsEmptyRegion(RG, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
bool GdipRegion::IsInfiniteRegion(const GdipGraphics& graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsInfiniteRegion(RG, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
bool GdipRegion::IsEqualRegion(const GdipRegion& other, const GdipGraphics& graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsEqualRegion(RG, As<GpRegion>(other), As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
bool GdipRegion::IsVisibleRegionPoint(float x, float y, const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisibleRegionPoint(RG, x, y, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
bool GdipRegion::IsVisibleRegionPointI(int x, int y, const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisibleRegionPointI(RG, x, y, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
// True as soon as some part of the rectangle meets the region; it need not lie wholly inside.
bool GdipRegion::IsVisibleRegionRect(float x, float y, float width, float height,
                                     const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisibleRegionRect(RG, x, y, width, height, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
bool GdipRegion::IsVisibleRegionRectI(int x, int y, int width, int height, const GdipGraphics* graphics) {
    BOOL b = FALSE;
    const GpStatus status = GdipIsVisibleRegionRectI(RG, x, y, width, height, As<GpGraphics>(graphics), &b);
    return Got(status, b != FALSE);
}
uint32_t GdipRegion::GetRegionScansCount(const GdipMatrix& matrix) {
    UINT n = 0;
    const GpStatus status = GdipGetRegionScansCount(RG, &n, As<GpMatrix>(matrix));
    return Got(status, static_cast<uint32_t>(n));
}
// Counts the rectangles, fills a local vector and hands it over only on success, so rects keeps
// its old content on failure. Both passes must use the same matrix, because the count depends on
// it.
int GdipRegion::GetRegionScans(const GdipMatrix& matrix, std::vector<GdipRectF>& rects) {
    const uint32_t n = GetRegionScansCount(matrix);
    // A count of 0 is also the valid answer for an empty region, so the status decides: on Ok the
    // method goes on and empties rects.
    if (GdipLastStatus != Gdiplus::Ok) return 0;
    std::vector<GdipRectF> out(n);
    INT count = 0;
    // GDI+ writes straight into the vector and is given no capacity, so out must already have n
    // elements, and GdipRectF must match the memory layout of RectF.
    if (!Done(GdipGetRegionScans(RG, reinterpret_cast<RectF*>(Data(out)), &count, As<GpMatrix>(matrix))))
        return 0;
    // Negative counts are raised to 0 before the unsigned cast, where -1 would turn into a huge
    // number. With n = 5, a count of 3 gives 3, -1 gives 0 and 9 gives 5.
    out.resize(std::min<size_t>(static_cast<size_t>(std::max(count, 0)), n));
    rects = std::move(out);
    return static_cast<int>(rects.size());
}
int GdipRegion::GetRegionScansI(const GdipMatrix& matrix, std::vector<GdipRect>& rects) {
    const uint32_t n = GetRegionScansCount(matrix);
    if (GdipLastStatus != Gdiplus::Ok) return 0;
    std::vector<GdipRect> out(n);
    INT count = 0;
    // Here GdipRect must match the integer Gdiplus::Rect in layout, as the cast lets GDI+ fill it
    // directly.
    if (!Done(GdipGetRegionScansI(RG, reinterpret_cast<Gdiplus::Rect*>(Data(out)), &count,
                                  As<GpMatrix>(matrix))))
        return 0;
    out.resize(std::min<size_t>(static_cast<size_t>(std::max(count, 0)), n));
    rects = std::move(out);
    return static_cast<int>(rects.size());
}

#undef RG

}  // namespace jc
