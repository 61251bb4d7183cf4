#include "skin/SkinThrough.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "skin/BuiltInPicture.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipGraphics.h"
#include "skin/DecodedPicture.h"
#include "skin/MemorySurface.h"
#include "skin/SkinRoutines.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "win/Dpi.h"
#include "win/GdiScopes.h"

namespace jc {

namespace {

constexpr UINT_PTR kSubclassId = 0x4A435354;  // "JCST"
constexpr wchar_t kProperty[] = L"JcSkinThrough";  // the child's record, while subclassed

struct Through {
    std::vector<uint8_t> bytes;
    std::shared_ptr<GdipBitmap> decoded;
    // A built-in picture, shown in its form for the window's DPI; bytes then hold that form.
    const embedded::Blob* builtIn = nullptr;
    const embedded::Blob* shown = nullptr;
};

void Replace(Through& t, const std::vector<uint8_t>& picture, const embedded::Blob* builtIn) {
    t.bytes = picture;
    t.decoded.reset();
    t.builtIn = builtIn;
    t.shown = nullptr;
}

void Paint(HWND w, Through& t, HDC target) {
    RECT rc{};
    GetClientRect(w, &rc);
    if (rc.right <= 0 || rc.bottom <= 0) return;
    MemorySurface surface = OwnedChildBackground(w, rc);
    if (!surface) {
        // In no skinned window: the system's face colour, as a plain window would show.
        surface = MemorySurface::Dib(WindowDc(nullptr).Dc(), rc.right, rc.bottom);
        if (!surface) return;
        FillRect(surface.Dc(), &rc, GetSysColorBrush(COLOR_BTNFACE));
    }
    const SkinnedWindow* skinned = RecordOf(GetAncestor(w, GA_ROOT));
    const int dpi = skinned ? skinned->dpi : DpiOfWindow(w);
    int perDesignPixel = 1;
    if (t.builtIn) {
        const embedded::Blob& form = PictureForDpi(*t.builtIn, dpi);
        if (&form != t.shown) {
            t.bytes.assign(form.data, form.data + form.size);
            t.decoded.reset();
            t.shown = &form;
        }
        perDesignPixel = PixelsPerDesignPixel(*t.builtIn, dpi);
    }
    if (GdipBitmap* picture = DecodeOnce(t.decoded, t.bytes)) {
        const float pw = static_cast<float>(picture->GetImageWidth());
        const float ph = static_cast<float>(picture->GetImageHeight());
        if (pw > 0 && ph > 0) {
            // The picture's own size over its pixels per design pixel is its size at 96 DPI:
            // enlarged to the window's scale at most, and shrunk to fit.
            const float scale = std::min({ScaleToDpiF(1.0f, dpi) / perDesignPixel, rc.right / pw, rc.bottom / ph});
            const float dw = pw * scale, dh = ph * scale;
            GdipGraphics g;
            if (g.CreateFromHDC(surface.Dc())) {
                g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
                g.DrawImageRect(*picture, (rc.right - dw) / 2, (rc.bottom - dh) / 2, dw, dh);
                g.DeleteGraphics();
            }
        }
    }
    BitBlt(target, 0, 0, rc.right, rc.bottom, surface.Dc(), 0, 0, SRCCOPY);
}

LRESULT CALLBACK ThroughProc(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) noexcept {
    Through& t = *reinterpret_cast<Through*>(data);
    try {
        switch (msg) {
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                const PaintDc paint(w);
                Paint(w, t, paint.Dc());
                return 0;
            }
            case WM_PRINTCLIENT:
                Paint(w, t, reinterpret_cast<HDC>(wp));
                return 0;
            case WM_SETTEXT: {
                // The text is kept but never shown: no repaint of a face the child does not have.
                const LRESULT r = DefSubclassProc(w, msg, wp, lp);
                InvalidateRect(w, nullptr, FALSE);
                return r;
            }
            case WM_NCDESTROY:
                RemoveWindowSubclass(w, ThroughProc, kSubclassId);
                RemovePropW(w, kProperty);
                delete &t;
                return DefSubclassProc(w, msg, wp, lp);
            default: break;
        }
    } catch (...) {
        // Nothing may unwind into the system's code; the message goes on as before.
    }
    return DefSubclassProc(w, msg, wp, lp);
}

}  // namespace

namespace {
bool Show(HWND child, const std::vector<uint8_t>& picture, const embedded::Blob* builtIn) {
    if (!child || GetWindowThreadProcessId(child, nullptr) != GetCurrentThreadId()) return false;
    if (auto* existing = static_cast<Through*>(GetPropW(child, kProperty))) {
        Replace(*existing, picture, builtIn);
    } else {
        auto t = std::make_unique<Through>();
        Replace(*t, picture, builtIn);
        if (!SetWindowSubclass(child, ThroughProc, kSubclassId, reinterpret_cast<DWORD_PTR>(t.get()))) return false;
        SetPropW(child, kProperty, t.release());
    }
    InvalidateRect(child, nullptr, FALSE);
    return true;
}
}  // namespace

bool ShowSkinThrough(HWND child, const std::vector<uint8_t>& picture) { return Show(child, picture, nullptr); }

bool ShowSkinThrough(HWND child, const embedded::Blob& builtIn) { return Show(child, {}, &builtIn); }

}  // namespace jc
