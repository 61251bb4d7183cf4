// Children of a skinned window that show the skin under them instead of a face of their own:
// a label or a picture box that only holds the layout together, or a logo drawn over the skin.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

#include "assets/Embedded.h"

namespace jc {

// From now on the child paints the skin pixels under it and, when picture holds an image, the
// image centred on it (shrunk to fit, enlarged no further than the window's DPI scales it). Its own text and face are not drawn;
// its mouse messages go on as before. Calling it again replaces the picture. False when the
// window is not a window of this thread.
bool ShowSkinThrough(HWND child, const std::vector<uint8_t>& picture = {});
// The same with a built-in picture, shown in its form for the window's DPI (its 2x one above 96).
bool ShowSkinThrough(HWND child, const embedded::Blob& builtIn);

}  // namespace jc
