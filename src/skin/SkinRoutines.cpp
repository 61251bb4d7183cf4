#include "skin/SkinRoutines.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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
#include "win/GdiScopes.h"

namespace jc {

// ---------------------------------------------------------------- paths

int RoundRectPath(GdipGraphicsPath& path, float x, float y, float w, float h, float r) {
    // r is the width of the arc's box, so it is the diameter of the corner: r = 10 rounds with a
    // radius of 5. The clamp to 1..100 also keeps the arcs from getting an empty box.
    if (r < 1) r = 1;
    if (r > 100) r = 100;
    path.AddPathArc(x + w - r, y, r, r, 270, 90);
    // This box is one larger but starts one earlier, so its outer edges still fall on x + w and y
    // + h. GDI+ joins successive arcs with straight lines, which make the sides.
    path.AddPathArc(x + w - r - 1, y + h - r - 1, r + 1, r + 1, 0, 90);
    path.AddPathArc(x, y + h - r, r, r, 90, 90);
    path.AddPathArc(x, y, r, r, 180, 90);
    path.ClosePathFigure();
    return GdipLastStatus;
}

// The figure is left open at the bottom: a stroke draws no lower edge, while a fill closes it by
// itself. The arc begins at y + r / 2, and GDI+ joins it to the line that ended at y + r.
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

// Draws the text four times in the halo colour at alpha 150, shifted by t to the right, left, down
// and up, and then once opaque on top. The order matters, as the halo would otherwise cover the
// letters. Nothing is drawn when the font can't be made.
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

// Blurs by scaling: the text is drawn into a, shrunk by the factor c into b, and enlarged again
// into a2, where the bicubic filter smears it. With w = 100 and c = 4 the small picture is 25
// pixels wide. A larger c gives a softer and wider glow.
void GlowText(GdipGraphics& g, const std::string& text, const FloatRect& r, uint32_t textColour,
              uint32_t haloColour, float c, TextStyle st) {
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    // The sizes are cut to whole pixels, so a rectangle narrower or lower than 1 draws nothing. c
    // is a divisor below and must be above zero.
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
        // The offset of c / 2 leaves room for the glow to spread left and up inside the bitmap.
        // The final DrawImageRect takes it back horizontally.
        ga.DrawString(text, font, halo, {c / 2, c / 2, c / 2 + w, c / 2 + h}, &format);
    }
    // At least one pixel each way, since a c larger than the text area would otherwise give a
    // bitmap of size zero.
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
        // Four faint copies strengthen the glow close to the letters. With c = 10 they centre on y
        // = 7 and the blurred text on y = 5; drawing a2 6 pixels higher puts them 1 below and 1
        // above the real text.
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

// Strokes the same path with widths 1 to count, so the layers pile up in the middle and thin out
// towards the edge. With count 3 and an alpha of about 25%, the centre reaches about 58% cover and
// the outermost rim stays at 25%. A count of 0 draws nothing.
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
// A path that isn't empty takes precedence over the bytes, and there is no falling back to them
// when the file fails to load.
bool Decode(GdipBitmap& bitmap, const std::vector<uint8_t>& bytes, const std::string& path) {
    if (!path.empty()) return bitmap.LoadFromFileW(Wide(path));
    if (bytes.empty()) return false;
    return bitmap.LoadFromBytes(bytes);
}
}  // namespace

namespace {
// Zero means that each sampling run is seeded from the clock; another value makes the runs
// repeatable.
std::atomic<unsigned> g_averageSeed{0};
}  // namespace

void SetAverageColourSeed(unsigned seed) { g_averageSeed = seed; }

// Returns 0 when the picture can't be decoded. A real result has 0xFF in its top byte, so the two
// can't be confused, even for black.
uint32_t AverageColour(const std::vector<uint8_t>& bytes, const std::string& path, int n, int sw, int sh) {
    GdipBitmap bitmap;
    if (!Decode(bitmap, bytes, path)) return 0;
    return AverageColourOf(bitmap, n, sw, sh);
}

// Averages n random pixels, which may repeat, and ignores their alpha. sw and sh narrow the choice
// to the rightmost columns and bottom rows: a picture 800 wide with sw = 200 is sampled from x =
// 600 to 799. Values below 1, or not smaller than the picture, select the full extent.
uint32_t AverageColourOf(GdipBitmap& bitmap, int n, int sw, int sh) {
    if (n <= 0) return 0;
    const int w = static_cast<int>(bitmap.GetImageWidth()), h = static_cast<int>(bitmap.GetImageHeight());
    if (w <= 0 || h <= 0) return 0;
    const int x0 = sw >= 1 && sw < w ? w - sw : 0;
    const int y0 = sh >= 1 && sh < h ? h - sh : 0;
    // Sampling goes through one locked copy of the pixels: 2000 GetPixel calls would cost more
    // than the decoding.
    struct BitmapData {
        // LockBits fills this in, so the order and types of the fields have to match the GDI+
        // structure.
        UINT width, height;
        INT stride;
        INT format;
        void* scan0;
        UINT_PTR reserved;
    } data{};
    // The pixels stay locked until UnlockBits, so no return may be placed between the two calls.
    if (!bitmap.LockBits({0, 0, w, h}, gdip::kImageLockModeRead, gdip::kPixelFormat32bppARGB, &data)) return 0;
    const unsigned fixed = g_averageSeed;
    std::mt19937 random(fixed ? fixed
                              : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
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
    // The channels change places here: pixels are read as 0xAARRGGBB, but the result has red in
    // the low byte. If each sample is 0xFF102030, the result is 0xFF302010.
    return 0xFF000000u | static_cast<uint32_t>(blue / n) << 16 | static_cast<uint32_t>(green / n) << 8 |
           static_cast<uint32_t>(red / n);
}

std::vector<uint8_t> EdgeFade(const std::vector<uint8_t>& bytes, const std::string& path, int a, uint32_t k,
                              bool left) {
    GdipBitmap source;
    if (!Decode(source, bytes, path)) return {};
    return EdgeFadeOf(source, a, k, left);
}

std::vector<uint8_t> EdgeFadeOf(GdipBitmap& source, int a, uint32_t k, bool left, GdipBitmap* faded) {
    GdipBitmap out;
    if (!EdgeFadeInto(source, a, k, left, out)) return {};
    std::vector<uint8_t> png = out.SaveToBytes(kGdipFormatPng);
    if (faded && !png.empty()) *faded = std::move(out);
    return png;
}

bool EdgeFadeInto(GdipBitmap& source, int a, uint32_t k, bool left, GdipBitmap& out) {
    const int W = static_cast<int>(source.GetImageWidth()), H = static_cast<int>(source.GetImageHeight());
    if (W <= 0 || H <= 0) return false;
    if (a < 0) a = static_cast<int>(0.3 * W);
    if (!out.CreateBlank(W, H)) return false;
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
    return true;
}

// Calls a routine known only by its address with zero to four arguments. More than four, or a null
// address, gives 0 without a call, which looks the same as a handler that returned 0. On 32-bit
// x86 callerRemoves must match the routine, or the stack is left unbalanced.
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
    // Works from sizes alone, taking the borders as equal on opposite sides, with 17 pixels for a
    // scroll bar. A window 121 wide with a client width of 100 and a vertical bar gives (121 -
    // 117) / 2 = 2, so the client area spans 2 to 102. A caption or uneven borders would shift the
    // result.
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

// Starts at the parent, so window itself is not considered. Returns the record's number, counted
// from 1, or 0 when no ancestor is skinned. For a popup, GetParent gives the owner, so the climb
// can pass through owners too.
int FindOwningWindow(HWND window) {
    for (HWND p = GetParent(window); p; p = GetParent(p))
        if (int n = FindSkinnedWindow(p)) return n;
    return 0;
}

// Cuts the visible direct children out of the clip region, so that painting the parent doesn't
// overdraw them. Children with WS_EX_TRANSPARENT stay in, as they need the parent's pixels
// beneath. The DC comes back with its clip narrowed, and one obtained here through GetDC is the
// caller's to release.
HDC ClippedWindowDC(HWND window, HDC dc) {
    if (!dc) dc = GetDC(window);
    if (!dc) return nullptr;
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c) || (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) continue;
        RECT r{};
        GetWindowRect(c, &r);
        // GetWindowRect gives screen coordinates; subtracting the client origin turns them into
        // the client coordinates of the DC.
        ExcludeClipRect(dc, r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y);
    }
    return dc;
}

namespace {

// Hosts are recognised by window properties alone. GetPropW gives null for a property that isn't
// set, so an ordinary window is no host and has no surface.
bool IsHost(HWND w) { return reinterpret_cast<intptr_t>(GetPropW(w, L"Wxk_Zpf")) == 1; }
HWND NamedHost(HWND w) { return static_cast<HWND>(GetPropW(w, L"Mb_zpf")); }
HDC HostSurface(HWND host) { return host ? static_cast<HDC>(GetPropW(host, L"Wxk_Cj")) : nullptr; }

// The panel record of window in any skinned window's panel list.
struct PanelRef {
    // Both pointers are borrowed from the skin tables. They must not be kept across a change to
    // the records or to a panel list.
    SkinnedWindow* record = nullptr;
    PanelSkin* panel = nullptr;
};
PanelRef RegisteredPanel(HWND window) {
    if (!window) return {};
    for (auto& r : Skin().skinnedWindows)
        if (r)
            for (PanelSkin& p : r->panels)
                if (p.window == window) return {r.get(), &p};
    return {};
}

// Where the skin pixels behind a window come from.
enum class SourceKind { kNone, kOwner, kOwnerPanel, kSelfHost, kHost };
struct Source {
    SourceKind kind = SourceKind::kNone;
    SkinnedWindow* owner = nullptr;  // kOwner, kOwnerPanel
    HWND host = nullptr;             // kHost; kSelfHost: the host named by "Mb_zpf" (may be 0)
    PanelSkin* enclosing = nullptr;  // kOwnerPanel
};

// The window itself is tested first, then each ancestor, and the nearest match wins. On each
// ancestor the host mark is tested before the skinned record, and the panel last. A panel that
// names a host leads to that host's surface instead of the owner's back buffer.
Source FindSource(HWND v) {
    Source s;
    if (IsHost(v)) {
        s.kind = SourceKind::kSelfHost;
        s.host = NamedHost(v);
        return s;
    }
    if (SkinnedWindow* r = Record(FindSkinnedWindow(v))) {
        s.kind = SourceKind::kOwner;
        s.owner = r;
        return s;
    }
    for (HWND p = GetParent(v); p; p = GetParent(p)) {
        if (IsHost(p)) {
            s.kind = SourceKind::kHost;
            s.host = p;
            return s;
        }
        if (SkinnedWindow* r = Record(FindSkinnedWindow(p))) {
            s.kind = SourceKind::kOwner;
            s.owner = r;
            return s;
        }
        const PanelRef panel = RegisteredPanel(p);
        if (panel.panel) {
            if (HWND named = NamedHost(p)) {
                s.kind = SourceKind::kHost;
                s.host = named;
            } else {
                s.kind = SourceKind::kOwnerPanel;
                s.owner = panel.record;
                s.enclosing = panel.panel;
            }
            return s;
        }
    }
    return s;
}

// Copies the back buffer of the skinned window r under rectangle q of v (v's window
// coordinates) to (dx, dy) of dst. The back buffer holds the owner's client area.
bool CopyFromBackBuffer(SkinnedWindow* r, HWND v, const RECT& q, HDC dst, int dx, int dy) {
    if (!r || !r->backBuffer) return false;
    RECT vr{};
    GetWindowRect(v, &vr);
    POINT origin{0, 0};
    ClientToScreen(r->window, &origin);
    // Both positions are taken on the screen: with v at x = 310, the owner's client origin at 300
    // and q.left = 5, the copy starts at x = 15 of the back buffer.
    return BitBlt(dst, dx, dy, q.right - q.left, q.bottom - q.top, r->backBuffer.Dc(),
                  vr.left - origin.x + q.left, vr.top - origin.y + q.top, SRCCOPY) != 0;
}

// Copies from a host's own surface, which starts at the host's window origin.
bool CopyFromHost(HWND host, HWND v, const RECT& q, HDC dst, int dx, int dy) {
    HDC surface = HostSurface(host);
    if (!surface) return false;
    RECT vr{}, hr{};
    GetWindowRect(v, &vr);
    // The host's surface starts at its window corner, borders included, so GetWindowRect is used
    // here and not ClientToScreen.
    GetWindowRect(host, &hr);
    return BitBlt(dst, dx, dy, q.right - q.left, q.bottom - q.top, surface, vr.left - hr.left + q.left,
                  vr.top - hr.top + q.top, SRCCOPY) != 0;
}

bool CopySource(const Source& s, HWND v, const RECT& q, HDC dst, int dx, int dy) {
    switch (s.kind) {
        case SourceKind::kOwner:
        case SourceKind::kOwnerPanel:
            return CopyFromBackBuffer(s.owner, v, q, dst, dx, dy);
        case SourceKind::kSelfHost:
        case SourceKind::kHost:
            // A host that has not drawn its surface yet: the skinned window's pixels are the best
            // there is.
            if (CopyFromHost(s.host, v, q, dst, dx, dy)) return true;
            return CopyFromBackBuffer(Record(FindOwningWindow(v)), v, q, dst, dx, dy);
        case SourceKind::kNone:
            break;
    }
    return false;
}

// Lays the panel's veil over (0, 0, w, h) of dc: a rectangle, or for a group box (when
// rounded is asked for) the rounded frame area below its caption line.
void LayVeil(HDC dc, const PanelSkin* p, int w, int h, bool rounded) {
    // A veil colour of 0 means that there is no veil, so pure black can't serve as one.
    if (!p || !p->veilColour) return;
    GdipGraphics g;
    if (!g.CreateFromHDC(dc)) return;
    GdipSolidBrush brush;
    brush.CreateSolidFill(ToArgb(p->veilColour, static_cast<uint8_t>(p->veilAlpha)));
    if (rounded && p->groupBox) {
        GdipGraphicsPath path;
        path.CreatePath();
        // With h = 100 the frame runs from y = 5 to y = 99, which leaves the caption line above it
        // unveiled.
        RoundRectPath(path, 0, 5, static_cast<float>(w), static_cast<float>(h - 6), 5);
        g.FillPath(brush, path);
    } else {
        g.FillRectangleI(brush, 0, 0, w, h);
    }
}

// The veil that lies over v's pixels when they come from a host: v's own when it is a panel,
// else that of the nearest drawn panel between v and the host.
const PanelSkin* HostVeil(HWND v, HWND host, bool& own) {
    own = false;
    if (const PanelSkin* p = RegisteredPanel(v).panel; p && p->veilColour) {
        own = true;
        return p;
    }
    // The nearest panel with a style other than 0 ends the search even if it has no veil colour; a
    // veil further out is then not used.
    for (HWND a = GetParent(v); a && a != host; a = GetParent(a))
        if (const PanelSkin* p = RegisteredPanel(a).panel; p && p->style != 0) return p->veilColour ? p : nullptr;
    return nullptr;
}

}  // namespace

// Returns a surface the size of q with q's top left corner at (0, 0), or an empty one when q is
// empty or no pixels could be copied. The veil must follow the copy, as it is blended with those
// pixels.
MemorySurface OwnedChildBackground(HWND window, const RECT& q) {
    const int w = q.right - q.left, h = q.bottom - q.top;
    if (w <= 0 || h <= 0) return {};
    MemorySurface surface = MemorySurface::Dib(WindowDc(nullptr).Dc(), w, h);
    HDC s = surface.Dc();

    const Source src = FindSource(window);
    if (!CopySource(src, window, q, s, 0, 0)) return {};  // nothing to copy from
    switch (src.kind) {
        case SourceKind::kOwner: {
            const PanelRef own = RegisteredPanel(window);
            // The veil is laid only when window is a panel of the very record that supplied the
            // pixels. For a window that is no panel, own.record is null and nothing is added.
            if (own.record == src.owner) LayVeil(s, own.panel, w, h, true);
            break;
        }
        case SourceKind::kHost: {
            bool own = false;
            const PanelSkin* p = HostVeil(window, src.host, own);
            LayVeil(s, p, w, h, own);
            break;
        }
        case SourceKind::kOwnerPanel: {
            const PanelSkin* own = RegisteredPanel(window).panel;
            // The window's own panel replaces the enclosing one and the two are not added
            // together, so an own panel without a veil colour leaves the pixels unveiled.
            LayVeil(s, own ? own : src.enclosing, w, h, false);
            break;
        }
        default:
            break;
    }
    return surface;
}

// The table owns the surface, so the caller must hand the DC to ReleaseChildBackground and not
// delete it. Null means that there was nothing to copy.
HDC ChildBackground(HWND window, const RECT& q) {
    MemorySurface surface = OwnedChildBackground(window, q);
    if (!surface) return nullptr;
    // Read before the move, since surface gives up its contents to the table.
    HDC dc = surface.Dc();
    Skin().childSurfaces.push_back(std::move(surface));
    return dc;
}

// Erasing the entry destroys the surface, and the DC must not be used afterwards. A null DC, or
// one that isn't in the table, gives false and changes nothing.
bool ReleaseChildBackground(HDC dc) {
    if (!dc) return false;
    auto& t = Skin().childSurfaces;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Dc() != dc) continue;
        t.erase(t.begin() + static_cast<ptrdiff_t>(i));
        return true;
    }
    return false;
}

void InvalidateVisibleChildren(HWND window) {
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c)) InvalidateRect(c, nullptr, TRUE);
}

namespace {
void FillWhiteVeil(HDC dc, int w, int h) {
    GdipGraphics g;
    if (!g.CreateFromHDC(dc)) return;
    GdipSolidBrush brush;
    // overlayAlpha is expected in 0..255; the cast keeps just the low eight bits, so 256 would
    // count as 0.
    brush.CreateSolidFill(ToArgb(0xFFFFFF, static_cast<uint8_t>(Skin().overlayAlpha)));
    g.FillRectangleI(brush, 0, 0, w, h);
}
}  // namespace

// The returned bitmap covers the client area and belongs to the caller, who frees it with
// DeleteObject. The surface it is copied from goes away on return.
HBITMAP ControlBackgroundBitmap(HWND control) {
    const RECT r = ClientRectInWindow(control);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const MemorySurface surface = OwnedChildBackground(control, r);
    if (!surface) return nullptr;
    HDC s = surface.Dc();
    FillWhiteVeil(s, w, h);
    // Made to match s, because a fresh memory DC holds a one-bit bitmap and would give a
    // monochrome result.
    HBITMAP bitmap = CreateCompatibleBitmap(s, w, h);
    if (bitmap) {
        HDC copy = CreateCompatibleDC(s);
        HGDIOBJ old = SelectObject(copy, bitmap);
        BitBlt(copy, 0, 0, w, h, s, 0, 0, SRCCOPY);
        // A bitmap can be selected into just one DC at a time, so it is taken out before it is
        // handed over.
        SelectObject(copy, old);
        DeleteDC(copy);
    }
    return bitmap;
}

// r serves as both source area and target: it is in v's window coordinates, and the pixels land at
// the same place in dc. Nothing is stored, so there is nothing to release. If no source is found,
// dc stays as it was.
void PaintChildBackground(HWND v, HDC dc, const RECT& r) {
    if (!dc || r.right <= r.left || r.bottom <= r.top) return;
    if (!CopySource(FindSource(v), v, r, dc, r.left, r.top)) return;
    // The veil of v itself when it is a panel, else of the panel it lies in.
    const PanelSkin* p = RegisteredPanel(v).panel;
    // The climb stops at the first panel, whether or not that panel has a veil.
    for (HWND a = GetParent(v); !p && a; a = GetParent(a)) p = RegisteredPanel(a).panel;
    if (!p || !p->veilColour) return;
    GdipGraphics g;
    if (!g.CreateFromHDC(dc)) return;
    GdipSolidBrush brush;
    brush.CreateSolidFill(ToArgb(p->veilColour, static_cast<uint8_t>(p->veilAlpha)));
    // A group box's veil starts below its caption line.
    const int top = p->groupBox ? r.top + 4 : r.top;
    if (r.bottom <= top) return;
    g.SetClipRectI(r.left, top, r.right - r.left, r.bottom - top);
    g.FillRectangleI(brush, r.left, top, r.right - r.left, r.bottom - top);
}

// Returns the width in whole pixels, or 0 on failure. The empty layout rectangle sets no limit, so
// the text isn't wrapped.
int MeasureTextWidth(const std::string& text, const std::string& fontName, float fontSize, int fontStyle) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    int width = 0;
    {
        GdipGraphics g;
        GdipFont font;
        GdipRectF bounds{};
        if (g.CreateFromHDC(dc) && MakeSkinFont(font, fontName, fontSize, fontStyle, gdip::kUnitWorld) &&
            g.MeasureString(text, font, GdipRectF{0, 0, 0, 0}, nullptr, bounds))
            width = static_cast<int>(std::floor(bounds.width)) + 1;
    }
    // The inner block ends first, so that the graphics object is gone before its DC is deleted.
    DeleteDC(dc);
    return width;
}

// Covers the whole window with its borders, unlike ControlBackgroundBitmap, which covers the
// client area. The DC is returned through ReleaseChildBackground.
HDC VeiledControlBackground(HWND control) {
    RECT wr{};
    GetWindowRect(control, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    HDC s = ChildBackground(control, RECT{0, 0, w, h});
    if (s) FillWhiteVeil(s, w, h);
    return s;
}

// The region is in screen coordinates, as GetScrollBarInfo reports them, and belongs to the
// caller. It is null when the window has neither bar or the queries fail.
HRGN ScrollBarRegion(HWND window) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    HRGN region = nullptr;
    int horizontalHeight = 0;
    if (style & WS_HSCROLL) {
        SCROLLBARINFO info{};
        info.cbSize = sizeof(info);
        if (GetScrollBarInfo(window, OBJID_HSCROLL, &info)) {
            region = CreateRectRgnIndirect(&info.rcScrollBar);
            horizontalHeight = info.rcScrollBar.bottom - info.rcScrollBar.top;
        }
    }
    if (style & WS_VSCROLL) {
        SCROLLBARINFO info{};
        info.cbSize = sizeof(info);
        if (GetScrollBarInfo(window, OBJID_VSCROLL, &info)) {
            RECT bar = info.rcScrollBar;
            // With both bars the vertical one takes the corner between them.
            bar.bottom += horizontalHeight;
            // With a horizontal bar 17 high, a vertical bar ending at 400 is extended to 417.
            HRGN vertical = CreateRectRgnIndirect(&bar);
            if (region) {
                CombineRgn(region, region, vertical, RGN_OR);
                // CombineRgn copies the shape into region, so the separate handle is no longer
                // needed. In the other branch that handle itself becomes the result and must not
                // be deleted.
                DeleteObject(vertical);
            } else {
                region = vertical;
            }
        }
    }
    return region;
}

}  // namespace jc
