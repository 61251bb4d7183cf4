// Skinned track bars, progress bars, up-down controls and header controls.
#include "skin/ControlSkins.h"

namespace jc {

void InstallTrackBars(int, HWND) {}
void InstallProgressBars(int, HWND) {}
void InstallUpDowns(int, HWND) {}
void InstallHeaders(int, HWND) {}

}  // namespace jc
