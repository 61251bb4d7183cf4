/*
 * Builds and tears down a memory DC that holds one bitmap at a time. The object displaced by the
 * first selection is kept in saved_, and Reset needs it to free the bitmap.
 */
#include "skin/MemorySurface.h"

namespace jc {

MemorySurface MemorySurface::Compatible(HDC like, int width, int height) {
    MemorySurface s;
    s.dc_ = CreateCompatibleDC(like);
    s.bitmap_ = CreateCompatibleBitmap(like, width, height);
    s.saved_ = SelectObject(s.dc_, s.bitmap_);
    s.width_ = width;
    s.height_ = height;
    return s;
}

MemorySurface MemorySurface::Dib(HDC like, int width, int height) {
    MemorySurface s;
    s.dc_ = CreateCompatibleDC(like);
    BITMAPINFO bi{};
    // Rows are four bytes a pixel without padding: at width 10, row 2 starts 80 bytes into bits_.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    s.bitmap_ = CreateDIBSection(like, &bi, DIB_RGB_COLORS, &s.bits_, nullptr, 0);
    s.saved_ = SelectObject(s.dc_, s.bitmap_);
    s.width_ = width;
    s.height_ = height;
    return s;
}

void MemorySurface::ReplaceBitmap(HBITMAP bitmap, void* bits, int width, int height) {
    if (!dc_) dc_ = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc_, bitmap);
    // Later selections push out a bitmap this surface owns.
    if (!saved_) saved_ = old;
    else DeleteObject(old);
    bitmap_ = bitmap;
    bits_ = bits;
    width_ = width;
    height_ = height;
}

void MemorySurface::Reset() noexcept {
    // GDI does not delete a bitmap while a DC still holds it.
    if (dc_ && saved_) SelectObject(dc_, saved_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    saved_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
}

}  // namespace jc
