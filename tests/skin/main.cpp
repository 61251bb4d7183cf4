// The skin tests run with GDI+ started, the skin tables made and the skin options at their
// start values, as the program has them when its first window is skinned.
#include <gtest/gtest.h>
#include <windows.h>

#include "SkinTestSupport.h"
#include "assets/Embedded.h"
#include "gdip/GdipBitmap.h"
#include "gdip/GdipStartup.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"

namespace jc::test {
WindowSkin* g_skin = nullptr;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    jc::SkinGlobals& s = jc::Skin();
    s.gdipToken = jc::GdipStartup();
    jc::CreateSkinTables();
    {
        jc::GdipBitmap icon;
        icon.LoadFromBytes(embedded::kAppIcon.data, embedded::kAppIcon.size);
        s.appIcon = icon.GetHICON();
    }
    s.firstLayoutPending = 1;
    s.skinChildControls = 1;
    s.overlayAlpha = 160;
    s.skinColour = 0xDDCA22;
    s.childStyleOption = 1;
    jc::test::g_skin = new jc::WindowSkin();
    const int result = RUN_ALL_TESTS();
    jc::ReleaseDecodedPictures();
    delete jc::test::g_skin;  // shuts GDI+ down
    jc::ReleaseSkinTables();
    return result;
}
