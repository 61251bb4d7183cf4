// The toolkit is initialised on the thread that runs the tests: it becomes the UI thread.
#include <gtest/gtest.h>

#include "shell/Toolkit.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    jc::Toolkit::Initialize();
    int result = RUN_ALL_TESTS();
    jc::Toolkit::Shutdown();
    return result;
}
