// A memory device context with one bitmap selected into it, owned as a whole: whatever the DC
// held before the first selection goes back into it, then the bitmap and the DC are deleted.
#pragma once
#include <windows.h>

#include <utility>

namespace jc {

class MemorySurface {
public:
    MemorySurface() = default;
    ~MemorySurface() { Reset(); }
    MemorySurface(MemorySurface&& other) noexcept { Take(other); }
    MemorySurface& operator=(MemorySurface&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    // A DC compatible with like holding a new bitmap of width x height compatible with like.
    static MemorySurface Compatible(HDC like, int width, int height);
    // A DC compatible with like holding a new 32-bit top-down DIB section of width x height
    // made for like; Bits() gives its pixels.
    static MemorySurface Dib(HDC like, int width, int height);

    // Puts bitmap (owned from now on; bits are its pixels when it is a DIB section) in place
    // of the bitmap held, which is deleted. The DC stays, and so does what it held before the
    // first selection; a surface without a DC makes one compatible with the screen.
    void ReplaceBitmap(HBITMAP bitmap, void* bits, int width, int height);
    // Gives the DC its first selection back and deletes the bitmap and the DC.
    void Reset() noexcept;

    HDC Dc() const { return dc_; }
    HBITMAP Bitmap() const { return bitmap_; }
    void* Bits() const { return bits_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // What the DC held before its first selection.
    HGDIOBJ SavedObject() const { return saved_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    void Take(MemorySurface& other) noexcept {
        dc_ = std::exchange(other.dc_, nullptr);
        bitmap_ = std::exchange(other.bitmap_, nullptr);
        saved_ = std::exchange(other.saved_, nullptr);
        bits_ = std::exchange(other.bits_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ saved_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace jc
