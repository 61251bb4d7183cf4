/*
 * Supplies the skin tests with windows and with pixels read back from them. Windows share one
 * class whose procedure logs move, size and close requests in the list behind Seen() and swallows
 * those that would start a modal loop or a real close. The grab functions differ only in their
 * source DC and hand the copying to FromDc, which yields 0x00RRGGBB values. Windows colours must
 * go through Rgb before they are compared with such pixels.
 */
#include "SkinTestSupport.h"

#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipGraphics.h"
#include "skin/SkinGlobals.h"
#include "win/Gbk.h"

namespace jc::test {

std::vector<SeenCommand>& Seen() {
    // One list for the whole process; nothing here empties it, so a test that counts entries must
    // clear it first.
    static std::vector<SeenCommand> seen;
    return seen;
}

namespace {
LRESULT CALLBACK TestProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCLBUTTONDOWN) {
        Seen().push_back({msg, wp});
        return 0;
    }
    if (msg == WM_SYSCOMMAND) {
        // Windows uses the low four bits itself, for example for the dragged edge: 0xF008 masks to
        // SC_SIZE, 0xF000. The log keeps the unmasked value.
        const unsigned code = static_cast<unsigned>(wp & 0xFFF0);
        Seen().push_back({msg, wp});
        if (code == SC_SIZE || code == SC_MOVE || code == SC_CLOSE || code == SC_MINIMIZE) return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

const wchar_t* ClassName() {
    // The class is registered on the first call; registering the same name again would fail.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TestProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"JcSkinTestWindow";
        RegisterClassExW(&wc);
        registered = true;
    }
    return L"JcSkinTestWindow";
}

Pixels FromDc(HDC source, int w, int h, int x = 0, int y = 0) {
    Pixels p;
    p.width = w;
    p.height = h;
    p.px.resize(static_cast<size_t>(w) * h);
    HDC mem = CreateCompatibleDC(source);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, source, x, y, SRCCOPY);
    // GDI may batch drawing calls, so the copy must be finished before the bits are read directly.
    GdiFlush();
    const uint32_t* src = static_cast<const uint32_t*>(bits);
    // The top byte of a 32-bit BI_RGB pixel is undefined and would break exact comparisons.
    for (size_t i = 0; i < p.px.size(); ++i) p.px[i] = src[i] & 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    return p;
}
}  // namespace

HWND MakeWindow(int width, int height, DWORD extraStyle, bool show, const wchar_t* title) {
    HWND w = CreateWindowExW(0, ClassName(), title, WS_POPUP | extraStyle, 40, 40, width, height, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (show) {
        ShowWindow(w, SW_SHOWNOACTIVATE);
        Pump();
    }
    return w;
}

void Pump(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    // Runs at least once, so Pump(0) empties the queue and returns without sleeping.
    do {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        // The signed difference below stays correct when the tick count wraps past zero.
        if (milliseconds > 0) Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

Pixels Grab(HWND window) {
    RECT c{};
    GetClientRect(window, &c);
    HDC dc = GetDC(window);
    Pixels p = FromDc(dc, c.right, c.bottom);
    ReleaseDC(window, dc);
    return p;
}

Pixels GrabScreen(const RECT& area) {
    HDC screen = GetDC(nullptr);
    Pixels p = FromDc(screen, area.right - area.left, area.bottom - area.top, area.left, area.top);
    ReleaseDC(nullptr, screen);
    return p;
}

Pixels GrabBackBuffer(HWND window) {
    SkinnedWindow* r = RecordOf(window);
    // An unskinned window gives an empty picture of size 0 x 0, on which at() must not be called.
    if (!r || !r->backBuffer) return {};
    return FromDc(r->backBuffer.Dc(), r->backBuffer.Width(), r->backBuffer.Height());
}

int Red(uint32_t c) { return (c >> 16) & 0xFF; }
int Green(uint32_t c) { return (c >> 8) & 0xFF; }
int Blue(uint32_t c) { return c & 0xFF; }

bool Near(uint32_t a, uint32_t b, int t) {
    return std::abs(Red(a) - Red(b)) <= t && std::abs(Green(a) - Green(b)) <= t && std::abs(Blue(a) - Blue(b)) <= t;
}

// Swapping the outer bytes is its own inverse, so this converts in both directions: 0x0000FF
// becomes 0xFF0000.
uint32_t Rgb(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::vector<uint8_t> TwoColourPng(int width, int height, uint32_t left, uint32_t right) {
    GdipBitmap b;
    b.CreateBlank(width, height);
    {
        // The inner scope ends the graphics object and the brushes before the bitmap is encoded.
        GdipGraphics g;
        g.CreateFromImage(b);
        GdipSolidBrush l, r;
        l.CreateSolidFill(0xFF000000u | left);
        r.CreateSolidFill(0xFF000000u | right);
        g.FillRectangleI(l, 0, 0, width / 2, height);
        // The right part takes the odd column: a width of 1021 splits into 510 and 511.
        g.FillRectangleI(r, width / 2, 0, width - width / 2, height);
    }
    return b.SaveToBytes(kGdipFormatPng);
}

}  // namespace jc::test
