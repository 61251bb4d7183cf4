// Start-up and cleanup of the program: the global objects, the fallback icon, the skin option
// start values, the cleanup order run exactly once, and the fatal-error handler's text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/Program.h"
#include "gdip/GdipStartup.h"
#include "shell/Toolkit.h"
#include "skin/GifAnimator.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinGlobals.h"
#include "skin/WindowSkin.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

TEST(Program, StartsInOrderAndCleansUpOnceInOrder) {
    test::RecordingSeam seam;
    StartProgram();
    ProgramState& p = Program();
    ASSERT_TRUE(p.windowSkin && p.categoryBar1 && p.categoryBar2 && p.gifAnimator1 && p.gifAnimator2);
    ASSERT_TRUE(p.topWindowList);
    EXPECT_TRUE(SkinTablesExist());
    EXPECT_FALSE(p.windowSkin->WindowProcThunk().Empty());
    EXPECT_NE(p.windowSkin->ClickThunkAddress(), 0u);
    EXPECT_EQ(p.windowSkin->ClickThunkAddress(), p.windowSkin->ClickThunk().Address());
    EXPECT_FALSE(p.categoryBar1->WindowProcThunk().Empty());
    EXPECT_NE(p.categoryBar1->WindowProcThunk().Code(), p.categoryBar2->WindowProcThunk().Code());
    EXPECT_EQ(p.gifAnimator1->NeedsRepaint(), 1);
    EXPECT_NE(p.gifAnimator1->PlayFramesAddress(), 0u);

    // No icon 129 in this test program: the one named "DEFAULT_ICON" is taken.
    EXPECT_NE(Skin().appIcon, nullptr);
    EXPECT_EQ(Skin().firstLayoutPending, 1);
    EXPECT_EQ(Skin().skinChildControls, 1);
    EXPECT_EQ(Skin().overlayAlpha, 160);
    EXPECT_EQ(Skin().skinColour, 0xDDCA22u);
    EXPECT_EQ(Skin().childStyleOption, 1);
    EXPECT_EQ(Skin().defaultBackColour, static_cast<uint32_t>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_NE(GdipSessionToken, 0u);

    p.broadcastOpenFlag = "是";
    p.noticeTitle = "t";
    std::vector<std::string> steps;
    SetCleanupTrace([&](const std::string& step) {
        // Each step finds the earlier ones released and the later ones still there.
        if (step == "topWindowList") EXPECT_TRUE(p.windowSkin);
        if (step == "windowSkin") EXPECT_TRUE(p.categoryBar1);
        steps.push_back(step);
    });
    const int shutdownsBefore = GdipShutdownCallCount();
    Toolkit::EndProgram(0);
    Toolkit::EndProgram(0);  // a second end (e.g. from another thread) runs no second cleanup
    // The skin objects go once the current event has returned.
    EXPECT_EQ(steps, (std::vector<std::string>{"forms", "service texts", "topWindowList"}));
    EXPECT_TRUE(p.windowSkin);
    test::PumpUntil([&] { return steps.size() == 9; }, 5000);
    SetCleanupTrace(nullptr);

    EXPECT_EQ(steps, (std::vector<std::string>{"forms", "service texts", "topWindowList", "windowSkin", "categoryBar1",
                                               "categoryBar2", "gifAnimator1", "gifAnimator2", "skin tables"}));
    EXPECT_TRUE(p.broadcastOpenFlag.empty());
    EXPECT_TRUE(p.noticeTitle.empty());
    EXPECT_FALSE(p.windowSkin || p.categoryBar1 || p.gifAnimator2 || p.topWindowList);
    EXPECT_FALSE(SkinTablesExist());
    // Destroying the window skin shut GDI+ down, once.
    EXPECT_EQ(GdipShutdownCallCount(), shutdownsBefore + 1);
    EXPECT_EQ(GdipSessionToken, 0u);
    EXPECT_EQ(Skin().appIcon, nullptr);
    EXPECT_EQ(seam.Exits(), (std::vector<int>{0, 0}));

    // The loop-quit request that EndProgram posted is for the real program, not for later tests.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST(Program, FatalErrorHandlerShowsTheTextThenTheCode) {
    test::RecordingSeam seam;
    for (const std::string text : {"", "内存不足", "x\r\ny"}) {
        EXPECT_EQ(FatalErrorText(7, text), text + "\r\n\r\n错误代码：7");
    }
    EXPECT_TRUE(FatalErrorHandler(42, "数组越界"));
    auto boxes = seam.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "数组越界\r\n\r\n错误代码：42");
    EXPECT_EQ(boxes[0].caption, "程序遇到不可恢复的错误");
    EXPECT_EQ(boxes[0].style & 0xF0u, static_cast<unsigned>(MB_ICONERROR));
}

}  // namespace
}  // namespace jc
