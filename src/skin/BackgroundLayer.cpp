#include "skin/BackgroundLayer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "gdip/GdipBitmap.h"
#include "gdip/GdipBrush.h"
#include "gdip/GdipGraphics.h"
#include "gdip/GdipGraphicsPath.h"
#include "gdip/GdipPen.h"
#include "skin/SkinRoutines.h"

namespace jc {

std::shared_ptr<GdipBitmap> ScalePictureToDpi(GdipBitmap& source, int dpi) {
    const int w = ScaleToDpi(static_cast<int>(source.GetImageWidth()), dpi);
    const int h = ScaleToDpi(static_cast<int>(source.GetImageHeight()), dpi);
    auto scaled = std::make_shared<GdipBitmap>();
    if (w <= 0 || h <= 0 || !scaled->CreateBlank(w, h, gdip::kPixelFormat32bppARGB)) return nullptr;
    GdipGraphics g;
    if (!g.CreateFromImage(*scaled)) return nullptr;
    g.SetInterpolationMode(gdip::kInterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(gdip::kPixelOffsetModeHighQuality);
    g.DrawImageRect(source, 0, 0, static_cast<float>(w), static_cast<float>(h));
    return scaled;
}

void PaintLayerBackground(GdipGraphics& g, const LayerInputs& in, GdipBitmap* image) {
    const int width = in.shape.width;
    const float W = static_cast<float>(width), H = static_cast<float>(in.shape.height);
    g.Clear(ToArgb(0xFF00FF, 0));
    GdipGraphicsPath path;
    path.CreatePath();
    RoundRectPath(path, 0, 0, W, H, 4);
    g.SetClipPath(path);
    GdipSolidBrush base;
    base.CreateSolidFill(ToArgb(in.colour, 255));
    g.FillPath(base, path);

    if (image) {
        const float iw = static_cast<float>(image->GetImageWidth()), ih = static_cast<float>(image->GetImageHeight());
        switch (in.mode) {
            case 0: g.DrawImageRect(*image, 0, 0, iw, ih); break;
            case 1: g.DrawImageRect(*image, W - iw, 0, iw, ih); break;
            case 2: g.DrawImageRect(*image, (W - iw) / 2, (H - ih) / 2, iw, ih); break;
            case 3: g.DrawImageRect(*image, 0, 0, W, H); break;
            case 4: {
                // Tiles of natural size, every second one mirrored left to right, so that the
                // seams match. Mirroring a copy per tile costs little: the source is decoded.
                GdipImage mirrored;
                for (const Tile& t : MirroredTiles(width, static_cast<int>(iw))) {
                    if (t.x >= width) break;  // the loop's last tile lies wholly outside
                    if (t.mirrored) {
                        if (mirrored.IsEmpty()) {
                            image->Clone(mirrored);
                            mirrored.RotateFlip(gdip::kRotateNoneFlipX);
                        }
                        g.DrawImageRect(mirrored, static_cast<float>(t.x), 0, iw, ih);
                    } else {
                        g.DrawImageRect(*image, static_cast<float>(t.x), 0, iw, ih);
                    }
                }
                break;
            }
            default: break;
        }
    }
    if (in.shape.captionGloss) {
        const float captionHeight = static_cast<float>(in.shape.captionHeight);
        GdipLinearGradientBrush gloss;
        gloss.CreateLineBrush({0, 0}, {0, captionHeight}, ToArgb(0xFFFFFF, 150), ToArgb(0xFFFFFF, 0));
        g.FillRectangle(gloss, 0, 0, W, captionHeight);
    }
}

void PaintLayerBorder(GdipGraphics& g, const LayerShape& shape) {
    const float W = static_cast<float>(shape.width), H = static_cast<float>(shape.height);
    auto outline = [&](uint32_t colour, float inset, float corner) {
        GdipPen pen;
        pen.CreatePen1(ToArgb(colour, 180), 1, gdip::kUnitWorld);
        GdipGraphicsPath path;
        path.CreatePath();
        RoundRectPath(path, inset, inset, W - 1 - 2 * inset, H - 1 - 2 * inset, corner);
        g.DrawPath(pen, path);
    };
    outline(0x000000, 0, 7);
    outline(0xFFFFFF, 1, 6);
}

bool ComposeLayer(void* bits, const LayerInputs& in, GdipBitmap* picture) {
    const int w = in.shape.width, h = in.shape.height;
    // Drawn straight into the pixels: Wine's GDI+ draws on a device context through temporary
    // copies, several times slower than into memory it owns.
    GdipBitmap surface;
    if (!bits || !surface.CreateFromScan0(w, h, w * 4, gdip::kPixelFormat32bppARGB, bits)) return false;
    GdipGraphics g;
    if (!g.CreateFromImage(surface)) return false;
    PaintLayerBackground(g, in, picture);
    if (in.shape.interactive) PaintLayerBorder(g, in.shape);
    g.Flush();
    return true;
}

LayerBitmap LayerBitmap::Compose(const LayerInputs& in, GdipBitmap* source) {
    // The picture as the render would draw it: scaled to the DPI by the same routine, or the
    // source itself when scaling fails, as it is there.
    std::shared_ptr<GdipBitmap> scaled;
    if (source && LayerScalesPicture(in)) scaled = ScalePictureToDpi(*source, in.shape.dpi);
    GdipBitmap* picture = scaled ? scaled.get() : source;

    LayerBitmap layer;
    const int w = in.shape.width, h = in.shape.height;
    if (w <= 0 || h <= 0) return layer;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    layer.bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &layer.bits_, nullptr, 0);
    if (!layer.bitmap_ || !layer.bits_) {
        layer.Reset();
        return layer;
    }
    layer.width_ = w;
    layer.height_ = h;
    if (!ComposeLayer(layer.bits_, in, picture)) layer.Reset();
    return layer;
}

MemorySurface LayerBitmap::IntoSurface() {
    MemorySurface s;
    if (!bitmap_) return s;
    s.ReplaceBitmap(bitmap_, bits_, width_, height_);
    bitmap_ = nullptr;
    Reset();
    return s;
}

// ---------------------------------------------------------------- layers composed ahead

namespace {
std::atomic<void (*)()> g_gate{nullptr};
// The workers still running. They are detached, so that one that has finished leaves nothing
// behind (a thread kept for joining keeps its handle), and counted here, so that no GDI+
// object of theirs outlives FinishLayersComposedAhead.
std::mutex g_workersLock;
std::condition_variable g_workersDone;
int g_workersRunning = 0;

void WorkerEnded() {
    std::lock_guard<std::mutex> lock(g_workersLock);
    if (--g_workersRunning == 0) g_workersDone.notify_all();
}
}  // namespace

void SetLayerWorkerGate(void (*gate)()) { g_gate = gate; }

LayerAhead ComposeLayerAhead(const LayerInputs& in, std::unique_ptr<GdipBitmap> picture) {
    if (!picture) return {};
    auto composed = std::make_shared<std::promise<std::shared_ptr<LayerBitmap>>>();
    auto begun = std::make_shared<std::atomic<bool>>(false);
    LayerAhead layer{composed->get_future().share(), begun};
    std::shared_ptr<GdipBitmap> own(std::move(picture));
    {
        std::lock_guard<std::mutex> lock(g_workersLock);
        ++g_workersRunning;
    }
    try {
        auto work = [in, own = std::move(own), composed = std::move(composed),
                     begun = std::move(begun)]() mutable {
            if (void (*gate)() = g_gate.load()) gate();
            begun->store(true);
            try {
                composed->set_value(std::make_shared<LayerBitmap>(LayerBitmap::Compose(in, own.get())));
            } catch (const std::exception&) {
                // No memory: the promise breaks below and the render composes the layer itself.
            }
            // The picture and the promise go before the worker counts as ended, so that nothing
            // of it outlives FinishLayersComposedAhead: a layer no render holds goes here.
            own.reset();
            composed.reset();
            WorkerEnded();
        };
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        WorkerEnded();
        return {};  // no worker: the render composes the layer itself
    }
    return layer;
}

void FinishLayersComposedAhead() {
    std::unique_lock<std::mutex> lock(g_workersLock);
    g_workersDone.wait(lock, [] { return g_workersRunning == 0; });
}

}  // namespace jc
