#include "skin/SkinRoutines.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipFont.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "gdip/GdipStringFormat.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "win/Gbk.h"

namespace jc {

// ---------------------------------------------------------------- paths

int RoundRectPath(GdipGraphicsPath& path, float x, float y, float w, float h, float r) {
    if (r < 1) r = 1;
    if (r > 100) r = 100;
    path.AddPathArc(x + w - r, y, r, r, 270, 90);
    path.AddPathArc(x + w - r - 1, y + h - r - 1, r + 1, r + 1, 0, 90);
    path.AddPathArc(x, y + h - r, r, r, 90, 90);
    path.AddPathArc(x, y, r, r, 180, 90);
    path.ClosePathFigure();
    return GdipLastStatus;
}

void TopRoundPath(GdipGraphicsPath& path, float x, float y, float w, float h, float r) {
    path.AddPathLine(x, y + h, x, y + r);
    path.AddPathArc(x, y, r, r, 180, 90);
    path.AddPathLine(x + r, y, x + w - r, y);
    path.AddPathArc(x + w - r, y, r, r, 270, 90);
    path.AddPathLine(x + w, y + r, x + w, y + h);
}

void TopRightRoundPath(GdipGraphicsPath& path, float x, float y, float w, float h, float r) {
    path.AddPathLine(x, y + h, x, y);
    path.AddPathLine(x, y, x + w - r, y);
    path.AddPathArc(x + w - r, y, r, r, 270, 90);
    path.AddPathLine(x + w, y + r, x + w, y + h);
}

// ---------------------------------------------------------------- text

bool MakeSkinFont(GdipFont& font, const std::string& name, float size, int style, int unit) {
    // The drawing layer resolves a missing family ("宋体" on Wine) to one that exists.
    return font.CreateFontByName(name, size, style, unit);
}

namespace {
void MakeFormat(GdipStringFormat& f, int hAlign, int vAlign) {
    f.CreateStringFormat(0, 0);
    f.SetStringFormatAlign(hAlign);
    f.SetStringFormatLineAlign(vAlign);
}
}  // namespace

void OutlinedText(GdipGraphics& g, const std::string& text, const FloatRect& r, uint32_t textColour,
                  uint32_t haloColour, float t, const TextStyle& st) {
    GdipFont font;
    if (!MakeSkinFont(font, st.fontName, st.size, st.style, gdip::kUnitWorld)) return;
    GdipStringFormat format;
    MakeFormat(format, st.hAlign, st.vAlign);
    GdipSolidBrush halo;
    halo.CreateSolidFill(ToArgb(haloColour, 150));
    const float d[4][2] = {{t, 0}, {-t, 0}, {0, t}, {0, -t}};
    for (const auto& o : d) g.DrawString(text, font, halo, {r.x + o[0], r.y + o[1], r.width, r.height}, &format);
    GdipSolidBrush brush;
    brush.CreateSolidFill(ToArgb(textColour, 255));
    g.DrawString(text, font, brush, {r.x, r.y, r.width, r.height}, &format);
}

void GlowText(GdipGraphics& g, const std::string& text, const FloatRect& r, uint32_t textColour,
              uint32_t haloColour, float c, TextStyle st) {
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    if (w <= 0 || h <= 0 || c <= 0) return;
    GdipFont font;
    if (!MakeSkinFont(font, st.fontName, st.size, st.style, gdip::kUnitWorld)) return;
    GdipStringFormat format;
    MakeFormat(format, st.hAlign, st.vAlign);
    GdipSolidBrush halo;
    halo.CreateSolidFill(ToArgb(haloColour, 255));

    GdipBitmap a;
    a.CreateBlank(w, h);
    {
        GdipGraphics ga;
        ga.CreateFromImage(a);
        ga.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        ga.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
        ga.SetCompositingQuality(gdip::kCompositingQualityGammaCorrected);
        ga.SetPixelOffsetMode(gdip::kPixelOffsetModeNone);
        ga.DrawString(text, font, halo, {c / 2, c / 2, c / 2 + w, c / 2 + h}, &format);
    }
    const int bw = std::max(1, static_cast<int>(w / c)), bh = std::max(1, static_cast<int>(h / c));
    GdipBitmap b;
    b.CreateBlank(bw, bh);
    {
        GdipGraphics gb;
        gb.CreateFromImage(b);
        gb.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
        gb.SetCompositingQuality(gdip::kCompositingQualityHighQuality);
        gb.DrawImageRect(a, 0, 0, static_cast<float>(bw), static_cast<float>(bh));
    }
    a.DisposeImage();
    GdipBitmap a2;
    a2.CreateBlank(w, h);
    {
        GdipGraphics g2;
        g2.CreateFromImage(a2);
        g2.SetCompositingQuality(gdip::kCompositingQualityGammaCorrected);
        g2.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
        g2.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        g2.DrawImageRect(b, 0, 0, static_cast<float>(w), static_cast<float>(h));
        b.DisposeImage();
        GdipSolidBrush soft;
        soft.CreateSolidFill(ToArgb(haloColour, 60));
        const float y = 0.7f * c;
        const float pos[4][2] = {{c / 2 - 1, y}, {c / 2 + 1, y}, {c / 2, y - 1}, {c / 2, y + 1}};
        for (const auto& p : pos)
            g2.DrawString(text, font, soft, {p[0], p[1], static_cast<float>(w), static_cast<float>(h)}, &format);
    }
    g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
    g.DrawImageRect(a2, r.x - c / 2, r.y - 0.6f * c, static_cast<float>(w), static_cast<float>(h));
    GdipSolidBrush brush;
    brush.CreateSolidFill(ToArgb(textColour, 255));
    g.DrawString(text, font, brush, {r.x, r.y, r.width, r.height}, &format);
}

void GlowStroke(GdipGraphics& g, const GdipGraphicsPath& path, int count, uint32_t colour, int alpha) {
    GdipPen pen;
    pen.CreatePen1(ToArgb(colour, alpha), 1, gdip::kUnitWorld);
    for (int i = 1; i <= count; ++i) {
        pen.SetPenWidth(static_cast<float>(i));
        g.DrawPath(pen, path);
    }
}

// ---------------------------------------------------------------- pictures

namespace {
bool Decode(GdipBitmap& bitmap, const std::vector<uint8_t>& bytes, const std::string& path) {
    if (!path.empty()) return bitmap.LoadFromFileW(Wide(path));
    if (bytes.empty()) return false;
    return bitmap.LoadFromBytes(bytes);
}
}  // namespace

uint32_t AverageColour(const std::vector<uint8_t>& bytes, const std::string& path, int n, int sw, int sh) {
    GdipBitmap bitmap;
    if (!Decode(bitmap, bytes, path) || n <= 0) return 0;
    const int w = static_cast<int>(bitmap.GetImageWidth()), h = static_cast<int>(bitmap.GetImageHeight());
    if (w <= 0 || h <= 0) return 0;
    const int x0 = sw >= 1 && sw < w ? w - sw : 0;
    const int y0 = sh >= 1 && sh < h ? h - sh : 0;
    // Sampling goes through one locked copy of the pixels: 2000 GetPixel calls would cost more
    // than the decoding.
    struct BitmapData {
        UINT width, height;
        INT stride;
        INT format;
        void* scan0;
        UINT_PTR reserved;
    } data{};
    if (!bitmap.LockBits({0, 0, w, h}, gdip::kImageLockModeRead, gdip::kPixelFormat32bppARGB, &data)) return 0;
    std::mt19937 random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> dx(x0, w - 1), dy(y0, h - 1);
    uint64_t red = 0, green = 0, blue = 0;
    for (int i = 0; i < n; ++i) {
        const int x = dx(random), y = dy(random);
        const uint32_t argb =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.scan0) + y * data.stride)[x];
        red += (argb >> 16) & 0xFF;
        green += (argb >> 8) & 0xFF;
        blue += argb & 0xFF;
    }
    bitmap.UnlockBits(&data);
    return 0xFF000000u | static_cast<uint32_t>(blue / n) << 16 | static_cast<uint32_t>(green / n) << 8 |
           static_cast<uint32_t>(red / n);
}

std::vector<uint8_t> EdgeFade(const std::vector<uint8_t>& bytes, const std::string& path, int a, uint32_t k,
                              bool left) {
    GdipBitmap source;
    if (!Decode(source, bytes, path)) return {};
    const int W = static_cast<int>(source.GetImageWidth()), H = static_cast<int>(source.GetImageHeight());
    if (W <= 0 || H <= 0) return {};
    if (a < 0) a = static_cast<int>(0.3 * W);
    GdipBitmap out;
    if (!out.CreateBlank(W, H)) return {};
    {
        GdipGraphics g;
        g.CreateFromImage(out);
        g.DrawImageRect(source, 0, 0, static_cast<float>(W), static_cast<float>(H));
        const float fw = static_cast<float>(W), fh = static_cast<float>(H), fa = static_cast<float>(a);
        GdipPointF start, end;
        GdipLinearGradientBrush side;
        if (!left) {
            start = {fw - fa, 0};
            end = {fw, 0};
            side.CreateLineBrush(start, end, ToArgb(0xFFFFFF, 0), ToArgb(k, 255));
            g.FillRectangle(side, fw - fa + 1, 0, fa, fh);
        } else {
            start = {0, 0};
            end = {fa, 0};
            side.CreateLineBrush(start, end, ToArgb(k, 255), ToArgb(0xFFFFFF, 0));
            g.FillRectangle(side, 0, 0, fa, fh);
        }
        GdipLinearGradientBrush bottom;
        bottom.CreateLineBrush({start.x, fh - fa}, {end.x, fh}, ToArgb(k, 0), ToArgb(k, 255));
        g.FillRectangle(bottom, 0, fh - fa + 1, fw, fa);
    }
    return out.SaveToBytes(kGdipFormatPng);
}

intptr_t InvokeHandler(uintptr_t routine, const std::vector<intptr_t>& a, bool callerRemoves) {
    if (!routine) return 0;
    // The two conventions differ only on 32-bit x86; on x64 both name the one convention.
    if (callerRemoves) {
        switch (a.size()) {
            case 0: return reinterpret_cast<intptr_t(__cdecl*)()>(routine)();
            case 1: return reinterpret_cast<intptr_t(__cdecl*)(intptr_t)>(routine)(a[0]);
            case 2: return reinterpret_cast<intptr_t(__cdecl*)(intptr_t, intptr_t)>(routine)(a[0], a[1]);
            case 3:
                return reinterpret_cast<intptr_t(__cdecl*)(intptr_t, intptr_t, intptr_t)>(routine)(a[0], a[1], a[2]);
            case 4:
                return reinterpret_cast<intptr_t(__cdecl*)(intptr_t, intptr_t, intptr_t, intptr_t)>(routine)(
                    a[0], a[1], a[2], a[3]);
        }
    } else {
        switch (a.size()) {
            case 0: return reinterpret_cast<intptr_t(__stdcall*)()>(routine)();
            case 1: return reinterpret_cast<intptr_t(__stdcall*)(intptr_t)>(routine)(a[0]);
            case 2: return reinterpret_cast<intptr_t(__stdcall*)(intptr_t, intptr_t)>(routine)(a[0], a[1]);
            case 3:
                return reinterpret_cast<intptr_t(__stdcall*)(intptr_t, intptr_t, intptr_t)>(routine)(a[0], a[1],
                                                                                                      a[2]);
            case 4:
                return reinterpret_cast<intptr_t(__stdcall*)(intptr_t, intptr_t, intptr_t, intptr_t)>(routine)(
                    a[0], a[1], a[2], a[3]);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- windows

RECT ClientRectInWindow(HWND window) {
    RECT wr{}, cr{};
    GetWindowRect(window, &wr);
    GetClientRect(window, &cr);
    const int ww = wr.right - wr.left, wh = wr.bottom - wr.top, cw = cr.right, ch = cr.bottom;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const int ix = (style & WS_VSCROLL) ? (ww - (cw + 17)) / 2 : (ww - cw) / 2;
    const int iy = (style & WS_HSCROLL) ? (wh - (ch + 17)) / 2 : (wh - ch) / 2;
    return RECT{ix, iy, ix + cw, iy + ch};
}

std::string ClassNameOf(HWND window) {
    wchar_t name[256] = {};
    const int len = GetClassNameW(window, name, 256);
    return Gbk(name, len > 0 ? static_cast<size_t>(len) : 0);
}

int FindOwningWindow(HWND window) {
    for (HWND p = GetParent(window); p; p = GetParent(p))
        if (int n = FindSkinnedWindow(p)) return n;
    return 0;
}

HDC ClippedWindowDC(HWND window, HDC dc) {
    if (!dc) dc = GetDC(window);
    if (!dc) return nullptr;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c) || (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) continue;
        RECT r{};
        GetWindowRect(c, &r);
        ExcludeClipRect(dc, r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y);
    }
    return dc;
}

HDC ChildBackground(HWND window, const RECT& q) {
    const int w = q.right - q.left, h = q.bottom - q.top;
    if (w <= 0 || h <= 0) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC s = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HGDIOBJ saved = SelectObject(s, bmp);
    Skin().childSurfaces.push_back({s, bmp, saved});

    // The owner is the nearest skinned ancestor (or the window itself); the pixels come from its
    // back buffer at the window's place in it. Hosts and panels of the control skins add their
    // own surfaces and veils once they exist.
    int n = FindSkinnedWindow(window);
    HWND top = window;
    if (!n) {
        for (HWND p = GetParent(window); p && !n; p = GetParent(p)) {
            n = FindSkinnedWindow(p);
            top = p;
        }
    }
    SkinnedWindow* r = Record(n);
    if (!r || !r->backBuffer) {
        // Nothing to copy from: the surface is given back at once instead of staying listed.
        ReleaseChildBackground(s);
        return nullptr;
    }
    RECT vr{}, tr{};
    GetWindowRect(window, &vr);
    GetWindowRect(top, &tr);
    POINT clientOrigin{0, 0};
    ClientToScreen(top, &clientOrigin);
    const int ox = vr.left - clientOrigin.x, oy = vr.top - clientOrigin.y;
    BitBlt(s, 0, 0, w, h, static_cast<HDC>(r->backBuffer), ox + q.left, oy + q.top, SRCCOPY);
    return s;
}

bool ReleaseChildBackground(void* dc) {
    if (!dc) return false;
    auto& t = Skin().childSurfaces;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].dc != dc) continue;
        SelectObject(static_cast<HDC>(dc), static_cast<HGDIOBJ>(t[i].savedObject));
        DeleteObject(static_cast<HGDIOBJ>(t[i].bitmap));
        DeleteDC(static_cast<HDC>(dc));
        t.erase(t.begin() + static_cast<ptrdiff_t>(i));
        return true;
    }
    return false;
}

void InvalidateVisibleChildren(HWND window) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) InvalidateRect(c, nullptr, TRUE);
}

}  // namespace jc
