// The button procedure shared by every skinned button (push buttons, picture buttons, check
// boxes and radio buttons), the installer of check boxes and radio buttons, and their faces.
#include "assets/Embedded.h"
#include "base/DpiScale.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipFont.h"
#include "skin/BuiltInPicture.h"
#include "skin/ButtonSkinParts.h"
#include "skin/ControlSkins.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"
#include "win/Dpi.h"
#include "win/Gbk.h"
#include "win/GdiScopes.h"

namespace jc {

using namespace buttonface;

int CheckOrRadioKind(LONG_PTR style) {
    // BS_OWNERDRAW is 0xB, several bits together, so the masked value is compared with the whole
    // constant. A test for non-zero would also catch BS_AUTOCHECKBOX (3) and BS_AUTORADIOBUTTON
    // (9).
    if ((style & BS_OWNERDRAW) == BS_OWNERDRAW) return 0;  // owner-drawn already
    // Type values 2 and 3 (BS_CHECKBOX, BS_AUTOCHECKBOX) pass. The test on 0x4 keeps out 6 and 7,
    // the automatic three-state box and the group box, which share bit 0x2.
    if ((style & 0x2) && !(style & 0x4)) return kCheckBox;
    // Of the standard button types only BS_AUTORADIOBUTTON (9 = 8 + 1) passes; 4, BS_RADIOBUTTON,
    // gives 0.
    if ((style & 0x1) && (style & 0x8) && !(style & 0x2) && !(style & 0x4)) return kRadioButton;
    return 0;
}

// ---------------------------------------------------------------- installer

void InstallCheckAndRadioButtons(int n, HWND parent) {
    if (!Skin().skinChildControls) return;
    ForEachChildOfClass(parent, L"BUTTON", [&](HWND c) {
        SkinnedWindow* r = Record(n);
        if (!r) return;
        const int kind = CheckOrRadioKind(GetWindowLongPtrW(c, GWL_STYLE));
        if (!kind) return;
        // Subclassing a listed button again would make ButtonProc its own previous procedure.
        if (FindInControlList(r->pushButtons, c)) return;
        PushButtonSkin e;
        e.window = c;
        e.kind = kind;
        e.text = ButtonText(c);
        // The indeterminate state counts as unchecked here. This is the state at installation; the
        // faces below ask the control again through IsChecked.
        e.checked = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        e.ownerWindow = parent;
        ReadButtonFont(c, e);
        // The entry is listed before the control is subclassed, because ButtonMessage finds its
        // record by this list number. The number counts from 1, hence the - 1 when the list is
        // indexed.
        const int l = AddToControlList(r->pushButtons, std::move(e));
        const WNDPROC old = SubclassControl(c, ButtonProc, n, l);
        // The previous procedure is known only once SubclassControl returns, and e has been moved
        // from by then, so it is written into the listed entry.
        r->pushButtons[static_cast<size_t>(l) - 1].previousProc = old;
    });
}

// ---------------------------------------------------------------- procedure

static LRESULT ButtonMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// An exception leaving a noexcept function ends the process, so the real work sits in
// ButtonMessage and runs through GuardedMessage.
LRESULT CALLBACK ButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    return GuardedMessage(ButtonMessage, CallOldProc, w, msg, wp, lp);
}

// A case that breaks hands the message on to the control's previous procedure at the end; a case
// that returns has answered it, and the previous procedure sees it only if the case called it.
static LRESULT ButtonMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    SkinnedWindow* r = Record(ControlRecordNumber(w));
    const int l = ControlListNumber(w);
    PushButtonSkin* e = r ? ControlEntry(r->pushButtons, l) : nullptr;
    // Without a window record or list entry there is nothing to skin, and the message passes
    // through untouched.
    if (!e) return CallOldProc(w, msg, wp, lp);
    const int kind = e->kind;

    switch (msg) {
        case WM_MOUSEMOVE:
            // Mouse moves arrive in a stream; the hot face is painted only when HotTrackEnter
            // returns true, and HotTrackPainted is told after the painting.
            if (HotTrackEnter(*r, w, l, kHotButton)) {
                PaintButton(w, 0, true);
                HotTrackPainted(*r, l, kHotButton);
            }
            break;
        case WM_MOUSELEAVE:
            r->previousHotChild = 0;
            // Leaving drops the hot look but keeps the focus look, from the flag that WM_SETFOCUS
            // and WM_KILLFOCUS maintain.
            PaintButton(w, e->focused ? static_cast<unsigned>(kStateFocus) : 0u, false);
            break;
        case WM_KEYDOWN:
            // Space works the control as a click does and falls through to the same code; other
            // keys go straight to the previous procedure.
            if (wp != VK_SPACE) break;
            [[fallthrough]];
        case WM_LBUTTONDOWN:
        case BM_SETCHECK:
            // The control changes its state first, so the face shows the new one.
            if (kind == kRadioButton) {
                CallOldProc(w, msg, wp, lp);
                // PaintRadioButton tests the state for disabled and hot only. Whether the dot
                // appears follows from BM_GETCHECK, which is why the previous procedure has to run
                // before this call.
                PaintRadioButton(w, kStateSelected);
                return DefWindowProcW(w, msg, wp, lp);
            }
            if (kind == kCheckBox) {
                CallOldProc(w, msg, wp, lp);
                PaintCheckBox(w, 0);
                return DefWindowProcW(w, msg, wp, lp);
            }
            break;
        case WM_LBUTTONUP:
            r->previousHotChild = 0;
            break;
        case WM_LBUTTONDBLCLK:
            // The second press of a double click ends here: the previous procedure doesn't see it
            // and nothing is repainted.
            return 0;
        case WM_PAINT:
            if (kind == kRadioButton || kind == kCheckBox) {
                {
                    // The face isn't drawn through this object: ClientFace copies it out on a
                    // device context of its own. The inner block ends the object's life before
                    // DefWindowProcW receives the same WM_PAINT.
                    const PaintDc paint(w);
                    if (kind == kRadioButton)
                        PaintRadioButton(w, 0);
                    else
                        PaintCheckBox(w, 0);
                }
                return DefWindowProcW(w, msg, wp, lp);
            }
            break;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wp);
            // Nothing is filled here and the previous procedure isn't called; only the text mode
            // and colour of the device context are set.
            SetBkMode(dc, TRANSPARENT);
            return static_cast<LRESULT>(SetTextColor(dc, ControlTextColour(w)));
        }
        case WM_NCPAINT:
            // Buttons have no frame of their own to draw.
            return 1;
        case WM_SETFOCUS:
            e->focused = 1;
            break;
        case WM_KILLFOCUS:
            e->focused = 0;
            break;
        case WM_SETTEXT:
            // The record keeps its own GBK copy of the text for the faces, so it must follow each
            // change; a null pointer empties it. The message then goes on, so that the window's
            // own text changes too.
            e->text = lp ? Gbk(reinterpret_cast<const wchar_t*>(lp)) : std::string();
            break;
        case WM_MOVE:
            // The face is built on the skin pixels behind the button, and those differ at the new
            // place, so the whole client area is painted again.
            InvalidateRect(w, nullptr, TRUE);
            break;
        default:
            break;
    }
    return CallOldProc(w, msg, wp, lp);
}

// ---------------------------------------------------------------- faces

void PaintButton(HWND button, unsigned state, bool hot) {
    const PushButtonSkin* e = ButtonRecordOf(button);
    if (!e) return;
    if (hot) state |= kStateHot;
    switch (e->kind) {
        case kPlainButton:
        case kImageButton:
        case kStateButton: {
            RECT client{};
            GetClientRect(button, &client);
            // Only these three kinds take a device context from here; check boxes and radio
            // buttons reach the screen through ClientFace.
            HDC dc = GetDC(button);  // released by the painter
            if (e->kind == kPlainButton)
                PaintPlainButton(button, dc, state, client);
            else if (e->kind == kImageButton)
                PaintImageButton(button, dc, state, client);
            else
                PaintStateButton(button, dc, state, client);
            break;
        }
        case kRadioButton:
            PaintRadioButton(button, state);
            break;
        case kCheckBox:
            PaintCheckBox(button, state);
            break;
        default:
            break;
    }
}

namespace {

// Check boxes and radio buttons: the face over the client area, built on the skin pixels
// behind it and copied onto the button's own device context.
class ClientFace {
public:
    explicit ClientFace(HWND button) : button_(button) {
        GetClientRect(button, &client_);
        // The surface can be null. Then g is never attached to a device context, and the
        // destructor skips the copy.
        surface_ = ChildBackground(button, client_);
        if (surface_) g.CreateFromHDC(surface_);
    }
    // The face reaches the screen here, when the painter's ClientFace goes out of scope. The order
    // matters: the graphics is deleted first, so that GDI+ has let go of the surface before BitBlt
    // reads it, and the surface is released last.
    ~ClientFace() {
        g.DeleteGraphics();
        if (surface_) {
            if (const WindowDc own(button_); own)
                BitBlt(own.Dc(), 0, 0, client_.right, client_.bottom, surface_, 0, 0, SRCCOPY);
        }
        ReleaseChildBackground(surface_);
    }
    ClientFace(const ClientFace&) = delete;
    ClientFace& operator=(const ClientFace&) = delete;
    float W() const { return static_cast<float>(client_.right); }
    float H() const { return static_cast<float>(client_.bottom); }
    // Whole pixels, for centring pictures without landing on half a pixel.
    int h() const { return client_.bottom; }
    GdipGraphics g;

private:
    HWND button_;
    RECT client_{};
    HDC surface_ = nullptr;
};

std::vector<uint8_t> BlobBytes(const embedded::Blob& b) { return {b.data, b.data + b.size}; }

// The grey disabled look of check boxes and radio buttons.
void PaintDisabledLook(ClientFace& f) {
    GdipSolidBrush grey;
    grey.CreateSolidFill(ToArgb(0xC0C0C0, 255));
    f.g.FillRectangle(grey, 0, 0, f.W(), f.H());
    // One pixel less each way keeps the outline inside the client area: at a width of 100 the body
    // ends at 99.
    RoundedPath body(0, 0, f.W() - 1, f.H() - 1, 5);
    GdipLinearGradientBrush shade;
    shade.CreateLineBrush({0, 0}, {0, f.H()}, White(50), White(50));
    // The preset blend takes the place of the two colours given above. In a client 20 pixels high
    // the dark band is strongest at y = 12 and fades to white at both edges.
    shade.SetLinePresetBlend({White(50), Black(10), White(50)}, {0.f, 0.6f, 1.f});
    f.g.FillPath(shade, body);
    StrokePath(f.g, body, Black(80));
}

void PaintLabel(ClientFace& f, HWND button, const PushButtonSkin& e, float left, float width) {
    GdipStringFormat format;
    format.CreateStringFormat(0, 0);
    format.SetStringFormatAlign(gdip::kStringAlignmentNear);
    format.SetStringFormatLineAlign(gdip::kStringAlignmentCenter);
    // The text is centred in a rectangle that starts 2 pixels down and keeps the full height: in a
    // client 20 pixels high it spans 2 to 22, so the text centres on 12.
    DrawFaceText(f.g, button, e, gdip::kUnitPixel, format, {left, 2, width, f.H()});
}

// Asks the control, not the record's checked field. The message passes through ButtonMessage to
// the previous procedure, which holds the current state.
bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A picture of the check box (13 x 13 design pixels) at the box's size for the DPI, from its
// 2x picture above 96 DPI through the high-quality filter; at 96 DPI as it always was drawn.
void DrawBoxPicture(GdipGraphics& g, const embedded::Blob& picture, int top, int box, int dpi) {
    // Here the picture keeps its natural size and box is not used.
    if (dpi <= kDesignDpi) {
        DrawPictureNatural(g, BlobBytes(picture), 0, static_cast<float>(top));
        return;
    }
    const embedded::Blob& form = PictureForDpi(picture, dpi);
    GdipBitmap bitmap;
    if (!bitmap.LoadFromBytes(form.data, form.size)) return;
    // The graphics is shared with whatever the caller draws next, so its interpolation mode is put
    // back afterwards.
    const int mode = g.GetInterpolationMode();
    g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
    g.DrawImageRectI(bitmap, 0, top, box, box);
    g.SetInterpolationMode(mode);
}

}  // namespace

void PaintCheckBox(HWND button, unsigned state) {
    const PushButtonSkin* e = ButtonRecordOf(button);
    if (!e) return;
    // Built after the record check, since destroying it copies to the screen. Everything below
    // must be drawn before the function ends.
    ClientFace f(button);
    const int dpi = DpiOfWindow(button);
    const auto px = [dpi](int design) { return ScaleToDpi(design, dpi); };
    if (state & kStateDisabled) {
        PaintDisabledLook(f);
    } else {
        // The pictures sit on whole pixels so they keep their exact colours.
        const int box = px(13), top = (f.h() - box) / 2;
        // Frame and mark share one square, the mark on top. At 96 DPI in a client 20 pixels high,
        // box is 13 and top is (20 - 13) / 2 = 3.
        DrawBoxPicture(f.g, embedded::kCheckBoxFrame, top, box, dpi);
        if (IsChecked(button)) DrawBoxPicture(f.g, embedded::kCheckMark, top, box, dpi);
        if (state & kStateHot) {
            GdipGraphicsPath hot;
            hot.CreatePath();
            hot.AddPathRectangle(0, static_cast<float>(top), static_cast<float>(box), static_cast<float>(box));
            // At 96 DPI and a height of 20 the gradient runs from (3, 5) to (14, 16), from the
            // accent at the upper left to nothing at the lower right.
            const GdipPointF from{static_cast<float>(px(3)), (f.H() - static_cast<float>(px(12))) / 2 + px(1)};
            FillGradient(f.g, hot, from, {from.x + px(11), from.y + px(11)}, Accent(100), Black(0));
            GlowStroke(f.g, hot, px(2), 0xDDCA22, 30);
        }
    }
    // At 96 DPI and a width of 100 the label runs from 17 to 98, clear of the 13-pixel box and 2
    // pixels short of the edge.
    PaintLabel(f, button, *e, static_cast<float>(px(17)), f.W() - px(19));
}

void PaintRadioButton(HWND button, unsigned state) {
    const PushButtonSkin* e = ButtonRecordOf(button);
    if (!e) return;
    ClientFace f(button);
    const int dpi = DpiOfWindow(button);
    // Each design length rounds to whole pixels as the check box's do, so the ring, its well and
    // the dot keep their relative places at every scale; at 96 DPI they are the design lengths.
    const auto px = [dpi](int design) { return static_cast<float>(ScaleToDpi(design, dpi)); };
    if (state & kStateDisabled) {
        PaintDisabledLook(f);
    } else {
        GdipGraphics& g = f.g;
        const float H = f.H();
        g.SetSmoothingMode(gdip::kSmoothingModeAntiAlias);
        GdipGraphicsPath ring;
        ring.CreatePath();
        // At 96 DPI and a height of 20 the ring spans 2 to 14 across and 4 to 16 down, so its
        // centre is (8, 10).
        ring.AddPathEllipse(px(2), (H - px(12)) / 2, px(12), px(12));
        StrokePath(g, ring, Black(200), px(1));
        GdipGraphicsPath well;
        well.CreatePath();
        well.AddPathEllipse(px(3), (H - px(11)) / 2 + px(1), px(9), px(9));
        // The well is laid in layers: white outline, white fill, then the shade and, when hot, the
        // accent. The later ones are translucent and need the white beneath them.
        StrokePath(g, well, White(255), px(1));
        FillSolid(g, well, White(255));
        const GdipPointF from{px(3), (H - px(12)) / 2 + px(1)};
        FillGradient(g, well, from, {from.x + px(7), from.y + px(10)}, Black(100), Black(0));
        if (state & kStateHot) {
            FillGradient(g, well, from, {from.x + px(8), from.y + px(11)}, Accent(100), Black(0));
            GlowStroke(g, well, ScaleToDpi(2, dpi), 0xDDCA22, 30);
        }
        if (IsChecked(button)) {
            GdipGraphicsPath dot;
            dot.CreatePath();
            // With the same numbers the dot spans 5 to 11 across and 7 to 13 down, centred on (8,
            // 10) like the ring. Changing one offset alone would push it off centre.
            dot.AddPathEllipse(px(5), (H - px(12)) / 2 + px(3), px(6), px(6));
            StrokePath(g, dot, Black(200), px(1));
            GdipPathGradientBrush centre;
            centre.CreatePathGradientFromPath(dot);
            centre.SetPathGradientCenterColor(White(100));
            // A single surround colour serves the whole outline of the dot.
            int count = 1;
            centre.SetPathGradientSurroundColorsWithCount({ToArgb(0x808000, 255)}, count);
            g.FillPath(centre, dot);
        }
    }
    // The label runs to the client's right edge, a length in pixels already.
    PaintLabel(f, button, *e, px(18), f.W());
}

}  // namespace jc
