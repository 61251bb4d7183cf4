// Skinned edit boxes, combo boxes and list controls.
#include "skin/ControlSkins.h"

namespace jc {

void InstallEditAndComboBoxes(int, HWND) {}
void InstallListControls(int, HWND) {}

}  // namespace jc
