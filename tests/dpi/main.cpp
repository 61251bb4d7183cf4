#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "service/ServiceSession.h"
#include "shell/Toolkit.h"
#include "win/Dpi.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // As the program's manifest and start do: before any window exists.
    jc::EnableDpiAwareness();
    jc::Toolkit::Initialize();
    jc::EnableServiceSession(false);
    jc::RegisterAppForms();
    return RUN_ALL_TESTS();
}
