// The program's side of the service session, with the main window as the program loads it: a
// current verdict with an announcement puts the open flag and the announcement's texts into
// the program-wide state, and the window the verdict shows is skinned.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/NoticeWindow.h"
#include "service/ServiceSession.h"
#include "settings/Deployment.h"
#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

TEST(AppSessionHooks, VerdictAndAnnouncementReachTheProgramStateAndTheShownWindowIsSkinned) {
    test::RecordingSeam seam;
    const DeploymentSettings deployment = Deployment();
    DeploymentSettings refused = deployment;
    refused.ipLocationHost = "127.0.0.1:1";  // the acknowledgement's lookup fails at once
    SetDeployment(refused);
    StartProgram();
    // The session itself is off in this test program; the window still hands the session its hooks.
    Form* main = LoadForm(MainWindow::kFormName);
    ASSERT_NE(main, nullptr);
    const HWND w = main->Handle();
    ASSERT_FALSE(main->Visible());
    ASSERT_EQ(GetPropW(w, L"Hw_lbID"), nullptr);

    HandleServiceData(*main,
                      "版本为最新版本是否是开播公告到来新eia今晚有球赛告sds标sdasds通知题dsadas"
                      "连sadsaahttp://n.example.com/a接ewewaa");
    const ProgramState& p = Program();
    EXPECT_EQ(p.broadcastOpenFlag, "是");
    EXPECT_EQ(p.noticeTitle, "通知");
    EXPECT_EQ(p.noticeContent, "今晚有球赛");
    EXPECT_EQ(p.noticeLink, "http://n.example.com/a");
    Form* notice = FindForm(NoticeWindow::kFormName);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ((*notice)["透明标签1"].Text(), "通知");
    // The verdict shows the window on a thread of its own; the skin is put on from the UI thread.
    EXPECT_TRUE(
        test::PumpUntil([&] { return main->Visible() && GetPropW(w, L"Hw_lbID") != nullptr; }, 15000));
    EXPECT_TRUE(seam.Boxes().empty());

    Toolkit::EndProgram(0);
    EXPECT_TRUE(test::PumpUntil([] { return !Program().windowSkin; }, 5000));
    EXPECT_TRUE(p.broadcastOpenFlag.empty() && p.noticeTitle.empty() && p.noticeLink.empty());
    EXPECT_EQ(seam.Exits(), std::vector<int>{0});
    SetSessionHooks(nullptr);
    SetDeployment(deployment);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace
}  // namespace jc
