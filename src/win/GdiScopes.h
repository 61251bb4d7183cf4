// Device contexts and GDI objects held for a scope. Each gives back what it took in its
// destructor, so an early return or a failed step in between leaks nothing. Handles that are
// borrowed (a DC a caller passes in, a stock object) stay raw.
#pragma once
#include <windows.h>

#include <utility>

namespace jc {

// The DC of one WM_PAINT: BeginPaint on construction, EndPaint (which validates the window)
// on destruction.
class PaintDc {
public:
    explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &info_)) {}
    ~PaintDc() { EndPaint(window_, &info_); }
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;

    HDC Dc() const { return dc_; }
    const PAINTSTRUCT& Info() const { return info_; }

private:
    HWND window_;
    PAINTSTRUCT info_{};
    HDC dc_;
};

// A window's client-area DC (GetDC), or its whole-window DC (GetWindowDC, frame included); a
// null window gives the screen's. Released with the object.
class WindowDc {
public:
    enum Area { kClient, kWholeWindow };
    explicit WindowDc(HWND window, Area area = kClient)
        : window_(window), dc_(area == kWholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(WindowDc&& other) noexcept
        : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&&) = delete;
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Dc() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// The DC a caller handed in (a paint DC, a back buffer: it stays the caller's), or, when it
// handed in none, the window's own client DC, taken here and released here.
class DcOrOwn {
public:
    DcOrOwn(HDC given, HWND window) : dc_(given), window_(window), own_(given == nullptr) {
        if (own_) dc_ = GetDC(window);
    }
    ~DcOrOwn() {
        if (own_ && dc_) ReleaseDC(window_, dc_);
    }
    DcOrOwn(const DcOrOwn&) = delete;
    DcOrOwn& operator=(const DcOrOwn&) = delete;

    HDC Dc() const { return dc_; }

private:
    HDC dc_;
    HWND window_;
    bool own_;
};

// An object selected into a DC for a scope; the one it replaced goes back on destruction.
// Declare the object's owner before this guard, so that the guard restores first.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A GDI object (brush, pen, font, bitmap, region) made here and deleted with its owner.
template <class Handle>
class OwnedGdiObject {
public:
    OwnedGdiObject() = default;
    explicit OwnedGdiObject(Handle handle) : handle_(handle) {}
    ~OwnedGdiObject() { Reset(); }
    OwnedGdiObject(OwnedGdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedGdiObject& operator=(OwnedGdiObject&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    OwnedGdiObject(const OwnedGdiObject&) = delete;
    OwnedGdiObject& operator=(const OwnedGdiObject&) = delete;

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Hands the object over to whoever takes it (a window that deletes it itself).
    Handle Release() { return std::exchange(handle_, nullptr); }
    void Reset(Handle handle = nullptr) noexcept {
        if (handle_) DeleteObject(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

// Fills r with a plain colour through a brush of its own.
inline void FillWithColour(HDC dc, const RECT& r, COLORREF colour) {
    const OwnedGdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    FillRect(dc, &r, brush.Get());
}

}  // namespace jc
