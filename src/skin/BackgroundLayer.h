// The background layer of a skinned window: the base colour in the window's rounded shape, the
// picture, the caption gloss and the border. Its pixels follow from the inputs given here and
// nothing else, so that a worker can compose the layer a window will need before the window
// renders, with pictures of its own, and the render can copy it.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <utility>

#include "base/DpiScale.h"
#include "skin/MemorySurface.h"

namespace jc {

class GdipBitmap;
class GdipGraphics;

// What a layer depends on besides the background: the window's client area, its DPI and the
// skin options that draw into the layer.
struct LayerShape {
    int width = 0, height = 0;  // the client area, pixels
    int dpi = kDesignDpi;
    int captionHeight = 25;  // pixels, at dpi
    int captionGloss = 0;
    int interactive = 1;  // the border is drawn
    bool operator==(const LayerShape& o) const {
        return width == o.width && height == o.height && dpi == o.dpi && captionHeight == o.captionHeight &&
               captionGloss == o.captionGloss && interactive == o.interactive;
    }
};

// Everything a layer's pixels follow from apart from the picture itself.
struct LayerInputs {
    LayerShape shape;
    uint32_t colour = 0;  // the base colour, 0x00BBGGRR
    int mode = 0;         // the picture at the left (0), at the right (1), centred, stretched, tiled (4)
    bool operator==(const LayerInputs& o) const { return shape == o.shape && colour == o.colour && mode == o.mode; }
};

// Whether the layer draws its picture scaled to the DPI: in every mode but the stretched one,
// above or below 96 DPI.
inline bool LayerScalesPicture(const LayerInputs& in) { return in.mode != 3 && in.shape.dpi != kDesignDpi; }
// The picture at dpi, scaled once with the high-quality filter; null when it cannot be made.
std::shared_ptr<GdipBitmap> ScalePictureToDpi(GdipBitmap& source, int dpi);

// The base colour, the picture and the caption gloss, clipped to the window's rounded shape (the
// clip stays set for the border). picture: as the layer draws it (scaled where
// LayerScalesPicture says so), null for none.
void PaintLayerBackground(GdipGraphics& g, const LayerInputs& in, GdipBitmap* picture);
// The dark outer and light inner rounded border of an interactive window.
void PaintLayerBorder(GdipGraphics& g, const LayerShape& shape);
// The whole layer into the top-down 32-bit pixels at bits (the shape's width x height), through
// a graphics of its own: the one routine both the render and the workers compose with. False
// when GDI+ could not draw there.
bool ComposeLayer(void* bits, const LayerInputs& in, GdipBitmap* picture);

// A layer composed on a worker, in a DIB section owned alone, on its way to the render that
// copies it.
class LayerBitmap {
public:
    LayerBitmap() = default;
    ~LayerBitmap() { Reset(); }
    LayerBitmap(LayerBitmap&& other) noexcept { Take(other); }
    LayerBitmap& operator=(LayerBitmap&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    LayerBitmap(const LayerBitmap&) = delete;
    LayerBitmap& operator=(const LayerBitmap&) = delete;

    // The layer for in with source (the picture before scaling, null for none; used by this
    // thread alone while it runs); empty when there is no memory for it.
    static LayerBitmap Compose(const LayerInputs& in, GdipBitmap* source);
    // The layer as a render keeps it: a surface holding this bitmap, which this gives up.
    MemorySurface IntoSurface();

    int Width() const { return width_; }
    int Height() const { return height_; }
    explicit operator bool() const { return bitmap_ != nullptr; }

private:
    void Reset() noexcept {
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = nullptr;
        bits_ = nullptr;
        width_ = height_ = 0;
    }
    void Take(LayerBitmap& other) noexcept {
        bitmap_ = std::exchange(other.bitmap_, nullptr);
        bits_ = std::exchange(other.bits_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }

    HBITMAP bitmap_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

// A layer being composed ahead: the layer (null inside when its worker could not compose it, a
// broken promise when the worker gave up), and whether the worker has begun on it.
struct LayerAhead {
    std::shared_future<std::shared_ptr<LayerBitmap>> layer;
    std::shared_ptr<const std::atomic<bool>> begun;
    bool Valid() const { return layer.valid() && begun; }
};

// Starts a worker composing the layer for in from picture, which the worker owns from now on;
// nothing valid when no worker can be started. Needs GDI+ started until
// FinishLayersComposedAhead has returned.
LayerAhead ComposeLayerAhead(const LayerInputs& in, std::unique_ptr<GdipBitmap> picture);
// Waits for every worker ComposeLayerAhead started; what they made stays with its futures.
void FinishLayersComposedAhead();
// Called by each of those workers before it composes. Tests hold a worker back with it, as a
// machine under load does; null: none.
void SetLayerWorkerGate(void (*gate)());

}  // namespace jc
