// A bar of captioned image buttons drawn over a subclassed host window: a row (or a column) of
// buttons with tooltips, a hover highlight that fades in and out, a pressed look, toggle
// buttons, a tab mode with page windows, split drop-down areas and separator lines.
//
// Threads: the bar's state belongs to the thread that owns the host window. A public operation
// called on any other thread (the program fills its bars from a worker) is carried out on the
// host's thread (win/WindowThread.h) and waited for. So a paint, a hit test or a fade step, which
// all run on the host's thread, never meet a list half changed, and the tooltip window is made by
// the host's thread and lives as long as it does. Only the public operations cross threads: the
// window procedure and the bodies ("...Here") call one another directly.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/Embedded.h"
#include "base/SkinGeometry.h"
#include "skin/MemorySurface.h"
#include "skin/ToolTipBox.h"
#include "win/MethodThunk.h"

namespace jc {

class GdipGraphics;
class GdipImage;

// One button; texts are GBK.
struct ImageButton {
    std::vector<uint8_t> image;  // encoded PNG or icon file, a private copy
    std::string caption;         // "" = none
    int style = 0;               // 0 icon above caption, 1 icon left of it
    std::string tooltip;         // "" = none
    int hasDropDown = 0;
    int toggle = 0;
    int selected = 0;
    int dropDownX = 0;      // offset of the drop-down area from the button's left edge
    int dropDownWidth = 0;  // 0 without a drop-down area
    HWND pageWindow = nullptr;
    // The picture decoded once (BarDrawing::kKeepDecoded), kept until the button goes.
    std::shared_ptr<GdipImage> decoded;
    // Icon, caption and arrow over transparency (BarDrawing::kComposedLayers), and what they
    // were drawn for.
    MemorySurface content;
    struct ContentKey {
        unsigned look = 0;
        uint32_t skinBackground = 0;
        int width = 0, height = 0;
        bool operator==(const ContentKey& o) const {
            return look == o.look && skinBackground == o.skinBackground && width == o.width &&
                   height == o.height;
        }
    } contentKey;
};

// x, y, width, height in host client coordinates.
struct ButtonRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// How a button is drawn; every way gives the same pixels (within rounding for the layers).
enum class BarDrawing {
    // Each draw decodes the picture and draws everything with GDI+.
    kDecodeEveryDraw,
    // Each draw draws everything with GDI+, from a picture decoded once and kept.
    kKeepDecoded,
    // The icon, caption and arrow of a button are drawn once into a layer of its own, and each
    // look (highlight alpha, pressed, selected, split line) once for all buttons of a size; a
    // draw blends the two layers over the skin. The default: a fade step costs a fraction.
    kComposedLayers,
};

// Attach's optional arguments.
struct BarAttachOptions {
    uint32_t captionColour = 0;     // plain captions in colour mode 0
    uint32_t backgroundColour = 0;  // non-zero: every button area is cleared to it, opaque
    int tabMode = 0;
    int orientation = 0;  // 0 row, 1 column
};

// How DrawButton draws a button.
struct ButtonLook {
    int alpha = 0;           // the hover highlight's, 0..255
    bool showSplit = false;  // the line before a drop-down area
    bool pressed = false;

    static ButtonLook AtRest() { return {}; }
    static ButtonLook Lit(int alpha) {
        ButtonLook look;
        look.alpha = alpha;
        return look;
    }
    static ButtonLook Pressed() {
        ButtonLook look;
        look.pressed = true;
        return look;
    }
    ButtonLook& WithSplit(bool shown = true) {
        showSplit = shown;
        return *this;
    }
};

// AddButton's optional arguments.
struct ButtonOptions {
    int hasDropDown = 0;
    int toggle = 0;
    int selected = 0;
    std::optional<int> width, height;  // default: the bar's default size
    HWND pageWindow = nullptr;         // tab mode only
};

class ImageButtonBar {
  public:
    // Builds the window-procedure callback (4 arguments).
    ImageButtonBar();
    // Gives every host still subclassed its own procedure back.
    virtual ~ImageButtonBar();
    ImageButtonBar(const ImageButtonBar&) = delete;
    ImageButtonBar& operator=(const ImageButtonBar&) = delete;

    // ---- operations
    virtual intptr_t WindowProc(HWND hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);
    // Handlers are routines (standard calling convention) taking one integer: the button index.
    void SetClickHandler(uintptr_t handler);
    void SetDropDownHandler(uintptr_t handler);
    // Marks the bar as needing a repaint and invalidates the whole host without erasing;
    // nothing while unattached.
    void Refresh();
    // Starts with Reset, makes the tooltip window, subclasses the host (once, however often it
    // is attached).
    void Attach(HWND host, int defaultWidth, int defaultHeight, const BarAttachOptions& options = {});
    void AddButton(const std::vector<uint8_t>& image, const std::string& caption, int style,
                   const std::string& tooltip, const ButtonOptions& options = {});
    void AddSeparator(int index);
    // 1 when removed, 0 for an index outside 1..count.
    int RemoveButton(int index);
    // A new caption for button index (from 1), the button drawn again at rest where the bar was
    // drawn (else at the next paint); 0 for an index outside 1..count.
    int SetButtonCaption(int index, const std::string& caption);
    void Relayout();
    // The host went to a screen of another DPI: buttons, gaps and drop-down areas rescale from
    // their design sizes, and the whole bar is drawn again at the next paint.
    void SetDpi(int dpi);
    int Dpi() const { return dpi_; }
    void SetCaptionFont(int outlined, const std::string& fontName = "宋体", int size = 13,
                        uint32_t textColour = 0, uint32_t haloColour = 0xFFFFFF);
    // Draws button index as look says. With into: into the back buffer whose graphics into is
    // (composed layers are blended into the back buffer itself once into is flushed). Without:
    // over what lies under it, restored in the back buffer from the last full repaint, and then
    // copied to the host through dc (the host's own when null).
    void DrawButton(int index, const ButtonLook& look, GdipGraphics* into = nullptr, HDC dc = nullptr);
    void DrawSeparators(GdipGraphics& g);
    // Packed point (low 16 bits x, high 16 bits y, signed): the button index or 0. A button's
    // left and right edges are outside it, its top and bottom edges inside.
    int HitTest(intptr_t point);
    void OnMouseMove(intptr_t point);
    void OnClick(intptr_t point);
    // The button at rest (alpha 0, not pressed), onto the host.
    void RedrawButton(int index, bool showSplit = false);
    // The back buffer over the host's whole client area, through dc (a fresh one of the host's
    // when null).
    void BlitBackBuffer(HDC dc = nullptr);
    int SetSelected(int index, int value);
    int IsSelected(int index);
    // Rebuilds the back buffer and copies it to dc (the host's own when null).
    void RepaintAll(HDC dc = nullptr);
    void PlacePageWindows();
    RECT GetButtonRect(int index);
    void Reset();
    void SetCaptionColourMode(int mode = 1);

    // ---- state, read on the host's thread
    HWND HostWindow() const { return host_; }
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    // The caption of button index (from 1); "" outside 1..count.
    std::string ButtonCaption(int index) const {
        return index >= 1 && index <= ButtonCount() ? buttons_[index - 1].caption : std::string();
    }
    int LitIndex() const { return lit_; }
    int HotIndex() const { return hot_; }
    int ActiveTab() const { return activeTab_; }
    int SelectedIndex() const { return selectedIndex_; }
    int NeedsRepaint() const { return needsRepaint_; }
    int Hovering() const { return hovering_; }
    const std::vector<int>& Separators() const { return separators_; }
    HDC BackBuffer() const { return backBuffer_.Dc(); }
    const MethodThunk& WindowProcThunk() const;
    ToolTipBox& ToolTips() { return toolTips_; }

    // Tests and benchmarks watch every single-button draw onto the host (bar, button, pressed,
    // split shown, highlight alpha) through this; it runs after the pixels reached the host.
    using DrawTrace = void (*)(const ImageButtonBar* bar, int index, bool pressed, bool showSplit, int alpha);
    static void SetDrawing(BarDrawing drawing);
    static void SetDrawTrace(DrawTrace trace);

  private:
    // The callback and the windows it is installed on. It outlives the bar when a window still
    // calls it: a subclasser installed above the bar (the tooltip control, which under Wine
    // stays on its tool windows until they are destroyed) keeps calling the procedure that was
    // there before it, so the callback is left to pass that window's messages on.
    struct Router;
    // What the callback's code calls: the bar's WindowProcEntry while the bar lives.
    static intptr_t __stdcall RouteEntry(Router* router, HWND hwnd, unsigned msg, uintptr_t wp,
                                         intptr_t lp) noexcept;
    // No exception leaves it for the system's code: a message whose handling failed goes on to
    // the host's previous procedure.
    static intptr_t __stdcall WindowProcEntry(ImageButtonBar* self, HWND hwnd, unsigned msg, uintptr_t wp,
                                              intptr_t lp) noexcept;
    intptr_t CallPrevious(HWND hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);

    // Runs call on the host's thread, or here while no host is attached: what every public
    // operation does with its body, and nothing else does.
    template <class F>
    auto OnHostThread(F&& call) -> decltype(call());

    // ---- subclassing: the previous procedure of every window the bar subclassed
    void Subclass(HWND window);
    // Gives window its own procedure back when the bar's is the one installed.
    void Unsubclass(HWND window);

    // ---- the operations' bodies, on the host's thread
    void RefreshHere();
    void AttachHere(HWND host, int defaultWidth, int defaultHeight, const BarAttachOptions& o);
    void AddButtonHere(const std::vector<uint8_t>& image, const std::string& caption, int style,
                       const std::string& tooltip, const ButtonOptions& o);
    int RemoveButtonHere(int index);
    void RelayoutHere();
    void SetDpiHere(int dpi);
    void DrawButtonHere(int index, const ButtonLook& look, GdipGraphics* into = nullptr, HDC dc = nullptr);
    void DrawSeparatorsHere(GdipGraphics& g);
    int HitTestHere(intptr_t point) const;
    void OnMouseMoveHere(intptr_t point);
    void OnClickHere(intptr_t point);
    void RedrawButtonHere(int index, bool showSplit = false);
    void BlitBackBufferHere(HDC dc);
    int SetSelectedHere(int index, int value);
    int IsSelectedHere(int index) const;
    void RepaintAllHere(HDC dc);
    void PlacePageWindowsHere();
    RECT ButtonRectHere(int index) const;
    void ResetHere();
    void Release();  // timer and back buffer
    void DestroyToolTip();

    // ---- drawing helpers
    // What a button's split line and highlight, pressed or selected look depend on.
    struct ChromeKey {
        int width = 0, height = 0, style = 0, dropDownX = 0;
        bool split = false, pressed = false, selected = false;
        int alpha = 0;
        bool operator==(const ChromeKey& o) const {
            return width == o.width && height == o.height && style == o.style && dropDownX == o.dropDownX &&
                   split == o.split && pressed == o.pressed && selected == o.selected && alpha == o.alpha;
        }
    };
    ChromeKey ChromeOf(const ImageButton& b, const ButtonRect& r, bool showSplit, bool pressed,
                       int alpha) const;
    void DrawChrome(GdipGraphics& g, float x, float y, const ChromeKey& k);
    void DrawContent(GdipGraphics& g, ImageButton& b, int x, int y, int w, int h);
    // The layers of BarDrawing::kComposedLayers, made at their first use; null for nothing.
    const MemorySurface* ChromeLayer(const ChromeKey& k);
    const MemorySurface* ContentLayer(ImageButton& b, int w, int h);
    void PositionOf(int n, ButtonRect& r) const;
    void AdoptPageWindow(HWND page, bool show);
    GdipImage* Picture(ImageButton& b, std::shared_ptr<GdipImage>& scratch);
    void DrawIconAndCaption(GdipGraphics& g, ImageButton& b, int x, int y, int w, int h, int d);
    void FadeStep(HWND w);
    void HandOverToFadeOut();
    void Invoke(uintptr_t handler, int index);

    std::atomic<HWND> host_{nullptr};
    std::atomic<DWORD> hostThread_{0};  // the thread that owns the host, set before host_
    int dpi_ = 96;  // the host's, taken at Attach
    int defaultWidth_ = 0, defaultHeight_ = 0;
    int hostWidth_ = 0, hostHeight_ = 0;
    uint32_t captionColour_ = 0;
    int captionColourMode_ = 0;
    uint32_t backgroundColour_ = 0;
    std::vector<ImageButton> buttons_;
    std::vector<int> separators_;
    int hot_ = 0;
    std::vector<ButtonRect> rects_;
    int lit_ = 0;
    uintptr_t clickHandler_ = 0;
    uintptr_t dropDownHandler_ = 0;
    // The host's client origin at attachment: always 0,0, kept with the bar's recorded state.
    int hostLeft_ = 0, hostTop_ = 0;
    int dropDownWidth_ = 0;
    int needsRepaint_ = 0;
    int tabMode_ = 0;
    int selectedIndex_ = 0;
    int activeTab_ = 0;
    // The skin pixels under the host with the bar drawn over them.
    MemorySurface backBuffer_;
    // What the back buffer holds under the buttons (see RepaintAll).
    MemorySurface under_;
    ToolTipBox toolTips_;
    int outlinedCaption_ = 0;
    int captionEffect_ = 0;
    uint32_t captionTextColour_ = 0, captionHaloColour_ = 0;
    std::string fontName_;
    int fontSize_ = 0;
    int orientation_ = 0;
    FadeState fadeIn_, fadeOut_;
    int hovering_ = 0;
    int pressed_ = 0;

    Router* router_ = nullptr;
    // The split button's arrow, decoded at its first use.
    std::shared_ptr<GdipImage> arrow_;
    std::vector<uint8_t> arrowBytes_;            // the split arrow's picture for the DPI
    const embedded::Blob* arrowForm_ = nullptr;  // which one it is
    // Changes whenever the captions' look changes: every content layer is made again.
    unsigned lookStamp_ = 1;
    std::vector<std::pair<ChromeKey, MemorySurface>> chrome_;
};

// Starts decoding pictures that bars will show soon on a worker of their own (the category
// bars' ten, at program start, while the main window is made and the verdict awaited): the
// first draw of a button whose picture has the same bytes takes its decoded picture, waiting for
// the worker if need be, instead of decoding it on the UI thread. GDI+ must be started, and
// stays started until ReleaseDecodedPictures, which drops those not taken.
void DecodeBarPicturesAhead(std::vector<std::vector<uint8_t>> pictures);
// Drops the pictures decoded ahead and not taken, after waiting for their worker.
void DropBarPicturesDecodedAhead();

}  // namespace jc
