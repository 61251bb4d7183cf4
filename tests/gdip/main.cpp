// The GDI+ tests run in one GDI+ session, started once before the first test.
#include <gtest/gtest.h>

#include "gdip/GdipStartup.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    jc::GdipStartup();
    const int result = RUN_ALL_TESTS();
    jc::GdipShutdown();
    return result;
}
