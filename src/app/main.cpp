// Program entry: no arguments; everything else runs from the start-up order.
#include <windows.h>

#include "shell/Program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return jc::RunProgram(); }
