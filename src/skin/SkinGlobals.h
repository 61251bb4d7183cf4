// The skin engine's program-wide options, shared background and tables.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "skin/MemorySurface.h"

namespace jc {

struct SkinnedWindow;
class GdipBitmap;

struct SkinGlobals {
    int firstLayoutPending = 0;
    int skinChildControls = 0;
    int overlayAlpha = 0;
    uint32_t skinColour = 0;  // 0x00BBGGRR
    int childStyleOption = 0;
    uint32_t defaultBackColour = 0;
    HICON appIcon = nullptr;
    uintptr_t gdipToken = 0;

    int transparentChildren = 0;
    uint32_t backgroundColour = 0;  // captured when the window skin is constructed
    int backgroundMode = 0;
    std::vector<uint8_t> backgroundImage;  // encoded, normally PNG
    // A background made ahead paints from its decoded picture at once; its bytes, still being
    // encoded on the worker, are taken when first needed (TakeBackgroundBytes).
    std::shared_future<std::vector<uint8_t>> backgroundImageMaking;
    // The shared background decoded once, kept until the background changes.
    std::shared_ptr<GdipBitmap> decodedBackground;
    // Changes whenever the shared background changes (composed layers are remade then).
    unsigned backgroundGeneration = 1;

    std::vector<std::unique_ptr<SkinnedWindow>> skinnedWindows;  // numbered from 1
    // Objects outside the records that keep decoded pictures (the GIF animators), each with the
    // routine that drops them: ReleaseDecodedPictures calls it before GDI+ shuts down.
    std::vector<std::pair<const void*, std::function<void()>>> pictureHolders;
    // The surfaces handed out by ChildBackground and not yet released.
    std::vector<MemorySurface> childSurfaces;
};

SkinGlobals& Skin();

// The skin engine's two tables (windows and child surfaces) are created at start-up and
// released, with every record they hold, at cleanup.
void CreateSkinTables();
void ReleaseSkinTables();
bool SkinTablesExist();

// The shared background's bytes, waited for if the worker is still encoding them: before the
// decoded picture is dropped, and when it has to be decoded again.
void TakeBackgroundBytes();

}  // namespace jc
