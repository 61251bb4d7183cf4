// Program entry: no arguments; everything else runs from the start-up order.
#include <windows.h>

#include "app/CinemaMode.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "service/EnvironmentSeam.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // End-to-end test runs answer the message boxes from a file (only when JC_TEST_SEAM
    // names an existing folder); a normal run keeps the platform's boxes.
    // Such a run may also give cinema mode a screen of another size (JC_TEST_SCREEN=WxH), so
    // that small screens are tried on the test machine's display.
    if (jc::InstallSeamFromEnvironment()) jc::UseCinemaScreenFromEnvironment();
    jc::RegisterAppForms();
    return jc::RunProgram(jc::MainWindow::kFormName);
}
