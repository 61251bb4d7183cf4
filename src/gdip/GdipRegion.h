// A GDI+ region: an area built from rectangles, paths and other regions.
#pragma once
#include "gdip/GdipObject.h"

namespace jc {

// Owns one native region handle in region_, which the create calls replace and DeleteRegion
// releases. A typical use creates a region, narrows or extends it with the Combine calls, and then
// queries it or exports it. OnHandleSet keeps region_ in step with the handle that the base passes
// down. The destructor deletes the region here, while that override is still in place.
class GdipRegion : public GdipObject {
  public:
    GdipRegion() = default;
    JC_GDIP_MOVABLE(GdipRegion, DeleteRegion)
    ~GdipRegion() override { DeleteRegion(); }

    GdipHandle RegionHandle() const { return region_; }

    bool DeleteRegion();
    // An infinite region.
    bool CreateRegion();
    bool CreateRegionRect(const GdipRectF& rect);
    bool CreateRegionRectI(const GdipRect& rect);
    bool CreateRegionPath(const GdipGraphicsPath& path);
    bool CreateRegionHrgn(HRGN region);
    bool CreateRegionRgnData(const GdipBytes& data);
    // On failure the target keeps the region it had.
    bool CloneRegion(GdipRegion& target) const;
    bool SetInfinite();
    bool SetEmpty();
    // With the default mode each call narrows the region to the part it shares with the rectangle;
    // pass another mode to add or cut out areas.
    bool CombineRegionRect(const GdipRectF& rect, int combineMode = gdip::kCombineModeIntersect);
    bool CombineRegionRectI(const GdipRect& rect, int combineMode = gdip::kCombineModeIntersect);
    bool CombineRegionRegion(const GdipRegion& other, int combineMode = gdip::kCombineModeIntersect);
    bool CombineRegionPath(const GdipGraphicsPath& path, int combineMode = gdip::kCombineModeIntersect);
    bool TranslateRegion(float dx, float dy);
    bool TranslateRegionI(int dx, int dy);
    bool TransformRegion(const GdipMatrix& matrix);
    GdipRectF GetRegionBounds(const GdipGraphics& graphics);
    GdipRect GetRegionBoundsI(const GdipGraphics& graphics);
    uint32_t GetRegionDataSize();
    // The region's data (what CreateRegionRgnData takes); empty on failure.
    GdipBytes GetRegionData();
    // A new GDI region owned by the caller; 0 on failure.
    HRGN GetRegionHRgn(const GdipGraphics& graphics);
    bool IsEmptyRegion(const GdipGraphics& graphics);
    bool IsInfiniteRegion(const GdipGraphics& graphics);
    bool IsEqualRegion(const GdipRegion& other, const GdipGraphics& graphics);
    bool IsVisibleRegionPoint(float x, float y, const GdipGraphics* graphics = nullptr);
    bool IsVisibleRegionPointI(int x, int y, const GdipGraphics* graphics = nullptr);
    bool IsVisibleRegionRect(float x, float y, float width, float height,
                             const GdipGraphics* graphics = nullptr);
    bool IsVisibleRegionRectI(int x, int y, int width, int height, const GdipGraphics* graphics = nullptr);
    uint32_t GetRegionScansCount(const GdipMatrix& matrix);
    // Returns the number of rectangles stored. 0 stands for an empty region as well as for a
    // failure, and only a failure leaves rects unchanged.
    int GetRegionScans(const GdipMatrix& matrix, std::vector<GdipRectF>& rects);
    int GetRegionScansI(const GdipMatrix& matrix, std::vector<GdipRect>& rects);

  protected:
    void OnHandleSet(GdipHandle h) override { region_ = h; }

  private:
    // Overwrites the handle without releasing the old one, so DeleteRegion must run first.
    bool Adopt(int status, void* region);
    GdipHandle region_ = nullptr;
};

}  // namespace jc
