/*
 * Creates, loads, clones and edits GDI+ bitmaps through the flat API, with one native bitmap per
 * object. The load and create methods follow one path: drop the current image, ask GDI+ for a new
 * one and pass the outcome to Adopt, so a failed call leaves the object empty instead of holding
 * its former bitmap. SetHandle carries the new handle to bitmap_, which the pixel calls use.
 * Loading from memory also keeps a stream in stream_, which has to live as long as the bitmap that
 * reads from it. Cloning replaces its target only on success.
 */
#include "gdip/GdipBitmap.h"

#include <utility>

#include "gdip/GdipFlat.h"
#include "gdip/GdipGraphics.h"

namespace jc {
using namespace gdipflat;

#define BM As<GpBitmap>(bitmap_)

// Both members are taken over in the body because stream_ belongs to a base class and cannot
// appear in this initialiser list.
GdipBitmap::GdipBitmap(GdipBitmap&& other) noexcept {
    stream_ = std::move(other.stream_);
    SetHandle(other.Detach());
}

GdipBitmap& GdipBitmap::operator=(GdipBitmap&& other) noexcept {
    if (this != &other) {
        // The old bitmap goes before its stream is overwritten, since GDI+ may still read from the
        // stream while the bitmap exists.
        DisposeImage();
        stream_ = std::move(other.stream_);
        SetHandle(other.Detach());
    }
    return *this;
}

bool GdipBitmap::DisposeImage() { return DisposeNative(bitmap_); }

namespace {
// Does not free an earlier handle, so callers run DisposeImage first.
bool Adopt(GdipBitmap& wrapper, GpStatus s, GpBitmap* bitmap) {
    wrapper.SetHandle(s == Gdiplus::Ok ? bitmap : nullptr);
    return Done(s);
}
}  // namespace

bool GdipBitmap::LoadFromFile(const std::string& path, bool useIcm) {
    return LoadFromFileW(Wide(path), useIcm);
}

bool GdipBitmap::LoadFromFileW(const std::wstring& path, bool useIcm) {
    DisposeImage();
    GpBitmap* b = nullptr;
    const GpStatus s =
        useIcm ? GdipCreateBitmapFromFileICM(path.c_str(), &b) : GdipCreateBitmapFromFile(path.c_str(), &b);
    return Adopt(*this, s, b);
}

bool GdipBitmap::LoadFromBytes(const void* data, size_t size, bool useIcm) {
    DisposeImage();
    IStream* stream = stream_.FromBytes(data, size);
    if (!stream) {
        // No GDI+ call has been made yet, so the status is set by hand for callers that read
        // GdipLastStatus.
        GdipLastStatus = gdip::kOutOfMemory;
        return false;
    }
    GpBitmap* b = nullptr;
    const GpStatus s =
        useIcm ? GdipCreateBitmapFromStreamICM(stream, &b) : GdipCreateBitmapFromStream(stream, &b);
    // Without a bitmap nothing reads the stream any more, so it is not kept.
    if (s != Gdiplus::Ok) stream_.Release();
    return Adopt(*this, s, b);
}

// When pixels is not null, GDI+ works directly on that buffer; the caller keeps it alive until the
// bitmap is disposed.
bool GdipBitmap::CreateFromScan0(int width, int height, int stride, int pixelFormat, void* pixels) {
    DisposeImage();
    GpBitmap* b = nullptr;
    const GpStatus s =
        GdipCreateBitmapFromScan0(width, height, stride, pixelFormat, static_cast<BYTE*>(pixels), &b);
    return Adopt(*this, s, b);
}

bool GdipBitmap::CreateBlank(int width, int height, int pixelFormat) {
    // A null pixel pointer makes GDI+ allocate the buffer and work out the row size itself, hence
    // stride 0.
    return CreateFromScan0(width, height, 0, pixelFormat, nullptr);
}

bool GdipBitmap::CreateFromGraphics(int width, int height, const GdipGraphics& graphics) {
    DisposeImage();
    GpBitmap* b = nullptr;
    const GpStatus s = GdipCreateBitmapFromGraphics(width, height, As<GpGraphics>(graphics), &b);
    return Adopt(*this, s, b);
}

bool GdipBitmap::CreateFromGdiDib(const BITMAPINFO* info, void* pixels) {
    DisposeImage();
    GpBitmap* b = nullptr;
    const GpStatus s = GdipCreateBitmapFromGdiDib(info, pixels, &b);
    return Adopt(*this, s, b);
}

bool GdipBitmap::CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette) {
    DisposeImage();
    GpBitmap* b = nullptr;
    const GpStatus s = GdipCreateBitmapFromHBITMAP(bitmap, palette, &b);
    return Adopt(*this, s, b);
}

bool GdipBitmap::CreateFromHICON(HICON icon) {
    DisposeImage();
    GpBitmap* b = nullptr;
    const GpStatus s = GdipCreateBitmapFromHICON(icon, &b);
    return Adopt(*this, s, b);
}

bool GdipBitmap::CreateFromResource(HINSTANCE module, const std::wstring& name) {
    DisposeImage();
    GpBitmap* b = nullptr;
    const GpStatus s = GdipCreateBitmapFromResource(module, name.c_str(), &b);
    return Adopt(*this, s, b);
}

HBITMAP GdipBitmap::GetHBITMAP(uint32_t backgroundArgb) {
    HBITMAP h = nullptr;
    const GpStatus status = GdipCreateHBITMAPFromBitmap(BM, &h, backgroundArgb);
    return Got(status, h);
}

HICON GdipBitmap::GetHICON() {
    HICON h = nullptr;
    const GpStatus status = GdipCreateHICONFromBitmap(BM, &h);
    return Got(status, h);
}

bool GdipBitmap::CloneArea(const GdipRectF& a, int pixelFormat, GdipImage& target) const {
    GpBitmap* copy = nullptr;
    const GpStatus s = GdipCloneBitmapArea(a.x, a.y, a.width, a.height, pixelFormat, BM, &copy);
    // The target keeps its image when the clone fails.
    if (s == Gdiplus::Ok) {
        target.DisposeImage();
        target.SetHandle(copy);
    }
    return Done(s);
}

bool GdipBitmap::CloneAreaI(const GdipRect& a, int pixelFormat, GdipImage& target) const {
    GpBitmap* copy = nullptr;
    const GpStatus s = GdipCloneBitmapAreaI(a.x, a.y, a.width, a.height, pixelFormat, BM, &copy);
    if (s == Gdiplus::Ok) {
        target.DisposeImage();
        target.SetHandle(copy);
    }
    return Done(s);
}

// Pass the same record to UnlockBits afterwards; it ends the lock and writes back changes made
// through a temporary buffer.
bool GdipBitmap::LockBits(const GdipRect& area, unsigned flags, int pixelFormat, void* data) {
    return Done(GdipBitmapLockBits(BM, Rect(area), flags, pixelFormat, static_cast<BitmapData*>(data)));
}

bool GdipBitmap::UnlockBits(void* data) {
    return Done(GdipBitmapUnlockBits(BM, static_cast<BitmapData*>(data)));
}

// A fully transparent black pixel is also 0, so only GdipLastStatus tells it from a failure.
uint32_t GdipBitmap::GetPixel(int x, int y) const {
    ARGB c = 0;
    const GpStatus status = GdipBitmapGetPixel(BM, x, y, &c);
    return Got(status, static_cast<uint32_t>(c));
}

bool GdipBitmap::SetPixel(int x, int y, uint32_t argb) { return Done(GdipBitmapSetPixel(BM, x, y, argb)); }

bool GdipBitmap::SetResolution(float dpiX, float dpiY) {
    return Done(GdipBitmapSetResolution(BM, dpiX, dpiY));
}

#undef BM

}  // namespace jc
