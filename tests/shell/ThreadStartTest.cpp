// Thread start: the routine runs on a new thread and the caller goes on at once; a thread that
// cannot be started is a false result, also inside a window procedure, never the end of the
// program.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "shell/Form.h"
#include "shell/Toolkit.h"
#include "support/RecordingSeam.h"

namespace jc {
namespace {

using test::PumpUntil;

TEST(StartThread, RunsTheRoutineOnANewThreadAndReturnsAtOnce) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> finished{false};
    ASSERT_TRUE(Toolkit::StartThread([&] {
        ranOn = GetCurrentThreadId();
        WaitForSingleObject(release, 10000);
        finished = true;
    }));
    // The caller is not held while the routine waits.
    ASSERT_TRUE(PumpUntil([&] { return ranOn != 0; }));
    EXPECT_NE(ranOn, GetCurrentThreadId());
    EXPECT_FALSE(finished);
    SetEvent(release);
    EXPECT_TRUE(PumpUntil([&] { return finished.load(); }));
    CloseHandle(release);
}

// A button's click handler starts a thread while the system has none to give: the handler
// learns it from the result and the window procedure returns as usual.
TEST(StartThread, FailureInsideAWindowProcedureIsAFalseResult) {
    test::RecordingSeam seam;
    std::atomic<int> fatalErrors{0};
    Toolkit::SetFatalErrorHandler([&](int, const std::string&) {
        ++fatalErrors;
        return true;
    });
    FormLayout layout;
    layout.name = "线程测试";
    layout.left = 60, layout.top = 60, layout.width = 200, layout.height = 120;
    layout.controls = {{"按钮1", ControlKind::Button, "", 10, 10, 80, 24, "开始", true}};
    Form form(layout);
    ASSERT_TRUE(form.Create());

    std::atomic<int> ran{0};
    std::vector<bool> results;
    form["按钮1"].onClick = [&] { results.push_back(Toolkit::StartThread([&] { ++ran; })); };
    HWND button = form["按钮1"].Handle();

    Toolkit::FailNextThreadStarts(1);
    SendMessageW(button, BM_CLICK, 0, 0);
    // The next start, with threads to be had again, works.
    SendMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return ran > 0; }));
    PumpUntil([] { return false; }, 200);

    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(fatalErrors, 0);
    EXPECT_TRUE(seam.Boxes().empty());
    EXPECT_TRUE(seam.Exits().empty());
    EXPECT_TRUE(form.IsCreated());
    form.Destroy();
    Toolkit::SetFatalErrorHandler(nullptr);
}

}  // namespace
}  // namespace jc
