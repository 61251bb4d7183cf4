// Panels and colour panels of skinned windows.
#include "skin/ControlSkins.h"
#include "skin/SkinnedWindow.h"
#include "skin/WindowSkin.h"

namespace jc {

int RegisterPanel(int n, HWND panel, int style, uint32_t veilColour, int veilAlpha, int option) {
    SkinnedWindow* r = Record(n);
    if (!r || !panel) return 0;
    PanelSkin p;
    p.window = panel;
    p.style = style;
    p.veilColour = veilColour;
    p.veilAlpha = veilAlpha;
    p.option = option;
    return AddToControlList(r->panels, std::move(p));
}

int FindPanel(int n, HWND window) {
    SkinnedWindow* r = Record(n);
    return r ? FindInControlList(r->panels, window) : 0;
}

}  // namespace jc
