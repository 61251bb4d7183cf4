// The window skin's record of one skinned window, with its caption buttons and status items.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/Embedded.h"
#include "base/SkinGeometry.h"
#include "skin/CaptionFaceCache.h"
#include "skin/ControlRecords.h"
#include "skin/MemorySurface.h"
#include "skin/ToolTipBox.h"

namespace jc {

class GdipBitmap;

// A routine called with no arguments (standard calling convention); 0 = none.
using HandlerAddress = uintptr_t;

struct CaptionButton {
    int drawWidth = kCaptionButtonWidth, drawHeight = kCaptionButtonHeight;
    std::vector<uint8_t> image;        // PNG drawn in the normal state
    std::vector<uint8_t> secondImage;  // maximise button: drawn while maximised
    int kind = kKindCustom;
    std::string tooltip;  // GBK
    HandlerAddress handler = 0;
    FloatRect hit;
    // The images decoded once and kept until they change.
    std::shared_ptr<GdipBitmap> decoded, decodedSecond;
    // The built-in pictures the images come from, picked again for a new DPI; null for images
    // given by the skin or the caller.
    const embedded::Blob* builtIn = nullptr;
    const embedded::Blob* builtInSecond = nullptr;
};

// Sets the button's images from its built-in pictures, the ones for the DPI.
void PickBuiltInImages(CaptionButton& b, int dpi);

struct StatusItem {
    int width = -1;  // -1: up to the right end of the strip
    std::string text;
    std::vector<uint8_t> image;
    uint32_t textColour = 0;
};

struct SkinnedWindow {
    HWND window = nullptr;
    int captionHeight = 25;  // pixels, as every place of the record: design units scaled by dpi
    int dpi = 96;
    int helpButton = 0, menuButton = 0;
    int hasMinimizeBox = 0, hasMaximizeBox = 0, hasCloseButton = 1;
    int showTitle = 1, captionGloss = 0;
    WNDPROC previousProc = nullptr;
    std::vector<uint8_t> ownImage;
    int ownImageMode = 0;
    uint32_t ownColour = 0;
    std::shared_ptr<GdipBitmap> decodedOwnImage;
    // The background picture (shared or own) at this window's DPI, made once per picture and
    // DPI with a high-quality filter; none at 96 DPI, where the picture is drawn as it is.
    std::shared_ptr<GdipBitmap> scaledSource, scaledPicture;
    int scaledDpi = 0;

    std::vector<CaptionButton> captionButtons;
    int buttonsLeft = 0, buttonsTop = 0, buttonsWidth = 0, buttonsHeight = kCaptionButtonsHeight;

    int maximised = 0, minimised = 0;
    int minTrackWidth = 200, minTrackHeight = 150;
    int maxTrackWidth = 0, maxTrackHeight = 0;
    int resizable = 1, interactive = 1;

    uint32_t titleColour = 0xFFFFFF, titleHaloColour = 0x808080;
    std::string titleFontName = "宋体";
    int titleFontSize = 12, titleBold = 1;
    // Hot tracking of the skinned child controls: the list number of the control under the
    // pointer, the one that last drew its hot look (0 after a leave or a release), that one's
    // kind, and for edit boxes their parent.
    int hotChild = 0;
    int previousHotChild = 0;
    int hotKind = 0;
    HWND hotEditParent = nullptr;
    HandlerAddress helpHandler = 0, menuHandler = 0;
    ToolTipBox toolTips;

    int statusHeight = 0;
    IntRect statusStrip;
    std::vector<StatusItem> statusItems;
    std::vector<IntRect> statusItemRects;
    int statusTextInverse = 0, statusTextHalo = 0;
    uint32_t statusTextColour = 0, statusHaloColour = 0xFFFFFF;
    std::string statusFontName = "宋体";
    int statusFontSize = 12;

    // Child controls skinned by the control installers, one list per kind.
    std::vector<PushButtonSkin> pushButtons = NewControlList<PushButtonSkin>();
    std::vector<EditBoxSkin> editBoxes = NewControlList<EditBoxSkin>();
    std::vector<ListControlSkin> listControls = NewControlList<ListControlSkin>();
    std::vector<TrackBarSkin> trackBars = NewControlList<TrackBarSkin>();
    std::vector<ProgressSkin> progressBars = NewControlList<ProgressSkin>();
    std::vector<ComboSkin> comboEdits = NewControlList<ComboSkin>();
    std::vector<UpDownSkin> upDowns = NewControlList<UpDownSkin>();
    std::vector<HeaderSkin> headers = NewControlList<HeaderSkin>();
    std::vector<ColourPanelSkin> colourPanels = NewControlList<ColourPanelSkin>();
    std::vector<PanelSkin> panels = NewControlList<PanelSkin>();

    int needsRender = 0;
    // The back buffer: a top-down 32-bit DIB section of the client area. Its DC is made once and
    // keeps what it held first ("Ck_Ycjdx"); a new size puts a new bitmap in ("Ck_wtjbdx").
    MemorySurface backBuffer;
    // The composed background (base colour, picture, gloss) at the size and background it was
    // made for: a render copies it instead of decoding, filling and scaling again.
    MemorySurface layer;
    unsigned layerGeneration = 0;
    // The client size the window's rounded region was made for (0 x 0: none yet).
    int shapedWidth = 0, shapedHeight = 0;
    // Rendered while hidden, nothing changed since: its showing copies the frame out as it is.
    bool renderedAhead = false;
    unsigned ownGeneration = 1;
    // The caption bar and the status strip as the last render left them, before their buttons,
    // title and items were drawn.
    MemorySurface captionStrip;
    // The caption buttons' faces drawn over that strip, dropped with it and on a new layout.
    CaptionFaceCache captionFaces;
    MemorySurface statusSurface;
    std::vector<DockedChild> dockedChildren;
    int pointerInside = 0;
    HoverFade fade;  // fade-in, fade-out and the record's hot caption button (fade.hot)
    int animating = 0;
};

// Releases the record's back buffer, caption strip and status strip surface (GDI only).
void ReleaseRecordSurfaces(SkinnedWindow& r);

}  // namespace jc
