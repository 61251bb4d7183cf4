// Program entry: no arguments; everything else runs from the start-up order.
#include <windows.h>

#include "app/MainWindow.h"
#include "shell/Program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    jc::RegisterAppForms();
    return jc::RunProgram(jc::MainWindow::kFormName);
}
