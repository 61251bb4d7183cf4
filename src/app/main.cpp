// Program entry: no arguments; everything else runs from the start-up order.
#include <windows.h>

#include "app/CinemaMode.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "service/EnvironmentSeam.h"
#include "win/Dpi.h"
#include "win/OwnCounts.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The manifest declares per-monitor awareness; systems that ignore its newer element still
    // take the call (before any window exists).
    jc::EnableDpiAwareness();
    // End-to-end test runs answer the message boxes from a file (only when JC_TEST_SEAM
    // names an existing folder); a normal run keeps the platform's boxes.
    // Such a run may also give cinema mode a screen of another size (JC_TEST_SCREEN=WxH), so
    // that small screens are tried on the test machine's display, and its forms tell a test
    // in another process their GDI objects and handles, which Wine does not count from outside.
    if (jc::InstallSeamFromEnvironment()) {
        jc::UseCinemaScreenFromEnvironment();
        jc::AnswerCountQueries(true);
    }
    jc::RegisterAppForms();
    return jc::RunProgram(jc::MainWindow::kFormName);
}
