// The window skin: custom frame, caption bar and status bar for top-level windows. One object
// serves every skinned window; each has a SkinnedWindow record in the program-wide table,
// named by its number (from 1) or by its window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/DpiScale.h"
#include "skin/BackgroundLayer.h"
#include "skin/SkinnedWindow.h"
#include "win/MethodThunk.h"

namespace jc {

class GdipGraphics;

using Bytes = std::vector<uint8_t>;

struct ApplyOptions {
    int captionHeight = 25;
    int interactive = 1;
    int resizable = 1;
    int helpButton = 0;
    int menuButton = 0;
    int showTitle = 1;
    int captionGloss = 0;
    int statusHeight = 0;
    std::optional<std::vector<StatusItem>> statusItems;
    Bytes ownImage;
    std::optional<int> ownImageMode;  // default: the shared background mode
};

struct BackgroundOptions {
    std::string path;  // GBK file path; "" = none
    Bytes bytes;
    std::optional<uint32_t> backgroundColour;
    std::optional<int32_t> skinColour;  // -1: take the base colour; none: 0xDDCA22
    std::optional<int> mode;            // default 4
};

class WindowSkin {
public:
    // Builds the frame-procedure callback (4 arguments) and the caption-button click
    // callback (2 arguments), and takes the system's button-face colour as the default back colour.
    WindowSkin();
    // Releases the application icon and shuts GDI+ down with the start-up token.
    virtual ~WindowSkin();
    WindowSkin(const WindowSkin&) = delete;
    WindowSkin& operator=(const WindowSkin&) = delete;

    // ---- object, records and options
    virtual intptr_t WindowProc(HWND hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);
    // N = record number, button from 1.
    virtual intptr_t ClickCaptionButton(intptr_t n, intptr_t button);
    void Apply(HWND window, const ApplyOptions& options = {});
    bool AddCaptionButton(HWND window, const Bytes& image, const std::string& tooltip, HandlerAddress handler);
    bool SetTitleStyle(HWND window, std::optional<std::string> fontName = {}, std::optional<int> fontSize = {},
                       std::optional<uint32_t> colour = {}, std::optional<uint32_t> haloColour = {},
                       std::optional<int> bold = {});
    bool SetWindowBackground(HWND window, const Bytes& image, std::optional<int> mode = {});
    void SetBackground(const BackgroundOptions& options = {});
    void SetChildOptions(int skinChildren, std::optional<int> overlayAlpha = {}, std::optional<int> styleOption = {});

    // ---- rendering (record number N)
    void Render(int n, HDC dc, bool present);
    void Present(int n, HDC dc);
    // The window's rounded region for its client size, when that changed (renders do it first).
    void Shape(int n);
    // A hidden window's shape made now, and with render its frame composed too, so that its
    // showing has only to copy the frame out; nothing for a window that is not skinned.
    void RenderAhead(HWND window, bool render);
    void PaintBackground(GdipGraphics& g, int n);
    void PaintBorder(int n, GdipGraphics& g);

    // ---- caption bar and status bar
    void PaintButtonSeparators(int n, int i, GdipGraphics& g);
    void RestoreCaptionArea(int n, const RECT& r);
    void RestoreStatusArea(int n, const RECT& r);
    void PaintCaptionButton(int n, int i, GdipGraphics* g = nullptr, bool pressed = false, int hoverAlpha = 0);
    void PaintButtonGlow(GdipGraphics& g, int n, int i, int alpha);
    void LayoutCaptionButtons(int n);
    int HitTestCaptionButtons(int n, int x, int y);
    int FindMaximizeButton(int n);
    void BeginDragOrResize(int n, LPARAM position, const RECT& client);
    void UpdateResizeCursor(int n, LPARAM position, const RECT& client);
    void SetHelpHandler(HWND window, HandlerAddress routine);
    void SetMenuHandler(HWND window, HandlerAddress routine);
    void PaintTitle(int n, GdipGraphics* g = nullptr, const std::string* text = nullptr);
    void SetStatusBar(int n, int height, const std::vector<StatusItem>* items = nullptr);
    void LayoutStatusBar(int n);
    void PaintStatusItem(int n, GdipGraphics* g = nullptr, int k = 1);
    bool SetStatusItem(HWND window, int k, const std::string& text, std::optional<Bytes> image = {},
                       std::optional<uint32_t> colour = {});
    bool SetStatusTextStyle(HWND window, int inverse = 1, int halo = 0, uint32_t textColour = 0,
                            uint32_t haloColour = 0xFFFFFF, std::optional<std::string> fontName = {},
                            std::optional<int> fontSize = {});
    // ---- child controls (GBK texts)
    // Registers button as a single-picture button (layout 0: picture above the text, other:
    // picture left of it) of the skinned window it lies in; false when it lies in none.
    bool SkinImageButton(HWND button, const Bytes& image, int layout, const std::string& tooltip = "");
    // The same with one picture per state: normal, hot, pressed and disabled (may be empty).
    bool SkinStateButton(HWND button, const Bytes& normal, const Bytes& hot, const Bytes& pressed,
                         const Bytes& disabled, const std::string& tooltip = "");
    // Registers a container child as a panel (style 0: it keeps its own painting) with an
    // optional veil; its children are skinned like the window's own.
    void SkinPanel(HWND panel, int style = 1, uint32_t veilColour = 0, int veilAlpha = 255, int option = 0);
    void SetPanelOpacity(HWND panel, int alpha);
    RECT GetCaptionButtonsRect(HWND window);
    // A child that paints itself in one colour; the skin shows through that colour.
    void SkinColourPanel(HWND window, std::optional<uint32_t> colour = {}, uint32_t veilColour = 0,
                         int veilAlpha = 255);
    void LayoutDockedChildren(int n);
    void SetControlTextColour(HWND control, uint32_t colour);
    uint32_t GetBackgroundColour() const;
    bool SetCaptionButtonImages(HWND window, std::optional<Bytes> minimise = {}, std::optional<Bytes> maximise = {},
                                std::optional<Bytes> restore = {}, std::optional<Bytes> close = {});

    // Tests watch every caption-button draw (record, button, pressed, hover alpha) through this.
    static void SetPaintTrace(void (*trace)(int n, int button, bool pressed, int alpha));
    // Tests see where each render that needed a new background layer got it: the layer made
    // ahead for it (true) or composed in the render (false).
    static void SetLayerTrace(void (*trace)(bool madeAhead));
    // Makes the back buffer's bitmap for a render: 32 bits per pixel, top-down, width x height,
    // its pixels in *bits; null when the system cannot give one. Tests put an allocator in its
    // place that fails as a system short of memory does; null puts CreateDIBSection back.
    using FrameAllocator = HBITMAP (*)(int width, int height, void** bits);
    static void SetFrameAllocator(FrameAllocator allocate);

    // ---- the object's fields
    int FrameBorder() const { return frameBorder_; }
    // The frame's border in a window's pixels: the design border at the window's DPI.
    int FrameBorderOf(const SkinnedWindow& r) const { return ScaleToDpi(frameBorder_, r.dpi); }
    int HotButton() const { return hotButton_; }
    const MethodThunk& WindowProcThunk() const { return windowProcThunk_; }
    const MethodThunk& ClickThunk() const { return clickThunk_; }
    uintptr_t ClickThunkAddress() const { return clickThunkAddress_; }

private:
    // What the callbacks' code calls. No exception leaves them for the system's code: a
    // message whose handling failed goes on to the window's previous procedure.
    static intptr_t __stdcall WindowProcEntry(WindowSkin* self, HWND hwnd, unsigned msg, uintptr_t wp,
                                              intptr_t lp) noexcept;
    static intptr_t __stdcall ClickEntry(WindowSkin* self, intptr_t n, intptr_t button) noexcept;

    intptr_t CallPrevious(SkinnedWindow* r, HWND w, unsigned msg, uintptr_t wp, intptr_t lp);
    // The frame procedure's handlers, one per message (record number n).
    void OnSize(int n, HWND w);
    void OnSetText(int n, const wchar_t* text);
    void OnPaint(int n, HDC dc);
    void OnQueryOpen(int n);
    LRESULT OnEraseBackground(HDC dc);
    void OnShowWindow(int n, bool shown);
    void OnActivateApp(bool active);
    void OnGetMinMaxInfo(int n, MINMAXINFO& info);
    void OnWindowPosChanged(int n, HWND w);
    void OnDrawItem(int n, DRAWITEMSTRUCT item);
    // The window went to a monitor of another DPI: its caption, buttons and status bar rescale.
    void OnDpiChanged(int n, int dpi);
    void OnNotify(const NMHDR& header);
    LRESULT OnNcDestroy(SkinnedWindow* r, HWND w, WPARAM wp, LPARAM lp);
    void OnCommand(HWND control, unsigned notification);
    void OnSysCommand(int n, WPARAM command);
    // The brush for a child's colour message, none when the child keeps its own.
    std::optional<HBRUSH> OnCtlColor(unsigned msg, HDC dc, HWND control);
    void OnMouseMove(int n, HWND w, LPARAM lp);
    void OnLButtonDown(int n, HWND w, LPARAM position);
    void OnLButtonUp(int n);
    void OnLButtonDblClk(int n, int y);
    void OnMouseHover(int n);
    void OnMouseLeave(int n);
    void OnTimer(int n, HWND w);
    void RemoveRecord(HWND w);
    void DrawFades(int n, const std::vector<FadeDraw>& draws);
    // The skinned controls whose parent is the window repaint over its new pixels (after a
    // full render; not before the first layout of the run).
    void RepaintSkinnedChildren(int n);

    MethodThunk windowProcThunk_;
    int frameBorder_ = 3;
    int hotButton_ = 0;
    MethodThunk clickThunk_;
    uintptr_t clickThunkAddress_ = 0;
};

// Record lookups. A window without a record gives 0 / nullptr.
int FindSkinnedWindow(HWND window);
SkinnedWindow* Record(int n);
SkinnedWindow* RecordOf(HWND window);
// The caption buttons' row width from the buttons' draw widths, at the record's DPI.
void UpdateCaptionButtonsWidth(SkinnedWindow& r);
// Releases every GDI+ object the skin keeps decoded (before GDI+ shuts down), after waiting for
// the backgrounds still being made ahead and the bar pictures still being decoded ahead.
void ReleaseDecodedPictures();
// Starts making, on a worker, the background SetBackground makes from options with a picture
// (average colour, faded picture, decoded): the next SetBackground with the same picture and
// mode takes it instead of making it again, waiting for the worker if it has not finished.
// Only for options SetBackground would fade (modes 0 and 1, no colour given); GDI+ must be
// started, and stays started until ReleaseDecodedPictures.
// With layerFor, a second worker, started once the faded picture is ready, also composes the
// background layer of a window of that shape: the first render that needs a layer with exactly
// these inputs and this background copies it (TakeLayerMadeAhead).
void PrepareBackground(const BackgroundOptions& options, const std::optional<LayerShape>& layerFor = {});
// Drops the backgrounds made ahead and not taken, after waiting for their workers.
void DropBackgroundsMadeAhead();
// Waits until every background and layer being made ahead is finished, keeping them for those
// that take them (tests, to find a layer ready when the render comes).
void FinishBackgroundsMadeAhead();
// The layer made ahead for the background SetBackground took last, when it was made for
// exactly these inputs and from picture (the shared background's faded picture as that
// SetBackground took it). A worker still at it is waited for up to waitMs; one that has not
// begun is not waited for. Nothing when there is no layer for these inputs or it is not ready.
// A layer serves one render: it is dropped once a render with its inputs has asked for it
// (taken or not), when the background changes, and at ReleaseDecodedPictures.
std::optional<LayerBitmap> TakeLayerMadeAhead(const LayerInputs& inputs, const GdipBitmap* picture, int waitMs);
// How long a render waits for a worker already at the render's layer: about what composing the
// layer itself would cost the render under Wine, from which the worker is never further away.
// That is a composition (about 30 ms) when the render has the picture at its DPI, and the
// picture's scaling on top (some 0.7 s at 144 DPI) when it would scale it first: a render that
// did that beside the worker only made both slower.
constexpr int kLayerAheadWaitMs = 40;
constexpr int kLayerAheadScalingWaitMs = 2000;

// A window's caption height in pixels at dpi, as Apply sets it from the options.
int CaptionHeightAt(const ApplyOptions& options, int dpi);

// The main window's skin options: caption 110, not resizable, title, gloss, a 25-pixel status
// bar with one empty item.
ApplyOptions MainWindowSkinOptions();
// The main window's skin: Apply with its options, then SetBackground with the built-in picture,
// skin colour 0x51AE51 and mode 0.
void SkinMainWindow(WindowSkin& skin, HWND window);
// The shape of the main window's background layer for a client area of width x height at dpi.
LayerShape MainWindowLayerShape(int width, int height, int dpi);
// The built-in background SkinMainWindow gives: the embedded picture, skin colour 0x51AE51, mode 0.
BackgroundOptions BuiltInBackground();

}  // namespace jc
