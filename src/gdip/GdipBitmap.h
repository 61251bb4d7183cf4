// A GDI+ bitmap: an image whose pixels can be made, read and written.
#pragma once
#include "gdip/GdipImage.h"

namespace jc {

class GdipBitmap : public GdipImage {
  public:
    GdipBitmap() = default;
    GdipBitmap(GdipBitmap&& other) noexcept;
    GdipBitmap& operator=(GdipBitmap&& other) noexcept;
    ~GdipBitmap() override { GdipBitmap::DisposeImage(); }

    GdipHandle BitmapHandle() const { return bitmap_; }

    bool DisposeImage() override;
    bool LoadFromFile(const std::string& path, bool useIcm = false) override;
    bool LoadFromFileW(const std::wstring& path, bool useIcm = false) override;
    bool LoadFromBytes(const void* data, size_t size, bool useIcm = false) override;
    using GdipImage::LoadFromBytes;

    bool CreateFromScan0(int width, int height, int stride, int pixelFormat, void* pixels);
    // A bitmap whose pixels GDI+ allocates (transparent black), 32 bpp ARGB unless told.
    bool CreateBlank(int width, int height, int pixelFormat = gdip::kPixelFormat32bppARGB);
    bool CreateFromGraphics(int width, int height, const GdipGraphics& graphics);
    bool CreateFromGdiDib(const BITMAPINFO* info, void* pixels);
    bool CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette = nullptr);
    bool CreateFromHICON(HICON icon);
    bool CreateFromResource(HINSTANCE module, const std::wstring& name);
    // New GDI bitmap (owned by the caller) with the pixels over the background colour; 0 on failure.
    HBITMAP GetHBITMAP(uint32_t backgroundArgb);
    // New icon (owned by the caller); 0 on failure.
    HICON GetHICON();
    bool CloneArea(const GdipRectF& area, int pixelFormat, GdipImage& target) const;
    bool CloneAreaI(const GdipRect& area, int pixelFormat, GdipImage& target) const;
    // data must be a BitmapData record of GDI+ (Width, Height, Stride, PixelFormat, Scan0, Reserved).
    bool LockBits(const GdipRect& area, unsigned flags, int pixelFormat, void* data);
    bool UnlockBits(void* data);
    // ARGB of a pixel; 0 on failure.
    uint32_t GetPixel(int x, int y) const;
    bool SetPixel(int x, int y, uint32_t argb);
    bool SetResolution(float dpiX, float dpiY);

  protected:
    void OnSubclassHandleSet(GdipHandle h) override { bitmap_ = h; }

  private:
    GdipHandle bitmap_ = nullptr;
};

}  // namespace jc
