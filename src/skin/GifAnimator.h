// A decorated picture panel over a host window that can play an animated image on its own thread.
#pragma once
#include <cstdint>
#include <vector>

#include "win/MethodThunk.h"

namespace jc {

class GifAnimator {
public:
    // Needs repaint := 1; builds the window-procedure callback (4 arguments) and the
    // animation-thread callback (no arguments) and keeps both code addresses.
    GifAnimator();
    virtual ~GifAnimator();
    GifAnimator(const GifAnimator&) = delete;
    GifAnimator& operator=(const GifAnimator&) = delete;

    virtual intptr_t WindowProc(void* hwnd, unsigned msg, uintptr_t wparam, intptr_t lparam);
    virtual uint32_t PlayFrames();

    int NeedsRepaint() const { return needsRepaint_; }
    uintptr_t WindowProcAddress() const { return windowProcAddress_; }
    uintptr_t PlayFramesAddress() const { return playFramesAddress_; }

private:
    int needsRepaint_ = 0;
    std::vector<int> imageItems_, textItems_;
    MethodThunk windowProcThunk_, playFramesThunk_;
    uintptr_t windowProcAddress_ = 0, playFramesAddress_ = 0;
};

}  // namespace jc
