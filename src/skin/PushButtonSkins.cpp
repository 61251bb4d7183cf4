// Skinned push buttons, image buttons, four-state buttons, check boxes and radio buttons.
#include "skin/ControlSkins.h"

namespace jc {

void InstallPushButtons(int, HWND) {}
void InstallCheckAndRadioButtons(int, HWND) {}
void DrawPushButton(int, const DRAWITEMSTRUCT&) {}

}  // namespace jc
