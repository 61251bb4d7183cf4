// Running code on the thread that owns a window: a worker's call runs on the owner's thread and
// is waited for, a posted one runs when the owner next handles its messages, and a window that
// is gone or takes no calls is a false result, never a call run on the wrong thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "support/RecordingSeam.h"
#include "win/WindowThread.h"

namespace jc {
namespace {

using test::PumpUntil;

LRESULT CALLBACK TakesCalls(HWND w, UINT msg, WPARAM wp, LPARAM lp) noexcept {
    if (RunThreadCall(msg, wp, lp)) return 0;
    return DefWindowProcW(w, msg, wp, lp);
}

HWND MakeWindow(const wchar_t* cls, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    return CreateWindowExW(0, cls, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// Runs work on a thread of its own while this thread handles its messages, as a UI thread does.
void FromWorker(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
    worker.join();
}

class WindowThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = GetCurrentThreadId();
        window_ = MakeWindow(L"JcTakesCalls", TakesCalls);
        ASSERT_TRUE(window_);
    }
    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
    }
    DWORD owner_ = 0;
    HWND window_ = nullptr;
};

TEST_F(WindowThreadTest, AWorkersCallRunsOnTheOwnersThreadAndIsWaitedFor) {
    DWORD ranOn = 0;
    bool ran = false, finishedBeforeReturn = false;
    FromWorker([&] {
        ran = RunOnThreadOf(window_, [&] { ranOn = GetCurrentThreadId(); });
        finishedBeforeReturn = ranOn != 0;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(finishedBeforeReturn);
    EXPECT_EQ(ranOn, owner_);
}

TEST_F(WindowThreadTest, AResultComesBackToTheWorker) {
    int result = 0;
    FromWorker([&] { result = CallOnThreadOf(window_, [&] { return GetCurrentThreadId() == owner_ ? 42 : -1; }); });
    EXPECT_EQ(result, 42);
}

TEST_F(WindowThreadTest, OnTheOwnersThreadTheCallRunsAtOnce) {
    DWORD ranOn = 0;
    EXPECT_TRUE(RunOnThreadOf(window_, [&] { ranOn = GetCurrentThreadId(); }));
    EXPECT_EQ(ranOn, owner_);
    EXPECT_TRUE(OnThreadOf(window_));
}

// Windows that cannot run the call: each is a false result, the call not run, a default
// result for a call with one.
TEST_F(WindowThreadTest, AWindowThatCannotTakeTheCallIsAFalseResult) {
    const HWND plain = MakeWindow(L"JcTakesNoCalls", DefWindowProcW);
    const HWND gone = MakeWindow(L"JcTakesCalls", TakesCalls);
    DestroyWindow(gone);
    struct Case {
        const char* name;
        HWND window;
    } cases[] = {{"no window", nullptr}, {"destroyed", gone}, {"takes no calls", plain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false, answered = true;
        int result = -1;
        FromWorker([&] {
            answered = RunOnThreadOf(c.window, [&] { ran = true; });
            result = CallOnThreadOf(c.window, [&] { return 7; });
        });
        EXPECT_FALSE(answered);
        EXPECT_FALSE(ran);
        EXPECT_EQ(result, 0);
    }
    DestroyWindow(plain);
}

// A call that fails on the owner's thread ends there: the worker learns it did not run to its
// end, and the owner's thread goes on handling calls.
TEST_F(WindowThreadTest, AFailingCallIsAFalseResultAndTheOwnerGoesOn) {
    bool failed = true, after = false;
    FromWorker([&] {
        failed = !RunOnThreadOf(window_, [] { throw std::runtime_error("the call failed"); });
        after = RunOnThreadOf(window_, [] {});
    });
    EXPECT_TRUE(failed);
    EXPECT_TRUE(after);
}

TEST_F(WindowThreadTest, APostedCallRunsWhenTheOwnerHandlesItsMessages) {
    std::atomic<DWORD> ranOn{0};
    bool queued = false;
    // The owner does not handle messages while the worker posts: the call waits in its queue.
    std::thread worker([&] { queued = PostToThreadOf(window_, [&] { ranOn = GetCurrentThreadId(); }); });
    worker.join();
    EXPECT_TRUE(queued);
    EXPECT_EQ(ranOn.load(), 0u);
    EXPECT_TRUE(PumpUntil([&] { return ranOn != 0; }));
    EXPECT_EQ(ranOn.load(), owner_);
}

TEST_F(WindowThreadTest, APostToAWindowThatIsGoneIsDropped) {
    const HWND gone = MakeWindow(L"JcTakesCalls", TakesCalls);
    DestroyWindow(gone);
    bool ran = false;
    EXPECT_FALSE(PostToThreadOf(gone, [&] { ran = true; }));
    EXPECT_FALSE(PostToThreadOf(nullptr, [&] { ran = true; }));
    // Whatever the queue holds is handled before looking: nothing ran.
    bool marker = false;
    ASSERT_TRUE(PostToThreadOf(window_, [&] { marker = true; }));
    EXPECT_TRUE(PumpUntil([&] { return marker; }));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace jc
