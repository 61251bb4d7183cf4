// The built-in pictures come at 1x (96 DPI) and, for those drawn by code, at 2x. Above 96 DPI the
// 2x picture is the one to draw: exact at 192 DPI, scaled down with a high-quality filter between.
#pragma once
#include "assets/Embedded.h"

namespace jc {

// The picture to draw at the DPI: the picture itself at 96 DPI and below, or where no 2x one
// exists; otherwise its 2x one.
const embedded::Blob& PictureForDpi(const embedded::Blob& picture, int dpi);
// How many pixels of the picture PictureForDpi gives at the DPI make one 96-DPI pixel: 1 or 2.
int PixelsPerDesignPixel(const embedded::Blob& picture, int dpi);

}  // namespace jc
