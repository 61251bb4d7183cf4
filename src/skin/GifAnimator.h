// A decorated picture panel over a host window that can play an animated image on its own thread.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gdip/GdipGraphics.h"
#include "gdip/GdipImage.h"
#include "skin/MemorySurface.h"
#include "win/OwnedHandle.h"
#include "win/MethodThunk.h"

namespace jc {

class GdipGraphicsPath;

// Attach's optional arguments and their defaults.
struct GifAttachOptions {
    int shape = 1, shadowSide = 5, border = 0;
    uint32_t ruleColour = 0;
    std::vector<uint8_t> picture;
    int pictureMode = 0;
};

class GifAnimator {
public:
    struct ImageItem {
        std::vector<uint8_t> bytes;
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct TextItem {
        std::string text;
        std::string fontName = "宋体";
        int fontSize = 12, fontStyle = 0;
        uint32_t textColour = 0;
        int glow = 0, outline = 0;
        uint32_t effectColour = 0xFFFFFF;
        int hAlign = 0, vAlign = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    using AttachOptions = GifAttachOptions;

    // Starts out needing a repaint; builds the window-procedure callback (4 arguments) and the
    // animation-thread callback (no arguments) and keeps both code addresses.
    GifAnimator();
    virtual ~GifAnimator();
    GifAnimator(const GifAnimator&) = delete;
    GifAnimator& operator=(const GifAnimator&) = delete;

    virtual intptr_t WindowProc(HWND hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);
    // The animation thread's body: plays the frames until the animation is stopped.
    virtual uint32_t PlayFrames();

    void Attach(HWND host, const AttachOptions& options = {});
    void SetGradient(std::optional<int> mode, std::optional<uint32_t> colour1 = {},
                     std::optional<uint32_t> colour2 = {}, std::optional<int> alpha1 = {},
                     std::optional<int> alpha2 = {});
    void SetShadow(int side, int size, uint32_t colour, int alpha);
    void SetBorder(uint32_t colour, std::optional<int> alpha = {});
    void SetPicture(const std::vector<uint8_t>& bytes, int mode = 0);
    void SetHoverHandler(uintptr_t handler) { hoverHandler_ = handler; }
    void SetLeaveHandler(uintptr_t handler) { leaveHandler_ = handler; }
    void Refresh();
    void ClearContent();
    HWND HostWindow() const { return host_; }

    // Painting: the whole panel into a new back buffer and onto dc; the back buffer onto dc;
    // the panel without its items again in one rectangle (x, y, w, h) of the back buffer; the
    // back buffer's pixels of a rectangle onto dc.
    void RepaintAll(HDC dc);
    void BlitBackBuffer(HDC dc);
    void RepaintRect(int x, int y, int width, int height);
    void RestoreRect(HDC dc, int x, int y, int width, int height);
    void DrawShadow(GdipGraphics& g, int side);
    void DrawGradient(GdipGraphics& g, const GdipGraphicsPath& shape);

    // Animation on a thread of its own; StartAnimation while playing does nothing.
    bool StartAnimation(const std::vector<uint8_t>& bytes, int x, int y, std::optional<int> width = {},
                        std::optional<int> height = {});
    void MoveAnimation(std::optional<int> x, std::optional<int> y, std::optional<int> width = {},
                       std::optional<int> height = {});
    void StopAnimation();
    bool Playing() const { return animationDc_.load() != nullptr; }
    // Frames drawn by the animation thread since the object was made.
    long FramesDrawn() const { return framesDrawn_; }

    // Items from 1. Add returns the index, or 0 when nothing was added.
    int AddImageItem(const std::vector<uint8_t>& bytes, int x, int y, std::optional<int> width = {},
                     std::optional<int> height = {}, bool drawNow = false);
    bool UpdateImageItem(int index, const ImageItem& item, bool redraw = true);
    bool RedrawImageItem(int index);
    void DrawImageItem(int index, GdipGraphics* g, bool intoExisting);
    int ImageItemCount() const { return static_cast<int>(imageItems_.size()); }
    int AddTextItem(const TextItem& item, std::optional<int> width = {}, std::optional<int> height = {},
                    bool drawNow = false);
    bool UpdateTextItem(int index, const TextItem& item, bool redraw = true);
    bool RedrawTextItem(int index);
    void DrawTextItem(int index, GdipGraphics* g, bool intoExisting);
    int TextItemCount() const { return static_cast<int>(textItems_.size()); }
    std::string GetItemText(int index = 1) const;

    int NeedsRepaint() const { return needsRepaint_; }
    int Pressed() const { return pressed_; }
    int Hovering() const { return hovering_; }
    int SkinnedChildren() const { return skinnedChildren_; }
    HDC BackBuffer() const { return backBuffer_.Dc(); }
    uintptr_t WindowProcAddress() const { return windowProcAddress_; }
    uintptr_t PlayFramesAddress() const { return playFramesAddress_; }

private:
    // What the callbacks' code calls. No exception leaves them for the system's code: a message
    // whose handling failed goes on to the host's previous procedure, and a failed animation
    // thread ends.
    static intptr_t __stdcall WindowProcEntry(GifAnimator* self, HWND hwnd, unsigned msg, uintptr_t wp,
                                              intptr_t lp) noexcept;
    static uint32_t __stdcall PlayFramesEntry(GifAnimator* self) noexcept;

    void DrawingArea(int& x, int& y, int& w, int& h) const;
    void ComposeBase(GdipGraphics& g);
    void ShapePath(GdipGraphicsPath& path, float x, float y, float w, float h) const;
    void DrawPicture(GdipGraphics& g, int ax, int ay, int aw, int ah);
    void DrawRules(GdipGraphics& g, int w, int h);
    void StrokeBorder(GdipGraphics& g, int ax, int ay, int aw, int ah);
    void ItemEnd(int x, int y, int w, int h);
    // RestoreRect for a caller that holds the lock.
    void RestoreRectLocked(HDC dc, int x, int y, int width, int height);
    // Drops the decoded pictures (GDI+ objects): they go before GDI+ does.
    void ReleaseDecodedPictures();
    intptr_t CallPrevious(HWND w, unsigned msg, uintptr_t wp, intptr_t lp);

    WNDPROC previousProc_ = nullptr;
    int pressed_ = 0;
    int needsRepaint_ = 0;
    MethodThunk windowProcThunk_;
    MemorySurface backBuffer_;  // the skin pixels under the host with the panel drawn over them
    HWND host_ = nullptr;
    int shape_ = 1, shadowSide_ = 5;
    uint32_t shadowColour_ = 0;
    int shadowAlpha_ = 255, shadowSize_ = 6;
    int border_ = 0;
    uint32_t borderColour_ = 0;
    int borderAlpha_ = 150;
    uint32_t ruleColour_ = 0;
    std::vector<uint8_t> picture_;
    int pictureMode_ = 0;
    // The picture and the image items decoded once, kept until they change (one slot per item).
    std::shared_ptr<GdipImage> decodedPicture_;
    std::vector<std::shared_ptr<GdipImage>> decodedItems_;
    int skinnedChildren_ = 0;
    int gradientMode_ = 0;
    uint32_t gradientColour1_ = 0xFFFFFF, gradientColour2_ = 0xFFFFFF;
    int gradientAlpha1_ = 120, gradientAlpha2_ = 120;
    uintptr_t hoverHandler_ = 0, leaveHandler_ = 0;
    int hovering_ = 0;
    GdipGraphics animationGraphics_;
    GdipImage frame_;
    int frameX_ = 0, frameY_ = 0, frameWidth_ = 0, frameHeight_ = 0;
    // The host's DC while the animation plays: the animation thread draws on it until it is
    // taken away.
    std::atomic<HDC> animationDc_{nullptr};
    MethodThunk playFramesThunk_;
    std::vector<ImageItem> imageItems_;
    std::vector<TextItem> textItems_;
    uintptr_t windowProcAddress_ = 0, playFramesAddress_ = 0;

    // Between the animation thread and the UI thread: the lock is held while a frame is drawn
    // and while the back buffer or the frame rectangle changes; the event cuts a frame's pause
    // short when the animation stops.
    std::mutex lock_;
    OwnedHandle thread_;
    OwnedHandle stopEvent_;
    std::atomic<long> framesDrawn_{0};
};

}  // namespace jc
