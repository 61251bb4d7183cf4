/*
 * Picks the normal or double-size built-in picture for a DPI and derives the pixel ratio from
 * which of the two was picked.
 */
#include "skin/BuiltInPicture.h"

#include "base/DpiScale.h"

namespace jc {

const embedded::Blob& PictureForDpi(const embedded::Blob& picture, int dpi) {
    if (dpi <= kDesignDpi) return picture;
    const embedded::Blob* twice = embedded::TwiceAsLarge(picture);
    return twice ? *twice : picture;
}

int PixelsPerDesignPixel(const embedded::Blob& picture, int dpi) {
    return &PictureForDpi(picture, dpi) == &picture ? 1 : 2;
}

}  // namespace jc
