// The code the system calls (the window procedures of the window skin, the GIF animator and the
// image button bar, the caption-button click callback, the animation thread) lets no exception
// out into the system's code: a message whose handling failed goes on to the window's previous
// procedure, the click callback answers 0, and the animation thread ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "../gdip/TestPictures.h"
#include "SkinTestSupport.h"
#include "skin/GifAnimator.h"
#include "skin/ImageButtonBar.h"
#include "skin/SkinGlobals.h"
#include "skin/SkinRoutines.h"
#include "skin/WindowSkin.h"

namespace jc::test {
namespace {

// The failing procedures fail on this message. The window's previous procedure answers it with
// the length of the window's title, which the sender must still get.
constexpr UINT kFailingMessage = WM_GETTEXTLENGTH;
const wchar_t kTitle[] = L"callback boundary";
constexpr LRESULT kTitleLength = 17;

template <class Base>
class Failing : public Base {
public:
    intptr_t WindowProc(HWND hwnd, unsigned msg, uintptr_t wp, intptr_t lp) override {
        if (msg == kFailingMessage) {
            ++failures;
            throw std::runtime_error("the handler failed");
        }
        return Base::WindowProc(hwnd, msg, wp, lp);
    }
    int failures = 0;
};

class FailingSkin : public Failing<WindowSkin> {
public:
    intptr_t ClickCaptionButton(intptr_t, intptr_t) override { throw std::runtime_error("the click failed"); }
};

class FailingAnimator : public Failing<GifAnimator> {
public:
    uint32_t PlayFrames() override {
        started = true;
        throw std::runtime_error("the animation failed");
    }
    std::atomic<bool> started{false};
};

// A 2-frame 8 x 8 animation.
Bytes TwoFrameGif() {
    const uint32_t palette[4] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF};
    return MakeGif(8, 8, palette, {Bytes(64, 0), Bytes(64, 1)}, {5, 5});
}

bool WaitUntil(const std::atomic<bool>& flag, int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (!flag) {
        if (static_cast<int>(end - GetTickCount()) <= 0) return false;
        Pump(10);
    }
    return true;
}

TEST(CallbackBoundary, AFailingFrameProcedurePassesTheMessageOnAndTheWindowStaysSkinned) {
    // A second skin object. Like the suite's own it lives to the end of the run: its destructor
    // shuts GDI+ down. Its constructor takes the default back colour as the background colour.
    const uint32_t background = Skin().backgroundColour;
    static FailingSkin* const skin = new FailingSkin();
    Skin().backgroundColour = background;

    HWND w = MakeWindow(300, 200, WS_MINIMIZEBOX, true, kTitle);
    skin->Apply(w);
    const int n = FindSkinnedWindow(w);
    ASSERT_GT(n, 0);
    ASSERT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), static_cast<LONG_PTR>(skin->WindowProcThunk().Address()));
    EXPECT_EQ(SendMessageW(w, kFailingMessage, 0, 0), kTitleLength);
    EXPECT_EQ(skin->failures, 1);
    // The click callback answers 0 when the click fails.
    EXPECT_EQ(InvokeHandler(skin->ClickThunkAddress(), {n, 1}), 0);
    // The skin goes on handling the window's messages: the minimum track size is its own.
    MINMAXINFO info{};
    SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 200);
    EXPECT_EQ(info.ptMinTrackSize.y, 150);
    DestroyWindow(w);
    Pump();
    EXPECT_EQ(FindSkinnedWindow(w), 0);
}

TEST(CallbackBoundary, AFailingHostProcedurePassesTheMessageOn) {
    HWND w = MakeWindow(200, 120, 0, true, kTitle);
    {
        Failing<GifAnimator> animator;
        animator.Attach(w);
        ASSERT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), static_cast<LONG_PTR>(animator.WindowProcAddress()));
        EXPECT_EQ(SendMessageW(w, kFailingMessage, 0, 0), kTitleLength) << "animator";
        EXPECT_EQ(animator.failures, 1);
        // The destructor gave the host its own procedure back.
    }
    {
        Failing<ImageButtonBar> bar;
        const LONG_PTR own =
            SetWindowLongPtrW(w, GWLP_WNDPROC, static_cast<LONG_PTR>(bar.WindowProcThunk().Address()));
        EXPECT_EQ(SendMessageW(w, kFailingMessage, 0, 0), kTitleLength) << "button bar";
        EXPECT_EQ(bar.failures, 1);
        SetWindowLongPtrW(w, GWLP_WNDPROC, own);
    }
    DestroyWindow(w);
    Pump();
}

TEST(CallbackBoundary, AFailingAnimationThreadEnds) {
    HWND w = MakeWindow(200, 120, 0, true, kTitle);
    FailingAnimator animator;
    animator.Attach(w);
    ASSERT_TRUE(animator.StartAnimation(TwoFrameGif(), 10, 10));
    ASSERT_TRUE(WaitUntil(animator.started, 10000));
    // Waits for the thread: it has ended instead of taking the process down.
    animator.StopAnimation();
    EXPECT_FALSE(animator.Playing());
    EXPECT_EQ(animator.FramesDrawn(), 0);
    DestroyWindow(w);
    Pump();
}

}  // namespace
}  // namespace jc::test
