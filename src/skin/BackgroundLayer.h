// The background layer of a skinned window: the base colour in the window's rounded shape, the
// picture, the caption gloss and the border. Its pixels follow from the inputs given here and
// nothing else: no record, no program-wide state.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "base/DpiScale.h"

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
// a graphics of its own: the one routine layers are composed with. False when GDI+ could not
// draw there.
bool ComposeLayer(void* bits, const LayerInputs& in, GdipBitmap* picture);

}  // namespace jc
