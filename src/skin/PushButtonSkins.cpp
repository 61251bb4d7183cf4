// Skinned push buttons: the installer that turns the ordinary push buttons of a skinned window
// into owner-drawn ones, the WM_DRAWITEM dispatch, the faces of plain, single-picture and
// four-state buttons, and the registration of picture buttons.
#include <cmath>

#include "base/SkinGeometry.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipFont.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "gdip/GdipStringFormat.h"
#include "skin/ButtonSkinParts.h"
#include "skin/ControlSkins.h"
#include "skin/MemorySurface.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "win/Gbk.h"
#include "win/GdiScopes.h"

namespace jc {

using namespace buttonface;

// ---------------------------------------------------------------- shared pieces

PushButtonSkin* ButtonRecordOf(HWND button) {
    // Finds the record through the numbers kept with the button itself. A button that was never
    // registered gives null, which the face painters take as a reason to draw no face.
    SkinnedWindow* r = Record(ControlRecordNumber(button));
    if (!r) return nullptr;
    return ControlEntry(r->pushButtons, ControlListNumber(button));
}

void ReadButtonFont(HWND button, PushButtonSkin& entry) {
    // The fields get usable values before ReadControlFont is handed them, so a face can be drawn
    // even where it changes none of them.
    entry.fontName = "宋体";
    entry.fontSize = 12;
    entry.fontStyle = 0;
    ReadControlFont(button, entry.fontName, entry.fontSize, entry.fontStyle);
}

std::string ButtonText(HWND button) {
    const int len = GetWindowTextLengthW(button);
    if (len <= 0) return {};
    // One more character than the text, for the terminating zero: "OK" needs 3. The count actually
    // copied decides the result, because the announced length may be larger than the text.
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    const int got = GetWindowTextW(button, text.data(), len + 1);
    return Gbk(text.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

bool IsPushButtonStyle(LONG_PTR style) {
    if ((style | BS_OWNERDRAW) == style) return false;  // owner-drawn already
    // The low style bits are a number, not flags: 2 and 3 are check boxes, 4 a radio button, 5 and
    // 6 three-state boxes and 7 a group box. All of these have bit 0x2 or 0x4.
    if (style & 0x2 || style & 0x4) return false;
    // Value 9, an automatic radio button, has bits 0x1 and 0x8 and is turned away here. The values
    // 0, 1 and 8 remain.
    return !((style & 0x1) && (style & 0x8));
}

namespace {

// ---------------------------------------------------------------- drawing helpers

// The picture of bytes, decoded; empty wrapper when it cannot be decoded.
bool Decode(GdipBitmap& bitmap, const std::vector<uint8_t>& bytes) {
    // Empty bytes mean that no picture was given and are turned away before decoding. A false
    // result makes the drawing helpers draw nothing.
    return !bytes.empty() && bitmap.LoadFromBytes(bytes.data(), bytes.size());
}

void DrawPicture(GdipGraphics& g, const std::vector<uint8_t>& bytes, float x, float y, float w, float h) {
    GdipBitmap picture;
    if (Decode(picture, bytes)) g.DrawImageRect(picture, x, y, w, h);
}

// The skin pixels behind a face: the surface, a graphics on it, the copy onto the button's
// device context and the release of both at the end.
class Face {
public:
    Face(HWND button, HDC dc, const RECT& item, bool releaseDc)
        : button_(button), dc_(dc), item_(item), releaseDc_(releaseDc) {
        // Painting goes to this surface first, so the button changes on the screen in one copy and
        // half-drawn states are not seen.
        surface_ = ChildBackground(button, item);
        if (surface_) g.CreateFromHDC(surface_);
    }
    ~Face() {
        // The graphics must end before the copy, as GDI+ may still hold drawing back. The copy
        // also runs when a painter returns early without a record, and then the bare skin shows.
        g.DeleteGraphics();
        if (surface_ && dc_)
            BitBlt(dc_, 0, 0, item_.right - item_.left, item_.bottom - item_.top, surface_, 0, 0, SRCCOPY);
        // The DC is released only when its owner handed it over: the public Paint functions ask
        // for that, while DrawPushButton does not.
        if (dc_ && releaseDc_) ReleaseDC(button_, dc_);
        ReleaseChildBackground(surface_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    GdipGraphics g;

private:
    HWND button_;
    HDC dc_;
    RECT item_;
    bool releaseDc_;
    HDC surface_ = nullptr;
};

}  // namespace

namespace buttonface {

void DrawPictureNatural(GdipGraphics& g, const std::vector<uint8_t>& bytes, float x, float y) {
    GdipBitmap picture;
    // The size is given in the picture's own pixels. GDI+ would otherwise scale by the resolution
    // stored in the picture, and it would no longer fit the rings that PaintStateFace draws around
    // it.
    if (Decode(picture, bytes))
        g.DrawImageRect(picture, x, y, static_cast<float>(picture.GetImageWidth()),
                        static_cast<float>(picture.GetImageHeight()));
}

void DrawFaceText(GdipGraphics& g, HWND button, const PushButtonSkin& e, int unit, const GdipStringFormat& format,
              GdipRectF rect) {
    GdipSolidBrush brush;
    brush.CreateSolidFill(ToArgb(ControlTextColour(button), 255));
    GdipFont font;
    font.CreateFontByName(e.fontName, static_cast<float>(e.fontSize), e.fontStyle, unit);
    // The caption comes from the record and not from the window, so whoever changes the window
    // text has to refresh e.text before the face shows it.
    g.DrawString(e.text, font, brush, rect, &format);
}

}  // namespace buttonface

// ---------------------------------------------------------------- installer

void InstallPushButtons(int n, HWND parent) {
    if (!Skin().skinChildControls) return;
    ForEachChildOfClass(parent, L"BUTTON", [&](HWND c) {
        SkinnedWindow* r = Record(n);
        if (!r) return;
        const LONG_PTR style = GetWindowLongPtrW(c, GWL_STYLE);
        if (!IsPushButtonStyle(style)) return;
        // A button listed already is left alone. Subclassing it twice would make ButtonProc its
        // own previous procedure, and calls to it would never end.
        if (FindInControlList(r->pushButtons, c)) return;
        PushButtonSkin e;
        e.window = c;
        e.kind = kPlainButton;
        e.text = ButtonText(c);
        ReadButtonFont(c, e);
        // The order matters: the record comes first, then the procedure that refers to it by
        // number, and the owner-draw style last. The first WM_DRAWITEM then finds everything in
        // place.
        const int l = AddToControlList(r->pushButtons, std::move(e));
        const WNDPROC old = SubclassControl(c, ButtonProc, n, l);
        // List numbers start at 1, with 0 for not found, so number 1 is element 0.
        r->pushButtons[static_cast<size_t>(l) - 1].previousProc = old;
        // BS_OWNERDRAW is 0xB, so the accepted types 0, 1 and 8 all become 0xB. Whether a button
        // was the default one can no longer be read from its style afterwards.
        SetWindowLongPtrW(c, GWL_STYLE, style | BS_OWNERDRAW);
    });
}

// ---------------------------------------------------------------- WM_DRAWITEM

static void PaintPlainFace(HWND button, HDC dc, unsigned state, const RECT& item, bool releaseDc);
static void PaintImageFace(HWND button, HDC dc, unsigned state, const RECT& item, bool releaseDc);
static void PaintStateFace(HWND button, HDC dc, unsigned state, const RECT& item, bool releaseDc);

void DrawPushButton(int n, const DRAWITEMSTRUCT& item) {
    if (item.CtlType != ODT_BUTTON || !item.hwndItem) return;
    // The number counts within one window's list, so n must be the window under which the button
    // was registered. PanelMessage passes the number of the panel's own window.
    const int l = ControlListNumber(item.hwndItem);
    if (l < 1) return;
    SkinnedWindow* r = Record(n);
    if (!r) return;
    const PushButtonSkin* e = ControlEntry(r->pushButtons, l);
    if (!e) return;
    // The item's device context belongs to whoever sent the message (the button's own paint or
    // a DC it got and releases itself): the face is drawn on it but not released here.
    switch (e->kind) {
        case kImageButton:
            PaintImageFace(item.hwndItem, item.hDC, item.itemState, item.rcItem, false);
            break;
        case kPlainButton:
            PaintPlainFace(item.hwndItem, item.hDC, item.itemState, item.rcItem, false);
            break;
        case kStateButton:
            PaintStateFace(item.hwndItem, item.hDC, item.itemState, item.rcItem, false);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- faces

void PaintPlainButton(HWND button, HDC dc, unsigned state, const RECT& item) {
    // The last argument hands dc over: it is released once the face is on it, and the caller must
    // not use it again.
    PaintPlainFace(button, dc, state, item, true);
}

static void DrawPlainFace(GdipGraphics& g, HWND button, const PushButtonSkin& e, unsigned state, const RECT& item);

static void PaintPlainFace(HWND button, HDC dc, unsigned state, const RECT& item, bool releaseDc) {
    Face face(button, dc, item, releaseDc);
    const PushButtonSkin* e = ButtonRecordOf(button);
    if (!e) return;
    DrawPlainFace(face.g, button, *e, state, item);
}

void PaintPlainButtonOver(HWND button, HDC dc, unsigned state, const RECT& item, COLORREF background) {
    const int w = item.right - item.left, h = item.bottom - item.top;
    // An empty rectangle would give no usable bitmap. Unlike PaintPlainButton, this function
    // leaves dc with the caller on every path.
    if (!button || !dc || w <= 0 || h <= 0) return;
    MemorySurface surface = MemorySurface::Dib(dc, w, h);
    if (!surface) return;
    // The face is drawn at the origin of the surface, and only the final copy moves it to the
    // item's place.
    const RECT all{0, 0, w, h};
    FillWithColour(surface.Dc(), all, background);
    // The face's text and font as the installer would record them, read afresh: the caption of
    // such a button may change at any time and there is no record to keep it.
    PushButtonSkin e;
    e.window = button;
    e.kind = kPlainButton;
    e.text = ButtonText(button);
    ReadButtonFont(button, e);
    {
        GdipGraphics g;
        if (!g.CreateFromHDC(surface.Dc())) return;
        DrawPlainFace(g, button, e, state, all);
        // Ends the drawing before the surface is copied, so that nothing held back by GDI+ is
        // missing from the result.
        g.DeleteGraphics();
    }
    BitBlt(dc, item.left, item.top, w, h, surface.Dc(), 0, 0, SRCCOPY);
}

static void DrawPlainFace(GdipGraphics& g, HWND button, const PushButtonSkin& face, unsigned state, const RECT& item) {
    const PushButtonSkin* e = &face;
    const float x0 = static_cast<float>(item.left), y0 = static_cast<float>(item.top);
    const int wi = item.right - item.left, hi = item.bottom - item.top;
    const float W = static_cast<float>(wi), H = static_cast<float>(hi);

    // One less than the size, since the outline is drawn on the path: a button of 80 x 24 gets a
    // path from 0 to 79 and 0 to 23, and the right and bottom lines stay inside.
    RoundedPath body(x0, y0, W - 1, H - 1, 5);
    FillSolid(g, body, White(120));
    if (state & kStateDisabled) {
        GdipSolidBrush grey;
        grey.CreateSolidFill(ToArgb(0xC0C0C0, 255));
        g.FillRectangle(grey, x0, y0, W, H);
        GdipLinearGradientBrush shade;
        // The two end colours only serve to create the brush; the preset blend on the next line
        // replaces them. Its darkest point lies at 0.6, which is 12 units down in a face of height
        // 20.
        shade.CreateLineBrush({x0, y0}, {x0, y0 + H}, White(50), White(50));
        shade.SetLinePresetBlend({White(50), Black(10), White(50)}, {0.f, 0.6f, 1.f});
        g.FillPath(shade, body);
        StrokePath(g, body, Black(80));
    } else {
        FillGradient(g, body, {x0, y0}, {x0, y0 + H - 1}, White(0), ToArgb(0x808080, 60));
        GdipGraphicsPath gloss;
        gloss.CreatePath();
        TopRoundPath(gloss, x0, y0, W - 1, static_cast<float>(hi / 2), 5);
        FillGradient(g, gloss, {x0, y0}, {x0, y0 + H / 2}, White(50), White(10));
        // Hot comes before focus, so a focused button under the mouse shows the accent outline and
        // not the glow.
        if (state & kStateHot) {
            FillGradient(g, body, {x0, y0}, {x0, y0 + H - 1}, Accent(60), Accent(10));
            StrokePath(g, body, Accent(255));
        } else if (state & kStateFocus) {
            GlowStroke(g, body, 3, 0xDDCA22, 120);
            StrokePath(g, body, Black(70));
        } else {
            StrokePath(g, body, Black(120));
        }
        // Kept out of the chain above so that pressing adds to the hot or focused look and does
        // not replace it.
        if (state & kStateSelected) {
            RoundedPath pressed(x0 + 2, y0 + 2, W - 3, H - 3, 5);
            FillGradient(g, pressed, {2, 2}, {2, H - 2}, Accent(60), White(100));
        }
    }
    GdipStringFormat format;
    format.CreateStringFormat(0, 0);
    format.SetStringFormatAlign(gdip::kStringAlignmentCenter);
    format.SetStringFormatLineAlign(gdip::kStringAlignmentCenter);
    // The rectangle starts at 2 but keeps the full height, so the caption sits two units below the
    // middle: at height 24 it is centred on 14 and not on 12.
    DrawFaceText(g, button, *e, gdip::kUnitWorld, format, {0, 2, W, H});
}

void PaintImageButton(HWND button, HDC dc, unsigned state, const RECT& item) {
    PaintImageFace(button, dc, state, item, true);
}

static void PaintImageFace(HWND button, HDC dc, unsigned state, const RECT& item, bool releaseDc) {
    Face face(button, dc, item, releaseDc);
    const PushButtonSkin* e = ButtonRecordOf(button);
    if (!e) return;
    GdipGraphics& g = face.g;
    const float x0 = static_cast<float>(item.left), y0 = static_cast<float>(item.top);
    const float W = static_cast<float>(item.right - item.left), H = static_cast<float>(item.bottom - item.top);

    // The state only changes what lies beneath. Picture and caption are drawn the same way
    // afterwards, whether the button is disabled or not.
    if (state & kStateDisabled) {
        RoundedPath veil(x0 + 2, y0 + 2, W - 6, H - 6, 5);
        FillGradient(g, veil, {1, 1}, {1, H}, ToArgb(0x808080, 50), White(0));
    } else {
        if (state & kStateHot) {
            RoundedPath shine(x0 + 2, y0 + 1, W - 5, H - 4, 2);
            FillGradient(g, shine, {x0 + 1, y0 + 1}, {x0 + 1, y0 + H - 4}, White(50), White(40));
            GdipLinearGradientBrush lineBrush;
            lineBrush.CreateLineBrush({x0 + 1, y0 + 1}, {W - 1, y0 + 1}, White(10), White(255));
            // Puts the strong white at the middle of the line, at 80 per cent, and lets it fade
            // towards both ends.
            lineBrush.SetLineLinearBlend(0.5f, 0.8f);
            GdipPen linePen;
            linePen.CreatePen2(lineBrush, 2, gdip::kUnitWorld);
            g.DrawLine(linePen, x0 + 1, H - 4, W - 1, H - 4);
        }
        // Hot and focus share these outlines; hot alone has the shine and the bottom line drawn
        // before them.
        if (state & (kStateHot | kStateFocus)) {
            RoundedPath inner(x0 + 2, y0 + 2, W - 5, H - 5, 2);
            FillGradient(g, inner, {2, 3}, {2, H}, White(60), White(50));
            RoundedPath outer(x0, y0, W - 2, H - 2, 5);
            StrokePath(g, outer, Black(60));
            RoundedPath light(x0 + 1, y0 + 1, W - 4, H - 4, 5);
            StrokePath(g, light, White(120));
        }
    }

    GdipStringFormat format;
    format.CreateStringFormat(0, 0);
    format.SetStringFormatAlign(gdip::kStringAlignmentCenter);
    RECT client{};
    GetClientRect(button, &client);
    const float cw = static_cast<float>(client.right), ch = static_cast<float>(client.bottom);
    // Any layout but 0 puts the picture beside the caption; 0 puts it above.
    if (e->layout != 0) {
        if (!e->normalImage.empty()) {
            format.SetStringFormatAlign(gdip::kStringAlignmentNear);
            format.SetStringFormatLineAlign(gdip::kStringAlignmentCenter);
            // The square picture takes 80 per cent of the client height. For a button of 100 x 30,
            // s is 24 and the picture lies at (3, 3); the text starts at 29 and is 69 wide, ending
            // two short of the edge.
            const float s = std::floor(0.8f * ch);
            if (!e->text.empty())
                DrawPicture(g, e->normalImage, 3, (H - s) / 2, s, s);
            else
                DrawPicture(g, e->normalImage, (W - s) / 2, (H - s) / 2, s, s);
            DrawFaceText(g, button, *e, gdip::kUnitPixel, format, {s + 5, 2, cw - s - 7, ch});
        } else {
            format.SetStringFormatLineAlign(gdip::kStringAlignmentCenter);
            DrawFaceText(g, button, *e, gdip::kUnitPixel, format, {0, 0, W, H});
        }
    } else {
        // Leaves room for one line of text below the picture. With H 60 and font size 12, s is the
        // floor of 46 * 0.8, so 36; the picture starts at 3 and the caption at 41.
        const float s = std::floor((H - static_cast<float>(e->fontSize) - 2) * 0.8f);
        DrawPicture(g, e->normalImage, (W - s) / 2, 0.05f * H, s, s);
        // A caption too long for the width ends in an ellipsis; only this layout sets that.
        format.SetStringFormatTrimming(gdip::kStringTrimmingEllipsisCharacter);
        DrawFaceText(g, button, *e, gdip::kUnitPixel, format, {0, s + 0.05f * H + 2, W, H - s});
    }
}

void PaintStateButton(HWND button, HDC dc, unsigned state, const RECT& item) {
    PaintStateFace(button, dc, state, item, true);
}

static void PaintStateFace(HWND button, HDC dc, unsigned state, const RECT& item, bool releaseDc) {
    Face face(button, dc, item, releaseDc);
    const PushButtonSkin* e = ButtonRecordOf(button);
    if (!e) return;
    GdipGraphics& g = face.g;
    // Decoded for every state, because its size also determines the ring drawn when a state has no
    // picture of its own.
    GdipBitmap normal;
    Decode(normal, e->normalImage);
    const float w = static_cast<float>(normal.GetImageWidth()), h = static_cast<float>(normal.GetImageHeight());
    auto drawNormal = [&] {
        if (normal.ImageHandle()) g.DrawImageRect(normal, 2, 2, w, h);
    };
    // The drawn look of hot and pressed without their own picture.
    auto ringed = [&](uint32_t top, uint32_t bottom) {
        // The picture lies at (2, 2) inside the ring: at 32 wide it covers 2 to 34 and the ring 0
        // to 35. The fill comes first, so the picture stays on top of it.
        RoundedPath ring(0, 0, w + 3, h + 3, 3);
        StrokePath(g, ring, Accent(250));
        FillGradient(g, ring, {0, 0}, {0, h + 3}, top, bottom);
        drawNormal();
    };

    // The first match decides, in the order disabled, hot, selected; a state with both hot and
    // selected set gets the hot face.
    if (state & kStateDisabled) {
        // The test is for missing bytes only. A picture that is present but cannot be decoded
        // draws nothing and does not fall back to the ring.
        if (!e->disabledImage.empty()) {
            DrawPictureNatural(g, e->disabledImage, 2, 2);
        } else {
            RoundedPath ring(0, 0, w + 2, h + 2, 5);
            StrokePath(g, ring, Black(80));
            FillGradient(g, ring, {0, 0}, {0, h + 2}, White(60), Black(100));
            drawNormal();
        }
    } else if (state & kStateHot) {
        if (!e->hotImage.empty())
            DrawPictureNatural(g, e->hotImage, 2, 2);
        else
            ringed(White(120), Accent(100));
    } else if (state & kStateSelected) {
        if (!e->pressedImage.empty())
            DrawPictureNatural(g, e->pressedImage, 2, 2);
        else
            ringed(Black(60), White(100));
    } else {
        drawNormal();
    }
}

// ---------------------------------------------------------------- picture buttons

namespace {

bool RegisterPictureButton(HWND button, int kind, const Bytes& normal, const Bytes* hot, const Bytes* pressed,
                           const Bytes* disabled, int layout, const std::string& tooltip) {
    const int n = FindOwningWindow(button);
    SkinnedWindow* r = Record(n);
    if (!button || !r) return false;
    // A button that InstallPushButtons has already taken over keeps its record, font and previous
    // procedure; only its kind, pictures, layout and caption change.
    int l = FindInControlList(r->pushButtons, button);
    const bool added = l == 0;
    if (added) {
        PushButtonSkin e;
        e.window = button;
        ReadButtonFont(button, e);
        l = AddToControlList(r->pushButtons, std::move(e));
    }
    PushButtonSkin& e = r->pushButtons[static_cast<size_t>(l) - 1];
    e.kind = kind;
    e.normalImage = normal;
    // A null pointer leaves the earlier picture in place, while a pointer to empty bytes clears
    // it. SkinImageButton passes null and SkinStateButton always passes pointers.
    if (hot) e.hotImage = *hot;
    if (pressed) e.pressedImage = *pressed;
    if (disabled) e.disabledImage = *disabled;
    e.layout = layout;
    e.text = ButtonText(button);
    if (!tooltip.empty()) {
        // The tooltip window is made once with tool number 1, and later calls only change its
        // text. An empty tooltip leaves an existing one as it is.
        if (!e.toolTips.WindowHandle()) {
            e.toolTips.Create(button);
            RECT c{};
            GetClientRect(button, &c);
            e.toolTips.AddTool({c.left, c.top, c.right, c.bottom}, tooltip, 1);
        } else {
            e.toolTips.SetToolText(1, tooltip);
        }
    }
    SetWindowLongPtrW(button, GWL_STYLE, GetWindowLongPtrW(button, GWL_STYLE) | BS_OWNERDRAW);
    // Only for a new record: a second subclassing would return ButtonProc itself and overwrite the
    // real previous procedure. By now the record is complete, so ButtonProc can use it from its
    // first message.
    if (added) e.previousProc = SubclassControl(button, ButtonProc, n, l);
    return true;
}

}  // namespace

bool WindowSkin::SkinImageButton(HWND button, const Bytes& image, int layout, const std::string& tooltip) {
    // There is just one picture, so PaintImageFace shows hot, focused and disabled by what it
    // draws beneath it.
    return RegisterPictureButton(button, kImageButton, image, nullptr, nullptr, nullptr, layout, tooltip);
}

bool WindowSkin::SkinStateButton(HWND button, const Bytes& normal, const Bytes& hot, const Bytes& pressed,
                                 const Bytes& disabled, const std::string& tooltip) {
    // Layout is 0 because PaintStateFace does not read it; it draws no caption either.
    return RegisterPictureButton(button, kStateButton, normal, &hot, &pressed, &disabled, 0, tooltip);
}

}  // namespace jc
