#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "service/ServiceSession.h"
#include "shell/Toolkit.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    jc::Toolkit::Initialize();
    // The window cycles are tested here without a service session.
    jc::EnableServiceSession(false);
    jc::RegisterAppForms();
    return RUN_ALL_TESTS();
}
